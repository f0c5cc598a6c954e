// Files and the directory search of the DOS host, with INT 21h. A shortcut
// file is rebuilt in a temporary file of DOS's making (5Ah) beside it, which
// replaces the old file (41h, 56h) only when it was written in full.
#include "services/dos_files.h"

#include "dos/interrupts.h"
#include "services/program_end.h"

namespace kintu {
namespace {

// DOS takes paths of up to 127 characters and a zero; the temporary file's
// name needs 13 bytes more behind its directory.
constexpr uint16_t kPathRoom = 128;
constexpr uint16_t kDosInvalidHandle = 6;

// False for a name DOS cannot take: too long, or holding a zero byte.
bool DosPath(const ShortString& name, char* path) {
  if (name.Length() >= kPathRoom - 13) return false;
  for (uint8_t i = 0; i < name.Length(); ++i) {
    uint8_t c = name[i];
    if (c == 0) return false;
    path[i] = c == '/' ? '\\' : static_cast<char>(c);
  }
  path[name.Length()] = 0;
  return true;
}

dos::Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, const void* dx = nullptr) {
  dos::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dos::Near(dx);
  dos::Dos(r);
  return r;
}

void CloseHandle(int handle) { Call(0x3E00, static_cast<uint16_t>(handle)); }

// The temporary file of a rebuild not yet committed: removed at the end of
// the program whatever ends it (a fatal error ends it without unwinding).
struct PendingFile {
  int handle = -1;
  char path[kPathRoom] = {};
};
PendingFile g_pending;

void ForgetPending() {
  g_pending.handle = -1;
  g_pending.path[0] = 0;
}

// The size of a closed file as the directory gives it (find-first, 4Eh, into
// a transfer area of the program's own); -1 when it is not found.
uint32_t StoredSize(const char* path) {
  uint8_t area[43] = {};
  dos::Registers r;
  r.ax = 0x2F00;  // the transfer area now, given back after the search
  dos::Dos(r);
  uint16_t old_segment = r.es, old_offset = r.bx;
  Call(0x1A00, 0, 0, area);
  r = Call(0x4E00, 0, 0x06, path);  // hidden and system files too
  uint32_t size = r.carry ? 0xFFFFFFFFu
                          : static_cast<uint32_t>(area[0x1A] | area[0x1B] << 8) |
                                static_cast<uint32_t>(area[0x1C] | area[0x1D] << 8) << 16;
  asm volatile("pushw %%ds\n\tmovw %[s], %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(static_cast<uint16_t>(0x1A00)), "d"(old_offset), [s] "r"(old_segment)
               : "memory");
  return size;
}

}  // namespace

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const ShortString& name) {
  Close();
  char path[kPathRoom];
  if (!DosPath(name, path)) return false;
  dos::Registers r = Call(0x3D00, 0, 0, path);
  if (r.carry) return false;
  descriptor_ = r.ax;
  return true;
}

int32_t InputFile::Read(uint8_t* buffer, size_t count) {
  if (descriptor_ < 0) return -static_cast<int32_t>(kDosInvalidHandle);
  // DOS takes the buffer as DS:DX: every buffer of the program is in its
  // data segment.
  uint16_t chunk = count > 0xFE00 ? 0xFE00 : static_cast<uint16_t>(count);
  dos::Registers r = Call(0x3F00, static_cast<uint16_t>(descriptor_), chunk, buffer);
  if (r.carry) return -static_cast<int32_t>(kDiskReadError);
  return r.ax;
}

uint16_t InputFile::Close() {
  if (descriptor_ < 0) return 0;
  dos::Registers r = Call(0x3E00, static_cast<uint16_t>(descriptor_));
  descriptor_ = -1;
  return r.carry ? r.ax : 0;
}

// The output file being written: the core writes one at a time, and the
// host keeps its paths, out of the core's stack.
struct OutputState {
  int16_t descriptor = -1;
  uint32_t written = 0;  // bytes DOS said it wrote
  char temporary_path[kPathRoom] = {};
  char target_path[kPathRoom] = {};
};
OutputState g_output;

OutputFile::~OutputFile() {
  if (slot_ >= 0) Abandon();
}

uint16_t OutputFile::Create(const ShortString& name) {
  Abandon();
  if (g_output.descriptor >= 0) return kTooManyOpenFiles;  // another one is being written
  slot_ = 0;
  if (!DosPath(name, g_output.target_path)) return kPathNotFound;
  // A read-only file or a directory of that name is not replaced.
  dos::Registers r = Call(0x4300, 0, 0, g_output.target_path);
  if (!r.carry && (r.cx & 0x11) != 0) return kAccessDenied;
  // The temporary file goes into the target's directory.
  uint16_t cut = 0;
  for (uint16_t i = 0; g_output.target_path[i] != 0; ++i) {
    if (g_output.target_path[i] == '\\' || g_output.target_path[i] == ':') cut = static_cast<uint16_t>(i + 1);
  }
  for (uint16_t i = 0; i < cut; ++i) g_output.temporary_path[i] = g_output.target_path[i];
  g_output.temporary_path[cut] = 0;
  if (cut == 0) {
    g_output.temporary_path[0] = '.';
    g_output.temporary_path[1] = '\\';
    g_output.temporary_path[2] = 0;
  }
  r = Call(0x5A00, 0, 0, g_output.temporary_path);
  if (r.carry) {
    g_output.temporary_path[0] = 0;
    return r.ax;
  }
  g_output.descriptor = r.ax;
  g_output.written = 0;
  g_pending.handle = g_output.descriptor;
  for (uint16_t i = 0; i < kPathRoom; ++i) g_pending.path[i] = g_output.temporary_path[i];
  return 0;
}

uint16_t OutputFile::Write(const uint8_t* data, size_t count) {
  if (g_output.descriptor < 0) return kDiskWriteError;
  while (count > 0) {
    uint16_t chunk = count > 0xFE00 ? 0xFE00 : static_cast<uint16_t>(count);
    dos::Registers r = Call(0x4000, static_cast<uint16_t>(g_output.descriptor), chunk, data);
    if (r.carry || r.ax != chunk) return kDiskWriteError;
    g_output.written += chunk;
    data += chunk;
    count -= chunk;
  }
  return 0;
}

uint16_t OutputFile::Commit() {
  if (g_output.descriptor < 0) return kDiskWriteError;
  dos::Registers r = Call(0x3E00, static_cast<uint16_t>(g_output.descriptor));
  g_output.descriptor = -1;
  g_pending.handle = -1;
  if (r.carry) return r.ax;
  // A driver may take a write on a full disk and store nothing: the file on
  // disk must hold every byte before it replaces the old one.
  if (StoredSize(g_output.temporary_path) != g_output.written) return kDiskWriteError;
  r = Call(0x4100, 0, 0, g_output.target_path);
  if (r.carry && r.ax != kFileNotFound) return r.ax;
  dos::Registers rename;
  rename.ax = 0x5600;
  rename.dx = dos::Near(g_output.temporary_path);
  rename.di = dos::Near(g_output.target_path);
  rename.es = dos::DataSegment();
  dos::Dos(rename);
  // The old file is gone by now: a new one that cannot take its name stays
  // under its temporary name rather than being removed too.
  g_output.temporary_path[0] = 0;
  ForgetPending();
  return rename.carry ? rename.ax : 0;
}

void OutputFile::Abandon() {
  if (slot_ < 0) return;
  slot_ = -1;
  if (g_output.descriptor >= 0) CloseHandle(g_output.descriptor);
  g_output.descriptor = -1;
  if (g_output.temporary_path[0] != 0) Call(0x4100, 0, 0, g_output.temporary_path);
  g_output.temporary_path[0] = 0;
  ForgetPending();
}

void RemovePendingOutputFiles() {
  if (g_pending.handle >= 0) CloseHandle(g_pending.handle);
  if (g_pending.path[0] != 0) Call(0x4100, 0, 0, g_pending.path);
  ForgetPending();
}

}  // namespace kintu
