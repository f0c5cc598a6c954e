#include "dos/video_display.h"

#include <cstring>

#include "dos/interrupts.h"
#include "textscreen/screen.h"

namespace kintu::dos {
namespace {

constexpr uint16_t kTextPage = 0xB800;

void MouseCall(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  Mouse(r);
}

// Scan lines of the cursor shapes on a colour screen.
uint16_t ShapeLines(CursorShape shape) {
  switch (shape) {
    case CursorShape::kInvisible: return 0x2000;
    case CursorShape::kNormal: return 0x0607;
    case CursorShape::kFat: return 0x0507;
    case CursorShape::kBlock: return 0x0007;
  }
  return 0x0607;
}

}  // namespace

void VideoDisplay::Start(bool mouse_present) {
  mouse_present_ = mouse_present;
  Registers r;
  r.ax = 0x0F00;  // the video mode now, its columns and the page shown
  Video(r);
  uint8_t mode = static_cast<uint8_t>(r.ax & 0x7F);
  uint8_t columns = static_cast<uint8_t>(r.ax >> 8);
  uint8_t page = static_cast<uint8_t>(r.bx >> 8);
  // Rows less one at 0040:0084; 0 on adapters before the EGA, which have 25.
  uint8_t last_row = PeekByte(0x40, 0x84);
  bool rows_25 = last_row == 0 || last_row == kScreenRows - 1;
  // The picture is written to page 0 of B800: anything but colour text of
  // 80 x 25 shown from there becomes mode 3, page 0.
  if ((mode != 2 && mode != 3) || columns != kScreenColumns || page != 0 || !rows_25) {
    r = Registers();
    r.ax = 0x0003;
    Video(r);
  }
  // A cell is its character, then its attribute, as in the text page.
  static_assert(sizeof(Cell) == 2 && sizeof(Screen) == kScreenRows * kScreenColumns * 2);
  CopyFromFar(kTextPage, 0, &shown_, sizeof shown_);
  TheScreen() = shown_;
  all_shown_ = true;
}

// Row by row: a row that changed is written whole, in one move.
void VideoDisplay::CopyChangedCells(const Screen& screen, bool pointer_shown) {
  bool hidden = false;
  for (uint8_t row = 0; row < kScreenRows; ++row) {
    const Cell* cells = screen.cells[row];
    Cell* shown = shown_.cells[row];
    constexpr uint16_t kRowBytes = sizeof shown_.cells[0];
    if (all_shown_ && memcmp(cells, shown, kRowBytes) == 0) continue;
    if (pointer_shown && !hidden) {
      MouseCall(2);  // the driver restores the cell under the pointer
      hidden = true;
    }
    CopyToFar(kTextPage, static_cast<uint16_t>(row * kRowBytes), cells, kRowBytes);
    memcpy(shown, cells, kRowBytes);
  }
  all_shown_ = true;
  if (hidden) MouseCall(1);
}

void VideoDisplay::ShowCursor(const CursorState& cursor) {
  if (cursor_known_ && cursor.row == cursor_.row && cursor.column == cursor_.column &&
      cursor.shape == cursor_.shape) {
    return;
  }
  Registers r;
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = static_cast<uint16_t>((cursor.row - 1) << 8 | (cursor.column - 1));
  Video(r);
  r = Registers();
  r.ax = 0x0100;
  r.cx = ShapeLines(cursor.shape);
  Video(r);
  cursor_ = cursor;
  cursor_known_ = true;
}

void VideoDisplay::ShowPointer(const PointerState& pointer) {
  if (!mouse_present_) return;
  if (pointer.known && (pointer.column != pointer_column_ || pointer.row != pointer_row_)) {
    // The program moved the pointer (or kept it inside its limit).
    MouseCall(4, static_cast<uint16_t>((pointer.column - 1) * 8), static_cast<uint16_t>((pointer.row - 1) * 8));
    pointer_column_ = pointer.column;
    pointer_row_ = pointer.row;
  }
  if (pointer.shown != pointer_shown_) {
    MouseCall(pointer.shown ? 1 : 2);
    pointer_shown_ = pointer.shown;
  }
}

void VideoDisplay::Present(const Screen& screen, const CursorState& cursor,
                           const PointerState& pointer) {
  CopyChangedCells(screen, pointer_shown_);
  ShowCursor(cursor);
  ShowPointer(pointer);
}

void VideoDisplay::HidePointer() {
  if (mouse_present_ && pointer_shown_) MouseCall(2);
  pointer_shown_ = false;
}

void VideoDisplay::PointerReported(uint8_t column, uint8_t row) {
  pointer_column_ = column;
  pointer_row_ = row;
}

}  // namespace kintu::dos
