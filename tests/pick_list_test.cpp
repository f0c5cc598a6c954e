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
  Push({kKeyF3, 0x1E01, kKeyDown, kKeyF2});
  ASSERT_TRUE(RunMenu(Numbered(5)));
  EXPECT_EQ(Items(), (std::vector<uint16_t>{1, 1, 1, 2}));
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
      {"Right on the last row wraps to item 1", 5, 3, {kKeyRight, kKeyRight}, {1, 4}, {1, 1}},
      {"Right on the last row without wrap", 40, 28, {kKeyRight}, {28}, {11}},
      {"PageDown by a window's height", 40, 1, {kKeyPageDown}, {12}, {11}},
      {"PageDown past N stops on N", 40, 30, {kKeyPageDown}, {40}, {9}},
      {"PageUp back to row 1", 40, 12, {kKeyPageUp}, {1}, {1}},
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
  Push({kKeyEnd, kKeyEnter});
  ASSERT_TRUE(RunMenu(Numbered(40)));
  // Bottom frame line on row 22; the hint fills interior columns 35 to 47.
  const Screen& first = g_passes[0].screen;
  EXPECT_EQ(Row(first, 22, 50, 13), std::string(" \x20\x19 for more "));
  EXPECT_EQ(first.At(22, 50).attribute, 0x1F);
  EXPECT_EQ(Row(first, 21, 16, 7), "Item 11");
  const Screen& last = g_passes[1].screen;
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
}  // namespace
}  // namespace kintu
