#include "dos/bios_input.h"

#include "dos/interrupts.h"
#include "dos/video_display.h"
#include "textscreen/keyboard.h"

namespace kintu::dos {
namespace {

// The BIOS's tick counter at 0040:006C, 1193180 / 65536 ticks a second.
uint32_t Ticks() {
  return static_cast<uint32_t>(PeekWord(0x40, 0x6E)) << 16 | PeekWord(0x40, 0x6C);
}

uint32_t TicksToMilliseconds(uint32_t ticks) { return ticks * 55; }

// The extended BIOS functions also give F11, F12 and the grey keys; a grey
// key's E0h becomes the 0 of the key the standard functions give.
uint16_t StandardCode(uint16_t code) {
  uint8_t character = static_cast<uint8_t>(code & 0xFF);
  uint8_t scan = static_cast<uint8_t>(code >> 8);
  if (scan == 0xE0) {
    if (character == 0x0D || character == 0x0A) scan = 0x1C;  // grey Enter
    else if (character == '/') scan = 0x35;
  } else if (character == 0xE0 && scan != 0) {
    character = 0;
  }
  return static_cast<uint16_t>(scan << 8 | character);
}

constexpr uint16_t kStatusByte = 0x17;
constexpr uint8_t kInsertBit = 0x80;

}  // namespace

// The line editor's insert state goes to bit 7 of the BIOS keyboard status
// byte, where other programs look for it; only a change the editor made is
// written, so the bit stays as the user left it when no field is edited.
void BiosInput::MirrorInsertBit() {
  if (InsertBit() == insert_shown_) return;
  insert_shown_ = InsertBit();
  uint8_t status = PeekByte(0x40, kStatusByte);
  PokeByte(0x40, kStatusByte,
           static_cast<uint8_t>(insert_shown_ ? status | kInsertBit : status & ~kInsertBit));
}

void ReleaseProcessor() {
  Registers r;
  Interrupt<0x28>(r);
  r = Registers();
  r.ax = 0x1680;
  Multiplex(r);
}

void BiosInput::TakeInsertState() {
  insert_shown_ = (PeekByte(0x40, kStatusByte) & kInsertBit) != 0;
  SetInsertBit(insert_shown_);
}

void BiosInput::Start(VideoDisplay* display) {
  display_ = display;
  // A driver's vector is set; an empty one would run into nothing.
  if (PeekWord(0, 0x33 * 4) == 0 && PeekWord(0, 0x33 * 4 + 2) == 0) return;
  Registers r;
  r.ax = 0;
  Mouse(r);
  mouse_present_ = r.ax == 0xFFFF;
  if (!mouse_present_) return;
  r = Registers();
  r.ax = 3;
  Mouse(r);
  column_ = static_cast<uint8_t>(r.cx / 8 + 1);
  row_ = static_cast<uint8_t>(r.dx / 8 + 1);
  display_->PointerReported(column_, row_);
}

bool BiosInput::TakeKey(InputEvent* event) {
  Registers r;
  r.ax = 0x1100;
  Keyboard(r);
  if (r.zero) return false;
  r = Registers();
  r.ax = 0x1000;
  Keyboard(r);
  event->kind = InputEvent::Kind::kKey;
  event->key = StandardCode(r.ax);
  return true;
}

bool BiosInput::TakeMouseChange(InputEvent* event) {
  if (!mouse_present_ || !mouse_reports_) return false;
  Registers r;
  r.ax = 3;
  Mouse(r);
  uint8_t column = static_cast<uint8_t>(r.cx / 8 + 1);
  uint8_t row = static_cast<uint8_t>(r.dx / 8 + 1);
  uint8_t buttons = static_cast<uint8_t>(r.bx & (kLeftButton | kRightButton | kMiddleButton));
  if (column == column_ && row == row_ && buttons == buttons_) return false;
  column_ = column;
  row_ = row;
  buttons_ = buttons;
  display_->PointerReported(column, row);
  event->kind = InputEvent::Kind::kMouse;
  event->column = column;
  event->row = row;
  event->buttons = buttons;
  return true;
}

InputEvent BiosInput::Wait(int32_t timeout_ms) {
  // DOSBox does not fault on a stack overflow: every wait looks.
  CheckMemory();
  MirrorInsertBit();
  uint32_t start = Ticks();
  for (;;) {
    InputEvent event;
    if (TakeKey(&event) || TakeMouseChange(&event)) return event;
    if (timeout_ms == 0) return event;
    uint32_t now = Ticks();
    // The counter starts again at midnight: that ends the wait early.
    if (now < start) return event;
    if (timeout_ms > 0 && TicksToMilliseconds(now - start) >= static_cast<uint32_t>(timeout_ms)) {
      return event;
    }
    ReleaseProcessor();
  }
}

}  // namespace kintu::dos
