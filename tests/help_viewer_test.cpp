/*
 * Runs the help viewer without a terminal and checks the pictures it shows. A test writes a batch
 * file, scripts the keys in the headless backend and calls Show, which returns once the viewer has
 * closed. Meanwhile the idle hook copies the screen into shots at each wait for a key, so shots[0]
 * is the picture before the first key and later ones show what the keys did. Keys must therefore
 * be pushed before Show, and the last of them must close the viewer.
 */
#include "menu_ui/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_model/menu_table.h"
#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "tests/support/temp_dir.h"
#include "textscreen/cell_buffer.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/screen.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

// The screen each time the viewer waits for a key.
std::vector<Screen> shots;
void TakeShot() { shots.push_back(TheScreen()); }

// Rows and columns count from 1. The result holds the character codes as the cells have them,
// without their attributes, so it compares with raw codes and not with UTF-8 text.
std::string Cells(const Screen& screen, int row, int column, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += static_cast<char>(screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column + i)).character);
  }
  return text;
}

// The indicator over the bottom border, row 22 from column 7.
std::string Indicator(const Screen& screen) { return Cells(screen, 22, 7, 6); }
// The first interior row's text, from column 6.
std::string FirstRow(const Screen& screen, int count = 10) { return Cells(screen, 8, 6, count); }

// These are cell codes, each made into a string of one character so that the expected indicators
// can be put together with "+".
const std::string kLine(1, static_cast<char>(205));
const std::string kUp(1, static_cast<char>(24));
const std::string kDown(1, static_cast<char>(25));
const std::string kRight(1, static_cast<char>(26));
const std::string kLeft(1, static_cast<char>(27));

// The leading blank separates the text from the "REM HELP" put directly before it. With two digits
// the result is 8 characters long for 1 to 99, the count the tests read back from a row.
std::string NumberedLine(int i) {
  return " line " + std::string(i < 10 ? "0" : "") + std::to_string(i);
}

// The menu has a single entry, at index 1 with number 5, and the prefix ends in "/M" inside the
// temporary directory; together they lead the viewer to M05.BAT there.
class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_.Install();
    TheWindowDefaults().shadow = true;
    TheMenuTable() = MenuTable{};
    TheMenuTable().entries[1].Number = 5;
    TheMenuTable().entries[1].Detail = "Backs up the disk";
    TheMenuTable().Count = 1;
    TheMenuPrefix() = ShortString((dir_.path() + "/M").c_str());
    // 2000 cells are 25 rows of 80. The pattern gives Show a background on which a cell that was
    // not restored stands out.
    ScreenFill(2000, 177, 1, 1, 0x10);
    shots.clear();
    SetIdleHook(TakeShot);
  }
  // The hook and the storage setting outlive a test. Without the reset, a test that ran after a
  // list mode one would get list mode too.
  void TearDown() override {
    SetIdleHook(nullptr);
    SetCellBufferStorageAvailable(true);
  }

  // M05.BAT with the lines given, each ended by CR LF.
  void WriteBatch(const std::vector<std::string>& lines) const {
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    dir_.Write("M05.BAT", file);
  }
  // count help lines " line 01" ... between ordinary batch lines.
  void WriteNumberedHelp(int count) const {
    std::vector<std::string> lines = {"@echo off", "REM Backup Backs up the disk"};
    for (int i = 1; i <= count; ++i) lines.push_back("REM HELP" + NumberedLine(i));
    lines.push_back("copy a: b:");
    WriteBatch(lines);
  }
  // Shows the help and checks that closing it gave the screen back; row 25
  // keeps the viewer's hint until the pick list rewrites it.
  void Show() {
    // A copy, taken before the viewer draws. A failed ASSERT in the loop below leaves only Show,
    // and the calling test goes on.
    Screen before = TheScreen();
    ShowEntryHelp(1, MenuItemText, 1);
    for (int row = 1; row < kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        uint8_t r = static_cast<uint8_t>(row), c = static_cast<uint8_t>(column);
        ASSERT_EQ(before.At(r, c), TheScreen().At(r, c)) << "not restored at " << row << "," << column;
      }
    }
    EXPECT_EQ(OpenWindowCount(), 0u);
  }

  HeadlessBackend backend_;
  testing::TempDir dir_;
};

TEST_F(HelpViewerTest, FifteenLinesScrollDownByOne) {
  WriteNumberedHelp(15);
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyEscape);
  Show();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(ScreenMatchesGolden("help_viewer_15_lines", shots[0]));
  EXPECT_EQ(Indicator(shots[0]), kLine + "  " + kDown + " " + kLine);
  EXPECT_EQ(FirstRow(shots[1]), NumberedLine(2) + "  ");
  EXPECT_EQ(Cells(shots[1], 21, 6, 8), NumberedLine(15));
  EXPECT_EQ(Indicator(shots[1]), kLine + " " + kUp + "  " + kLine);
}

// The six indicator cells are an edge, left, up, down, right and an edge. Up to 12 lines the
// border shows through, from 13 the middle four are blanked, and only a fifteenth line brings an
// arrow. In width, 69 characters blank the edges as well and 70 bring the right arrow. The case
// with no lines shows that an existing file without help text still opens the window and waits for
// a key.
TEST_F(HelpViewerTest, IndicatorShowsWhatIsHidden) {
  struct Case {
    int lines;
    int width;  // length of the first help text; the others are short
    std::string indicator;
  };
  const Case cases[] = {
      {0, 0, kLine + kLine + kLine + kLine + kLine + kLine},
      {12, 68, kLine + kLine + kLine + kLine + kLine + kLine},
      {13, 68, kLine + "    " + kLine},
      {14, 10, kLine + "    " + kLine},
      {3, 69, "      "},
      {3, 70, "    " + kRight + " "},
      {20, 70, "   " + kDown + kRight + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lines " + std::to_string(c.lines) + ", width " + std::to_string(c.width));
    std::vector<std::string> lines;
    for (int i = 1; i <= c.lines; ++i) {
      lines.push_back("REM HELP" + (i == 1 ? std::string(static_cast<size_t>(c.width), 'w') : NumberedLine(i)));
    }
    WriteBatch(lines);
    // SetUp runs once for the whole table, so the pictures of the case before must go here.
    shots.clear();
    backend_.PushKey(kKeyEscape);
    Show();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(Indicator(shots[0]), c.indicator);
  }
}

// The text is 2 + 66 + 2 = 70 characters and the interior 69 columns wide, 6 to 74. One step right
// puts characters 2 to 70 there, with "yz" in columns 73 and 74.
TEST_F(HelpViewerTest, SeventyCharactersScrollRightByOne) {
  WriteBatch({"REM HELP" + std::string("ab") + std::string(66, 'x') + "yz"});
  backend_.PushKey(kKeyRight);
  backend_.PushKey(kKeyRight);  // stops at the last column that shows the end
  backend_.PushKey(kKeyEscape);
  Show();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(FirstRow(shots[0], 2), "ab");
  EXPECT_EQ(FirstRow(shots[1], 2), "bx");
  EXPECT_EQ(Cells(shots[1], 8, 73, 2), "yz");
  EXPECT_EQ(Indicator(shots[1]), " " + kLeft + "    ");
  EXPECT_EQ(FirstRow(shots[2], 2), "bx");
}

TEST_F(HelpViewerTest, LongTextShowsItsFirst120Characters) {
  std::string text;
  for (int i = 0; i < 130; ++i) text += static_cast<char>('A' + i % 26);
  WriteBatch({"REM HELP" + text});
  // 51 steps lead from column 1 to the stop at 52; the other nine must change nothing.
  for (int i = 0; i < 60; ++i) backend_.PushKey(kKeyRight);
  backend_.PushKey(kKeyEscape);
  Show();
  const Screen& last = shots.back();
  // left stops at 52: page columns 52 to 120 fill the interior.
  EXPECT_EQ(Cells(last, 8, 6, 69), text.substr(51, 69));
  EXPECT_EQ(Indicator(last), " " + kLeft + "    ");
}

TEST_F(HelpViewerTest, FortyFiveLinesShowTheFirst39) {
  WriteNumberedHelp(45);
  backend_.PushKey(kKeyEnd);
  backend_.PushKey(kKeyHome);
  for (int i = 0; i < 3; ++i) backend_.PushKey(kKeyPageDown);
  for (int i = 0; i < 3; ++i) backend_.PushKey(kKeyPageUp);
  backend_.PushKey(kKeyEscape);
  Show();
  ASSERT_EQ(shots.size(), 9u);
  EXPECT_TRUE(ScreenMatchesGolden("help_viewer_45_lines_end", shots[1]));
  // The top line after each key. With 39 lines kept and 14 rows, the last top is 39 - 14 + 1 = 26.
  // A page moves by 12, so Page Down goes 1, 13, 25 and is then held at 26, and Page Up goes 26,
  // 14, 2 and is held at 1.
  const int tops[] = {1, 26, 1, 13, 25, 26, 14, 2, 1};
  for (size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE("after key " + std::to_string(i));
    EXPECT_EQ(FirstRow(shots[i], 8), NumberedLine(tops[i]));
  }
  EXPECT_EQ(Cells(shots[1], 21, 6, 8), NumberedLine(39));
}

// 14 lines just fill the interior, so the last top line is also the first and none of the three
// keys may move the text.
TEST_F(HelpViewerTest, EndAndPageDownKeepFourteenLinesAtTheTop) {
  WriteNumberedHelp(14);
  backend_.PushKey(kKeyEnd);
  backend_.PushKey(kKeyPageDown);
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyEscape);
  Show();
  for (const Screen& shot : shots) EXPECT_EQ(FirstRow(shot, 8), NumberedLine(1));
}

TEST_F(HelpViewerTest, HelpLinesInAnyCase) {
  // Whatever follows "REM HELP" is text, even without a blank: "REM HELPFUL" gives "FUL" and a
  // bare "REM HELP" an empty row. A shorter word, a second blank after REM or a word before it
  // gives no row, so five of the eight lines fill rows 8 to 12.
  WriteBatch({"rem help first", "Rem HeLp second", "REM HELPFUL", "REM HELP", "REM HEL", "REM  HELP x",
              "echo REM HELP", "REM HELP last"});
  backend_.PushKey(kKeyEscape);
  Show();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(Cells(shots[0], 8, 6, 7), " first ");
  EXPECT_EQ(Cells(shots[0], 9, 6, 8), " second ");
  EXPECT_EQ(Cells(shots[0], 10, 6, 4), "FUL ");
  EXPECT_EQ(Cells(shots[0], 11, 6, 4), "    ");
  EXPECT_EQ(Cells(shots[0], 12, 6, 6), " last ");
  EXPECT_EQ(Cells(shots[0], 13, 6, 4), "    ");
}

TEST_F(HelpViewerTest, SecondCodeAlreadyWaitingIsTakenAsAScanCode) {
  WriteNumberedHelp(20);
  // Esc and a letter at once: the letter is taken as the second code.
  backend_.PushKey(kKeyEscape);
  backend_.PushKey(KeyCodeOfCharacter('x'));
  // A letter and Esc at once: the Esc is the second code.
  backend_.PushTimeout();
  backend_.PushKey(KeyCodeOfCharacter('y'));
  backend_.PushKey(kKeyEscape);
  // Esc on its own closes.
  backend_.PushTimeout();
  backend_.PushKey(kKeyEscape);
  Show();
  // Nothing left over shows that neither pair closed the viewer early and that the lone Esc did.
  EXPECT_EQ(backend_.PendingInput(), 0u);
  for (const Screen& shot : shots) EXPECT_EQ(FirstRow(shot, 8), NumberedLine(1));
}

TEST_F(HelpViewerTest, OtherKeysAreIgnored) {
  WriteNumberedHelp(3);
  backend_.PushKey(kKeyEnter);
  // The pause lets Enter stand alone; otherwise the F1 behind it would be taken as its second
  // code.
  backend_.PushTimeout();
  backend_.PushKey(kKeyF1);
  backend_.PushKey(kKeyEscape);
  Show();
  EXPECT_EQ(backend_.PendingInput(), 0u);
}

TEST_F(HelpViewerTest, MissingFileClosesAtOnce) {
  // Entry 5 is looked for under its two-digit name only.
  dir_.Write("M5.BAT", "REM HELP not found\r\n");
  Screen before = TheScreen();
  Show();  // no key is scripted: a wait would throw
  EXPECT_TRUE(shots.empty());
  // Show leaves row 25 out of its comparison, so it is checked here: no hint remains when the file
  // is missing.
  EXPECT_EQ(Cells(TheScreen(), 25, 1, 80), Cells(before, 25, 1, 80));
}

TEST_F(HelpViewerTest, ListModeWritesTheLinesIntoTheWindow) {
  // Without storage for a page the viewer cannot scroll back and writes straight into the window,
  // where later lines push the first ones out.
  SetCellBufferStorageAvailable(false);
  std::vector<std::string> lines;
  for (int i = 1; i <= 16; ++i) {
    lines.push_back("REM HELP" + NumberedLine(i) + (i == 10 ? std::string(80, '-') : ""));
  }
  WriteBatch(lines);
  // Typed ahead: discarded before the wait.
  backend_.PushKey(kKeyEscape);
  backend_.PushTimeout();
  backend_.PushKey(kKeyF1);
  backend_.PushTimeout();
  // F1 does not close the window; the "q" after it does.
  backend_.PushKey(kKeyF1);
  backend_.PushKey(KeyCodeOfCharacter('q'));
  Show();
  EXPECT_EQ(backend_.PendingInput(), 0u);
  ASSERT_FALSE(shots.empty());
  EXPECT_TRUE(ScreenMatchesGolden("help_viewer_list_mode", shots.back()));
  EXPECT_EQ(FirstRow(shots.back(), 8), NumberedLine(4));
  EXPECT_EQ(Cells(shots.back(), 20, 6, 8), NumberedLine(16));
}

TEST_F(HelpViewerTest, ListModeClosesOnAnyKeyButF1) {
  SetCellBufferStorageAvailable(false);
  WriteNumberedHelp(2);
  for (uint16_t key : {kKeyEscape, kKeyEnter, KeyCodeOfCharacter('a'), kKeyDown}) {
    SCOPED_TRACE(key);
    // Ends the typed-ahead input that is discarded before the wait. Without it the key itself
    // would be thrown away, and the wait would find nothing scripted.
    backend_.PushTimeout();
    backend_.PushKey(key);
    Show();
    EXPECT_EQ(backend_.PendingInput(), 0u);
  }
}

}  // namespace
}  // namespace kintu
