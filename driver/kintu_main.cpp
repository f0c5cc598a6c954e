// The menu program. Any first argument but "build" is number mode, which
// needs neither a terminal nor the environment; otherwise the menu runs on
// the terminal with the master environment of the KINTU_MEMORY image.
#include <cstdio>
#include <cstdlib>

#include "common/program_end.h"
#include "driver/command_line.h"
#include "driver/menu_loop.h"
#include "platform/dos_services.h"
#include "platform/memory_image.h"
#include "platform/posix_program.h"
#include "platform/standard_output.h"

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
