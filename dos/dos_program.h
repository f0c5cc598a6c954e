// Start and end of KINTU.EXE: the command tail, where messages go, the
// break and critical-error vectors, the backends of the text-screen layer
// and the end of the program with its checks.
#pragma once

#include <cstdint>

namespace kintu::dos {

// Takes the command tail from the PSP and sends messages to standard
// output; for number mode and everything before the screen is up.
void StartDosProgram();

// Installs the screen, keyboard, mouse and clock backends and conventional
// memory, and sends messages into the current window from then on.
void StartScreen();

// Shows the last picture, takes the mouse pointer off it, removes a
// temporary file left by a rebuild, gives back the vectors and ends with the
// exit code (INT 21h 4Ch). A broken stack canary or guard ends with a
// message and exit code 255 instead.
[[noreturn]] void EndDosProgram(uint8_t exit_code);

}  // namespace kintu::dos
