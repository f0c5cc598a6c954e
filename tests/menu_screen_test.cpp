/*
 * Draws the menu screen, its clock, status line and info window on a headless backend and compares
 * the cells with expected texts or stored pictures. The backend supplies the time and a script of
 * keys, mouse events and timeouts, so a script is pushed before the call that consumes it. When
 * the script runs out during a wait, ScriptExhausted leaves the call with its window still open,
 * and tests use this to look at a window that is waiting. Screen, windows, prefix and menu table
 * are global and are set up anew before each test.
 */
#include "menu_ui/menu_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "menu_model/menu_table.h"
#include "services/cp437.h"
#include "services/dos_services.h"
#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/short_text.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

// Row text with code page 437 bytes as they are.
std::string Row(int row, int from = 1, int to = 80) {
  // Columns count from 1 and both ends are included: Row(4, 2, 32) gives 31 characters.
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(TheScreen().At(row, c).character);
  return text;
}

// An empty range, where to is less than from, gives true. The title of length 0 relies on this:
// its range runs from 40 to 39.
bool RowAttribute(int row, int from, int to, uint8_t attribute) {
  for (int c = from; c <= to; ++c) {
    if (TheScreen().At(row, c).attribute != attribute) return false;
  }
  return true;
}

class MenuScreenTest : public ::testing::Test {
 protected:
  // The mouse is chosen here because backend_ is built before SetUp runs. The default argument
  // lets TEST_F create the fixture without one.
  explicit MenuScreenTest(bool mouse = false) : backend_(mouse) {}

  // The state is reset first, since the reset would otherwise undo the values set after it. The
  // fixed time keeps the clock in the pictures the same on every run.
  void SetUp() override {
    FreshProgramState();
    backend_.Install();
    backend_.SetDateTime(2026, 12, 5, 12, 0, 0);
    TheProgramTitle() = " KINTU Menu System V2.1 ";
    TheMenuPrefix() = "C:\\MENUS\\";
    AddEntry(7, "Word processor", "Edit letters and reports");
    AddEntry(42, "Backup", "Copy the work directory to the server");
  }

  // Count is raised before the entry is stored, so the first entry lands in slot 1.
  static void AddEntry(uint8_t number, const char* title, const char* detail) {
    MenuTable& table = TheMenuTable();
    MenuEntry entry;
    entry.Number = number;
    entry.Title = title;
    entry.Detail = detail;
    table.SetEntry(++table.Count, entry);
  }

  // The menu as a pass shows it before the pick list.
  void DrawMenu() {
    SetUpMenuScreen();
    ShowTitle(TheMenuTable().MenuTitle);
    // Set after the menu's own two windows are open, so the shadow can apply just to windows
    // opened later, such as the info window.
    TheWindowDefaults().shadow = true;
    ShowEntryDetail(TheMenuTable(), 1);
  }

  // Values of the machine that runs the test, blanked for the picture.
  static void MaskMachineValues() {
    // The labels start in column 20 and are 20 characters long, so the values start in column 40.
    // 25 marks fill columns 40 to 64, right up to the border in 65.
    ScreenWrite(std::string(25, '?').c_str(), 10, 40, 0x6F);
    ScreenWrite(std::string(25, '?').c_str(), 12, 40, 0x6F);
  }

  HeadlessBackend backend_;
};

class MenuScreenMouseTest : public MenuScreenTest {
 protected:
  MenuScreenMouseTest() : MenuScreenTest(true) {}
};

TEST_F(MenuScreenTest, SetUpDrawsTheMenuScreen) {
  DrawMenu();
  EXPECT_EQ(GetCursor().shape, CursorShape::kInvisible);
  EXPECT_EQ(GetIdleHook(), &ShowClockHook);
  EXPECT_EQ(OpenWindowCount(), 2u);
  EXPECT_EQ(TitleBarWindow(), CurrentWindow());
  EXPECT_TRUE(ScreenMatchesGolden("menu_screen"));
}

TEST_F(MenuScreenTest, RowTwentyFiveKeepsWhatWasThereUntilTheStatusLine) {
  ScreenWrite("left over", 25, 1, 0x07);
  SetUpMenuScreen();
  EXPECT_EQ(Row(25, 1, 9), "left over");
  // The base window holds the screen as it was: closing both brings it back.
  CloseWindow();
  CloseWindow();
  // Closing the windows clears the rows they covered, back to blanks in the attribute from before
  // the setup.
  EXPECT_EQ(Row(1, 1, 5), "     ");
  EXPECT_EQ(TheScreen().At(10, 10), (Cell{' ', 0x07}));
}

TEST_F(MenuScreenTest, TitleIsCentredAndKeptInsideTheBar) {
  struct Case {
    size_t length;
    int column;  // where the title starts
    size_t shown;
  };
  // The columns equal 40 minus half the shown length, rounded down: 24 gives 40 - 12 = 28, and 77
  // gives 40 - 38 = 2. Longer titles are cut to 77.
  const Case cases[] = {{0, 40, 0}, {1, 40, 1}, {24, 28, 24}, {77, 2, 77}, {100, 2, 77}};
  for (const Case& c : cases) {
    backend_.Install();
    SetUpMenuScreen();
    std::string title;
    for (size_t i = 0; i < c.length; ++i) title += static_cast<char>('a' + i % 26);
    ShowTitle(ShortString(title.data(), title.size()));
    std::string expected = "\xB3" + std::string(78, ' ') + "\xB3";
    // Screen columns count from 1 but string positions from 0, hence the - 1.
    expected.replace(c.column - 1, c.shown, title.substr(0, c.shown));
    EXPECT_EQ(Row(3), expected) << c.length;
    EXPECT_TRUE(RowAttribute(3, c.column, c.column + static_cast<int>(c.shown) - 1, 0x1F));
    EXPECT_EQ(TheScreen().At(3, 1).attribute, 0x1F);
    EXPECT_EQ(TheScreen().At(3, 80).attribute, 0x1F);
    if (c.length == 77) {
      EXPECT_TRUE(ScreenMatchesGolden("menu_screen_title_77"));
    }
  }
}

TEST(MenuClockTest, DateAndTimeTexts) {
  struct TimeCase {
    uint8_t hour, minute, second;
    const char* text;
  };
  const TimeCase times[] = {
      {0, 0, 0, "12:00:00 am"}, {12, 0, 0, "12:00:00 pm"}, {13, 5, 9, " 1:05:09 pm"},
      {9, 30, 0, " 9:30:00 am"}, {11, 59, 59, "11:59:59 am"}, {23, 59, 59, "11:59:59 pm"},
  };
  for (const TimeCase& t : times) {
    EXPECT_EQ(Text(TimeText(t.hour, t.minute, t.second)), t.text);
  }
  struct DateCase {
    uint16_t year;
    uint8_t month, day, day_of_week;
    const char* text;
  };
  // Days of the week count from 0 for Sunday. The day is padded with a blank and the year with
  // zeros. Five blanks at the end cover what a date up to five characters longer would leave on
  // the screen.
  const DateCase dates[] = {
      {2026, 12, 5, 6, "Saturday, December  5, 2026     "},
      {2026, 12, 15, 2, "Tuesday, December 15, 2026     "},
      {2026, 5, 1, 5, "Friday, May  1, 2026     "},  // the shortest
      {2026, 9, 30, 3, "Wednesday, September 30, 2026     "},  // the longest
      {987, 1, 9, 0, "Sunday, January  9, 0987     "},
  };
  for (const DateCase& d : dates) {
    EXPECT_EQ(Text(DateText(d.year, d.month, d.day, d.day_of_week)), d.text);
  }
}

TEST_F(MenuScreenTest, ClockRunsWhileTheKeyboardWaits) {
  backend_.SetDateTime(2026, 12, 15, 13, 5, 9, 400);
  SetUpMenuScreen();
  EXPECT_EQ(Row(4, 2, 32), "Tuesday, December 15, 2026     ");
  EXPECT_EQ(Row(4, 69, 79), " 1:05:09 pm");
  EXPECT_TRUE(RowAttribute(4, 2, 32, 0x1F));
  EXPECT_TRUE(RowAttribute(4, 69, 79, 0x1F));
  EXPECT_EQ(TheScreen().At(4, 33).attribute, 0x19);
  EXPECT_EQ(TheScreen().At(4, 80).character, 179);

  // Each timeout moves the backend's clock on by one second and lets the idle hook redraw it, so
  // 1:05:09 has become 1:05:11 when Enter arrives.
  backend_.PushTimeout(2);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(GetKeyCode(), kKeyEnter);
  EXPECT_EQ(Row(4, 69, 79), " 1:05:11 pm");
  // The picture presented while waiting showed the clock of each second.
  EXPECT_EQ(backend_.PresentedScreen().At(4, 79 - 3).character, '1');

  backend_.SetDateTime(2026, 12, 5, 0, 0, 0);
  ShowClock();
  EXPECT_EQ(Row(4, 2, 33), "Saturday, December  5, 2026     ");
  EXPECT_EQ(Row(4, 69, 79), "12:00:00 am");
}

TEST_F(MenuScreenTest, StatusLineShowsTheDetailPaddedOrCut) {
  SetUpMenuScreen();
  AddEntry(3, "Empty", "");
  AddEntry(4, "Long", std::string(100, 'd').c_str());
  ShowEntryDetail(TheMenuTable(), 3);
  // The key names take 23 columns, which leaves 57 of the 80 for the detail. The argument is a
  // slot, not a menu number; SetUp has filled slots 1 and 2, so these two entries are 3 and 4.
  EXPECT_EQ(Row(25), " F1-Help F2-Info Enter-" + std::string(57, ' '));
  EXPECT_TRUE(RowAttribute(25, 1, 80, 0x5F));
  ShowEntryDetail(TheMenuTable(), 4);
  EXPECT_EQ(Row(25), " F1-Help F2-Info Enter-" + std::string(57, 'd'));
  ShowEntryDetail(TheMenuTable(), 0);  // no such entry: nothing behind the keys
  EXPECT_EQ(Row(25), " F1-Help F2-Info Enter-" + std::string(57, ' '));
  Rect limit = GetPointerLimit();  // no mouse: the limit stays
  EXPECT_EQ(limit.top, 1);
}

TEST_F(MenuScreenMouseTest, StatusLineKeepsThePointerOutOfTheTitleBar) {
  SetUpMenuScreen();
  ShowEntryDetail(TheMenuTable(), 1);
  Rect limit = GetPointerLimit();
  EXPECT_EQ(limit.left, 1);
  EXPECT_EQ(limit.top, 6);
  EXPECT_EQ(limit.right, 80);
  EXPECT_EQ(limit.bottom, 25);
}

TEST_F(MenuScreenTest, InfoWindowShowsTheSystemAndTheEntry) {
  DrawMenu();
  Screen menu = TheScreen();
  // The timeout keeps the window open for one second before Escape closes it, which shows in the
  // clock's last digit in column 76.
  backend_.PushTimeout();
  backend_.PushKey(kKeyEscape);
  SetIdleHook(nullptr);  // the window's wait shows the clock itself
  ShowInfoWindow(1);
  EXPECT_EQ(TheScreen().At(4, 76).character, '1');  // 12:00:01 pm
  EXPECT_EQ(OpenWindowCount(), 2u);
  EXPECT_FALSE(KeyWaiting());  // the closing key went no further
  EXPECT_EQ(Row(25, 1, 23), " <Esc>-Return to Menu  ");  // until the list's next status line
  // Closing the window restores the menu except for the status line and the clock, so both are
  // redrawn before the whole screen is compared.
  ShowEntryDetail(TheMenuTable(), 1);
  backend_.SetDateTime(2026, 12, 5, 12, 0, 0);
  ShowClock();
  EXPECT_EQ(TheScreen(), menu);

  // The picture as the window shows it: the script runs out while it waits.
  EXPECT_THROW(ShowInfoWindow(1), ScriptExhausted);
  std::string memory = "Program Memory    : " + std::to_string(LargestFreeMemoryBlock()) + " bytes";
  EXPECT_EQ(Row(10, 20, 19 + static_cast<int>(memory.size())), memory);
  std::string directory = Text(CurrentDirectory());
  std::string shown = ("Default Directory : " + directory).substr(0, 45);
  EXPECT_EQ(Row(12, 20, 19 + static_cast<int>(shown.size())), shown);
  MaskMachineValues();
  EXPECT_TRUE(ScreenMatchesGolden("menu_screen_info_window"));
}

TEST_F(MenuScreenTest, InfoWindowNamesTheBatchFileAndKeepsLongTextsInside) {
  TheMenuPrefix() = ("/home/ann/" + std::string(60, 'm') + "/").c_str();
  SetUpMenuScreen();
  for (auto [choice, name] : {std::pair{1, "07.BAT"}, {2, "42.BAT"}}) {
    EXPECT_THROW(ShowInfoWindow(choice), ScriptExhausted);
    EXPECT_EQ(Row(14, 20, 45), std::string("Batch Filename    : ") + name);
    EXPECT_EQ(Row(13, 20, 64), ("Menu File Prefix  : /home/ann/" + std::string(15, 'm')));
    EXPECT_EQ(TheScreen().At(13, 65).character, 179);  // the border stays
    // The exception left the info window open; without this the next round would open another one
    // on top of it.
    CloseWindow();
  }
}

TEST_F(MenuScreenTest, KeyTypedAheadDoesNotCloseTheInfoWindow) {
  DrawMenu();
  backend_.PushText("q");
  backend_.PushKey(kKeyF2);
  EXPECT_THROW(ShowInfoWindow(1), ScriptExhausted);
  EXPECT_EQ(OpenWindowCount(), 3u);  // still open
  EXPECT_EQ(Row(25, 1, 23), " <Esc>-Return to Menu  ");
  // No input is pending and the window still waits, so both keys were taken out of the queue
  // without being treated as an answer.
  EXPECT_EQ(backend_.PendingInput(), 0u);  // both were discarded
}

TEST_F(MenuScreenMouseTest, KeysAndClicksFromBeforeTheInfoWindowAllGo) {
  EnableButtonEvents();
  DrawMenu();
  backend_.PushText("a");
  backend_.PushClick(30, 12);
  backend_.PushText("b");
  backend_.PushClick(31, 12, kRightButton);
  EXPECT_THROW(ShowInfoWindow(1), ScriptExhausted);
  EXPECT_EQ(OpenWindowCount(), 3u);
  EXPECT_EQ(backend_.PendingInput(), 0u);
}

TEST_F(MenuScreenTest, WithoutMouseOnlyAKeyClosesTheInfoWindow) {
  DrawMenu();
  backend_.PushClick(30, 12);
  EXPECT_THROW(ShowInfoWindow(1), ScriptExhausted);
  EXPECT_EQ(OpenWindowCount(), 3u);
}

TEST_F(MenuScreenMouseTest, ClickClosesTheInfoWindow) {
  EnableButtonEvents();
  DrawMenu();
  Screen menu = TheScreen();
  backend_.PushClick(30, 12);  // consumed before the window waits
  // The timeout separates old input from new: what comes before it is discarded, what follows
  // reaches the waiting window. The right button goes down, the mouse moves while it is held, and
  // the release comes last, so no button is down when the list takes over.
  backend_.PushTimeout();
  backend_.PushMouse(30, 12, kRightButton);
  backend_.PushMouse(31, 12, kRightButton);
  backend_.PushMouse(31, 12, 0);
  backend_.PushText("x");
  ShowInfoWindow(1);
  EXPECT_EQ(OpenWindowCount(), 2u);
  EXPECT_FALSE(ButtonDown());
  EXPECT_TRUE(KeyWaiting());  // a key after the release is left for the list
  EXPECT_EQ(GetKeyCode(), KeyCodeOfCharacter('x'));
  ShowEntryDetail(TheMenuTable(), 1);
  backend_.SetDateTime(2026, 12, 5, 12, 0, 0);
  ShowClock();
  EXPECT_EQ(TheScreen(), menu);
}

TEST_F(MenuScreenTest, WindowThatCannotBeOpenedEndsTheProgramWithZero) {
  DrawMenu();
  Screen menu = TheScreen();
  // The limit is set once the menu's windows are open, so the info window is the one that fails,
  // and the menu stays as it was. Below, the limit comes before the setup, which then fails
  // itself.
  SetWindowMemoryLimit(2400 + 100);
  try {
    ShowInfoWindow(1);
    FAIL() << "the program went on";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(TheScreen(), menu);

  backend_.Install();
  SetWindowMemoryLimit(2000 + 10);
  EXPECT_THROW(SetUpMenuScreen(), ProgramEnded);
}

TEST_F(MenuScreenTest, NextMenuReplacesTheMenuScreen) {
  ScreenWrite("before", 12, 3, 0x07);
  for (int menu = 0; menu < 20; ++menu) {
    SetUpMenuScreen();
    ShowTitle(" Another menu ");
  }
  // Twenty setups without a close in between still leave two windows. The text from before the
  // first menu must come back, so a later setup may not save an earlier menu as the background.
  EXPECT_EQ(OpenWindowCount(), 2u);
  CloseWindow();
  CloseWindow();
  EXPECT_EQ(Row(12, 3, 8), "before");
}

}  // namespace
}  // namespace kintu
