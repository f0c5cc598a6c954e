// The operating-system services of the DOS host: the command tail of the
// PSP, the current directory and the largest free memory block.
#include "services/dos_services.h"

#include "dos/interrupts.h"

namespace kintu {
namespace {

// A DOS command tail holds at most 127 characters.
struct CommandTail {
  uint8_t text[128] = {};
  uint8_t length = 0;
};
CommandTail g_tail;

bool FindArgument(uint8_t index, uint8_t* start, uint8_t* length) {
  uint8_t at = 0;
  for (uint8_t seen = 0;;) {
    while (at < g_tail.length && g_tail.text[at] <= ' ') ++at;
    if (at == g_tail.length) return false;
    uint8_t begin = at;
    while (at < g_tail.length && g_tail.text[at] > ' ') ++at;
    if (++seen == index) {
      *start = begin;
      *length = static_cast<uint8_t>(at - begin);
      return true;
    }
  }
}

}  // namespace

// The DOS program hands over the PSP's tail as its one argument.
void SetCommandTail(int argc, const char* const* argv) {
  g_tail.length = 0;
  for (int i = 1; i < argc; ++i) {
    if (i > 1 && g_tail.length < sizeof g_tail.text) g_tail.text[g_tail.length++] = ' ';
    for (const char* c = argv[i]; *c != 0 && g_tail.length < sizeof g_tail.text; ++c) {
      g_tail.text[g_tail.length++] = static_cast<uint8_t>(*c);
    }
  }
}

ShortString CommandArgument(uint8_t index) {
  uint8_t start = 0, length = 0;
  if (index == 0 || !FindArgument(index, &start, &length)) return ShortString();
  return ShortString(reinterpret_cast<const char*>(g_tail.text + start), length);
}

uint8_t CommandArgumentCount() {
  uint8_t count = 0, start = 0, length = 0;
  while (FindArgument(static_cast<uint8_t>(count + 1), &start, &length)) ++count;
  return count;
}

// Drive letter, colon, backslash and path, as DOS gives them.
ShortString CurrentDirectory() {
  dos::Registers r;
  r.ax = 0x1900;
  dos::Dos(r);
  char path[68] = {};
  path[0] = static_cast<char>('A' + (r.ax & 0xFF));
  path[1] = ':';
  path[2] = '\\';
  r = dos::Registers();
  r.ax = 0x4700;
  r.dx = 0;  // the current drive
  r.si = dos::Near(path + 3);
  dos::Dos(r);
  if (r.carry) path[3] = 0;
  uint8_t length = 0;
  while (length < sizeof path - 1 && path[length] != 0) ++length;
  return ShortString(path, length);
}

// The largest block DOS could give (INT 21h 48h asked for all memory).
uint32_t LargestFreeMemoryBlock() {
  dos::Registers r;
  r.ax = 0x4800;
  r.bx = 0xFFFF;
  dos::Dos(r);
  if (!r.carry) {  // it was there after all: give it back
    dos::Registers back;
    back.ax = 0x4900;
    back.es = r.ax;
    dos::Dos(back);
    return 0xFFFFul * 16;
  }
  return static_cast<uint32_t>(r.bx) * 16;
}

// The first dot of a prefix starts its extension, wherever it stands.
bool PrefixDotInLastComponentOnly() { return false; }

}  // namespace kintu
