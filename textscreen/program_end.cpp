/*
 * Passes the program's text output and its end to one set of installed hooks. Without a text hook
 * the output is dropped; without an end hook the program aborts. A fatal error writes its message
 * line first, since nothing runs after the end.
 */
#include "textscreen/program_end.h"

#include <cstdlib>

namespace kintu {
namespace {

ProgramEndHooks g_hooks;

}  // namespace

void InstallProgramEndHooks(const ProgramEndHooks& hooks) { g_hooks = hooks; }

void WriteText(const ShortString& text) {
  if (g_hooks.write_text != nullptr) g_hooks.write_text(text.Data(), text.Length());
}

void WriteLine(const ShortString& text) {
  WriteText(text);
  static const uint8_t kLineEnd[2] = {'\r', '\n'};
  if (g_hooks.write_text != nullptr) g_hooks.write_text(kLineEnd, 2);
}

void EndProgram(uint8_t exit_code) {
  if (g_hooks.end_program != nullptr) g_hooks.end_program(exit_code);
  // A hook that returns is a fault of the platform layer.
  std::abort();
}

// Gives exactly three digits: 5 becomes 005, and of 1234 only 234 is left.
ShortString FatalErrorText(uint16_t error_number, const ShortString& place) {
  ShortString text("Runtime error ");
  text.Append(static_cast<uint8_t>('0' + error_number / 100 % 10));
  text.Append(static_cast<uint8_t>('0' + error_number / 10 % 10));
  text.Append(static_cast<uint8_t>('0' + error_number % 10));
  text.Append(" at ").Append(place).Append('.');
  return text;
}

void FatalError(uint16_t error_number, const ShortString& place) {
  WriteLine(FatalErrorText(error_number, place));
  // The exit code is the number's low byte: 200 stays 200, 256 becomes 0.
  EndProgram(static_cast<uint8_t>(error_number));
}

}  // namespace kintu
