// OVERFLOW.EXE: built as KINTU.EXE is and with its host, it starts as KINTU
// does (vectors, DOS's break state), begins a rebuild of T\OVER.CFG, then
// runs its 16 KB stack 1 KB past its end (into a pad of bss below it, so
// that nothing else is hit) and makes KINTU.EXE's check, which must end it
// with the message and exit code 255 (DOSBox itself does not fault on the
// overflow), the vectors and the break state given back and the temporary
// file removed.
#include "dos/dos_program.h"
#include "dos/interrupts.h"
#include "services/dos_files.h"

namespace {

constexpr int kFrames = 33;  // of 512 bytes and more: over 17 KB

// Below the stack, where the overflow lands.
volatile uint8_t g_pad[4096];

// Each frame's bytes are written, so the stack really reaches that deep.
__attribute__((noinline)) uint8_t Deeper(int depth) {
  volatile uint8_t frame[512];
  for (uint16_t i = 0; i < sizeof frame; ++i) frame[i] = static_cast<uint8_t>(depth + i);
  uint8_t below = depth > 0 ? Deeper(depth - 1) : 0;
  return static_cast<uint8_t>(frame[depth] + below);
}

}  // namespace

extern "C" void KintuDosMain() {
  using namespace kintu::dos;
  if (!MemoryIntact()) Exit(1);  // whole before the overflow
  StartDosProgram();
  // A half-written temporary file, where the directory T exists.
  kintu::OutputFile file;  // never destroyed: the program ends in the check
  if (file.Create("T\\OVER.CFG") == 0) file.Write(reinterpret_cast<const uint8_t*>("half"), 4);
  g_pad[0] = 1;
  Deeper(kFrames);
  CheckMemory();
  Exit(0);
}
