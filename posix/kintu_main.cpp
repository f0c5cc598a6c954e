// The menu program. Any first argument but "build" is number mode, which
// needs neither a terminal nor the environment; otherwise the menu runs on
// the terminal with the master environment of the KINTU_MEMORY image.
#include <cstdio>
#include <cstdlib>

#include "menu_ui/command_line.h"
#include "menu_ui/menu_loop.h"
#include "posix/memory_image.h"
#include "posix/posix_program.h"
#include "posix/standard_output.h"
#include "services/dos_services.h"
#include "services/program_end.h"

namespace {

void SayNoTerminal() {
  if (!kintu::TerminalCannotPositionCursor()) {
    std::fputs("kintu: the menu needs a terminal on standard input and output\n", stderr);
    return;
  }
  const char* term = std::getenv("TERM");
  std::fprintf(stderr, "kintu: the terminal type \"%s\" cannot position the cursor; the menu needs one that can\n",
               term != nullptr ? term : "");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kintu;
  SetCommandTail(argc, argv);
  InstallProgramEndHooks(StandardOutputHooks());
  if (IsNumberMode()) RunNumberMode(CommandArgument(1));

  bool build_mode = IsBuildMode();
  if (!StartTerminal()) {
    SayNoTerminal();
    return 0;
  }
  // Without an image the first pass says "Master environment not found".
  InstallMemoryImageFromEnvironment();
  EndProgram(RunMenuLoop(build_mode));
}
