// Operating-system services besides files: the command tail, the current
// directory and the measure of free dynamic memory.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace kintu {

// The command tail as DOS gives it: the arguments joined with blanks.
// Arguments are then the runs between characters of codes 0 to 32.
void SetCommandTail(int argc, const char* const* argv);
// The index-th argument (1-based) of the command tail; empty when absent.
ShortString CommandArgument(uint8_t index);
uint8_t CommandArgumentCount();

// The current directory as POSIX gives it.
ShortString CurrentDirectory();
// The size in bytes of the largest block of dynamic memory the program could get.
uint32_t LargestFreeMemoryBlock();

// Where a "." cuts a menu prefix: true, in its last path component only (a
// folder may carry a dot: ./menus/MAIN, /srv/my.menus/MAIN); false,
// wherever the first one stands (DOS, where no folder name needs one).
bool PrefixDotInLastComponentOnly();

}  // namespace kintu
