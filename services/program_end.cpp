/*
 * Routes messages and the program's end through hooks kept in globals, which the platform must
 * install first: until then text is dropped and EndProgram aborts.
 */
#include "services/program_end.h"

#include <cstdlib>

#include "base/format_number.h"

namespace kintu {
namespace {

ProgramEndHooks g_hooks;
void (*g_leave_screen)(bool blank_line) = nullptr;

}  // namespace

// The hooks are copied, but what context points to must outlive their use.
void InstallProgramEndHooks(const ProgramEndHooks& hooks) { g_hooks = hooks; }

void InstallScreenLeaving(void (*leave_screen)(bool blank_line)) { g_leave_screen = leave_screen; }

void WriteText(const ShortString& text) {
  if (g_hooks.write_text != nullptr) g_hooks.write_text(g_hooks.context, text.Data(), text.Length());
}

void WriteLine(const ShortString& text) {
  WriteText(text);
  static const uint8_t kLineEnd[2] = {'\r', '\n'};
  if (g_hooks.write_text != nullptr) g_hooks.write_text(g_hooks.context, kLineEnd, 2);
}

void EndProgram(uint8_t exit_code) {
  if (g_hooks.end_program != nullptr) g_hooks.end_program(g_hooks.context, exit_code);
  // A hook that returns is a fault of the platform layer.
  std::abort();
}

ShortString FatalErrorText(uint16_t error_number, const ShortString& place) {
  ShortString text("Runtime error ");
  // Error 5 shows as "005".
  AppendNumber(text, error_number % 1000, 3, '0');  // the last three digits
  text.Append(" at ").Append(place).Append('.');
  return text;
}

void FatalError(uint16_t error_number, const ShortString& place) {
  // Leaving the screen comes first, so that the message is written after it.
  if (g_leave_screen != nullptr) g_leave_screen(true);
  WriteLine(FatalErrorText(error_number, place));
  // The exit code keeps the low eight bits; 203 still fits.
  EndProgram(static_cast<uint8_t>(error_number));
}

}  // namespace kintu
