#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen_dump.h"
#include "platform/windows.h"
#include "tests/support/golden.h"

namespace kintu {
namespace {

// The menu's call: corners (15,10)-(65,22), framed, the menu's colours.
constexpr uint8_t kColours[6] = {0x17, 0x1F, 0x1E, 0x0E, 0x07, 0x0F};
constexpr uint8_t kBar = 0x0E;
constexpr uint8_t kInteriorLeft = 16;
constexpr uint8_t kInteriorTop = 11;
constexpr uint8_t kRightFrame = 65;
constexpr uint16_t kCtrlQ = 0x1011;

std::vector<std::string> g_items;
int g_text_calls = 0;

ShortString ItemText(uint16_t item) {
  ++g_text_calls;
  const std::string& text = g_items.at(item - 1);
  return ShortString(text.data(), text.size());
}

// What the list showed each time it was about to read a key.
struct Pass {
  uint16_t item = 0;
  int text_calls = 0;
  Screen screen;
  Rect limit;
  PointerState pointer;
  bool break_check = true;
  CursorState cursor;
};
std::vector<Pass> g_passes;

void RecordPass(uint16_t item) {
  Pass pass;
  pass.item = item;
  pass.text_calls = g_text_calls;
  pass.screen = TheScreen();
  pass.limit = GetPointerLimit();
  pass.pointer = CurrentPointer();
  pass.break_check = BreakCheck();
  pass.cursor = GetCursor();
  g_passes.push_back(pass);
}

struct HelpCall {
  uint8_t caller;
  PickItemTextFunction item_text;
  uint16_t item;
};
std::vector<HelpCall> g_help_calls;

void RecordHelp(uint8_t caller, PickItemTextFunction item_text, uint16_t item) {
  g_help_calls.push_back({caller, item_text, item});
}

std::string Row(const Screen& screen, uint8_t row, uint8_t column, uint8_t count) {
  std::string text;
  for (uint8_t c = column; c < column + count; ++c) {
    text += static_cast<char>(screen.At(row, c).character);
  }
  return text;
}

// The bar's window line and the item text it shows, from the picture.
struct BarCell {
  int line = 0;
  uint8_t column = 0;
};
BarCell FindBar(const Screen& screen) {
  for (uint8_t row = kInteriorTop; row <= 21; ++row) {
    for (uint8_t column = kInteriorLeft; column <= 64; ++column) {
      if (screen.At(row, column).attribute == kBar) return {row - kInteriorTop + 1, column};
    }
  }
  return {};
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back("Item " + std::to_string(i));
  return items;
}

class PickListTest : public ::testing::Test {
 protected:
  explicit PickListTest(bool mouse = false) : backend_(mouse) {}

  void SetUp() override {
    backend_.Install();
    ResetPickList();
    g_items.clear();
    g_passes.clear();
    g_help_calls.clear();
    g_text_calls = 0;
    // The menu screen's background and shadows, as the menu draws them.
    ScreenFill(1520, 0xB1, 6, 1, 0x10);
    TheWindowDefaults().shadow = true;
    ThePickList().highlight_hook = RecordPass;
    ThePickList().help_hook = RecordHelp;
  }

  // Sets up the menu's call for these items and runs the list.
  bool RunMenu(std::vector<std::string> items, uint16_t choice = 1) {
    g_items = std::move(items);
    ThePickSettings().columns = g_items.size() < 9 ? 2 : 3;
    ThePickSettings().search_mode = 2;
    return RunList(choice);
  }

  bool RunList(uint16_t choice) {
    choice_ = choice;
    return PickFromList(ItemText, static_cast<uint16_t>(g_items.size()), 15, 10, 65, 22, true,
                        kColours, " Menu Options ", &choice_);
  }

  void Push(std::initializer_list<uint16_t> keys) {
    for (uint16_t key : keys) backend_.PushKey(key);
  }

  std::vector<uint16_t> Items() const {
    std::vector<uint16_t> items;
    for (const Pass& pass : g_passes) items.push_back(pass.item);
    return items;
  }

  HeadlessBackend backend_;
  uint16_t choice_ = 0;
};

TEST_F(PickListTest, FiveEntryMenuWindow) {
  Screen before = TheScreen();
  Push({kKeyEnter});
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
  choice_ = 7;
  ThePickList().last_command = 42;
  EXPECT_FALSE(PickFromList(ItemText, 0, 15, 10, 65, 22, true, kColours, " Menu Options ",
                            &choice_));
  EXPECT_FALSE(PickFromList(nullptr, 5, 15, 10, 65, 22, true, kColours, "", &choice_));
  // A framed window of two rows has no interior line.
  g_items = Numbered(5);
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

TEST_F(PickListTest, MovementCommands) {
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
  uint8_t bottom = kInteriorTop;
  while (screen.At(bottom, 15).character != 0xD4) ++bottom;
  return Row(screen, bottom, kInteriorLeft, 16);
}

std::string Shown(const std::string& search) {
  std::string line = search.empty() ? "" : (" " + search + " ").substr(0, 16);
  return line + std::string(16 - line.size(), '\xCD');
}

// The search text stops growing at 16 letters: a 17th that matches nothing
// is dropped, not retried.
std::vector<std::string> GrowingAlphabet() {
  std::vector<std::string> shown;
  for (int i = 1; i <= 17; ++i) shown.push_back(std::string("ABCDEFGHIJKLMNOP").substr(0, i));
  return shown;
}

struct SearchCase {
  const char* what;
  uint8_t mode;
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
  EXPECT_EQ(Row(shown, 22, 16, 14), std::string(" ITEM 12 \x18\x19 \xCD\xCD"));
  EXPECT_EQ(shown.At(22, 23).attribute, 0x1E);
  EXPECT_EQ(shown.At(22, 24).attribute, 0x1F);
}

TEST_F(PickListTest, MovesAlwaysWrapWhenAsked) {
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
  EXPECT_EQ(shown.At(13, 17).attribute, 0x1E);
  EXPECT_EQ(shown.At(13, 20).attribute, 0x1F);
}

TEST_F(PickListTest, ModeFourSelectsTheFirstMatch) {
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
  ThePickSettings().hide_cursor = false;
  Push({kKeyEnter});
  ASSERT_TRUE(RunMenu(Numbered(5)));
  EXPECT_EQ(g_passes[0].cursor.shape, CursorShape::kNormal);
}

// Reads one command from the pick list's table with the scripted keys.
uint8_t PickCommandOf(HeadlessBackend& backend, std::initializer_list<uint16_t> keys) {
  for (uint16_t key : keys) backend.PushKey(key);
  uint16_t last = 0;
  return ReadCommand(ThePickList().key_table, GetKeyCode, &last);
}

TEST_F(PickListTest, DefaultKeyTable) {
  struct Binding {
    std::initializer_list<uint16_t> keys;
    uint8_t command;
  } bindings[] = {
      {{kKeyUp}, 2},          {{kKeyDown}, 3},        {{kKeyPageUp}, 4},
      {{kKeyPageDown}, 5},    {{kKeyLeft}, 6},        {{kKeyRight}, 7},
      {{kKeyF1}, 10},         {{kKeyHome}, 11},       {{kKeyEnd}, 12},
      {{0x1205}, 2},          {{0x1117}, 2},          {{0x2D18}, 3},
      {{0x2C1A}, 3},          {{0x1312}, 4},          {{0x2E03}, 5},
      {{0x1F13}, 6},          {{0x2004}, 7},          {{kKeyEscape}, 8},
      {{kKeyEnter}, 9},       {{kCtrlQ, 0x1312}, 11}, {{kCtrlQ, 0x2E03}, 12},
      {{kMouseLeft}, 13},     {{kMouseRight}, 8},     {{kMouseLeftRight}, 10},
      {{kMouseMiddle}, 0},    {{kKeyF2}, 0},          {{0x1E61}, 1},
  };
  for (const Binding& b : bindings) {
    EXPECT_EQ(PickCommandOf(backend_, b.keys), b.command) << std::hex << *b.keys.begin();
  }
  EXPECT_EQ(backend_.PendingInput(), 0u);
}

TEST_F(PickListTest, AddPickKeyOnTheDefaultTable) {
  ASSERT_TRUE(AddPickKey(PickCommand::kUser1, 1, kKeyF2));
  EXPECT_EQ(PickCommandOf(backend_, {kKeyF2}), 14);
  ASSERT_TRUE(AddPickKey(PickCommand::kUser2, 1, kKeyF2));
  EXPECT_EQ(PickCommandOf(backend_, {kKeyF2}), 15);
  ASSERT_TRUE(AddPickKey(0, 1, kKeyF2));
  EXPECT_EQ(PickCommandOf(backend_, {kKeyF2}), 0);

  uint8_t before[kPickKeyTableSize];
  std::copy(std::begin(ThePickList().key_table), std::end(ThePickList().key_table), before);
  EXPECT_FALSE(AddPickKey(PickCommand::kUser1, 1, kCtrlQ));
  EXPECT_FALSE(AddPickKey(PickCommand::kUser1, 0, kKeyF3));
  EXPECT_FALSE(AddPickKey(PickCommand::kUser1, 3, kKeyF3, kKeyF4));
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), ThePickList().key_table));

  // 86 of 101 bytes are in use: three more keys of two bytes fit, or five of one.
  ResetPickList();
  EXPECT_TRUE(AddPickKey(14, 1, kKeyF2));
  EXPECT_TRUE(AddPickKey(15, 1, kKeyF3));
  EXPECT_TRUE(AddPickKey(16, 1, kKeyF4));
  EXPECT_FALSE(AddPickKey(17, 1, kKeyF5));
  EXPECT_EQ(ThePickList().key_table[kPickKeyTableCapacity], 0);
  ResetPickList();
  for (uint8_t character : {0x01, 0x02, 0x06, 0x07, 0x0B}) {
    EXPECT_TRUE(AddPickKey(14, 1, character)) << int(character);
  }
  EXPECT_FALSE(AddPickKey(14, 1, 0x0C));
}

TEST_F(PickListTest, EnablePickMouseWithoutADriverChangesNothing) {
  EnablePickMouse();
  EXPECT_FALSE(ThePickList().mouse_on);
  EXPECT_EQ(ThePickList().read_key, &GetKeyCode);
  EXPECT_EQ(backend_.MouseReportRequests(), 0);
}

class PickListMouseTest : public PickListTest {
 protected:
  PickListMouseTest() : PickListTest(true) {}
  void SetUp() override {
    PickListTest::SetUp();
    EnablePickMouse();
  }
};

TEST_F(PickListMouseTest, EnablePickMouseSwitchesTheMouseOn) {
  EXPECT_TRUE(ThePickList().mouse_on);
  EXPECT_EQ(ThePickList().read_key, &GetKeyOrButton);
  EXPECT_EQ(backend_.MouseReportRequests(), 1);
}

TEST_F(PickListMouseTest, ClicksOnItems) {
  // On another item: the bar jumps there and the view stays; on the
  // highlighted item: Select.
  backend_.PushClick(16, 15);
  backend_.PushClick(20, 15);
  ASSERT_TRUE(RunMenu(Numbered(40), 40));
  ASSERT_EQ(Items(), (std::vector<uint16_t>{40, 6}));
  EXPECT_EQ(FindBar(g_passes[1].screen).line, 5);
  EXPECT_EQ(Row(g_passes[1].screen, 11, 16, 6), "Item 2");
  EXPECT_EQ(Row(g_passes[1].screen, 15, 16, 6), "Item 6");
  EXPECT_EQ(ThePickList().last_command, PickCommand::kSelect);
  EXPECT_EQ(ThePickList().last_char, 0xEF);
  EXPECT_EQ(choice_, 6);
}

TEST_F(PickListMouseTest, ClicksAreIgnoredWhileTheListsMouseIsOff) {
  ThePickList().mouse_on = false;
  backend_.PushClick(16, 12);
  backend_.PushKey(kKeyEscape);
  ASSERT_TRUE(RunMenu(Numbered(5)));
  EXPECT_EQ(Items(), (std::vector<uint16_t>{1, 1}));
}

TEST_F(PickListMouseTest, GapsAndButtons) {
  backend_.PushClick(31, 11);  // the last cell of the first column slot
  backend_.PushClick(32, 12);  // the second column's second row
  backend_.PushMouse(40, 12, kLeftButton);
  backend_.PushMouse(40, 12, kLeftButton | kRightButton);
  backend_.PushMouse(40, 12, 0);
  backend_.PushClick(40, 12, kMiddleButton);
  backend_.PushClick(40, 12, kRightButton);
  ASSERT_TRUE(RunMenu(Numbered(9)));
  EXPECT_EQ(Items(), (std::vector<uint16_t>{1, 1, 5, 5, 5}));
  ASSERT_EQ(g_help_calls.size(), 1u);
  EXPECT_EQ(g_help_calls[0].item, 5);
  EXPECT_EQ(ThePickList().last_command, PickCommand::kExit);
}

// The menu's highlight hook opens the pointer's limit to the screen below the
// title bar, so clicks beside the window reach the list.
void MenuHighlight(uint16_t item) {
  RecordPass(item);
  LimitPointer(1, 6, 80, 25);
}

TEST_F(PickListMouseTest, ClicksBesideTheItemsAreIgnored) {
  ThePickList().highlight_hook = MenuHighlight;
  for (auto [column, row] : {std::pair{30, 10}, {15, 12}, {65, 12}, {40, 14}, {70, 12}, {40, 5}}) {
    backend_.PushClick(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
  }
  backend_.PushKey(kKeyEscape);
  ASSERT_TRUE(RunMenu(Numbered(5)));
  EXPECT_EQ(Items(), std::vector<uint16_t>(7, 1));
  EXPECT_EQ(ThePickList().last_command, PickCommand::kExit);
}

std::vector<bool> g_shown_at_reads;
uint16_t ReadNotingPointer() {
  g_shown_at_reads.push_back(PointerShown());
  return GetKeyOrButton();
}

TEST_F(PickListMouseTest, ScrollBar) {
  ThePickList().read_key = ReadNotingPointer;
  backend_.PushClick(65, 22);  // the down arrow
  backend_.PushClick(65, 12);  // the track, second line
  backend_.PushClick(65, 10);  // the up arrow
  backend_.PushKey(kKeyEscape);
  ASSERT_TRUE(RunMenu(Numbered(40)));
  ExpectScreenMatchesGolden("pick_list_scroll_bar", g_passes[0].screen);
  // Pointer confined to the interior's columns up to the right frame and
  // the frame lines; it moved from (1,1) to the interior's top-left cell.
  EXPECT_EQ(g_passes[0].limit.left, 16);
  EXPECT_EQ(g_passes[0].limit.top, 10);
  EXPECT_EQ(g_passes[0].limit.right, 65);
  EXPECT_EQ(g_passes[0].limit.bottom, 22);
  EXPECT_EQ(g_passes[0].pointer.column, 16);
  EXPECT_EQ(g_passes[0].pointer.row, 11);
  // Drawing and the hook happen with the pointer hidden; keys are read with it shown.
  EXPECT_FALSE(g_passes[0].pointer.shown);
  EXPECT_EQ(g_shown_at_reads, (std::vector<bool>{true, true, true, true}));
  EXPECT_FALSE(PointerShown());

  ASSERT_EQ(Items(), (std::vector<uint16_t>{1, 2, 3, 2}));
  // The track puts the row of the clicked slider cell on the top line.
  EXPECT_EQ(Row(g_passes[2].screen, 11, 16, 6), "Item 3");
  EXPECT_EQ(FindBar(g_passes[2].screen).line, 1);
  EXPECT_EQ(g_passes[2].screen.At(12, 65).character, 0xB2);
  EXPECT_EQ(g_passes[2].screen.At(11, 65).character, 0xB3);
  EXPECT_EQ(g_passes[2].screen.At(11, 65).attribute, 0x1F);

  // Afterwards the old limit is back and the pointer, inside it, stays.
  Rect limit = GetPointerLimit();
  EXPECT_EQ(limit.left, 1);
  EXPECT_EQ(limit.bottom, 25);
  EXPECT_EQ(CurrentPointer().column, 65);
  EXPECT_EQ(CurrentPointer().row, 10);
}

TEST_F(PickListMouseTest, TrackJumpsWithinTheCurrentColumn) {
  struct Case {
    uint16_t start;
    uint8_t row;
    uint16_t chosen;
    int line;
  } cases[] = {
      {16, 21, 28, 11},  // column 2, bottom of the track: row 14
      {30, 21, 40, 9},   // column 3 has no row 14: item N
      {16, 11, 15, 1},   // top of the track: row 1
  };
  for (const Case& c : cases) {
    g_passes.clear();
    backend_.PushClick(65, c.row);
    backend_.PushKey(kKeyEscape);
    ASSERT_TRUE(RunMenu(Numbered(40), c.start));
    ASSERT_EQ(g_passes.size(), 2u);
    EXPECT_EQ(g_passes[1].item, c.chosen) << c.start;
    EXPECT_EQ(FindBar(g_passes[1].screen).line, c.line) << c.start;
  }
}

TEST_F(PickListMouseTest, ClickOnALineBelowTheViewIsIgnored) {
  // Four window lines but only two item lines shown.
  ThePickSettings().rows_at_most = 2;
  ThePickSettings().rows_at_least = 4;
  backend_.PushClick(20, 13);
  backend_.PushClick(20, 12);
  backend_.PushKey(kKeyEscape);
  ASSERT_TRUE(RunMenu(Numbered(10)));
  EXPECT_EQ(g_passes[0].screen.At(15, 15).character, 0xD4);
  EXPECT_EQ(Items(), (std::vector<uint16_t>{1, 1, 2}));
}

TEST_F(PickListMouseTest, SingleLineTrackIgnoresClicks) {
  ThePickSettings().rows_at_most = 1;
  backend_.PushClick(65, 11);  // the only track cell
  backend_.PushClick(65, 12);  // the down arrow
  backend_.PushKey(kKeyEscape);
  ASSERT_TRUE(RunMenu(Numbered(40)));
  EXPECT_EQ(Items(), (std::vector<uint16_t>{1, 1, 2}));
  EXPECT_EQ(g_passes[0].screen.At(12, 15).character, 0xD4);  // one item line
}

TEST_F(PickListMouseTest, PointerOutsideTheOldLimitMovesToItsMiddle) {
  LimitPointer(1, 1, 80, 25);
  MovePointer(40, 12);
  // A hook narrows the limit beyond the pointer's cell while the list runs.
  ThePickList().highlight_hook = [](uint16_t item) {
    RecordPass(item);
    if (g_passes.size() == 1) {
      LimitPointer(1, 1, 80, 25);
      MovePointer(5, 3);
    }
  };
  Push({kKeyEnter});
  Rect narrow{30, 11, 50, 13};
  LimitPointer(narrow.left, narrow.top, narrow.right, narrow.bottom);
  ASSERT_TRUE(RunMenu(Numbered(5)));
  EXPECT_EQ(CurrentPointer().column, (30 - 1 + 50) / 2);
  EXPECT_EQ(CurrentPointer().row, (11 - 1 + 13) / 2);
}
}  // namespace
}  // namespace kintu
