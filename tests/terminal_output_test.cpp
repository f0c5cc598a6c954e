// The terminal display: what a terminal shows after the bytes it was sent
// (through a pseudo terminal and an emulator), and how few bytes a change
// costs.
#include "posix/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "posix/terminal_profile.h"
#include "tests/support/pty_session.h"
#include "textscreen/cp437.h"

namespace kintu {
namespace {

// Runs draw() in a child on a pseudo terminal with the display the child's
// environment (TERM, locale, NO_COLOR) and window size give.
void PresentInPty(PtySession* session, const std::function<void(TerminalOutput&)>& draw,
                  PtyOptions options = {}) {
  ASSERT_TRUE(session->StartFunction(
      [&draw] {
        std::setlocale(LC_CTYPE, "");
        TerminalProfile profile;
        if (!LoadTerminalProfile(nullptr, &profile)) return 3;
        winsize size{};
        ioctl(1, TIOCGWINSZ, &size);
        TerminalOutput output(1, profile, size.ws_col, size.ws_row);
        draw(output);
        return output.Failed() ? 4 : 0;
      },
      options));
  ASSERT_TRUE(session->WaitExit());
  ASSERT_EQ(session->ExitCode(), 0);
}

// Every character with every attribute, in reading order from the top left.
Screen AllCharactersScreen() {
  Screen screen;
  for (int i = 0; i < 256; ++i) {
    screen.At(static_cast<uint8_t>(i / 80 + 1), static_cast<uint8_t>(i % 80 + 1)) = {static_cast<uint8_t>(i),
                                                                                     static_cast<uint8_t>(i)};
  }
  return screen;
}

TEST(TerminalOutputTest, EveryCharacterAndAttributeShowsAsItsGlyphAndColours) {
  PtySession session;
  PresentInPty(&session, [](TerminalOutput& output) {
    output.Present(AllCharactersScreen(), CursorState{}, PointerState{});
  });
  for (int i = 0; i < 256; ++i) {
    int row = i / 80 + 1, column = i % 80 + 1;
    Cell cell = session.DosCellAt(row, column);
    SCOPED_TRACE(i);
    EXPECT_EQ(cell.character, i == 0 ? ' ' : i);  // 00h is shown as a blank
    EXPECT_EQ(cell.attribute, i);
  }
  EXPECT_EQ(session.CellAt(1, 0x19 + 1).text, "\u2193");  // 19h: down arrow
  EXPECT_EQ(session.CellAt(3, 0xB1 - 160 + 1).text, "\u2592");
  // A blinking light-red-on-black cell: 91 for the colour and SGR 5.
  EXPECT_NE(session.Output().find("\x1b[0;91;40;5m"), std::string::npos);
  EXPECT_FALSE(session.AlternateScreenSeen());
  EXPECT_EQ(session.Output().find("\x1b[?1049h"), std::string::npos);
}

TEST(TerminalOutputTest, CursorShowsItsPlaceVisibilityAndShape) {
  struct Case {
    CursorShape shape;
    bool visible;
    int terminal_shape;
  };
  for (Case c : {Case{CursorShape::kNormal, true, 2}, Case{CursorShape::kFat, true, 1},
                 Case{CursorShape::kBlock, true, 1}, Case{CursorShape::kInvisible, false, -1}}) {
    PtySession session;
    PresentInPty(&session, [&c](TerminalOutput& output) {
      CursorState cursor;
      cursor.row = 6;
      cursor.column = 1;
      cursor.shape = c.shape;
      output.Present(Screen{}, cursor, PointerState{});
    });
    SCOPED_TRACE(static_cast<int>(c.shape));
    EXPECT_EQ(session.CursorVisible(), c.visible);
    EXPECT_EQ(session.CursorRow(), 6);
    EXPECT_EQ(session.CursorColumn(), 1);
    if (c.visible) {
      EXPECT_EQ(session.CursorShape(), c.terminal_shape);
    }
  }
}

TEST(TerminalOutputTest, PointerCellShowsSwappedColoursOnlyWhileShownAndKnown) {
  struct Case {
    bool shown;
    bool known;
  };
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    PtySession session;
    PresentInPty(&session, [c](TerminalOutput& output) {
      Screen screen;
      for (auto& row : screen.cells) {
        for (Cell& cell : row) cell = {'x', 0x1F};
      }
      PointerState pointer;
      pointer.shown = c.shown;
      pointer.known = c.known;
      pointer.row = 5;
      pointer.column = 5;
      output.Present(screen, CursorState{}, pointer);
      pointer.row = 7;  // moved: the old cell gets its colours back
      output.Present(screen, CursorState{}, pointer);
    });
    SCOPED_TRACE(testing::Message() << c.shown << c.known);
    EXPECT_EQ(session.DosCellAt(5, 5).attribute, 0x1F);
    // White on blue becomes bright blue on light grey.
    EXPECT_EQ(session.DosCellAt(7, 5).attribute, c.shown && c.known ? 0x79 : 0x1F);
  }
}

// The display on a pipe, to count the bytes a picture costs.
class PipeDisplay {
 public:
  explicit PipeDisplay(int columns = 80, int rows = 25) {
    EXPECT_TRUE(LoadTerminalProfile("xterm-256color", &profile_));
    BuildGlyphTables("UTF-8", &profile_);
    profile_.monochrome = false;
    EXPECT_EQ(pipe2(fds_, O_NONBLOCK), 0);
    fcntl(fds_[1], F_SETFL, 0);
    fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
    output_ = std::make_unique<TerminalOutput>(fds_[1], profile_, columns, rows);
  }
  ~PipeDisplay() {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Present(const Screen& screen, const CursorState& cursor = {}) {
    output_->Present(screen, cursor, PointerState{});
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }
  TerminalProfile& profile() { return profile_; }
  TerminalOutput& output() { return *output_; }

 private:
  TerminalProfile profile_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<TerminalOutput> output_;
};

TEST(TerminalOutputTest, SecondPictureSendsOnlyTheChangedCells) {
  PipeDisplay display;
  Screen screen;
  std::string first = display.Present(screen);
  EXPECT_NE(first.find("\x1b[H\x1b[2J"), std::string::npos);  // the first picture starts clean
  EXPECT_EQ(display.Present(screen), "");                     // nothing changed, nothing sent
  screen.At(10, 40) = {'X', 0x1F};
  screen.At(10, 42) = {'Y', 0x1F};  // a gap of one cell is sent again instead of a move
  screen.At(20, 1) = {'Z', 0x07};
  std::string second = display.Present(screen);
  EXPECT_EQ(second, "\x1b[?25l\x1b[10;40H\x1b[0;97;44mX\x1b[0;37;40m \x1b[0;97;44mY\x1b[20;1H\x1b[0;37;40mZ"
                    "\x1b[1;1H\x1b[?12l\x1b[?25h");
}

TEST(TerminalOutputTest, RandomChangesLeaveTheTerminalShowingTheLastPicture) {
  // Many pictures, each changing scattered cells and runs: the emulated
  // terminal must end up with exactly the last one.
  auto picture = [](int step, Screen* screen) {
    std::mt19937 random(static_cast<unsigned>(step));
    int changes = static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      int row = static_cast<int>(random() % 25) + 1, column = static_cast<int>(random() % 80) + 1;
      int run = static_cast<int>(random() % 12) + 1;
      uint8_t character = static_cast<uint8_t>(random() % 254 + 1);
      uint8_t attribute = static_cast<uint8_t>(random() % 256);
      for (int k = 0; k < run && column + k <= 80; ++k) {
        screen->At(static_cast<uint8_t>(row), static_cast<uint8_t>(column + k)) = {character, attribute};
      }
    }
  };
  PtySession session;
  PresentInPty(&session, [&](TerminalOutput& output) {
    Screen screen;
    for (int step = 0; step < 200; ++step) {
      picture(step, &screen);
      output.Present(screen, CursorState{}, PointerState{});
    }
  });
  Screen expected;
  for (int step = 0; step < 200; ++step) picture(step, &expected);
  EXPECT_TRUE(session.EmulatedScreen() == expected);
  EXPECT_EQ(session.ScrolledLines(), 0);
}

TEST(TerminalOutputTest, NoColorShowsLightBackgroundsReversedAndIntensityBold) {
  PtySession session;
  PtyOptions options;
  options.environment = {"NO_COLOR=1"};
  PresentInPty(
      &session,
      [](TerminalOutput& output) {
        Screen screen;
        screen.At(1, 1) = {'a', 0x1F};  // white on blue
        screen.At(1, 2) = {'b', 0x07};  // light grey on black
        screen.At(1, 3) = {'c', 0x0E};  // yellow on black: the pick list's bar
        screen.At(1, 4) = {'d', 0x17};  // light grey on blue: the list's items
        screen.At(1, 5) = {'e', 0x00};  // black on black: a shadow hides its text
        screen.At(1, 6) = {'f', 0x87};  // blinking
        output.Present(screen, CursorState{}, PointerState{});
      },
      options);
  struct Want {
    const char* text;
    bool reverse;
    bool bold;
    bool blink;
  };
  const Want want[] = {{"a", true, true, false},  {"b", false, false, false}, {"c", false, true, false},
                       {"d", true, false, false}, {" ", false, false, false}, {"f", false, false, true}};
  for (int column = 1; column <= 6; ++column) {
    EmulatedCell cell = session.CellAt(1, column);
    SCOPED_TRACE(column);
    EXPECT_EQ(cell.text, want[column - 1].text);
    EXPECT_EQ(cell.reverse, want[column - 1].reverse);
    EXPECT_EQ(cell.bold, want[column - 1].bold);
    EXPECT_EQ(cell.blink, want[column - 1].blink);
    EXPECT_EQ(cell.foreground, -1);
    EXPECT_EQ(cell.background, -1);
  }
}

TEST(TerminalOutputTest, SmallerTerminalShowsWhatFitsWithoutScrolling) {
  PtySession session;
  PtyOptions options;
  options.columns = 40;
  options.rows = 10;
  PresentInPty(
      &session,
      [](TerminalOutput& output) {
        Screen screen;
        for (int row = 1; row <= 25; ++row) {
          for (int column = 1; column <= 80; ++column) {
            screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column)) = {
                static_cast<uint8_t>('A' + (row + column) % 26), 0x1F};
          }
        }
        CursorState cursor;
        cursor.row = 20;  // off the terminal
        output.Present(screen, cursor, PointerState{});
      },
      options);
  EXPECT_EQ(session.ScrolledLines(), 0);
  for (int row = 1; row <= 10; ++row) {
    std::string expected;
    for (int column = 1; column <= 40; ++column) expected += static_cast<char>('A' + (row + column) % 26);
    EXPECT_EQ(session.Row(row), expected);
  }
  EXPECT_FALSE(session.CursorVisible());
}

TEST(TerminalOutputTest, LargerTerminalShowsNothingBesideThePicture) {
  PtySession session;
  PtyOptions options;
  options.columns = 100;
  options.rows = 30;
  PresentInPty(
      &session,
      [](TerminalOutput& output) {
        // What the shell left on the terminal before the program started.
        const char before[] = "\x1b[28;1Hleft below\x1b[3;85Hleft beside";
        ssize_t written = write(1, before, sizeof before - 1);
        (void)written;
        Screen screen;
        screen.At(25, 80) = {'E', 0x1F};
        output.Present(screen, CursorState{}, PointerState{});
      },
      options);
  EXPECT_FALSE(session.ScreenContains("left"));
  EXPECT_EQ(session.CellAt(25, 80).text, "E");
  EXPECT_EQ(session.ScrolledLines(), 0);
}

TEST(TerminalOutputTest, BottomRightCellIsLeftAloneWhereWritingItWouldScroll) {
  PipeDisplay display(80, 25);
  display.profile().last_cell_scrolls = true;
  display.profile().wrap_off.clear();
  Screen screen;
  screen.At(25, 79) = {'p', 0x07};
  screen.At(25, 80) = {'q', 0x07};
  display.Present(Screen{});
  std::string bytes = display.Present(screen);
  EXPECT_NE(bytes.find('p'), std::string::npos);
  EXPECT_EQ(bytes.find('q'), std::string::npos);
  // With the terminal's switch for automatic margins it is written inside it.
  display.profile().wrap_off = "\x1b[?7l";
  display.profile().wrap_on = "\x1b[?7h";
  screen.At(25, 80) = {'r', 0x07};
  EXPECT_NE(display.Present(screen).find("\x1b[?7lr\x1b[?7h"), std::string::npos);
}

TEST(TerminalOutputTest, LocaleWithoutUtf8GetsItsOwnBytesOrLookAlikes) {
  TerminalProfile latin1;
  BuildGlyphTables("ISO-8859-1", &latin1);
  EXPECT_FALSE(latin1.utf8);
  auto glyph = [](const TerminalProfile& p, int c) { return std::string(p.glyph[c], p.glyph_length[c]); };
  EXPECT_EQ(glyph(latin1, 0x82), "\xe9");  // e acute
  EXPECT_EQ(glyph(latin1, 0xC9), "+");
  EXPECT_EQ(glyph(latin1, 0xCD), "=");
  EXPECT_EQ(glyph(latin1, 0xB3), "|");
  EXPECT_EQ(glyph(latin1, 0xB1), "#");
  EXPECT_EQ(glyph(latin1, 0x18), "^");
  EXPECT_EQ(glyph(latin1, 'k'), "k");
  EXPECT_EQ(glyph(latin1, 0x00), " ");
  EXPECT_EQ(latin1.typed_high_byte[0xE9 - 0x80], 0x82);  // typed e acute is 82h
  EXPECT_EQ(latin1.typed_high_byte[0xA4 - 0x80], 0);     // the currency sign is not in the code page

  // The C locale in a real terminal: plain ASCII only.
  PtySession session;
  PtyOptions options;
  options.environment = {"LC_ALL=C"};
  PresentInPty(
      &session,
      [](TerminalOutput& output) {
        Screen screen;
        const uint8_t frame[] = {0xC9, 0xCD, 0xBB, 0xB1, 'K', 0x82};
        for (int i = 0; i < 6; ++i) screen.At(1, static_cast<uint8_t>(i + 1)) = {frame[i], 0x1F};
        output.Present(screen, CursorState{}, PointerState{});
      },
      options);
  EXPECT_EQ(session.Row(1).substr(0, 6), "+=+#K?");
  for (unsigned char c : session.Output()) EXPECT_LT(c, 0x80);
}

TEST(TerminalOutputTest, ResizeRepaintsEverythingThatFits) {
  PipeDisplay display(40, 10);
  Screen screen;
  screen.At(5, 60) = {'W', 0x07};
  EXPECT_EQ(display.Present(screen).find('W'), std::string::npos);
  display.output().Resize(80, 25);
  std::string repaint = display.Present(screen);
  EXPECT_NE(repaint.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find('W'), std::string::npos);
}

}  // namespace
}  // namespace kintu
