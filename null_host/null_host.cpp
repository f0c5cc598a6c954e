// The null host: every service the core calls answers "nothing there", the
// C library calls the compiler emits are plain loops, and the program's
// entry runs the menu. It draws nothing and is never run; the 16-bit size
// check links the core against it, and a new host can start from its list
// of what a host defines.
#include <cstddef>
#include <cstdint>

#include "menu_ui/command_line.h"
#include "menu_ui/menu_loop.h"
#include "services/dos_files.h"
#include "services/dos_services.h"
#include "services/far_memory.h"
#include "services/program_end.h"

namespace kintu {

InputFile::~InputFile() {}
bool InputFile::Open(const ShortString&) { return false; }
int32_t InputFile::Read(uint8_t*, size_t) { return 0; }
uint16_t InputFile::Close() { return 0; }

OutputFile::~OutputFile() {}
uint16_t OutputFile::Create(const ShortString&) { return kAccessDenied; }
uint16_t OutputFile::Write(const uint8_t*, size_t) { return kDiskWriteError; }
uint16_t OutputFile::Commit() { return kDiskWriteError; }
void OutputFile::Abandon() {}
void RemovePendingOutputFiles() {}

DirectorySearch::~DirectorySearch() {}
bool DirectorySearch::FindFirst(const ShortString&, uint8_t) { return false; }
bool DirectorySearch::FindNext() { return false; }

// A DOS host reserves far memory in blocks above the program; this host
// hands out addresses and keeps nothing.
FarAddress g_next_far_address = 0;

bool ReserveFarMemory(uint32_t bytes, FarAddress* address) {
  *address = g_next_far_address;
  g_next_far_address += bytes;
  return true;
}
void FreeFarMemory(FarAddress) {}
void ReadFarMemory(FarAddress, void* to, uint16_t count) {
  auto* bytes = static_cast<uint8_t*>(to);
  for (uint16_t i = 0; i < count; ++i) bytes[i] = 0;
}
void WriteFarMemory(FarAddress, const void*, uint16_t) {}

void SetCommandTail(int, const char* const*) {}
ShortString CommandArgument(uint8_t) { return ShortString(); }
uint8_t CommandArgumentCount() { return 0; }
ShortString CurrentDirectory() { return ShortString(); }
uint32_t LargestFreeMemoryBlock() { return 0; }
bool PrefixDotInLastComponentOnly() { return false; }

}  // namespace kintu

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
  auto* t = static_cast<uint8_t*>(to);
  auto* f = static_cast<const uint8_t*>(from);
  while (count-- > 0) *t++ = *f++;
  return to;
}

void* memmove(void* to, const void* from, size_t count) {
  auto* t = static_cast<uint8_t*>(to);
  auto* f = static_cast<const uint8_t*>(from);
  if (t < f) return memcpy(to, from, count);
  while (count-- > 0) t[count] = f[count];
  return to;
}

void* memset(void* to, int value, size_t count) {
  auto* t = static_cast<uint8_t*>(to);
  while (count-- > 0) *t++ = static_cast<uint8_t>(value);
  return to;
}

int memcmp(const void* a, const void* b, size_t count) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  for (; count > 0; --count, ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

int atexit(void (*)()) { return 0; }
void abort() {
  for (;;) {
  }
}
void __cxa_pure_virtual() {
  for (;;) {
  }
}

// The program's entry: both ways the menu program runs, so that the linker
// keeps everything either of them reaches.
void kintu_16bit_start() {
  using namespace kintu;
  if (IsNumberMode()) RunNumberMode(CommandArgument(1));
  RunMenuLoop(IsBuildMode());
}

}  // extern "C"
