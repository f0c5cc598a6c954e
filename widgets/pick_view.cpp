/*
 * Computes the list's geometry, keeps the bar and the view in step, and writes the result to the
 * window and its frame. SizePickView has to succeed first, because the row and column arithmetic
 * divides by the rows it sets. After a change of choice or bar_row, PlaceBar derives first_row,
 * from which the cells and the hint's arrows are drawn. The search text and the more hint share
 * the bottom frame line, with hint_column as the border between them.
 */
#include "widgets/pick_view.h"

namespace kintu {
namespace {

constexpr uint8_t kFrameHorizontal = 0xCD;
constexpr uint8_t kFrameVertical = 0xB3;
constexpr uint8_t kSlider = 0xB2;
constexpr uint8_t kArrowUp = 0x18;
constexpr uint8_t kArrowDown = 0x19;
constexpr uint8_t kMaxSearchShown = 16;

uint16_t Min(uint16_t a, uint16_t b) { return a < b ? a : b; }
uint16_t Max(uint16_t a, uint16_t b) { return a > b ? a : b; }

ShortString Repeated(uint8_t character, uint16_t count) {
  ShortString text;
  for (uint16_t i = 0; i < count && text.Length() < ShortString::kCapacity; ++i) {
    text.Append(character);
  }
  return text;
}

uint8_t BottomFrameLine(const PickView& view) {
  return static_cast<uint8_t>(view.inner_height + 1);
}

void DrawMoreHint(const PickView& view) {
  ShortString hint(" || for more ");
  // The full hint has 13 characters; a hint_width of 5 leaves only the first four, the two arrow
  // places between blanks.
  hint.SetLength(view.hint_width - 1u);
  hint[1] = view.first_row > 1 ? kArrowUp : ' ';
  // The last row shown is first_row + visible - 1, so equality with R means that one row is still
  // hidden.
  hint[2] = static_cast<uint16_t>(view.first_row + view.visible) <= view.rows ? kArrowDown : ' ';
  WriteInWindow(view.window, hint, BottomFrameLine(view),
                static_cast<uint8_t>(view.hint_column), WindowFrameAttribute(view.window));
}

}  // namespace

bool SizePickView(PickView* view, uint16_t inner_width, uint16_t inner_height, bool framed) {
  const PickSettings& settings = ThePickSettings();
  view->inner_width = inner_width;
  view->inner_height = inner_height;
  view->framed = framed;
  view->columns = settings.columns;
  // Zero columns would divide by zero: nothing can be shown.
  if (view->columns == 0 || view->item_text == nullptr) return false;

  // Rounds up: 10 items in 3 columns give 12 / 3 = 4 rows.
  uint16_t rows = static_cast<uint16_t>(view->count + view->columns - 1) / view->columns;
  // A larger minimum can leave columns short or empty: 10 items with at least 6 rows fill the
  // columns with 6, 4 and 0. R never exceeds N.
  rows = Min(Max(rows, settings.rows_at_least), view->count);
  view->rows = rows;
  view->visible = Min(Min(inner_height, view->count), Min(settings.rows_at_most, rows));
  // The division drops the remainder, so 40 cells in 3 columns give 13 each and one cell at the
  // right stays unused.
  view->column_width = static_cast<uint8_t>(inner_width / view->columns);
  view->wrap = view->visible == rows || !settings.wrap_only_when_all_shown;
  view->show_hint =
      settings.show_more_hint && framed && rows > view->visible && inner_width > 5;
  // Both widths keep hint_column at 1 or more: an interior of 6 gives 6 - 5, one of 15 gives 15 -
  // 14.
  view->hint_width = !view->show_hint ? 0 : inner_width <= 14 ? 5 : 14;
  view->hint_column = static_cast<uint16_t>(inner_width - view->hint_width);
  return view->visible != 0;
}

uint16_t RowOfChoice(const PickView& view) {
  return static_cast<uint16_t>(static_cast<uint16_t>(view.choice - 1) % view.rows + 1);
}

void PlaceBar(PickView* view) {
  uint16_t r = RowOfChoice(*view);
  // A bar line no larger than r keeps first_row at 1 or more.
  uint16_t bar = Min(Min(view->bar_row, r), view->visible);
  uint16_t below = static_cast<uint16_t>(view->rows - r);
  if (view->visible > below) bar = Max(bar, static_cast<uint16_t>(view->visible - below));
  view->bar_row = Max(bar, 1);
  view->first_row = static_cast<uint16_t>(r - view->bar_row + 1);
}

void DrawPickCell(const PickView& view, uint16_t item, uint16_t line, uint8_t attribute) {
  ShortString text;
  if (item >= 1 && item <= view.count) text = view.item_text(item);
  if (text.Length() > view.column_width) text.SetLength(view.column_width);
  while (text.Length() < view.column_width) text.Append(' ');
  uint16_t column = static_cast<uint16_t>(static_cast<uint16_t>(item - 1) / view.rows);
  // A blank cell past N still belongs to the column its number points at.
  WriteInWindow(view.window, text, static_cast<uint8_t>(line),
                static_cast<uint8_t>(column * view.column_width + 1), attribute);
}

void DrawAllPickCells(const PickView& view) {
  uint8_t attribute = WindowAttribute(view.window);
  for (uint16_t column = 0; column < view.columns; ++column) {
    for (uint16_t line = 1; line <= view.visible; ++line) {
      // In a short column this number can pass N; DrawPickCell then writes blanks, which clear
      // what an earlier view left there.
      auto item = static_cast<uint16_t>(column * view.rows + view.first_row + line - 1);
      DrawPickCell(view, item, line, attribute);
    }
  }
  if (view.show_hint) DrawMoreHint(view);
}

void EraseMoreHint(const PickView& view) {
  // Call this only while the hint is shown: a hint_width of 0 would wrap to a count of 65535.
  WriteInWindow(view.window, Repeated(kFrameHorizontal, view.hint_width - 1u),
                BottomFrameLine(view), static_cast<uint8_t>(view.hint_column),
                WindowFrameAttribute(view.window));
}

void ShowSearchText(const PickView& view, const ShortString& search) {
  // Stops one cell before the hint. The limit includes the two blanks, so a long search text loses
  // its end.
  uint16_t room = Min(kMaxSearchShown, static_cast<uint16_t>(view.hint_column - 1));
  ShortString text;
  uint8_t attribute;
  if (search.Empty()) {
    text = Repeated(kFrameHorizontal, view.inner_width);
    attribute = WindowFrameAttribute(view.window);
  } else {
    text = ShortString(" ") + search + ShortString(" ");
    attribute = WindowHeaderAttribute(view.window);
  }
  if (text.Length() > room) text.SetLength(room);
  WriteInWindow(view.window, text, BottomFrameLine(view), 1, attribute);
}

uint8_t SliderRow(const PickView& view, uint16_t row) {
  Rect interior = WindowInterior(view.window);
  // Wider than 16 bits: the product overflows for long columns.
  uint32_t span = interior.bottom - interior.top;
  return static_cast<uint8_t>(interior.top + span * static_cast<uint16_t>(row - 1) /
                                                 static_cast<uint16_t>(view.rows - 1));
}

void DrawSlider(PickView* view) {
  uint8_t row = SliderRow(*view, RowOfChoice(*view));
  if (row == view->slider_row) return;
  uint8_t column = WindowFrame(view->window).right;
  uint8_t attribute = WindowFrameAttribute(view->window);
  // The old slider cell gets its frame character back, or two sliders would show.
  if (view->slider_row != 0) {
    ScreenWrite(ShortString(&kFrameVertical, 1), view->slider_row, column, attribute);
  }
  ScreenWrite(ShortString(&kSlider, 1), row, column, attribute);
  view->slider_row = row;
}

}  // namespace kintu
