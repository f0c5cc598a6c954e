/*
 * Ties the mouse to a running pick list: it confines the pointer to the list's window, turns
 * clicks into a new choice and gives the pointer its old area back. ConfinePickPointer comes first
 * and decides whether there is a scroll bar, ClickPickList relies on that for each click, and
 * RestorePickPointer takes the saved limit at the end. Clicks change only the PickView and
 * last_command; the drawing is left to the list's next pass. Pointer cells are relative to the
 * current limit and are converted to screen cells before they are compared with window bounds.
 */
#include "widgets/pick_mouse.h"

#include "textscreen/mouse.h"

namespace kintu {
namespace {

constexpr uint8_t kArrowUp = 0x18;
constexpr uint8_t kArrowDown = 0x19;

uint16_t U16(uint32_t value) { return static_cast<uint16_t>(value); }

bool Inside(const Rect& rect, uint8_t column, uint8_t row) {
  return column >= rect.left && column <= rect.right && row >= rect.top && row <= rect.bottom;
}

// The pointer's absolute cell: the platform reports it relative to the limit.
void AbsolutePointer(uint8_t* column, uint8_t* row) {
  // With a limit starting at column 11, a reported column 1 is screen column 11. MovePointerTo
  // does the reverse.
  Rect limit = GetPointerLimit();
  GetPointerCell(column, row);
  *column = static_cast<uint8_t>(*column + limit.left - 1);
  *row = static_cast<uint8_t>(*row + limit.top - 1);
}

void MovePointerTo(const Rect& limit, uint8_t column, uint8_t row) {
  MovePointer(static_cast<uint8_t>(column - limit.left + 1),
              static_cast<uint8_t>(row - limit.top + 1));
}

void LimitAndKeep(const Rect& limit, uint8_t column, uint8_t row, uint8_t else_column,
                  uint8_t else_row) {
  // The limit is set before the pointer moves, because the move is given in cells relative to the
  // new limit.
  LimitPointer(limit.left, limit.top, limit.right, limit.bottom);
  if (Inside(limit, column, row)) {
    MovePointerTo(limit, column, row);
  } else {
    MovePointerTo(limit, else_column, else_row);
  }
}

// A click on the track: the item row whose slider cell is the clicked row.
void JumpOnTrack(PickView* view, uint8_t y, uint16_t r) {
  Rect interior = WindowInterior(view->window);
  uint32_t span = interior.bottom - interior.top;
  // A single item line leaves no track to divide: the click is ignored.
  if (span == 0) return;
  // A proportional first guess, which the two loops then correct against SliderRow. With interior
  // rows 5 to 14, 31 item rows and a click on row 8, it is 3 * 30 / 9 + 1 = 11.
  uint16_t t = U16((y - interior.top) * uint32_t(U16(view->rows - 1)) / span + 1);
  while (t < view->rows && SliderRow(*view, t) < y) ++t;
  while (t > 1 && SliderRow(*view, t) > y) --t;
  // Swapping row r for t keeps the choice in its column: item 40 in row 9 becomes 42 for row 11. A
  // shorter last column may lack that row, so the count is the upper bound.
  uint16_t choice = U16(view->choice - r + t);
  view->choice = choice > view->count ? view->count : choice;
  view->bar_row = 1;
}

void ClickScrollBar(PickView* view, uint8_t y) {
  Rect frame = WindowFrame(view->window);
  Rect interior = WindowInterior(view->window);
  uint16_t r = RowOfChoice(*view);
  if (y == frame.top) {
    // The arrows stop at the first and last row of a column; they neither wrap nor change column.
    if (r > 1) {
      view->choice = U16(view->choice - 1);
      view->bar_row = U16(view->bar_row - 1);
    }
  } else if (y == frame.bottom) {
    if (r < view->rows && view->choice < view->count) {
      view->choice = U16(view->choice + 1);
      view->bar_row = U16(view->bar_row + 1);
    } else if (view->choice == view->count) {
      // At the last item the choice stays and only the bar's row in the window goes up by one.
      view->bar_row = U16(view->bar_row - 1);
    }
  } else if (y >= interior.top && y <= interior.bottom) {
    JumpOnTrack(view, y, r);
  }
}

}  // namespace

SavedPointer ConfinePickPointer(PickView* view) {
  SavedPointer saved;
  saved.limit = GetPointerLimit();
  // Must be read while the old limit still holds, since the conversion depends on it.
  AbsolutePointer(&saved.column, &saved.row);

  Rect frame = WindowFrame(view->window);
  Rect interior = WindowInterior(view->window);
  view->scroll_bar = ThePickSettings().show_scroll_bar && view->framed && view->rows > view->visible;
  Rect limit = interior;
  if (view->scroll_bar) {
    // Widened by the right frame column and the top and bottom frame rows, so that the pointer can
    // reach the arrows and the track.
    limit = Rect{interior.left, frame.top, frame.right, frame.bottom};
    uint8_t attribute = WindowFrameAttribute(view->window);
    ScreenWrite(ShortString(&kArrowUp, 1), frame.top, frame.right, attribute);
    ScreenWrite(ShortString(&kArrowDown, 1), frame.bottom, frame.right, attribute);
    view->show_hint = false;
  }
  LimitAndKeep(limit, saved.column, saved.row, interior.left, interior.top);
  return saved;
}

void RestorePickPointer(const SavedPointer& saved) {
  uint8_t column = 1;
  uint8_t row = 1;
  AbsolutePointer(&column, &row);
  const Rect& limit = saved.limit;
  // If the pointer lies outside the old area it goes to the middle: a limit of 1 to 80 by 1 to 25
  // gives column 40, row 12.
  LimitAndKeep(limit, column, row, static_cast<uint8_t>((limit.left - 1 + limit.right) / 2),
               static_cast<uint8_t>((limit.top - 1 + limit.bottom) / 2));
}

void ClickPickList(PickView* view) {
  uint8_t x = 1;
  uint8_t y = 1;
  Rect limit = GetPointerLimit();
  // Uses the cell where the button went down, as the pointer may have moved since.
  ButtonPressCell(&x, &y);
  x = static_cast<uint8_t>(x + limit.left - 1);
  y = static_cast<uint8_t>(y + limit.top - 1);

  if (view->scroll_bar && x == WindowFrame(view->window).right) return ClickScrollBar(view, y);
  Rect interior = WindowInterior(view->window);
  if (!Inside(interior, x, y) || view->column_width == 0) return;
  uint16_t cx = U16(x - interior.left + 1);
  uint16_t cy = U16(y - interior.top + 1);
  // The last cell of a column slot is the gap between columns; lines below
  // the view show no item.
  if (view->column_width >= 3 && (cx - 1) % view->column_width == view->column_width - 1) return;
  if (cy > view->visible) return;
  // With 10 rows, a column width of 20 and first_row 3, a click at cx 45, cy 2 gives 2 * 10 + 3 +
  // 2 - 1 = item 24.
  uint16_t item = U16((cx - 1) / view->column_width * view->rows + view->first_row + cy - 1);
  if (item > view->count) return;
  // A click on the highlighted item selects it, so the stored click command is replaced by Select.
  if (item == view->choice) {
    ThePickList().last_command = PickCommand::kSelect;
    view->done = true;
    return;
  }
  uint16_t rows = view->rows;
  // A negative row difference works through 16-bit wraparound: from item 7 to 24 with 10 rows it
  // is -3, and bar row 5 becomes 2. The old choice is needed here, so it is replaced afterwards.
  view->bar_row = U16(view->bar_row + U16(U16(item - 1) % rows - U16(view->choice - 1) % rows));
  view->choice = item;
}

}  // namespace kintu
