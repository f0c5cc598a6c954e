// Start and end of the program on a POSIX terminal: the terminal's modes,
// the terminal backends, where messages go and how the program ends.
#pragma once

#include <cstdint>

namespace kintu {

// Tells the core how text crosses its edge: lines of files and environment
// values are decoded from the locale's character set (UTF-8 or another)
// and file names are encoded into it (see LocaleText); in the C/POSIX
// locale bytes pass unchanged.
void UseLocaleText();

// Messages go to standard output and the end is a plain exit with the code.
// For number mode and for everything before the screen is up.
void StartNumberModeOutput();

// Takes over the terminal: saves its modes, switches to raw input without
// signal keys or flow control, installs the terminal's display, input and
// the system clock as backends, sends messages into the current window and
// makes the end of the program restore the terminal (modes, cursor, mouse
// reports, colours; the last picture stays). SIGINT, SIGTERM, SIGHUP and
// SIGQUIT restore the terminal and end the program by that signal (SIGQUIT
// without a core file). When the program's parent is gone, it ends as on
// SIGHUP.
// False, with nothing changed, when standard input or output is no
// terminal or its modes cannot be set.
bool StartTerminal();

// The last StartTerminal failed because terminfo describes the terminal
// type as one that cannot position the cursor (TERM=dumb).
bool TerminalCannotPositionCursor();

// The terminal is taken over (StartTerminal succeeded and the program has
// not ended).
bool TerminalStarted();

// Shows the last picture, gives the terminal back and exits with the code.
[[noreturn]] void EndTerminalProgram(uint8_t exit_code);

// Gives the terminal back as it was without exiting; safe to call twice.
void RestoreTerminal();

}  // namespace kintu
