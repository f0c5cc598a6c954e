/*
 * Builds a DOS memory image as plain bytes, reads and extends the variable list inside one, and
 * saves an image to disk. NewEnvironmentImage and WriteNewImageFile work on byte vectors, while
 * the two entry functions work on whatever TheRealModeMemory returns, so a memory must be
 * installed before they are called. Appending reads the list first, because its end marker is
 * where the new entry goes.
 */
#include "kintu_env/environment_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/real_mode_memory.h"

namespace kintu {
namespace {

// A vector takes four bytes, offset word first and segment word behind it, so 2Eh lies at B8h.
constexpr uint16_t kInterpreterVector = 0x2E * 4;
constexpr uint16_t kInterpreterEntry = 0x0100;  // just behind the PSP

void PutWord(std::vector<uint8_t>& bytes, size_t address, uint16_t word) {
  bytes[address] = static_cast<uint8_t>(word & 0xFF);
  bytes[address + 1] = static_cast<uint8_t>(word >> 8);
}

// The control block is the paragraph in front of the memory it describes, and paragraphs does not
// count it. A name of eight characters fills its field without a closing zero; a shorter one
// leaves the image's zeros behind it.
void PutControlBlock(std::vector<uint8_t>& bytes, uint16_t segment, char signature,
                     uint16_t owner, uint16_t paragraphs, const char* name) {
  size_t address = static_cast<size_t>(segment) * 16;
  bytes[address] = static_cast<uint8_t>(signature);
  PutWord(bytes, address + 1, owner);
  PutWord(bytes, address + 3, paragraphs);
  for (size_t i = 0; name[i] != '\0' && i < 8; ++i) bytes[address + 8 + i] = name[i];
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of zero bytes sets no errno, and the caller builds its message from errno.
      if (put == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

std::string Reason(const std::string& path, const char* what) {
  return path + ": " + what;
}

}  // namespace

std::vector<uint8_t> NewEnvironmentImage(uint32_t environment_bytes) {
  if (environment_bytes < 16 || environment_bytes > kMaxEnvironmentBytes ||
      environment_bytes % 16 != 0) {
    return {};
  }
  const uint16_t paragraphs = static_cast<uint16_t>(environment_bytes / 16);
  const uint16_t psp = kImageInterpreterPsp;
  const uint16_t environment = kImageEnvironmentSegment;
  const uint16_t last_block = static_cast<uint16_t>(environment + paragraphs);
  // The 2 covers the last control block and its one paragraph. For 1024 bytes, last_block is 121h
  // + 40h = 161h, and the image has 163h * 16 = 5680 bytes.
  std::vector<uint8_t> bytes((static_cast<size_t>(last_block) + 2) * 16, 0);

  PutWord(bytes, kInterpreterVector, kInterpreterEntry);
  PutWord(bytes, kInterpreterVector + 2, psp);
  // The chain must meet the next control block: FFh + 20h + 1 is 120h, which is environment - 1.
  PutControlBlock(bytes, psp - 1, 'M', psp, kImageInterpreterParagraphs, "COMMAND");
  const size_t psp_address = static_cast<size_t>(psp) * 16;
  bytes[psp_address] = 0xCD;  // INT 20h, as every PSP begins
  bytes[psp_address + 1] = 0x20;
  PutWord(bytes, psp_address + 0x16, psp);  // the interpreter is its own parent
  PutWord(bytes, psp_address + 0x2C, environment);
  bytes[psp_address + kInterpreterEntry] = 0xCF;  // IRET behind vector 2Eh
  PutControlBlock(bytes, environment - 1, 'M', psp, paragraphs, "");
  // A free last block of one paragraph closes the chain.
  PutControlBlock(bytes, last_block, 'Z', 0, 1, "");
  return bytes;
}

bool AppendEnvironmentEntry(const MasterEnvironment& environment, const std::string& entry) {
  RealModeMemory* memory = TheRealModeMemory();
  size_t equals = entry.find('=');
  if (memory == nullptr || environment.segment == 0 || equals == 0 ||
      equals == std::string::npos || entry.find('\0') != std::string::npos) {
    return false;
  }
  EnvironmentEntries current;
  if (!ReadEnvironmentEntries(environment, &current) || !current.terminated) return false;
  // The entry, its zero and the end marker behind it.
  if (current.used + entry.size() + 2 > environment.size) return false;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(entry.data());
  uint16_t count = static_cast<uint16_t>(entry.size());
  uint16_t end = static_cast<uint16_t>(current.used + count);
  // The entry overwrites the old end marker; the zero fill then supplies both closing zeros and
  // clears the rest of the block.
  return memory->WriteBytes(environment.segment, current.used, data, count) &&
         memory->FillZero(environment.segment, end,
                          static_cast<uint16_t>(environment.size - end));
}

// "A=1", 0, "B=2", 0, 0 gives two entries and used = 8, the offset of the second zero in a row.
bool ReadEnvironmentEntries(const MasterEnvironment& environment, EnvironmentEntries* result) {
  *result = EnvironmentEntries();
  RealModeMemory* memory = TheRealModeMemory();
  if (memory == nullptr || environment.segment == 0) return false;
  std::string current;
  for (uint32_t offset = 0; offset < environment.size; ++offset) {
    uint8_t byte;
    if (!memory->ReadByte(environment.segment, static_cast<uint16_t>(offset), &byte)) {
      return false;
    }
    if (byte != 0) {
      current.push_back(static_cast<char>(byte));
    } else if (current.empty()) {
      result->terminated = true;
      result->used = static_cast<uint16_t>(offset);
      return true;
    } else {
      result->entries.push_back(current);
      current.clear();
    }
  }
  // An entry cut off by the block's end is dropped, yet the call succeeds, so callers must look at
  // terminated.
  result->used = environment.size;
  return true;
}

bool WriteNewImageFile(const std::string& path, const std::vector<uint8_t>& bytes,
                       std::string* error) {
  bool created = true;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Reuse only an empty file of our own, such as mktemp makes.
    created = false;
    // Without O_CREAT this opens only what is there, and the checks use the descriptor, so they
    // concern the very file written later.
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
                    status.st_size != 0 || status.st_uid != ::geteuid())) {
      ::close(fd);
      *error = Reason(path, "already exists (only an empty file of yours is replaced)");
      return false;
    }
    if (fd < 0 && (errno == EEXIST || errno == ELOOP)) {
      *error = Reason(path, "already exists (only an empty file of yours is replaced)");
      return false;
    }
  }
  if (fd < 0) {
    *error = Reason(path, std::strerror(errno));
    return false;
  }
  // The umask may take bits away but not give the owner both back.
  bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes);
  // The cleanup calls below may change errno.
  int saved = errno;
  // Emptied again, a reused file can be accepted by a later call.
  if (!written && !created && ::ftruncate(fd, 0) != 0) saved = errno;
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (!written) {
    if (created) ::unlink(path.c_str());
    *error = Reason(path, std::strerror(saved));
    return false;
  }
  return true;
}

}  // namespace kintu
