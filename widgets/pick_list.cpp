/*
 * Opens a window around a numbered list and lets the user move a bar through it until a command
 * ends the run. PickFromList saves the global settings and routines, RunPickList measures the view
 * and opens the window, and RunPickLoop alternates DrawPass with ReadCommand and CarryOut.
 * CarryOut changes the PickView, and the next DrawPass compares it with the shown_ fields to
 * repaint what differs. Key bindings, the mouse switch and last_command sit in one global
 * PickList, so they outlive a run.
 */
#include "widgets/pick_list.h"

#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"
#include "widgets/pick_mouse.h"
#include "widgets/pick_moves.h"
#include "widgets/pick_view.h"

namespace kintu {
namespace {

// The built-in bindings, 86 bytes: cursor keys, the Ctrl-letter keys, the
// Ctrl-Q sequences and the mouse buttons' pseudo keys.
constexpr uint8_t kDefaultPickKeys[] = {
    3, 0, 0x48, PickCommand::kUp,        3, 0, 0x50, PickCommand::kDown,
    3, 0, 0x49, PickCommand::kPageUp,    3, 0, 0x51, PickCommand::kPageDown,
    3, 0, 0x4B, PickCommand::kLeft,      3, 0, 0x4D, PickCommand::kRight,
    3, 0, 0x3B, PickCommand::kHelp,      3, 0, 0x47, PickCommand::kFirst,
    3, 0, 0x4F, PickCommand::kLast,
    2, 0x05, PickCommand::kUp,           2, 0x17, PickCommand::kUp,
    2, 0x18, PickCommand::kDown,         2, 0x1A, PickCommand::kDown,
    2, 0x12, PickCommand::kPageUp,       2, 0x03, PickCommand::kPageDown,
    2, 0x13, PickCommand::kLeft,         2, 0x04, PickCommand::kRight,
    2, 0x1B, PickCommand::kExit,         2, 0x0D, PickCommand::kSelect,
    3, 0x11, 0x12, PickCommand::kFirst,  3, 0x11, 0x03, PickCommand::kLast,
    3, 0, 0xEF, PickCommand::kMouseClick, 3, 0, 0xEE, PickCommand::kExit,
    3, 0, 0xED, PickCommand::kHelp,
};
// The first number of an entry counts the bytes behind it: 3 for two key bytes and a command, 2
// for one key byte and a command. At 86 bytes the table leaves 15 of the 101 usable ones for
// AddPickKey.
static_assert(sizeof kDefaultPickKeys == 86);

constexpr PickList DefaultPickList() {
  PickList list;
  for (uint16_t i = 0; i < sizeof kDefaultPickKeys; ++i) list.key_table[i] = kDefaultPickKeys[i];
  list.read_key = GetKeyCode;
  return list;
}

// constinit has both objects ready before any dynamic initialiser runs, so start-up code elsewhere
// can already change them.
constinit PickSettings the_settings;
constinit PickList the_list = DefaultPickList();

// What a run puts back when it ends: the settings and routines as the caller left them.
struct SavedPickState {
  PickSettings settings;
  ReadKeyFunction read_key;
  PickHighlightFunction highlight_hook;
  PickHelpFunction help_hook;
};

// The user codes are tested as a range, so 14 to 17 must stay consecutive.
bool EndsList(uint8_t command) {
  return command == PickCommand::kExit || command == PickCommand::kSelect ||
         (command >= PickCommand::kUser1 && command <= PickCommand::kUser4);
}

// PlaceBar runs first so that the comparisons and the drawing below work with its result. The
// pointer is hidden before the first write, and RunPickLoop shows it again before it waits for a
// key.
void DrawPass(PickView* view) {
  PlaceBar(view);
  HidePointer();
  if (view->scroll_bar) DrawSlider(view);
  if (view->first_row != view->shown_first_row) {
    DrawAllPickCells(*view);
  } else if (view->choice != view->shown_choice || view->bar_row != view->shown_bar_row) {
    // The view has not scrolled, so it is enough to take the bar's colour off the old cell; the
    // new one is drawn below in either case.
    DrawPickCell(*view, view->shown_choice, view->shown_bar_row, WindowAttribute(view->window));
  }
  // These are updated only now because the repaint above needs the old values.
  view->shown_first_row = view->first_row;
  view->shown_choice = view->choice;
  view->shown_bar_row = view->bar_row;
  DrawPickCell(*view, view->choice, view->bar_row, view->bar_attribute);
  // Items run down each column: with 5 rows and a column width of 10, item 12 gives column 2
  // (counted from 0) and the cursor goes to cell 21.
  uint16_t column = static_cast<uint16_t>((view->choice - 1) / view->rows);
  MoveCursorInWindow(static_cast<uint8_t>(view->bar_row),
                     static_cast<uint8_t>(column * view->column_width + 1));

  const PickSettings& settings = ThePickSettings();
  // search_matched is cleared before each command, so a command that does not set it again drops
  // the collected letters. Mode 3 drops them on every pass, which makes each letter a new search.
  if (!view->search_matched || settings.search_mode == 3) view->search.Clear();
  if ((settings.search_mode == 1 || settings.search_mode == 2) && view->framed &&
      settings.show_search_text) {
    ShowSearchText(*view, view->search);
  }
}

// ClickPickList may end the list and overwrite last_command, so the caller must store the command
// before it calls this.
void CarryOut(PickView* view, uint8_t command) {
  PickList& list = ThePickList();
  if (EndsList(command)) {
    view->done = true;
  } else if (command >= PickCommand::kUp && command <= PickCommand::kRight) {
    // The range test relies on the movement codes 2 to 7 being consecutive.
    MovePickBar(view, command);
  } else if (command == PickCommand::kFirst || command == PickCommand::kLast) {
    MovePickBar(view, command);
  } else if (command == PickCommand::kHelp) {
    if (list.help_hook != nullptr) list.help_hook(1, view->item_text, view->choice);
  } else if (command == PickCommand::kCharacter) {
    SearchPickItem(view, list.last_char);
  } else if (command == PickCommand::kMouseClick && view->mouse) {
    ClickPickList(view);
  }
}

void RunPickLoop(PickView* view, uint16_t* choice) {
  PickList& list = ThePickList();
  CursorState cursor = SaveCursor();
  if (ThePickSettings().hide_cursor) SetCursorShape(CursorShape::kInvisible);
  bool break_check = BreakCheck();
  SetBreakCheck(false);
  view->mouse = list.mouse_on;
  SavedPointer pointer;
  // This sets scroll_bar and may switch the hint off, so it has to come before the first DrawPass.
  if (view->mouse) pointer = ConfinePickPointer(view);

  while (!view->done) {
    DrawPass(view);
    *choice = view->choice;
    // Called on every pass, even when the item has not changed; *choice is already up to date at
    // this point.
    if (list.highlight_hook != nullptr) list.highlight_hook(view->choice);
    if (view->mouse) ShowPointer();
    // Mode 4 selects without Enter. The test follows the drawing and the hook, so the found item
    // has been shown and reported before the list ends.
    if (ThePickSettings().search_mode == 4 && view->search_matched) {
      list.last_command = PickCommand::kSelect;
      break;
    }
    uint16_t key = 0;
    ReadKeyFunction read_key = list.read_key != nullptr ? list.read_key : GetKeyCode;
    uint8_t command = ReadCommand(list.key_table, read_key, &key);
    list.last_command = command;
    auto character = static_cast<uint8_t>(key & 0xFF);
    // A key without a character, such as 0x4800, is stored as 0x48 OR 0x80, which is 0xC8.
    list.last_char = character != 0 ? character : static_cast<uint8_t>((key >> 8) | 0x80);
    view->search_matched = false;
    CarryOut(view, command);
    *choice = view->choice;
  }

  HidePointer();
  if (view->show_hint) EraseMoreHint(*view);
  if (view->mouse) RestorePickPointer(pointer);
  SetBreakCheck(break_check);
  RestoreCursor(cursor);
}

// Counts the cells between two inclusive bounds: 5 to 20 gives 16, or 14 when the frame takes one
// at each end.
uint16_t InnerSize(uint8_t low, uint8_t high, bool framed) {
  return static_cast<uint16_t>(framed ? high - low - 1 : high - low + 1);
}

// Sizes, opens the window fitted to its rows, runs and closes it.
bool RunPickList(PickView* view, uint8_t x_low, uint8_t y_low, uint8_t x_high, uint8_t y_high,
                 bool framed, const uint8_t colours[6], const ShortString& header,
                 uint16_t* choice) {
  if (!SizePickView(view, InnerSize(x_low, x_high, framed), InnerSize(y_low, y_high, framed),
                    framed)) {
    return false;
  }
  uint16_t at_least = ThePickSettings().rows_at_least;
  uint16_t lines = view->visible > at_least ? view->visible : at_least;
  // With y_low 3 and 8 lines, a framed window ends at row 12 and a bare one at row 10, so both
  // keep 8 interior rows.
  y_high = static_cast<uint8_t>(framed ? y_low + lines + 1 : y_low + lines - 1);
  if (!OpenWindow(x_low, y_low, x_high, y_high, framed, true, colours[0], colours[1], colours[2],
                  header, &view->window)) {
    return false;
  }
  Rect interior = WindowInterior(view->window);
  // Measured again because the view must match the interior and frame the window really got, not
  // the ones asked for.
  if (!SizePickView(view, InnerSize(interior.left, interior.right, false),
                    InnerSize(interior.top, interior.bottom, false),
                    WindowFramed(view->window))) {
    CloseWindow();
    return false;
  }
  view->bar_attribute = colours[3];
  // A start item of 0 or beyond the count falls back to item 1.
  view->choice = *choice == 0 || *choice > view->count ? 1 : *choice;
  // This may exceed the visible rows; PlaceBar runs before the value is used for drawing.
  view->bar_row = view->choice;
  RunPickLoop(view, choice);
  CloseWindow();
  return true;
}

}  // namespace

PickSettings& ThePickSettings() { return the_settings; }
PickList& ThePickList() { return the_list; }

void ResetPickList() {
  the_settings = PickSettings{};
  the_list = DefaultPickList();
}

bool PickFromList(PickItemTextFunction item_text, uint16_t item_count, uint8_t x_low,
                  uint8_t y_low, uint8_t x_high, uint8_t y_high, bool framed,
                  const uint8_t colours[6], const ShortString& header, uint16_t* choice) {
  bool pointer_shown = PointerShown();
  if (pointer_shown) HidePointer();
  const SavedPickState saved{the_settings, the_list.read_key, the_list.highlight_hook,
                             the_list.help_hook};
  PickView view;
  view.item_text = item_text;
  view.count = item_count;
  bool ran = RunPickList(&view, x_low, y_low, x_high, y_high, framed, colours, header, choice);
  // Hooks may change these during the run, so they are put back afterwards. A failed call returns
  // before the loop starts and leaves them as they are.
  if (ran) {
    the_settings = saved.settings;
    the_list.read_key = saved.read_key;
    the_list.highlight_hook = saved.highlight_hook;
    the_list.help_hook = saved.help_hook;
  }
  if (pointer_shown) ShowPointer();
  return ran;
}

bool AddPickKey(uint8_t command, uint8_t key_count, uint16_t key1, uint16_t key2) {
  return AddKeyCommand(the_list.key_table, kPickKeyTableCapacity, command, key_count, key1,
                       key2);
}

// To be called between runs: the loop copies mouse_on into the view once at its start, and
// PickFromList puts the earlier read_key back at the end.
void EnablePickMouse() {
  if (!MousePresent()) return;
  the_list.read_key = GetKeyOrButton;
  EnableButtonEvents();
  the_list.mouse_on = true;
}

}  // namespace kintu
