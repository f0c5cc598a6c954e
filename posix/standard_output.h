// Messages and the program's end without a screen: lines go to standard
// output with POSIX line ends, and the end is a plain exit with the code.
#pragma once

#include "services/program_end.h"

namespace kintu {

ProgramEndHooks StandardOutputHooks();

}  // namespace kintu
