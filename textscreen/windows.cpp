/*
 * Keeps a stack of windows drawn straight into the one screen model. Opening a window saves the
 * cells that it and its shadow will cover to a pool, draws over them and puts the cursor inside;
 * closing the top window copies the cells back and returns the cursor. Saving and restoring walk
 * the same list of row segments, which keeps their order equal. Text is either placed at a
 * position and runs on in reading order over the screen, or goes through WriteToWindow, which
 * wraps and scrolls inside the current window.
 */
#include "textscreen/windows.h"

#include "base/min_max.h"
#include "services/far_memory.h"
#include "textscreen/glyphs.h"
#include "textscreen/layer_state.h"

namespace kintu {

// One open window. A WindowHandle points at its slot in the stack's array, so after the window
// closes the next one opened takes over the same slot.
struct WindowRecord {
  Rect frame;
  Rect interior;
  // Stays false when a frame was asked for but the rectangle is too small for one.
  bool framed = false;
  bool shadow = false;
  uint8_t interior_attribute = 0x07;
  uint8_t frame_attribute = 0x07;
  uint8_t header_attribute = 0x07;
  size_t saved_start = 0;  // first of its cells in the pool
  size_t saved_count = 0;
  uint8_t cursor_row_beneath = 1;  // the cursor as the window beneath left it
  uint8_t cursor_column_beneath = 1;
};

namespace {

constexpr size_t kMaxWindows = 16;
// Room for three screens of saved cells: the deepest stack of windows the
// menu opens (the screen, the list, the help or a dialog and a message over
// it) takes less than that.
constexpr size_t kPoolCells = 3 * kScreenRows * kScreenColumns;
constexpr uint8_t kPlainAttribute = 0x07;
constexpr int kScreenCells = kScreenRows * kScreenColumns;

struct WindowStack {
  WindowRecord windows[kMaxWindows];
  size_t count = 0;
  // Windows close in stack order, so their saved cells form a stack too,
  // in far memory, a row segment at a time.
  FarArray<Cell, kPoolCells> pool;
  // The first free cell, which is also the sum of saved_count over the open windows.
  size_t pool_used = 0;
  size_t pool_limit = kPoolCells;
  CursorState cursor;
  WindowDefaults defaults;
  bool leaving = false;  // output goes over the whole screen
};

constinit WindowStack g_stack;

WindowStack& Stack() { return g_stack; }

// A run of covered cells on one row.
struct Segment {
  uint8_t row;
  uint8_t column;
  uint8_t count;
};

uint8_t Width(const Rect& r) { return static_cast<uint8_t>(r.right - r.left + 1); }
uint8_t Height(const Rect& r) { return static_cast<uint8_t>(r.bottom - r.top + 1); }

// The rectangle's rows, then the shadow's L: two columns on the right from
// the second row down, and one row below shifted two columns right.
size_t SegmentCount(const WindowRecord& w) {
  size_t height = Height(w.frame);
  return w.shadow ? 2 * height : height;
}

// Example: a shadowed frame over columns 10 to 20 and rows 5 to 7 has six segments. 0 to 2 are
// rows 5 to 7 with 11 cells each, 3 and 4 are two cells at column 21 on rows 6 and 7, and 5 is 11
// cells from column 12 on row 8.
Segment SegmentAt(const WindowRecord& w, size_t index) {
  const Rect& f = w.frame;
  size_t height = Height(f);
  if (index < height) return {static_cast<uint8_t>(f.top + index), f.left, Width(f)};
  index -= height;
  if (index + 1 < height) {
    return {static_cast<uint8_t>(f.top + 1 + index), static_cast<uint8_t>(f.right + 1), 2};
  }
  return {static_cast<uint8_t>(f.bottom + 1), static_cast<uint8_t>(f.left + 2), Width(f)};
}

// Must equal the sum of all segment counts, because the pool is reserved by this number but filled
// segment by segment. 11 by 3 cells with a shadow give 33 + 4 + 11 = 48.
size_t CoveredCells(const WindowRecord& w) {
  size_t width = Width(w.frame), height = Height(w.frame);
  return width * height + (w.shadow ? 2 * (height - 1) + width : 0);
}

// A segment never leaves its screen row (a shadow is only drawn where it
// fits), so each is one run of cells of the screen model.
void SaveCells(const WindowRecord& w) {
  // The pool has 6000 cells, so the start fits in 16 bits.
  FarAddress out = Stack().pool.AddressOf(static_cast<uint16_t>(w.saved_start));
  for (size_t i = 0; i < SegmentCount(w); ++i) {
    Segment s = SegmentAt(w, i);
    WriteFarMemory(out, &TheScreen().At(s.row, s.column), s.count * sizeof(Cell));
    out += s.count * sizeof(Cell);
  }
}

void RestoreCells(const WindowRecord& w) {
  FarAddress in = Stack().pool.AddressOf(static_cast<uint16_t>(w.saved_start));
  for (size_t i = 0; i < SegmentCount(w); ++i) {
    Segment s = SegmentAt(w, i);
    ReadFarMemory(in, &TheScreen().At(s.row, s.column), s.count * sizeof(Cell));
    in += s.count * sizeof(Cell);
  }
}

// Needs a frame of at least 3 by 3 cells, which OpenWindow checks before it sets framed.
void DrawFrame(const WindowRecord& w, const ShortString& header) {
  const Rect& f = w.frame;
  uint8_t a = w.frame_attribute;
  Screen& screen = TheScreen();
  // Each row: its first cell, the ones between (on the top and bottom
  // rows), its last cell.
  static constexpr uint8_t kGlyphs[3][3] = {
      {kGlyphFrameTopLeft, kGlyphFrameHorizontal, kGlyphFrameTopRight},
      {kGlyphFrameVertical, 0, kGlyphFrameVertical},
      {kGlyphFrameBottomLeft, kGlyphFrameHorizontal, kGlyphFrameBottomRight}};
  for (uint8_t r = f.top; r <= f.bottom; ++r) {
    const uint8_t* g = kGlyphs[r == f.top ? 0 : r == f.bottom ? 2 : 1];
    Cell* row = &screen.At(r, f.left);
    row[0] = {g[0], a};
    // Middle rows have glyph 0 here and keep their inner cells, so a window opened without
    // clearing still shows what was beneath it.
    if (g[1] != 0) FillCells(row + 1, static_cast<uint16_t>(f.right - f.left - 1), {g[1], a});
    row[f.right - f.left] = {g[2], a};
  }
  if (header.Empty()) return;
  ShortString cut = header.Copy(1, static_cast<size_t>(f.right - f.left - 1));
  // An odd spare cell goes to the right: between columns 10 and 20 a header of 4 starts at 13 and
  // leaves 3 cells before it and 4 behind. The longest cut, 9, starts at 11 and spares both
  // corners.
  int column = f.left + (f.right - f.left + 1 - static_cast<int>(cut.Length())) / 2;
  ScreenWrite(cut, f.top, static_cast<uint8_t>(column), w.header_attribute);
}

void ClearRect(const Rect& r, uint8_t attribute) {
  for (uint8_t row = r.top; row <= r.bottom; ++row) FillCells(&TheScreen().At(row, r.left), Width(r), {' ', attribute});
}

void DrawShadow(const WindowRecord& w) {
  uint8_t attribute = Stack().defaults.shadow_attribute;
  // Starts behind the rectangle's own segments. Only attributes change, so the characters beneath
  // stay readable in the shadow.
  for (size_t i = Height(w.frame); i < SegmentCount(w); ++i) {
    Segment s = SegmentAt(w, i);
    for (uint8_t c = 0; c < s.count; ++c) TheScreen().At(s.row, s.column + c).attribute = attribute;
  }
}

bool OnScreen(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  return left >= 1 && top >= 1 && left <= right && top <= bottom && right <= kScreenColumns &&
         bottom <= kScreenRows;
}

Rect WholeScreen() { return {1, 1, kScreenColumns, kScreenRows}; }

Rect CurrentInterior() {
  WindowHandle w = CurrentWindow();
  return w != nullptr ? w->interior : WholeScreen();
}

uint8_t CurrentAttribute() {
  WindowHandle w = CurrentWindow();
  return w != nullptr ? w->interior_attribute : kPlainAttribute;
}

// Zero-based, and not checked: row 2, column 1 is 80, row 1, column 81 is the same cell, and row 0
// gives a negative index. PutRun and ScreenFill do the clipping.
int CellIndex(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }

// Writes cells in reading order from a linear index; cells before the
// screen are skipped, nothing goes past its last cell. attribute < 0 keeps
// the attributes.
void PutRun(int index, const uint8_t* characters, size_t count, int attribute) {
  size_t skipped = index < 0 ? static_cast<size_t>(-index) : 0;
  // Past this line at least one character is left to write and the index ends up on the screen, so
  // the unsigned room below cannot wrap.
  if (skipped >= count || index >= kScreenCells) return;
  index += static_cast<int>(skipped);
  size_t room = static_cast<size_t>(kScreenCells - index);
  // Five characters at index 1998 have room for 2, so end is 2; ten at index -3 skip 3 and write
  // the other 7 from cell 0.
  size_t end = count - skipped < room ? count : skipped + room;
  Cell* cell = &TheScreen().cells[0][0] + index;
  if (attribute < 0) {
    for (size_t i = skipped; i < end; ++i, ++cell) cell->character = characters[i];
  } else {
    for (size_t i = skipped; i < end; ++i, ++cell) *cell = {characters[i], static_cast<uint8_t>(attribute)};
  }
}

}  // namespace

WindowDefaults& TheWindowDefaults() { return Stack().defaults; }

bool OpenWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool framed,
                bool cleared, uint8_t interior_attribute, uint8_t frame_attribute,
                uint8_t header_attribute, const ShortString& header, WindowHandle* window) {
  WindowStack& stack = Stack();
  // This refusal and the one for pool space come before anything is drawn or reserved; on false
  // the screen, the cursor and the caller's handle are unchanged.
  if (!OnScreen(left, top, right, bottom) || stack.count == kMaxWindows) return false;
  WindowRecord record;
  record.frame = {left, top, right, bottom};
  // Both directions need three cells, or no interior would be left between the borders.
  record.framed = framed && right - left >= 2 && bottom - top >= 2;
  record.interior = record.frame;
  if (record.framed) {
    record.interior = {static_cast<uint8_t>(left + 1), static_cast<uint8_t>(top + 1),
                       static_cast<uint8_t>(right - 1), static_cast<uint8_t>(bottom - 1)};
  }
  // The shadow is left out as a whole unless two columns on the right and one row below are on the
  // screen. This must be settled before CoveredCells, which counts the shadow's cells.
  record.shadow = stack.defaults.shadow && right + 2 <= kScreenColumns && bottom + 1 <= kScreenRows;
  record.interior_attribute = interior_attribute;
  record.frame_attribute = frame_attribute;
  record.header_attribute = header_attribute;
  record.saved_start = stack.pool_used;
  record.saved_count = CoveredCells(record);
  if (record.saved_start + record.saved_count > stack.pool_limit) return false;
  record.cursor_row_beneath = stack.cursor.row;
  record.cursor_column_beneath = stack.cursor.column;

  // Has to run before any drawing, the shadow included, or CloseWindow would bring back the
  // window's own cells.
  SaveCells(record);
  stack.pool_used += record.saved_count;
  if (record.framed) DrawFrame(record, header);
  if (cleared) ClearRect(record.interior, interior_attribute);
  if (record.shadow) DrawShadow(record);
  stack.windows[stack.count] = record;
  WindowHandle handle = &stack.windows[stack.count++];
  stack.cursor.row = handle->interior.top;
  stack.cursor.column = handle->interior.left;
  if (window != nullptr) *window = handle;
  return true;
}

void CloseWindow() {
  WindowStack& stack = Stack();
  if (stack.count == 0) return;
  // The slot is given up but not overwritten here, so the reference stays good to the end of the
  // function.
  const WindowRecord& record = stack.windows[--stack.count];
  RestoreCells(record);
  stack.pool_used = record.saved_start;
  // Only the position returns; the cursor's shape stays as last set.
  stack.cursor.row = record.cursor_row_beneath;
  stack.cursor.column = record.cursor_column_beneath;
}

WindowHandle CurrentWindow() {
  WindowStack& stack = Stack();
  return stack.count == 0 ? nullptr : &stack.windows[stack.count - 1];
}

size_t OpenWindowCount() { return Stack().count; }

// In this and the following getters a null handle means the bare screen, which matches what
// CurrentWindow gives when no window is open.
Rect WindowFrame(WindowHandle window) { return window != nullptr ? window->frame : WholeScreen(); }
Rect WindowInterior(WindowHandle window) {
  return window != nullptr ? window->interior : WholeScreen();
}
bool WindowFramed(WindowHandle window) { return window != nullptr && window->framed; }
uint8_t WindowAttribute(WindowHandle window) {
  return window != nullptr ? window->interior_attribute : kPlainAttribute;
}
uint8_t WindowFrameAttribute(WindowHandle window) {
  return window != nullptr ? window->frame_attribute : kPlainAttribute;
}
uint8_t WindowHeaderAttribute(WindowHandle window) {
  return window != nullptr ? window->header_attribute : kPlainAttribute;
}

void SetWindowMemoryLimit(size_t cells) {
  // 0 or too large a number means the whole pool. The limit is looked at only when a window opens,
  // so windows already open are not affected.
  Stack().pool_limit = cells == 0 || cells > kPoolCells ? kPoolCells : cells;
}

void WriteInWindow(WindowHandle window, const ShortString& text, uint8_t row, uint8_t column,
                   uint8_t attribute) {
  Rect interior = WindowInterior(window);
  // The interior supplies the starting cell only; from there the text runs on over the screen.
  int index = CellIndex(interior.top + row - 1, interior.left + column - 1);
  PutRun(index, text.Data(), text.Length(), attribute);
}

void ScreenWrite(const ShortString& text, uint8_t row, uint8_t column, uint8_t attribute) {
  PutRun(CellIndex(row, column), text.Data(), text.Length(), attribute);
}

void WriteChars(const ShortString& text, uint8_t row, uint8_t column) {
  PutRun(CellIndex(row, column), text.Data(), text.Length(), -1);
}

void ScreenFill(uint16_t count, uint8_t character, uint8_t row, uint8_t column,
                uint8_t attribute) {
  int index = CellIndex(row, column);
  // The end is worked out before a negative index is raised to 0, so cells before the screen use
  // up part of the count: 100 cells from index -80 fill 20.
  int end = index + count < kScreenCells ? index + count : kScreenCells;
  if (index < 0) index = 0;
  if (index < end) FillCells(&TheScreen().cells[0][0] + index, static_cast<uint16_t>(end - index), {character, attribute});
}

void MoveCursor(uint8_t row, uint8_t column) {
  Stack().cursor.row = Clamp(row, 1, kScreenRows);
  Stack().cursor.column = Clamp(column, 1, kScreenColumns);
}

// Clamped to the screen, not to the interior; WriteToWindow pulls the position into the interior
// when it next writes.
void MoveCursorInWindow(uint8_t row, uint8_t column) {
  Rect interior = CurrentInterior();
  Stack().cursor.row = Clamp(interior.top + row - 1, 1, kScreenRows);
  Stack().cursor.column = Clamp(interior.left + column - 1, 1, kScreenColumns);
}

CursorState GetCursor() { return Stack().cursor; }
void SetCursorShape(CursorShape shape) { Stack().cursor.shape = shape; }
CursorState SaveCursor() { return Stack().cursor; }
void RestoreCursor(const CursorState& saved) {
  MoveCursor(saved.row, saved.column);
  Stack().cursor.shape = saved.shape;
}

namespace {

void ScrollUp(const Rect& r, uint8_t attribute) {
  Screen& screen = TheScreen();
  // Going from the top down, each row is read before it is overwritten. A rectangle of one row
  // skips this loop and is just blanked.
  for (uint8_t row = r.top; row < r.bottom; ++row) {
    for (uint8_t c = r.left; c <= r.right; ++c) screen.At(row, c) = screen.At(row + 1, c);
  }
  for (uint8_t c = r.left; c <= r.right; ++c) screen.At(r.bottom, c) = {' ', attribute};
}

// Leaves the column alone; on the bottom row the text moves up instead and the row stays.
void LineFeed(const Rect& r, uint8_t attribute, uint8_t* row) {
  if (*row < r.bottom) {
    ++*row;
  } else {
    ScrollUp(r, attribute);
  }
}

}  // namespace

void WriteToWindow(const uint8_t* text, size_t length) {
  Rect r = Stack().leaving ? WholeScreen() : CurrentInterior();
  uint8_t attribute = Stack().leaving ? kPlainAttribute : CurrentAttribute();
  // The cursor may stand outside the window, and the loop below relies on starting inside it.
  uint8_t row = Clamp(Stack().cursor.row, r.top, r.bottom);
  uint8_t column = Clamp(Stack().cursor.column, r.left, r.right);
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (c == '\r') {
      column = r.left;
    } else if (c == '\n') {
      LineFeed(r, attribute, &row);
    } else if (c == '\b') {
      if (column > r.left) --column;
    } else if (c == 7) {
      // The bell: a terminal program stays silent.
    } else {
      TheScreen().At(row, column) = {c, attribute};
      // The wrap comes at once after the last column, not with the next character. A line that
      // fills the width and ends in CR LF is therefore followed by an empty row, and filling the
      // bottom right cell scrolls.
      if (column < r.right) {
        ++column;
      } else {
        column = r.left;
        LineFeed(r, attribute, &row);
      }
    }
  }
  Stack().cursor.row = row;
  Stack().cursor.column = column;
}

void LeaveScreenAtBottom(bool blank_line) {
  // From now on WriteToWindow ignores the windows still open; only ResetWindowLayer takes this
  // back.
  Stack().leaving = true;
  // A message leaves no tail of the status line behind it.
  if (blank_line) {
    for (uint8_t c = 1; c <= kScreenColumns; ++c) TheScreen().At(kScreenRows, c) = {' ', kPlainAttribute};
  }
  // On the last row the next line feed scrolls the whole screen up.
  MoveCursor(kScreenRows, 1);
  SetCursorShape(CursorShape::kNormal);
}

// Forgets open windows without restoring their cells; the screen itself is left as it is, and
// handles given out before must no longer be used.
void ResetWindowLayer() {
  WindowStack& stack = Stack();
  stack.leaving = false;
  stack.count = 0;
  stack.pool_used = 0;
  stack.pool_limit = kPoolCells;
  stack.cursor = CursorState();
  stack.defaults = WindowDefaults();
}

}  // namespace kintu
