/*
 * Checks the window layer by looking at the screen model itself: a test opens windows, writes or
 * moves the cursor, then reads cells and the cursor back. A headless backend stands in for the
 * terminal, and installing it gives the clean start each test builds on. Many tests first paint a
 * known pattern and keep a copy of the screen, so that a cell changed by mistake shows up in a
 * comparison. The last tests cover the off-screen cell buffer, which is shown through the interior
 * of the current window.
 */
#include "textscreen/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "services/program_end.h"
#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "textscreen/cell_buffer.h"

namespace kintu {
namespace {

// Shared ground of the tests: the installed backend, a background pattern and a reader for parts
// of a row.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_.Install(); }

  // Every cell different, so that a misplaced restore shows.
  static void FillPattern() {
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        // The attribute runs from 8 to 25 * 7 + 80 = 255, so it fits a byte and is never 0. Two
        // cells with equal attributes that lie d rows apart lie 7 * d columns apart, and their
        // letters differ by 6 * d. That is a multiple of 26 first at d = 13, which would need 91
        // columns, so no two cells are alike.
        TheScreen().At(r, c) = {static_cast<uint8_t>('A' + (r + c) % 26),
                                static_cast<uint8_t>(r * 7 + c)};
      }
    }
  }

  // Both ends are included and columns count from 1; attributes are left out.
  static std::string Row(int row, int from, int to) {
    std::string text;
    for (int c = from; c <= to; ++c) text += static_cast<char>(TheScreen().At(row, c).character);
    return text;
  }

  HeadlessBackend backend_;
};

TEST_F(WindowsTest, CloseRestoresCellsAndCursorOfWindowBeneath) {
  FillPattern();
  TheWindowDefaults().shadow = true;
  Screen before = TheScreen();
  MoveCursor(7, 9);
  // Corners come column first (left, top, right, bottom), while MoveCursor takes the row first.
  // The two flags ask for a frame and a cleared interior; of the three attributes the first is the
  // interior's and the last the header's.
  ASSERT_TRUE(OpenWindow(10, 5, 40, 15, true, true, 0x1E, 0x1F, 0x1A, " Outer "));
  MoveCursorInWindow(2, 3);
  // Taken after the cursor move but before the second window, which overlaps this one; closing the
  // second must bring back exactly this picture.
  Screen with_outer = TheScreen();
  ASSERT_TRUE(OpenWindow(30, 10, 60, 20, true, false, 0x2F, 0x2F, 0x2F, ""));
  EXPECT_EQ(GetCursor().row, 11);
  EXPECT_EQ(GetCursor().column, 31);
  EXPECT_EQ(OpenWindowCount(), 2u);

  CloseWindow();
  EXPECT_EQ(TheScreen(), with_outer);
  // The frame puts the interior's first cell at row 6, column 11, so (2,3) is row 6 + 1, column 11
  // + 2.
  EXPECT_EQ(GetCursor().row, 7);  // interior (2,3) of the outer window
  EXPECT_EQ(GetCursor().column, 13);
  CloseWindow();
  EXPECT_EQ(TheScreen(), before);
  EXPECT_EQ(GetCursor().row, 7);
  EXPECT_EQ(GetCursor().column, 9);
  EXPECT_EQ(CurrentWindow(), nullptr);
}

TEST_F(WindowsTest, FramedWindowWithHeaderShadowAndClearedInterior) {
  // 2000 is 25 rows of 80 columns, the whole screen, so the shadow has something to fall on
  // everywhere.
  ScreenFill(2000, 177, 1, 1, 0x10);
  TheWindowDefaults().shadow = true;
  WindowHandle window = nullptr;
  ASSERT_TRUE(OpenWindow(15, 8, 65, 22, true, true, 0x6F, 0x4E, 0x1A, " KINTU Menu System V2.1 ",
                         &window));
  ASSERT_EQ(window, CurrentWindow());
  Rect interior = WindowInterior(window);
  EXPECT_EQ(interior.left, 16);
  EXPECT_EQ(interior.top, 9);
  EXPECT_EQ(interior.right, 64);
  EXPECT_EQ(interior.bottom, 21);
  EXPECT_EQ(GetCursor().row, 9);
  EXPECT_EQ(GetCursor().column, 16);
  // The picture holds the frame characters, the header from column
  // 15 + (51 - 24) div 2 = 28 and the shadow's L.
  EXPECT_TRUE(ScreenMatchesGolden("windows_framed_shadow"));
}

TEST_F(WindowsTest, HeaderIsCutAndCentred) {
  struct Case {
    uint8_t left, right;
    const char* header;
    uint8_t column;
    const char* shown;
  };
  // The header is cut to right - left - 1 characters, then starts at left + (width - length) div
  // 2. For 10 to 19 that is 8 characters from 10 + (10 - 8) div 2 = 11; for 10 to 20 with three
  // characters it is 10 + (11 - 3) div 2 = 14.
  const Case cases[] = {
      {15, 65, " KINTU Menu System V2.1 ", 28, " KINTU Menu System V2.1 "},
      {10, 19, "ABCDEFGHIJKL", 11, "ABCDEFGH"},  // cut to right - left - 1
      {10, 20, "ABC", 14, "ABC"},
      {10, 12, "XYZ", 11, "X"},
  };
  for (const Case& c : cases) {
    backend_.Install();
    ASSERT_TRUE(OpenWindow(c.left, 3, c.right, 8, true, true, 0x07, 0x07, 0x1F, c.header));
    std::string shown(c.shown);
    EXPECT_EQ(Row(3, c.column, c.column + static_cast<int>(shown.size()) - 1), shown) << c.header;
    EXPECT_EQ(TheScreen().At(3, c.column).attribute, 0x1F) << c.header;
    // Beside the header stands either the horizontal line (205) or, where the header reaches the
    // edge, a corner: 213 on the left, 184 on the right.
    EXPECT_EQ(TheScreen().At(3, c.column - 1).character, c.column - 1 == c.left ? 213 : 205)
        << c.header;
    int after = c.column + static_cast<int>(shown.size());
    EXPECT_EQ(TheScreen().At(3, after).character, after == c.right ? 184 : 205) << c.header;
  }
}

TEST_F(WindowsTest, UnframedAndTooSmallWindowsShowNoFrameOrHeader) {
  Screen blank = TheScreen();
  ASSERT_TRUE(OpenWindow(5, 5, 20, 10, false, false, 0x19, 0x1F, 0x19, "Header"));
  // With neither a frame nor clearing asked for, opening has nothing to draw, and the header is
  // dropped along with the frame.
  EXPECT_EQ(TheScreen(), blank);
  EXPECT_EQ(WindowInterior(CurrentWindow()).left, 5);
  EXPECT_FALSE(WindowFramed(CurrentWindow()));
  // Framed asked, but two columns wide: the interior is the whole rectangle.
  ASSERT_TRUE(OpenWindow(30, 5, 31, 10, true, true, 0x2F, 0x1F, 0x1F, "H"));
  EXPECT_FALSE(WindowFramed(CurrentWindow()));
  EXPECT_EQ(WindowInterior(CurrentWindow()).left, 30);
  EXPECT_EQ(TheScreen().At(5, 30), (Cell{' ', 0x2F}));
  EXPECT_EQ(TheScreen().At(10, 31), (Cell{' ', 0x2F}));
}

TEST_F(WindowsTest, UnclearedInteriorShowsWhatWasThere) {
  FillPattern();
  // Lies within the interior, which spans columns 11 to 19 and rows 6 to 9.
  Cell inside = TheScreen().At(6, 12);
  ASSERT_TRUE(OpenWindow(10, 5, 20, 10, true, false, 0x2F, 0x1F, 0x1F, ""));
  EXPECT_EQ(TheScreen().At(6, 12), inside);
  EXPECT_EQ(TheScreen().At(5, 10).character, 213);
}

TEST_F(WindowsTest, ShadowOnlyWhereItFits) {
  struct Case {
    uint8_t right, bottom;
    bool shadow_on;
    bool cast;
  };
  // The shadow needs two free columns to the right and one free row below: right edge 78 still
  // fits as 78 + 2 = 80, while 79 does not, and bottom row 25 leaves no row beneath. The shadow is
  // then left out entirely, not cut.
  const Case cases[] = {
      {78, 24, true, true},  {79, 20, true, false}, {80, 20, true, false},
      {60, 25, true, false}, {60, 20, false, false},
  };
  for (const Case& c : cases) {
    backend_.Install();
    FillPattern();
    Screen before = TheScreen();
    TheWindowDefaults().shadow = c.shadow_on;
    ASSERT_TRUE(OpenWindow(40, 10, c.right, c.bottom, true, true, 0x17, 0x17, 0x17, ""));
    int shadowed = 0;
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int col = 1; col <= kScreenColumns; ++col) {
        bool inside = col >= 40 && col <= c.right && r >= 10 && r <= c.bottom;
        if (inside) continue;
        const Cell& now = TheScreen().At(r, col);
        const Cell& was = before.At(r, col);
        EXPECT_EQ(now.character, was.character) << r << "," << col;
        // The L is two columns wide beside the window from its second row on, and one row high
        // beneath it, starting two columns in from the left edge.
        bool in_l = (r >= 11 && r <= c.bottom && (col == c.right + 1 || col == c.right + 2)) ||
                    (r == c.bottom + 1 && col >= 42 && col <= c.right + 2);
        if (now.attribute != was.attribute) {
          EXPECT_TRUE(c.cast && in_l) << r << "," << col;
          EXPECT_EQ(now.attribute, 0x00);
          ++shadowed;
        } else {
          // Since no attribute in the pattern is 0, a shadowed cell always counts as changed, so
          // an unchanged cell inside the L means a gap.
          EXPECT_FALSE(c.cast && in_l && was.attribute != 0) << r << "," << col;
        }
      }
    }
    int height = c.bottom - 10 + 1;
    int width = c.right - 40 + 1;
    // For the window to (78,24) the height is 15 and the width 39, so 2 * 14 + 39 = 67 cells must
    // be dark.
    EXPECT_EQ(shadowed, c.cast ? 2 * (height - 1) + width : 0) << int(c.right) << "," << int(c.bottom);
    CloseWindow();
    EXPECT_EQ(TheScreen(), before);
  }
}

TEST_F(WindowsTest, DirectWritesContinueOnTheNextRowAndStopAtTheEnd) {
  ASSERT_TRUE(OpenWindow(70, 3, 80, 6, true, true, 0x1E, 0x1F, 0x1F, ""));
  // The start is relative to the interior, but the text is not held inside it: six characters run
  // over the frame to column 80, and the other eight go on at column 1 of the next screen row.
  WriteInWindow(CurrentWindow(), "0123456789ABCD", 1, 5, 0x4F);  // screen (4,75)
  EXPECT_EQ(Row(4, 75, 80), "012345");
  EXPECT_EQ(Row(5, 1, 8), "6789ABCD");
  EXPECT_EQ(TheScreen().At(5, 1).attribute, 0x4F);
  EXPECT_EQ(GetCursor().row, 4);  // the cursor did not move
  EXPECT_EQ(GetCursor().column, 71);

  // Only two cells are left before the end of the screen, so the z is dropped and does not wrap to
  // the top.
  ScreenWrite("xyz", 25, 79, 0x70);
  EXPECT_EQ(Row(25, 79, 80), "xy");
  ScreenFill(5, '#', 25, 78, 0x21);
  EXPECT_EQ(Row(25, 78, 80), "###");
  EXPECT_EQ(TheScreen().At(25, 78).attribute, 0x21);
  ScreenFill(3, '=', 1, 80, 0x31);
  EXPECT_EQ(Row(1, 80, 80) + Row(2, 1, 2), "===");

  TheScreen().At(10, 10).attribute = 0x5A;
  TheScreen().At(10, 11).attribute = 0x3B;
  // Takes no attribute: each cell keeps the colour it had, which is why the two cells were given
  // different ones.
  WriteChars("ab", 10, 10);
  EXPECT_EQ(TheScreen().At(10, 10), (Cell{'a', 0x5A}));
  EXPECT_EQ(TheScreen().At(10, 11), (Cell{'b', 0x3B}));
}

TEST_F(WindowsTest, StandardOutputWrapsAndScrollsInsideTheInterior) {
  FillPattern();
  // Interior columns 11 to 14, rows 6 to 7.
  ASSERT_TRUE(OpenWindow(10, 5, 15, 8, true, true, 0x2F, 0x2F, 0x2F, ""));
  Cell outside_left = TheScreen().At(6, 9);
  auto write = [](const std::string& s) {
    WriteToWindow(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  write("abcdef");  // wraps after four
  EXPECT_EQ(Row(6, 11, 14), "abcd");
  EXPECT_EQ(Row(7, 11, 14), "ef  ");
  // The line end on the bottom row scrolls; so does filling the bottom row's
  // last column, which wraps at once.
  write("\r\nline");
  // The line end pushed "ef" up to row 6 and left row 7 blank. "line" then filled row 7, wrapped
  // at its fourth character and scrolled again, so "ef" is gone and the cursor waits at the start
  // of a blank row.
  EXPECT_EQ(Row(6, 11, 14), "line");
  EXPECT_EQ(Row(7, 11, 14), "    ");
  EXPECT_EQ(GetCursor().row, 7);
  EXPECT_EQ(GetCursor().column, 11);
  write("xy\rz");
  EXPECT_EQ(Row(7, 11, 14), "zy  ");
  write("\nq");  // LF alone keeps the column
  // The z had overwritten the x and left the cursor at column 12; LF scrolls the row up and the q
  // lands in that same column.
  EXPECT_EQ(Row(6, 11, 14), "zy  ");
  EXPECT_EQ(Row(7, 11, 14), " q  ");
  EXPECT_EQ(TheScreen().At(7, 12).attribute, 0x2F);
  EXPECT_EQ(TheScreen().At(6, 9), outside_left);
  EXPECT_EQ(TheScreen().At(5, 11).character, 205);  // the frame never scrolls
}

TEST_F(WindowsTest, MessagesGoToTheCurrentWindowWhileOneIsOpen) {
  // With no window open the text goes to standard output; the last check of this test shows that
  // it gains nothing once a window is open.
  WriteLine("before the screen");
  EXPECT_EQ(backend_.StandardOutput(), "before the screen\r\n");
  ASSERT_TRUE(OpenWindow(10, 5, 30, 8, true, true, 0x2F, 0x2F, 0x2F, ""));
  WriteLine("in the window");
  EXPECT_EQ(Row(6, 11, 23), "in the window");
  EXPECT_EQ(TheScreen().At(6, 11).attribute, 0x2F);
  EXPECT_EQ(GetCursor().row, 7);
  EXPECT_EQ(GetCursor().column, 11);
  EXPECT_EQ(backend_.StandardOutput(), "before the screen\r\n");
}

TEST_F(WindowsTest, OpenFailsShowingNothingWhenSavedCellsDoNotFit) {
  FillPattern();
  Screen before = TheScreen();
  TheWindowDefaults().shadow = true;
  // 11 x 5 cells plus a shadow of 2 x 4 + 11.
  SetWindowMemoryLimit(11 * 5 + 2 * 4 + 11 - 1);
  // The window needs 55 + 8 + 11 = 74 cells and the limit is 73, so it is refused before anything
  // is drawn.
  EXPECT_FALSE(OpenWindow(10, 5, 20, 9, true, true, 0x2F, 0x2F, 0x2F, "H"));
  EXPECT_EQ(TheScreen(), before);
  EXPECT_EQ(OpenWindowCount(), 0u);
  SetWindowMemoryLimit(11 * 5 + 2 * 4 + 11);
  EXPECT_TRUE(OpenWindow(10, 5, 20, 9, true, true, 0x2F, 0x2F, 0x2F, "H"));
  // The limit covers all open windows together: with 74 of 74 cells in use not even a single cell
  // fits until the first window closes.
  EXPECT_FALSE(OpenWindow(1, 1, 1, 1, false, true, 0x2F, 0x2F, 0x2F, ""));
  CloseWindow();
  EXPECT_TRUE(OpenWindow(1, 1, 1, 1, false, true, 0x2F, 0x2F, 0x2F, ""));
  CloseWindow();
  // A limit of 0 does not forbid windows, as the loop at the end still opens 16.
  SetWindowMemoryLimit(0);

  // Refused for their corners alone: right edge left of the left edge, a column past 80, a row 0.
  EXPECT_FALSE(OpenWindow(10, 5, 9, 9, true, true, 0x2F, 0x2F, 0x2F, ""));
  EXPECT_FALSE(OpenWindow(1, 1, 81, 25, false, true, 0x2F, 0x2F, 0x2F, ""));
  EXPECT_FALSE(OpenWindow(1, 0, 80, 25, false, true, 0x2F, 0x2F, 0x2F, ""));
  // The bound of 100 keeps the loop finite should the limit of 16 open windows ever be lost.
  int opened = 0;
  while (OpenWindow(1, 1, 2, 2, false, false, 0x07, 0x07, 0x07, "") && opened < 100) ++opened;
  EXPECT_EQ(opened, 16);
}

TEST_F(WindowsTest, CellBufferStorageAndItsLimits) {
  CellBuffer page;
  ASSERT_TRUE(CreateCellBuffer(60, 120, &page));
  CellBuffer second;
  EXPECT_FALSE(CreateCellBuffer(1, 1, &second));  // the one page is lent out
  FreeCellBuffer(page);
  EXPECT_FALSE(page.lent);
  // Over 65520 bytes; the page itself holds only 7200 cells, so these fail
  // for want of storage as well.
  EXPECT_FALSE(CreateCellBuffer(1, 32761, &second));
  EXPECT_FALSE(CreateCellBuffer(256, 256, &second));
  SetCellBufferStorageAvailable(false);
  EXPECT_FALSE(CreateCellBuffer(60, 120, &second));
  SetCellBufferStorageAvailable(true);
  ASSERT_TRUE(CreateCellBuffer(3, 4, &second));
  ClearCellBuffer(second, 0x2F, '.');
  // Row 2, column 3 of four columns is index 1 * 4 + 2 = 6, so only 6 of the 16 letters fit into
  // the 12 cells.
  WriteCellBuffer(second, "abcdefghijklmnop", 2, 3, 0x1E);  // reading order, stops at the end
  std::string cells;
  for (int i = 0; i < 12; ++i) cells += static_cast<char>(CellBufferAt(second, i).character);
  EXPECT_EQ(cells, "......abcdef");
  EXPECT_EQ(CellBufferAt(second, 6).attribute, 0x1E);
  EXPECT_EQ(CellBufferAt(second, 5).attribute, 0x2F);
  FreeCellBuffer(second);
}

TEST_F(WindowsTest, ShowCellBufferCopiesWhatFitsIntoTheInterior) {
  CellBuffer page;
  ASSERT_TRUE(CreateCellBuffer(60, 120, &page));
  for (int r = 0; r < 60; ++r) {
    for (int c = 0; c < 120; ++c) {
      WriteCellBuffer(page, ShortString(std::string(1, static_cast<char>('a' + (r + c) % 26)).c_str()),
                      r + 1, c + 1, static_cast<uint8_t>(r));
    }
  }
  // Interior: columns 6 to 74 (69), rows 8 to 21 (14).
  ASSERT_TRUE(OpenWindow(5, 7, 75, 22, true, true, 0x2F, 0x2F, 0x2F, ""));
  Screen before = TheScreen();
  // A start at 0 or one past the last row or column copies nothing, rather than being moved to the
  // nearest valid place.
  for (auto [row, column] : {std::pair{0, 1}, {1, 0}, {61, 1}, {1, 121}}) {
    ShowCellBuffer(page, row, column);
    EXPECT_EQ(TheScreen(), before) << row << "," << column;
  }
  ShowCellBuffer(page, 50, 100);  // 11 rows of 21 columns are left from there
  int copied = 0;
  for (int r = 8; r <= 21; ++r) {
    for (int c = 6; c <= 74; ++c) {
      bool in_block = r - 8 < 11 && c - 6 < 21;
      if (in_block) {
        ++copied;
        // Buffer indexes count from 0: row 50 is 49 rows of 120 cells in, and column 100 is 99
        // cells further.
        EXPECT_EQ(TheScreen().At(r, c), CellBufferAt(page, (49 + r - 8) * 120 + 99 + c - 6));
      } else {
        EXPECT_EQ(TheScreen().At(r, c), before.At(r, c));
      }
    }
  }
  EXPECT_EQ(copied, 11 * 21);
  ShowCellBuffer(page, 1, 1);
  // The interior's last cell is 13 rows and 68 columns from its first, so here the window, not the
  // page, limits the copy.
  EXPECT_EQ(TheScreen().At(21, 74), CellBufferAt(page, 13 * 120 + 68));
  EXPECT_EQ(TheScreen().At(22, 75).character, 190);
  FreeCellBuffer(page);
}

TEST_F(WindowsTest, CursorOperations) {
  ASSERT_TRUE(OpenWindow(10, 5, 30, 15, true, true, 0x2F, 0x2F, 0x2F, ""));
  SetCursorShape(CursorShape::kInvisible);
  MoveCursorInWindow(3, 4);
  CursorState saved = SaveCursor();
  EXPECT_EQ(saved.row, 8);
  EXPECT_EQ(saved.column, 14);
  // Moves the cursor and changes its shape, so that both must come back from the saved state.
  MoveCursor(25, 80);
  SetCursorShape(CursorShape::kFat);
  RestoreCursor(saved);
  EXPECT_EQ(GetCursor().row, 8);
  EXPECT_EQ(GetCursor().column, 14);
  EXPECT_EQ(GetCursor().shape, CursorShape::kInvisible);
  ASSERT_TRUE(OpenWindow(40, 5, 50, 15, false, true, 0x2F, 0x2F, 0x2F, ""));
  EXPECT_EQ(GetCursor().shape, CursorShape::kInvisible);  // a window keeps the shape
  CloseWindow();
  EXPECT_EQ(GetCursor().row, 8);
  EXPECT_EQ(GetCursor().column, 14);
}

}  // namespace
}  // namespace kintu
