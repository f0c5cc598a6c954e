#include "dos/dos_program.h"

#include "dos/bios_input.h"
#include "dos/conventional_memory.h"
#include "dos/dos_clock.h"
#include "dos/interrupts.h"
#include "dos/video_display.h"
#include "services/dos_files.h"
#include "services/dos_services.h"
#include "services/program_end.h"
#include "textscreen/backend.h"
#include "textscreen/windows.h"

extern "C" {
void dos_ignore_break();
void dos_fail_critical();
}

namespace kintu::dos {
namespace {

struct DosProgram {
  bool screen_up = false;
  bool changed = false;  // the vectors and the break state are the program's
  uint32_t old_break_vector = 0;
  uint8_t old_break_check = 0;
  char tail[128] = {};
  VideoDisplay display;
  BiosInput input;
  DosClock clock;
  ConventionalMemory memory;
};
DosProgram g_program;

// Through a buffer on the stack: DOS takes only offsets in the data segment.
void WriteToStandardOutput(void* /*program*/, const uint8_t* text, size_t length) {
  uint8_t chunk[128];
  while (length > 0) {
    uint16_t count = length > sizeof chunk ? sizeof chunk : static_cast<uint16_t>(length);
    for (uint16_t i = 0; i < count; ++i) chunk[i] = text[i];
    Registers r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = count;
    r.dx = Near(chunk);
    Dos(r);
    if (r.carry || r.ax != count) return;  // nowhere to report a lost message
    text += count;
    length -= count;
  }
}

void WriteMessageToWindow(void* /*program*/, const uint8_t* text, size_t length) {
  WriteToWindow(text, length);
}

void EndHook(void* /*program*/, uint8_t exit_code) { EndDosProgram(exit_code); }

// The command tail at PSP:0080h: a count, the characters, a CR. It is taken
// before anything uses the PSP's default transfer area, which overlaps it.
void TakeCommandTail(char* tail) {
  uint8_t length = PeekByte(PspSegment(), 0x80);
  if (length > 127) length = 127;
  CopyFromFar(PspSegment(), 0x81, tail, length);
  tail[length] = 0;
}

// DOS's break checking (INT 21h 33h): off while the program runs, so that
// DOS never writes "^C" over the picture; the break check of the program
// decides what Ctrl-Break means.
uint8_t BreakChecking() {
  Registers r;
  r.ax = 0x3300;
  Dos(r);
  return static_cast<uint8_t>(r.dx & 0xFF);
}

void SetBreakChecking(uint8_t on) {
  Registers r;
  r.ax = 0x3301;
  r.dx = on;
  Dos(r);
}

// Whatever ends the program gives back what it changed and removes the
// temporary file of a rebuild; DOS restores INT 23h and 24h itself.
void Undo(void* context) {
  DosProgram& p = *static_cast<DosProgram*>(context);
  RemovePendingOutputFiles();
  if (!p.changed) return;
  p.changed = false;
  SetVector(0x1B, p.old_break_vector);
  SetBreakChecking(p.old_break_check);
}

}  // namespace

void StartDosProgram() {
  TakeCommandTail(g_program.tail);
  const char* arguments[2] = {"KINTU", g_program.tail};
  SetCommandTail(2, arguments);
  g_program.old_break_vector = GetVector(0x1B);
  g_program.old_break_check = BreakChecking();
  g_program.changed = true;
  SetUndoHook(Undo, &g_program);
  SetBreakChecking(0);
  SetVector(0x1B, CodeAddress(dos_ignore_break));
  // DOS gives these two back itself when the program ends.
  SetVector(0x23, CodeAddress(dos_ignore_break));
  SetVector(0x24, CodeAddress(dos_fail_critical));
  ProgramEndHooks hooks;
  hooks.write_text = WriteToStandardOutput;
  hooks.end_program = EndHook;
  InstallProgramEndHooks(hooks);
}

void StartScreen() {
  DosProgram& p = g_program;
  p.input.Start(&p.display);
  Backends backends;
  backends.display = &p.display;
  backends.input = &p.input;
  backends.clock = &p.clock;
  InstallBackends(backends);
  p.display.Start(p.input.MousePresent());
  InstallRealModeMemory(&p.memory);
  p.input.TakeInsertState();
  p.screen_up = true;
  ProgramEndHooks hooks;
  hooks.write_text = WriteMessageToWindow;
  hooks.end_program = EndHook;
  InstallProgramEndHooks(hooks);
}

void EndDosProgram(uint8_t exit_code) {
  if (g_program.screen_up) {
    PresentScreen();
    g_program.display.HidePointer();
  }
  CheckMemory();
  SetUndoHook(nullptr, nullptr);
  Undo(&g_program);
  Exit(exit_code);
}

}  // namespace kintu::dos
