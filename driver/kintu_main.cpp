// The menu program. Any first argument but "build" is number mode, which
// needs neither a terminal nor the environment.
#include "common/program_end.h"
#include "driver/command_line.h"
#include "platform/dos_services.h"
#include "platform/standard_output.h"

int main(int argc, char** argv) {
  using namespace kintu;
  SetCommandTail(argc, argv);
  InstallProgramEndHooks(StandardOutputHooks());
  if (IsNumberMode()) RunNumberMode(CommandArgument(1));
  return 0;
}
