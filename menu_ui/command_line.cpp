/*
 * Tells the run modes apart by the first argument, if any, and turns a number into the exit code.
 */
#include "menu_ui/command_line.h"

#include <cstdint>

#include "base/parse_number.h"
#include "services/dos_services.h"
#include "services/program_end.h"

namespace kintu {

bool IsBuildMode() { return CommandArgument(1) == ShortString("build"); }

bool IsNumberMode() { return CommandArgumentCount() > 0 && !IsBuildMode(); }

void RunNumberMode(const ShortString& argument) {
  int32_t value = 0;
  if (!ParseNumber(argument, &value)) WriteLine("Usage: KINTU <value> - sets DOS errorlevel to <value>");
  // The cast keeps only the low byte, so 300 ends with 44.
  EndProgram(static_cast<uint8_t>(value));
}

}  // namespace kintu
