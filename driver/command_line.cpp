/*
 * Tells build mode and number mode apart by the first argument; number mode ends the program with
 * that number as exit code.
 */
#include "driver/command_line.h"

#include <cstdint>

#include "common/parse_number.h"
#include "common/program_end.h"
#include "platform/dos_services.h"

namespace kintu {

bool IsBuildMode() { return CommandArgument(1) == ShortString("build"); }

bool IsNumberMode() { return CommandArgumentCount() > 0 && !IsBuildMode(); }

void RunNumberMode(const ShortString& argument) {
  int32_t value = 0;
  if (!ParseNumber(argument, &value)) WriteLine("Usage: KINTU <value> - sets DOS errorlevel to <value>");
  // The cast keeps the low eight bits: 256 becomes 0, -1 becomes 255.
  EndProgram(static_cast<uint8_t>(value));
}

}  // namespace kintu
