#include "posix/standard_output.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>

namespace kintu {
namespace {

void WriteAll(const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to report a lost message
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// The program's line end CR LF becomes the LF of POSIX text.
void WriteToStandardOutput(const uint8_t* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') {
      WriteAll(text + start, i - start);
      start = i + 1;
    }
  }
  WriteAll(text + start, length - start);
}

[[noreturn]] void ExitWithCode(uint8_t exit_code) { std::exit(exit_code); }

}  // namespace

ProgramEndHooks StandardOutputHooks() {
  ProgramEndHooks hooks;
  hooks.write_text = WriteToStandardOutput;
  hooks.end_program = ExitWithCode;
  return hooks;
}

}  // namespace kintu
