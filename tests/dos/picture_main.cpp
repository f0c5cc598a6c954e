// PICTURE.EXE, the yardstick of KINTU.EXE's start: built the same way, it
// only reads a picture of 80 x 25 cells (PICTURE.BIN, as TESTSHEL.COM's
// snapshots hold them) and writes it into the text page, hides the cursor
// as the menu does, and waits once (INT 28h), where TESTSHEL.COM takes the
// time of the first picture.
#include "dos/interrupts.h"

namespace {

uint8_t g_picture[4004];

}  // namespace

extern "C" void KintuDosMain() {
  using namespace kintu::dos;
  static const char kName[] = "PICTURE.BIN";
  Registers r;
  r.ax = 0x3D00;
  r.dx = Near(kName);
  Dos(r);
  if (r.carry) Exit(1);
  uint16_t handle = r.ax;
  r = Registers();
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = sizeof g_picture;
  r.dx = Near(g_picture);
  Dos(r);
  if (r.carry || r.ax < 4000) Exit(1);
  r = Registers();
  r.ax = 0x3E00;
  r.bx = handle;
  Dos(r);
  for (uint16_t i = 0; i < 2000; ++i) {
    PokeWord(0xB800, static_cast<uint16_t>(i * 2),
             static_cast<uint16_t>(g_picture[2 * i + 1] << 8 | g_picture[2 * i]));
  }
  r = Registers();
  r.ax = 0x0100;
  r.cx = 0x2000;
  Video(r);
  r = Registers();
  Interrupt<0x28>(r);
  Exit(0);
}
