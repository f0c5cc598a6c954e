// KINTU.EXE. Any first argument but "build" is number mode; otherwise the
// menu runs on the text screen with the command interpreter's environment.
#include "dos/dos_program.h"
#include "menu_ui/command_line.h"
#include "menu_ui/menu_loop.h"
#include "services/dos_services.h"
#include "services/program_end.h"

// Called by the start-up code (start.S); never returns.
extern "C" void KintuDosMain() {
  using namespace kintu;
  dos::StartDosProgram();
  if (IsNumberMode()) RunNumberMode(CommandArgument(1));
  bool build_mode = IsBuildMode();
  dos::StartScreen();
  EndProgram(RunMenuLoop(build_mode));
}
