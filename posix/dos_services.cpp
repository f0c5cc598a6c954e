#include "services/dos_services.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kintu {
namespace {

// The whole command tail, however long: only its arguments are cut to the
// length of a short string.
std::string g_tail;

// Start and length of the index-th run of characters above code 32.
bool FindArgument(uint8_t index, size_t* start, size_t* length) {
  size_t at = 0;
  for (uint8_t seen = 0;;) {
    while (at < g_tail.size() && static_cast<uint8_t>(g_tail[at]) <= ' ') ++at;
    if (at == g_tail.size()) return false;
    size_t begin = at;
    while (at < g_tail.size() && static_cast<uint8_t>(g_tail[at]) > ' ') ++at;
    if (++seen == index) {
      *start = begin;
      *length = at - begin;
      return true;
    }
    if (seen == 255) return false;
  }
}

// The MemAvailable figure of /proc/meminfo, in bytes; 0 when unknown.
uint64_t AvailableMemory() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  uint64_t kilobytes = 0;
  if (file != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
      unsigned long long value = 0;
      if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
        kilobytes = value;
        break;
      }
    }
    std::fclose(file);
  }
  if (kilobytes != 0) return kilobytes * 1024;
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) : 0;
}

}  // namespace

void SetCommandTail(int argc, const char* const* argv) {
  g_tail.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) g_tail += ' ';
    g_tail += argv[i];
  }
}

ShortString CommandArgument(uint8_t index) {
  size_t start = 0, length = 0;
  if (index == 0 || !FindArgument(index, &start, &length)) return ShortString();
  return ShortString(g_tail.data() + start, length);
}

uint8_t CommandArgumentCount() {
  uint8_t count = 0;
  size_t start = 0, length = 0;
  while (count < 255 && FindArgument(static_cast<uint8_t>(count + 1), &start, &length)) ++count;
  return count;
}

ShortString CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ShortString();
    buffer.resize(buffer.size() * 2);
  }
  return ShortString(buffer.data(), std::strlen(buffer.data()));
}

// What a DOS program could get at most is the conventional memory, 640 KB:
// the memory the system reports available, capped at that.
uint32_t LargestFreeMemoryBlock() {
  constexpr uint64_t kConventionalMemory = 655360;
  uint64_t available = AvailableMemory();
  return static_cast<uint32_t>(available < kConventionalMemory ? available : kConventionalMemory);
}

// Folders carry dots (./menus, ~/.config): a dot cuts the file name only.
bool PrefixDotInLastComponentOnly() { return true; }

}  // namespace kintu
