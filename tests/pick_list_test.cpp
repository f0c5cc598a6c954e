/*
 * Runs the pick list headless and compares the screen and the chosen item with what a scripted
 * series of keys should give. The keys have to be queued before the run, since the list goes on
 * reading until a command ends it. The highlight hook records a pass, with item and screen, before
 * the first key and again after a key that leaves the list open, so g_passes[0] is the first
 * picture and g_passes[i + 1] the result of key i. That log is global, and a test with several
 * runs clears it between them.
 */
#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "tests/support/pick_list_fixture.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

TEST_F(PickListTest, FiveEntryMenuWindow) {
  Screen before = TheScreen();
  Push({kKeyEnter});
  // Items run down the first column before the second begins. Five items in two columns need three
  // rows, so item 4, Print Spooler, heads the second column and the cell under Exit stays blank.
  ASSERT_TRUE(RunMenu({"Word Processor", "Spreadsheet", "Backup", "Print Spooler", "Exit"}));
  ASSERT_EQ(g_passes.size(), 1u);
  ExpectScreenMatchesGolden("pick_list_menu_5", g_passes[0].screen);
  const Screen& shown = g_passes[0].screen;
  // Two columns of 24 cells, three rows: frame lines on rows 10 and 14.
  EXPECT_EQ(Row(shown, 11, 16, 24), "Word Processor          ");
  EXPECT_EQ(Row(shown, 11, 40, 24), "Print Spooler           ");
  EXPECT_EQ(Row(shown, 12, 40, 4), "Exit");
  EXPECT_EQ(Row(shown, 13, 40, 25), std::string(25, ' '));
  EXPECT_EQ(shown.At(14, 15).character, 0xD4);
  EXPECT_EQ(ThePickList().last_command, PickCommand::kSelect);
  EXPECT_EQ(choice_, 1);
  EXPECT_EQ(TheScreen(), before);
  EXPECT_EQ(OpenWindowCount(), 0u);
}


TEST_F(PickListTest, NineEntriesMakeThreeColumnsOfSixteen) {
  Push({kKeyEscape});
  // Three columns of 16 cells start at columns 16, 32 and 48. With three rows, item 4 heads the
  // second column and item 9 ends the third.
  ASSERT_TRUE(RunMenu(Numbered(9)));
  const Screen& shown = g_passes[0].screen;
  EXPECT_EQ(Row(shown, 11, 16, 16), "Item 1          ");
  EXPECT_EQ(Row(shown, 11, 32, 16), "Item 4          ");
  EXPECT_EQ(Row(shown, 13, 48, 16), "Item 9          ");
  EXPECT_EQ(shown.At(14, 15).character, 0xD4);  // three rows: bottom frame line on row 14
  EXPECT_EQ(ThePickList().last_command, PickCommand::kExit);
}

TEST_F(PickListTest, NothingToShowDrawsNothing) {
  Screen before = TheScreen();
  // The 7 here and the 42 below are marks: a call that shows nothing must leave the choice and the
  // last command as they were.
  choice_ = 7;
  ThePickList().last_command = 42;
  EXPECT_FALSE(PickFromList(ItemText, 0, 15, 10, 65, 22, true, kColours, " Menu Options ",
                            &choice_));
  EXPECT_FALSE(PickFromList(nullptr, 5, 15, 10, 65, 22, true, kColours, "", &choice_));
  // A framed window of two rows has no interior line.
  g_items = Numbered(5);
  // With the top on row 10 and the bottom on row 11, both rows belong to the frame.
  EXPECT_FALSE(PickFromList(ItemText, 5, 15, 10, 65, 11, true, kColours, "", &choice_));
  // No columns: nothing to divide the width by.
  ThePickSettings().columns = 0;
  EXPECT_FALSE(PickFromList(ItemText, 5, 15, 10, 65, 22, true, kColours, "", &choice_));
  EXPECT_EQ(choice_, 7);
  EXPECT_EQ(ThePickList().last_command, 42);
  EXPECT_EQ(TheScreen(), before);
  EXPECT_EQ(OpenWindowCount(), 0u);
  EXPECT_TRUE(g_passes.empty());
}

TEST_F(PickListTest, WindowThatCannotBeOpenedGivesFalse) {
  Screen before = TheScreen();
  SetWindowMemoryLimit(10);
  g_items = Numbered(5);
  EXPECT_FALSE(RunList(3));
  EXPECT_EQ(choice_, 3);
  EXPECT_EQ(TheScreen(), before);
}

TEST_F(PickListTest, ChoiceOutsideTheItemsStartsOnItemOne) {
  // The values lie just below, just above and far above the valid range of 1 to 5.
  for (uint16_t start : {0, 6, 65535}) {
    g_passes.clear();
    Push({kKeyEnter});
    ASSERT_TRUE(RunMenu(Numbered(5), start));
    EXPECT_EQ(Items(), std::vector<uint16_t>{1}) << start;
    EXPECT_EQ(choice_, 1) << start;
  }
}

TEST_F(PickListTest, EndingCommandsAndLastPickChar) {
  ASSERT_TRUE(AddPickKey(PickCommand::kUser1, 1, kKeyF2));
  ASSERT_TRUE(AddPickKey(20, 1, kKeyF3));  // codes above the User commands are ignored
  // Unbound control keys, and clicks while the list's mouse is off, do nothing.
  Push({kKeyF3, 0x1E01, kMouseLeft, kKeyDown, kKeyF2});
  ASSERT_TRUE(RunMenu(Numbered(5)));
  EXPECT_EQ(Items(), (std::vector<uint16_t>{1, 1, 1, 1, 2}));
  EXPECT_EQ(ThePickList().last_command, PickCommand::kUser1);
  // F2 has no character, so its scan code 0x3C is given with the top bit set: 0x3C + 0x80 = 0xBC.
  // A key with a character gives that character, as Enter gives 0x0D.
  EXPECT_EQ(ThePickList().last_char, 0xBC);
  EXPECT_EQ(choice_, 2);
}

// One movement case: the items, the first item and the keys pressed; then the
// highlighted item and the bar's window line after each command.
struct MoveCase {
  const char* what;
  int count;
  uint16_t start;
  std::vector<uint16_t> keys;
  std::vector<uint16_t> items;
  std::vector<int> lines;
};

// Three columns and 11 visible rows show 33 items at once. By default a move wraps around the ends
// just when the whole list is in view, so cases with 33 items wrap and the same moves with 34 do
// not.
TEST_F(PickListTest, MovementCommands) {
  // Forty items make 14 rows: 1 to 14 in the first column, 15 to 28 in the second, 29 to 40 in the
  // third, which has no rows 13 and 14. Left from item 14 therefore aims at row 13 of the third
  // column, finds nothing and lands on 14 + 13 = 27. Down on item 40 cannot move the bar, but
  // scrolls the view from rows 2 to 12 on to rows 4 to 14, so the bar's line goes from 11 to 10
  // and 9.
  const MoveCase cases[] = {
      {"Up on item 1 wraps to N on the bottom line", 33, 1, {kKeyUp}, {33}, {11}},
      {"Up on item 1 without wrap", 34, 1, {kKeyUp}, {1}, {1}},
      {"Down on N wraps to item 1", 33, 33, {kKeyDown}, {1}, {1}},
      {"Down from the last row to the next column", 33, 11, {kKeyDown}, {12}, {1}},
      {"Down on N without wrap scrolls until row R shows", 40, 40,
       {kKeyDown, kKeyDown, kKeyDown}, {40, 40, 40}, {10, 9, 9}},
      {"Down at the last row without wrap", 34, 12, {kKeyDown}, {12}, {11}},
      {"Left from the first column goes to the row above", 5, 3, {kKeyLeft}, {5}, {2}},
      {"Left skips a column without that row", 40, 14, {kKeyLeft}, {27}, {10}},
      {"Left on item 1 wraps to the last item of row R", 5, 1, {kKeyLeft}, {3}, {3}},
      {"Left on item 1 without wrap", 34, 1, {kKeyLeft}, {1}, {1}},
      {"Right to the next column", 5, 2, {kKeyRight}, {5}, {2}},
      {"Right without an item beside goes to the next row", 40, 27, {kKeyRight}, {14}, {11}},
      {"Right from the last column goes to the next row", 40, 30, {kKeyRight}, {3}, {3}},
      {"Right on the last row wraps to item 1", 5, 3, {kKeyRight, kKeyRight}, {1, 4}, {1, 1}},
      {"Right on the last row without wrap", 40, 28, {kKeyRight}, {28}, {11}},
      {"PageDown by a window's height", 40, 1, {kKeyPageDown}, {12}, {11}},
      {"PageDown past N stops on N", 40, 30, {kKeyPageDown}, {40}, {9}},
      {"PageUp back to row 1", 40, 12, {kKeyPageUp}, {1}, {1}},
      {"PageUp keeps the bar on line 1 at least", 40, 1,
       {kKeyEnd, kKeyLeft, kKeyLeft, kKeyDown, kKeyPageUp}, {40, 26, 12, 13, 2}, {9, 9, 9, 10, 1}},
      {"PageUp on row 1 wraps as Up", 33, 1, {kKeyPageUp}, {33}, {11}},
      {"PageUp on row 1 without wrap", 40, 1, {kKeyPageUp}, {1}, {1}},
      {"Last with 40 entries", 40, 1, {kKeyEnd}, {40}, {9}},
      {"First", 40, 40, {kKeyHome}, {1}, {1}},
      {"Ctrl-Q C and Ctrl-Q r", 40, 5, {kCtrlQ, 0x2E63, kCtrlQ, 0x1372}, {40, 1}, {9, 1}},
      {"Ctrl-E and Ctrl-X", 5, 2, {0x1205, 0x2D18}, {1, 2}, {1, 2}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    g_passes.clear();
    for (uint16_t key : c.keys) backend_.PushKey(key);
    backend_.PushKey(kKeyEnter);
    ASSERT_TRUE(RunMenu(Numbered(c.count), c.start));
    // The first picture adds one pass, and the Enter at the end adds none.
    ASSERT_EQ(g_passes.size(), c.items.size() + 1);
    for (size_t i = 0; i < c.items.size(); ++i) {
      const Pass& pass = g_passes[i + 1];
      EXPECT_EQ(pass.item, c.items[i]) << "after key " << i + 1;
      BarCell bar = FindBar(pass.screen);
      EXPECT_EQ(bar.line, c.lines[i]) << "after key " << i + 1;
      std::string text = "Item " + std::to_string(c.items[i]);
      EXPECT_EQ(Row(pass.screen, static_cast<uint8_t>(10 + bar.line), bar.column, text.size()),
                text) << "after key " << i + 1;
    }
    EXPECT_EQ(choice_, c.items.back());
  }
}

TEST_F(PickListTest, LastShowsRowsFourToFourteenAndTheHintArrows) {
  Push({kKeyPageDown, kKeyEnd, kKeyEnter});
  ASSERT_TRUE(RunMenu(Numbered(40)));
  // Bottom frame line on row 22; the hint fills interior columns 35 to 47.
  const Screen& first = g_passes[0].screen;
  // The two cells after the first blank hold the up and the down arrow, and an arrow is blank when
  // no rows are hidden on its side. At the start just the lower rows 12 to 14 are hidden.
  EXPECT_EQ(Row(first, 22, 50, 13), std::string(" \x20\x19 for more "));
  EXPECT_EQ(first.At(22, 50).attribute, 0x1F);
  EXPECT_EQ(Row(first, 21, 16, 7), "Item 11");
  // Rows 2 to 12 in view: rows hidden above and below.
  EXPECT_EQ(Row(g_passes[1].screen, 22, 50, 13), std::string(" \x18\x19 for more "));
  const Screen& last = g_passes[2].screen;
  EXPECT_EQ(Row(last, 22, 50, 13), std::string(" \x18  for more "));
  EXPECT_EQ(Row(last, 11, 16, 6), "Item 4");
  EXPECT_EQ(Row(last, 21, 48, 16), std::string(16, ' '));  // rows 13 and 14 of column 3 are empty
  EXPECT_EQ(Row(last, 19, 48, 7), "Item 40");
  EXPECT_EQ(FindBar(last).line, 9);
}

TEST_F(PickListTest, BarMovesInsideTheViewRedrawTwoCells) {
  Push({kKeyDown, kKeyRight, kKeyDown, kKeyEnter});
  // The bar goes from item 10 to 11, then to 11 + 14 = 25 beside it, then to 26 on row 12, which
  // is not yet in view.
  ASSERT_TRUE(RunMenu(Numbered(40), 10));
  ASSERT_EQ(g_passes.size(), 4u);
  // The first picture draws all 33 cells and the bar.
  EXPECT_EQ(g_passes[0].text_calls, 34);
  // Down to row 11 and Right stay inside the view: old cell and bar.
  EXPECT_EQ(g_passes[1].text_calls - g_passes[0].text_calls, 2);
  EXPECT_EQ(g_passes[2].text_calls - g_passes[1].text_calls, 2);
  // Down to row 12 scrolls: everything again.
  EXPECT_EQ(g_passes[3].text_calls - g_passes[2].text_calls, 34);
  EXPECT_EQ(g_passes[3].item, 26);
}

std::vector<uint16_t> Typed(const std::string& text) {
  std::vector<uint16_t> keys;
  for (char c : text) keys.push_back(KeyCodeOfCharacter(static_cast<uint8_t>(c)));
  return keys;
}

// The first 16 cells of the bottom frame line, where the search text stands.
std::string SearchLine(const Screen& screen) {
  // The window's height depends on the number of items, so the bottom line is found by its left
  // corner. The screen must show a framed list, or the search would not stop there.
  uint8_t bottom = kInteriorTop;
  while (screen.At(bottom, 15).character != 0xD4) ++bottom;
  return Row(screen, bottom, kInteriorLeft, 16);
}

// Builds the expected frame line: "PA" gives a blank, PA, a blank and 12 frame characters. Sixteen
// letters with their blanks would take 18 cells and are cut to 16, so the last letter does not
// show.
std::string Shown(const std::string& search) {
  std::string line = search.empty() ? "" : (" " + search + " ").substr(0, 16);
  return line + std::string(16 - line.size(), '\xCD');
}

// The search text stops growing at 16 letters: a 17th that matches nothing
// is dropped, not retried.
std::vector<std::string> GrowingAlphabet() {
  std::vector<std::string> shown;
  // Round 17 asks for more letters than there are, so substr returns the same 16 as round 16.
  for (int i = 1; i <= 17; ++i) shown.push_back(std::string("ABCDEFGHIJKLMNOP").substr(0, i));
  return shown;
}

struct SearchCase {
  const char* what;
  uint8_t mode;
  // Position in the item text where matching starts, counted from 1: with 4, "02 Print" is found
  // by P.
  uint8_t from;
  std::vector<std::string> items;
  uint16_t start;
  std::vector<uint16_t> keys;
  std::vector<uint16_t> chosen;       // after each key
  std::vector<std::string> shown;     // search text on the frame after each key
};

TEST_F(PickListTest, LetterSearch) {
  const std::vector<std::string> kPrint = {"Backup", "Print", "Paint"};
  const std::vector<std::string> kFruit = {"Apple", "Avocado", "Banana", "Apricot"};
  // In the first case P keeps the bar on Print, PA moves it to Paint, and PAB matches nothing;
  // mode 2 then tries B alone and finds Backup, while mode 1 empties the text and leaves the bar
  // on Paint. The retry starts behind the bar, which is how a second A goes from Ab to Ac. In the
  // case with 79 blanks just the Z lies within the first 80 characters, so both ZE and the retry
  // with E fail.
  const SearchCase cases[] = {
      {"mode 2 retries with the last letter", 2, 1, kPrint, 2, Typed("pab"), {2, 3, 1},
       {"P", "PA", "B"}},
      {"mode 1 empties the text without a match", 1, 1, kPrint, 2, Typed("pab"), {2, 3, 3},
       {"P", "PA", ""}},
      {"mode 2 retries from the item after the bar", 2, 1, {"Xa", "Ab", "Ac"}, 2, Typed("aa"),
       {2, 3}, {"A", "A"}},
      {"a letter that matches nothing", 2, 1, kPrint, 1, Typed("xp"), {1, 2}, {"", "P"}},
      {"a command key empties the text", 2, 1, kPrint, 1, {Typed("p")[0], kKeyDown}, {2, 3},
       {"P", ""}},
      {"only the first 80 characters count", 2, 1, {"Apple", std::string(79, ' ') + "Zebra"}, 1,
       Typed("ze"), {2, 2}, {"Z", ""}},
      {"leading blanks are skipped", 2, 1, {"  Zebra", "Apple", " zoo"}, 2, Typed("ze"), {3, 1},
       {"Z", "ZE"}},
      {"mode 3 tests from the next item, one letter a key", 3, 1, kFruit, 1, Typed("aaax"),
       {2, 4, 1, 1}, {"", "", "", ""}},
      {"search from the fourth character", 2, 4, {"01 Backup", "02 Print", "03 Paint"}, 1,
       Typed("pa"), {2, 3}, {"P", "PA"}},
      {"mode 0 ignores letters", 0, 1, kPrint, 1, Typed("p"), {1}, {""}},
      {"at most 16 letters", 2, 1, {"ABCDEFGHIJKLMNOPQRS", "Xylophone"}, 1,
       Typed("abcdefghijklmnopx"), std::vector<uint16_t>(17, 1), GrowingAlphabet()},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    g_passes.clear();
    for (uint16_t key : c.keys) backend_.PushKey(key);
    backend_.PushKey(kKeyEscape);
    g_items = c.items;
    ThePickSettings().columns = 2;
    ThePickSettings().search_mode = c.mode;
    ThePickSettings().search_from = c.from;
    ASSERT_TRUE(RunList(c.start));
    // One pass for the first picture and one for each key; the added Esc ends the list without a
    // pass.
    ASSERT_EQ(g_passes.size(), c.keys.size() + 1);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(g_passes[i + 1].item, c.chosen[i]) << "after key " << i + 1;
      EXPECT_EQ(SearchLine(g_passes[i + 1].screen), Shown(c.shown[i])) << "after key " << i + 1;
    }
  }
}

TEST_F(PickListTest, NarrowWindowKeepsSearchTextAndShortHintApart) {
  // 14 interior columns: the hint is 4 cells from interior column 9, and the
  // search text is cut to the 8 cells before it.
  g_items = Numbered(40);
  ThePickSettings().search_mode = 2;
  for (uint16_t key : Typed("item 12")) backend_.PushKey(key);
  backend_.PushKey(kKeyEscape);
  ASSERT_TRUE(PickFromList(ItemText, 40, 15, 10, 30, 22, true, kColours, "", &choice_));
  const Screen& shown = g_passes.back().screen;
  EXPECT_EQ(g_passes.back().item, 12);
  // The text with its two blanks needs 9 cells and loses the last one. Eight cells of text, four
  // of hint and two of frame fill the 14 columns.
  EXPECT_EQ(Row(shown, 22, 16, 14), std::string(" ITEM 12 \x18\x19 \xCD\xCD"));
  EXPECT_EQ(shown.At(22, 23).attribute, 0x1E);
  EXPECT_EQ(shown.At(22, 24).attribute, 0x1F);
}

TEST_F(PickListTest, MovesAlwaysWrapWhenAsked) {
  // The 34 items need 12 rows and do not fit, so by default Up on item 1 would stay there.
  ThePickSettings().wrap_only_when_all_shown = false;
  Push({kKeyUp, kKeyDown, kKeyEnter});
  g_items = Numbered(34);
  ThePickSettings().columns = 3;
  ASSERT_TRUE(RunList(1));
  EXPECT_EQ(Items(), (std::vector<uint16_t>{1, 34, 1}));
}

TEST_F(PickListTest, SearchTextUsesTheHeaderColour) {
  backend_.PushKey(KeyCodeOfCharacter('p'));
  backend_.PushKey(kKeyEscape);
  ASSERT_TRUE(RunMenu({"Backup", "Print", "Paint"}));
  const Screen& shown = g_passes[1].screen;
  // Three items in two columns make two rows, which puts the bottom frame line on row 13. The P
  // stands on column 17, and column 20 is plain frame again.
  EXPECT_EQ(shown.At(13, 17).attribute, 0x1E);
  EXPECT_EQ(shown.At(13, 20).attribute, 0x1F);
}

TEST_F(PickListTest, ModeFourSelectsTheFirstMatch) {
  // No Enter is queued, because the match itself has to end the list.
  backend_.PushKey(KeyCodeOfCharacter('b'));
  g_items = {"Apple", "Avocado", "Banana", "Apricot"};
  ThePickSettings().search_mode = 4;
  ASSERT_TRUE(RunList(1));
  // The bar is drawn on the match and the hook called before the list ends.
  ASSERT_EQ(Items(), (std::vector<uint16_t>{1, 3}));
  EXPECT_EQ(FindBar(g_passes[1].screen).line, 3);
  EXPECT_EQ(ThePickList().last_command, PickCommand::kSelect);
  EXPECT_EQ(choice_, 3);
}

TEST_F(PickListTest, HelpCallsTheHookAndGoesOn) {
  // Help is asked for on item 2, and Enter is still needed after it to end the list.
  Push({kKeyDown, kKeyF1, kKeyEnter});
  ASSERT_TRUE(RunMenu(Numbered(5)));
  ASSERT_EQ(g_help_calls.size(), 1u);
  EXPECT_EQ(g_help_calls[0].caller, 1);
  EXPECT_EQ(g_help_calls[0].item_text, &ItemText);
  EXPECT_EQ(g_help_calls[0].item, 2);
  EXPECT_EQ(ThePickList().last_command, PickCommand::kSelect);
}

// A hook that changes the list's settings and routines while it runs.
void OtherHighlight(uint16_t item) { RecordPass(item); }
uint16_t OtherReadKey() { return GetKeyCode(); }
void MeddlingHook(uint16_t item) {
  RecordPass(item);
  // The values set here and in the lines below differ from those of the caller, so a setting or
  // routine that was not put back shows up in the checks after the run.
  PickSettings& settings = ThePickSettings();
  settings.columns = 1;
  settings.search_mode = 0;
  settings.show_more_hint = true;
  settings.hide_cursor = false;
  ThePickList().highlight_hook = OtherHighlight;
  ThePickList().help_hook = nullptr;
  ThePickList().read_key = OtherReadKey;
}

TEST_F(PickListTest, CallersSettingsSurviveWhileChangesDuringTheListDoNot) {
  PickSettings& settings = ThePickSettings();
  settings.rows_at_most = 20;
  settings.show_more_hint = false;
  settings.search_from = 2;
  ThePickList().highlight_hook = MeddlingHook;
  Push({kKeyDown, kKeyDown, kKeyEnter});
  g_items = Numbered(5);
  settings.columns = 3;
  settings.search_mode = 2;
  ASSERT_TRUE(RunList(1));
  EXPECT_EQ(g_passes.size(), 3u);  // the replaced hook ran for the later passes
  EXPECT_EQ(settings.columns, 3);
  EXPECT_EQ(settings.search_mode, 2);
  EXPECT_EQ(settings.rows_at_most, 20);
  EXPECT_FALSE(settings.show_more_hint);
  EXPECT_TRUE(settings.hide_cursor);
  EXPECT_EQ(settings.search_from, 2);
  EXPECT_EQ(ThePickList().highlight_hook, &MeddlingHook);
  EXPECT_EQ(ThePickList().help_hook, &RecordHelp);
  EXPECT_EQ(ThePickList().read_key, &GetKeyCode);
  // The results of the run stay for the caller.
  EXPECT_EQ(ThePickList().last_command, PickCommand::kSelect);
  EXPECT_EQ(ThePickList().last_char, 0x0D);
}

TEST_F(PickListTest, CursorAndBreakCheckAreRestored) {
  SetBreakCheck(true);
  MoveCursor(3, 4);
  SetCursorShape(CursorShape::kNormal);
  Push({kKeyRight, kKeyEnter});
  ASSERT_TRUE(RunMenu(Numbered(5)));
  // Looks at the state while the list is open; the checks behind the passes look at it after the
  // list has closed.
  EXPECT_FALSE(g_passes[0].break_check);
  EXPECT_EQ(g_passes[0].cursor.shape, CursorShape::kInvisible);
  // The cursor stands on the bar's first cell.
  EXPECT_EQ(g_passes[1].cursor.row, 11);
  EXPECT_EQ(g_passes[1].cursor.column, 40);
  EXPECT_TRUE(BreakCheck());
  EXPECT_EQ(GetCursor().row, 3);
  EXPECT_EQ(GetCursor().column, 4);
  EXPECT_EQ(GetCursor().shape, CursorShape::kNormal);

  g_passes.clear();
  // With hiding off, the shape the caller had set must stay in force during the run.
  ThePickSettings().hide_cursor = false;
  Push({kKeyEnter});
  ASSERT_TRUE(RunMenu(Numbered(5)));
  EXPECT_EQ(g_passes[0].cursor.shape, CursorShape::kNormal);
}

}  // namespace
}  // namespace kintu
