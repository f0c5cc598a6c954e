/*
 * Turns movement commands and typed letters into a new choice and bar_row. Items are numbered down
 * each column, so a step of one changes the row and a step of view->rows changes the column. The
 * results in bar_row may be rough, even 0 or past the last visible line, so PlaceBar has to run
 * before anything is drawn from them. A search adds to the text kept in the view and walks the
 * items in number order from a chosen start.
 */
#include "widgets/pick_moves.h"

#include "base/upper_case.h"

namespace kintu {
namespace {

constexpr uint8_t kMaxSearchLength = 16;
constexpr uint8_t kMatchedLength = 80;

uint16_t U16(uint32_t value) { return static_cast<uint16_t>(value); }
uint16_t Min(uint16_t a, uint16_t b) { return a < b ? a : b; }

// At the first row: wraps to the previous item (item N from item 1).
void UpAtEdge(PickView* view) {
  if (!view->wrap) return;
  view->choice = view->choice == 1 ? view->count : U16(view->choice - 1);
  // Asks for the bottom line; PlaceBar lowers the value when the new item's row is smaller.
  view->bar_row = view->visible;
}

void DownAtEdge(PickView* view, bool page) {
  if (view->wrap) {
    view->choice = view->choice == view->count ? 1 : U16(view->choice + 1);
    view->bar_row = 1;
  } else if (!page && view->choice == view->count) {
    // The view moves down while other columns have rows below.
    view->bar_row = U16(view->bar_row - 1);
  }
}

void MoveUp(PickView* view, uint16_t r) {
  if (r <= 1) return UpAtEdge(view);
  view->choice = U16(view->choice - 1);
  view->bar_row = U16(view->bar_row - 1);
}

void MoveDown(PickView* view, uint16_t r) {
  // The second test stops the bar in a short column, where the items end before row R.
  if (r >= view->rows || view->choice >= view->count) return DownAtEdge(view, false);
  view->choice = U16(view->choice + 1);
  view->bar_row = U16(view->bar_row + 1);
}

void MovePageUp(PickView* view, uint16_t r) {
  // Only the rows above in the same column count, so a page does not cross into the previous
  // column.
  uint16_t n = Min(U16(r - 1), view->visible);
  if (n == 0) return UpAtEdge(view);
  view->choice = U16(view->choice - n);
  view->bar_row = view->bar_row > n ? U16(view->bar_row - n) : 1;
}

void MovePageDown(PickView* view, uint16_t r) {
  uint16_t n = Min(U16(view->rows - r), view->visible);
  if (n == 0) return DownAtEdge(view, true);
  view->choice = U16(view->choice + n);
  view->bar_row = U16(view->bar_row + n);
  // A short column can end before the page does: with 10 items in columns of 4 rows, item 9 plus 3
  // gives 12, which is cut to 10.
  if (view->choice > view->count) {
    view->choice = view->count;
    view->bar_row = 1;
  }
}

// Same row, previous column; from the first column the previous row of the
// rightmost column that has an item there.
void MoveLeft(PickView* view) {
  const uint16_t rows = view->rows;
  if (view->choice > rows) {
    view->choice = U16(view->choice - rows);
  } else if (view->choice >= 2) {
    // With 10 items in 3 columns of 4 rows, item 4 gives 3 + 8 = 11; the loop below takes off 4
    // and lands on item 7, row 3 of the second column.
    view->choice = U16(view->choice - 1 + (view->columns - 1) * rows);
    view->bar_row = U16(view->bar_row - 1);
  } else if (view->wrap) {
    view->choice = U16(view->columns * rows);
  } else {
    return;
  }
  while (view->choice > view->count) view->choice = U16(view->choice - rows);
}

void MoveRight(PickView* view, uint16_t r) {
  if (U16(view->choice + view->rows) <= view->count) {
    view->choice = U16(view->choice + view->rows);
  } else if (r < view->rows) {
    // Row r + 1 of the first column, whether or not the list wraps.
    view->choice = U16(r + 1);
    view->bar_row = U16(view->bar_row + 1);
  } else if (view->wrap) {
    view->choice = 1;
  }
}

// The piece of an item's text that the search text is compared with.
bool ItemMatches(const PickView& view, uint16_t item, const ShortString& search) {
  ShortString text = view.item_text(item);
  // The cut comes before the blanks are skipped, so leading blanks use up part of the 80
  // characters.
  if (text.Length() > kMatchedLength) text.SetLength(kMatchedLength);
  size_t skip = 0;
  while (skip < text.Length() && text[skip] <= 0x20) ++skip;
  text = text.Copy(skip + 1, ShortString::kCapacity);
  ShortString piece = text.Copy(ThePickSettings().search_from, search.Length());
  // An item that ends too early would otherwise match on its few characters.
  if (piece.Length() != search.Length()) return false;
  for (size_t i = 0; i < piece.Length(); ++i) {
    if (UpperCaseChar(piece[i]) != UpperCaseChar(search[i])) return false;
  }
  return true;
}

// Tests the items from start on, round past N, up to the highlighted one,
// which is tested only when the search starts with it.
bool FindFrom(PickView* view, uint16_t start, const ShortString& search) {
  // Callers pass choice + 1, which is past N when the last item is highlighted.
  uint16_t item = start >= 1 && start <= view->count ? start : 1;
  for (uint16_t tested = 0; tested < view->count; ++tested) {
    if (item == view->choice && (item != start || tested > 0)) return false;
    if (ItemMatches(*view, item, search)) {
      view->bar_row = U16(view->bar_row + U16(item - view->choice));
      view->choice = item;
      return true;
    }
    item = item == view->count ? 1 : U16(item + 1);
  }
  return false;
}

}  // namespace

void MovePickBar(PickView* view, uint8_t command) {
  uint16_t r = RowOfChoice(*view);
  switch (command) {
    case PickCommand::kUp: return MoveUp(view, r);
    case PickCommand::kDown: return MoveDown(view, r);
    case PickCommand::kPageUp: return MovePageUp(view, r);
    case PickCommand::kPageDown: return MovePageDown(view, r);
    case PickCommand::kLeft: return MoveLeft(view);
    case PickCommand::kRight: return MoveRight(view, r);
    case PickCommand::kFirst:
      view->choice = 1;
      return;
    case PickCommand::kLast:
      view->choice = view->count;
      view->bar_row = 1;
      return;
    default: return;
  }
}

void SearchPickItem(PickView* view, uint8_t character) {
  const PickSettings& settings = ThePickSettings();
  const uint8_t mode = settings.search_mode;
  if (mode == 0 || character < 0x20 || character > 0x7F) return;
  if (view->search.Length() < kMaxSearchLength) view->search.Append(UpperCaseChar(character));

  uint16_t start = mode == 3 ? U16(view->choice + 1) : view->choice;
  if (FindFrom(view, start, view->search)) {
    view->search_matched = true;
    return;
  }
  // One letter needs no second try, since the first search already went through all items.
  if (mode != 2 || view->search.Length() < 2) return;
  // Mode 2 starts over with the last letter typed, from the next item on.
  uint8_t last = view->search.Last();
  view->search.Clear();
  view->search.Append(last);
  // Puts the frame line back first, as the new one-letter text is too short to cover the old one.
  if (view->framed && settings.show_search_text) ShowSearchText(*view, ShortString());
  view->search_matched = FindFrom(view, U16(view->choice + 1), view->search);
}

}  // namespace kintu
