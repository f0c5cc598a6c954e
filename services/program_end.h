// Messages and the end of the program. The core writes its messages as lines
// and ends the program through these calls; the platform installs where the
// text goes (the current window while the screen is up, else standard output)
// and how the program ends (terminal restored, exit code).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/short_string.h"

namespace kintu {

struct ProgramEndHooks {
  // Writes text at the standard-output cursor; '\r' '\n' pairs end lines.
  void (*write_text)(void* context, const uint8_t* text, size_t length) = nullptr;
  // Ends the program with the exit code; must not return.
  void (*end_program)(void* context, uint8_t exit_code) = nullptr;
  void* context = nullptr;  // what the platform's two routines work on
};

void InstallProgramEndHooks(const ProgramEndHooks& hooks);
// The screen's part in a fatal error: once the screen layer is installed it
// leaves the screen at its bottom line (cleared) before the message.
void InstallScreenLeaving(void (*leave_screen)(bool blank_line));

void WriteText(const ShortString& text);
// The text followed by a line end.
void WriteLine(const ShortString& text);

[[noreturn]] void EndProgram(uint8_t exit_code);

// "Runtime error NNN at PLACE." as a line, then the end with the error number
// as exit code. PLACE names the file and, for reading errors, the line.
[[noreturn]] void FatalError(uint16_t error_number, const ShortString& place);
ShortString FatalErrorText(uint16_t error_number, const ShortString& place);

// DOS error numbers of the fatal file errors.
enum DosError : uint16_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kInvalidNumericFormat = 106,
  kOutOfMemory = 203,
};

}  // namespace kintu
