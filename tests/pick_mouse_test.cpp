#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "tests/support/pick_list_fixture.h"
#include "textscreen/key_codes.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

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
