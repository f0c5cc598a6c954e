// The command line: no argument runs the menu, "build" (exactly so) runs it
// rebuilding the shortcut file, and anything else is number mode, which only
// ends the program with the number as exit code.
#pragma once

#include "base/short_string.h"

namespace kintu {

// The first argument of the command tail is exactly "build".
bool IsBuildMode();
// There is a first argument and it is not "build".
bool IsNumberMode();

// Ends the program with the argument's value modulo 256 as exit code; an
// argument that is no number gives the usage message and exit code 0.
// Opens no window, touches no environment and reads no file.
[[noreturn]] void RunNumberMode(const ShortString& argument);

}  // namespace kintu
