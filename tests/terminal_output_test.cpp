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
#include "services/cp437.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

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

// terminfo entries of terminals that no system describes, compiled once
// into a directory of their own: one that sets colours by number
// (38;5;n, not the ANSI codes), with padding and the VT100's shifted line
// drawing; one with direct colour; one with two colours; one that moves the
// cursor with another sequence than the ANSI cup.
const std::string& TestTerminfo() {
  static testing::TempDir dir;
  static const bool made = [] {
    dir.Write("entries.src",
              "kintu-indexed|colours set by number,\n"
              "\tam, xenl, colors#16, cols#80, lines#24,\n"
              "\tacsc=``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~,\n"
              "\tblink=\\E[5m, bold=\\E[1m$<2>, rev=\\E[7m, sgr0=\\E[m\\017$<2>,\n"
              "\tclear=\\E[H\\E[2J$<50>, cup=\\E[%i%p1%d;%p2%dH$<5>,\n"
              "\tenacs=\\E(B\\E)0, rmacs=^O, smacs=^N,\n"
              "\tsetab=\\E[48;5;%p1%dm, setaf=\\E[38;5;%p1%dm,\n"
              "kintu-direct|direct colour,\n"
              "\tRGB, colors#0x1000000,\n"
              "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,\n"
              "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m,\n"
              "\tuse=kintu-indexed,\n"
              "kintu-two-colours|two colours,\n"
              "\tcolors#2, use=kintu-indexed,\n"
              "kintu-hvp|cursor moved by HVP,\n"
              "\tcup=\\E[%i%p1%d;%p2%df, use=kintu-indexed,\n");
    std::string command = "tic -x -o '" + dir.path() + "' '" + dir.File("entries.src") + "'";
    return std::system(command.c_str()) == 0;
  }();
  EXPECT_TRUE(made);
  return dir.path();
}

TEST(TerminalOutputTest, EveryCharacterAndAttributeShowsAsItsGlyphAndColours) {
  // 16 colours as ANSI codes, 8 colours with bold for the intense ones, 16
  // colours set by terminfo's own strings.
  for (const char* term : {"xterm-256color", "xterm", "kintu-indexed"}) {
    PtySession session;
    PtyOptions options;
    options.environment = {std::string("TERM=") + term, "TERMINFO=" + TestTerminfo()};
    PresentInPty(
        &session,
        [](TerminalOutput& output) { output.Present(AllCharactersScreen(), CursorState{}, PointerState{}); },
        options);
    SCOPED_TRACE(term);
    for (int i = 0; i < 256; ++i) {
      int row = i / 80 + 1, column = i % 80 + 1;
      Cell cell = session.DosCellAt(row, column);
      SCOPED_TRACE(i);
      EXPECT_EQ(cell.character, i == 0 ? ' ' : i);  // 00h is shown as a blank
      EXPECT_EQ(cell.attribute, i);
    }
    EXPECT_EQ(session.CellAt(1, 0x19 + 1).text, "\u2193");  // 19h: down arrow
    EXPECT_EQ(session.CellAt(3, 0xB1 - 160 + 1).text, "\u2592");
    EXPECT_FALSE(session.AlternateScreenSeen());
    EXPECT_EQ(session.Output().find("\x1b[?1049h"), std::string::npos);
  }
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
    SCOPED_TRACE(::testing::Message() << c.shown << c.known);
    EXPECT_EQ(session.DosCellAt(5, 5).attribute, 0x1F);
    // White on blue becomes bright blue on light grey.
    EXPECT_EQ(session.DosCellAt(7, 5).attribute, c.shown && c.known ? 0x79 : 0x1F);
  }
}

// The display on a pipe, to count the bytes a picture costs: xterm with 16
// colours and UTF-8, or the terminal type with its own colours.
class PipeDisplay {
 public:
  explicit PipeDisplay(int columns = 80, int rows = 25, const char* term = nullptr,
                       const char* codeset = "UTF-8") {
    if (term != nullptr) {
      setenv("TERMINFO", TestTerminfo().c_str(), 1);
      unsetenv("NO_COLOR");  // whatever the test's own terminal asks for
    }
    EXPECT_TRUE(LoadTerminalProfile(term != nullptr ? term : "xterm-256color", &profile_));
    BuildGlyphTables(codeset, &profile_);
    if (term == nullptr) profile_.colours = 16;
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

TEST(TerminalOutputTest, CursorMovesAreTerminfosOwnWhereItsCupIsNotTheAnsiOne) {
  struct Case {
    const char* term;
    const char* move_to_10_40;
    const char* move_to_20_1;
    const char* cursor_at_5_7;
  };
  for (Case c : {Case{"xterm-256color", "\x1b[10;40H", "\x1b[20;1H", "\x1b[5;7H"},
                 Case{"kintu-indexed", "\x1b[10;40H", "\x1b[20;1H", "\x1b[5;7H"},  // cup with padding
                 Case{"kintu-hvp", "\x1b[10;40f", "\x1b[20;1f", "\x1b[5;7f"}}) {
    SCOPED_TRACE(c.term);
    PipeDisplay display(80, 25, c.term);
    Screen screen;
    display.Present(screen);
    screen.At(10, 40) = {'X', 0x1F};
    screen.At(20, 1) = {'Z', 0x07};
    CursorState cursor;
    cursor.row = 5;
    cursor.column = 7;
    std::string bytes = display.Present(screen, cursor);
    size_t x = bytes.find(c.move_to_10_40), z = bytes.find(c.move_to_20_1), at = bytes.find(c.cursor_at_5_7);
    ASSERT_NE(x, std::string::npos) << bytes;
    EXPECT_NE(z, std::string::npos) << bytes;
    EXPECT_NE(at, std::string::npos) << bytes;
    EXPECT_TRUE(x < z && z < at) << bytes;
  }
}

TEST(TerminalOutputTest, ColoursAndAttributesComeFromTerminfoWithoutPadding) {
  struct Case {
    const char* term;
    const char* white_on_blue;  // 1Fh
    const char* yellow;         // 0Eh, the pick list's bar
  };
  const Case cases[] = {
      // 16 colours; ANSI codes as today.
      {"xterm-256color", "\x1b[0;97;44m", "\x1b[0;93;40m"},
      // 8 colours: intensity is bold.
      {"xterm", "\x1b[0;1;37;44m", "\x1b[0;1;33;40m"},
      {"linux", "\x1b[0;1;37;44m", "\x1b[0;1;33;40m"},
      // Direct colour: the palette is its first 8 numbers.
      {"kintu-direct", "\x1b[0;1;37;44m", "\x1b[0;1;33;40m"},
      // No colours, or too few: monochrome as with NO_COLOR.
      {"vt100", "\x1b[0;7;1m", "\x1b[0;1m"},
      {"kintu-two-colours", "\x1b[0;7;1m", "\x1b[0;1m"},
      // Colours set by number: terminfo's own strings, one after another.
      {"kintu-indexed", "\x1b[m\x0f\x1b[38;5;15m\x1b[48;5;4m", "\x1b[m\x0f\x1b[38;5;11m\x1b[48;5;0m"},
      // An unknown type is an ANSI terminal with 16 colours.
      {"kintu-unknown-terminal", "\x1b[0;97;44m", "\x1b[0;93;40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    PipeDisplay display(80, 25, c.term);
    Screen screen;
    screen.At(1, 1) = {'a', 0x1F};
    screen.At(12, 40) = {'b', 0x0E};
    std::string first = display.Present(screen);
    screen.At(3, 70) = {'7', 0x1F};  // a digit of the clock changes
    std::string bytes = first + display.Present(screen);
    EXPECT_NE(bytes.find(std::string(c.white_on_blue) + "a"), std::string::npos);
    EXPECT_NE(bytes.find(std::string(c.yellow) + "b"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[3;70H"), std::string::npos);
    EXPECT_EQ(bytes.find("$<"), std::string::npos);
  }
}

TEST(TerminalOutputTest, PaddingIsDroppedFromControlStrings) {
  struct Case {
    const char* control;
    const char* sent;
  };
  for (Case c : {Case{"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"}, Case{"$<2>\x1b[1m$<2.5*/>x", "\x1b[1mx"},
                 Case{"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
                 // No padding: a dollar sign of the string itself.
                 Case{"$<>", "$<>"}, Case{"$<x5>", "$<x5>"}, Case{"a$<5", "a$<5"}, Case{"$5>", "$5>"}}) {
    EXPECT_EQ(WithoutPadding(c.control), c.sent) << c.control;
  }
  EXPECT_EQ(FormatControl("\x1b[%i%p1%d;%p2%dH$<5>", 9, 39), "\x1b[10;40H");
}

TEST(TerminalOutputTest, RandomChangesLeaveTheTerminalShowingTheLastPicture) {
  // Many pictures, each changing scattered cells and runs: the emulated
  // terminal must end up with exactly the last one. Without UTF-8 the
  // characters are some that the line drawing shows (as its single lines)
  // and some it does not, in and out of the alternate set between colours.
  struct Case {
    const char* term;
    const char* locale;
  };
  const uint8_t drawn[] = {'A', 0xC9, 'z', 0xCD, 0xB3, 0xB1, 0xDA, 0x82, ' '};
  const uint8_t shown[] = {'A', 0xDA, 'z', 0xC4, 0xB3, 0xB1, 0xDA, '?', ' '};
  for (Case c : {Case{"xterm-256color", "C.UTF-8"}, Case{"xterm-256color", "C"}, Case{"kintu-indexed", "C"},
                 Case{"kintu-hvp", "C.UTF-8"}}) {
    bool utf8 = std::string(c.locale) == "C.UTF-8";
    auto picture = [&](int step, Screen* screen, bool as_shown) {
      std::mt19937 random(static_cast<unsigned>(step));
      int changes = static_cast<int>(random() % 40);
      for (int i = 0; i < changes; ++i) {
        int row = static_cast<int>(random() % 25) + 1, column = static_cast<int>(random() % 80) + 1;
        int run = static_cast<int>(random() % 12) + 1;
        uint8_t character = static_cast<uint8_t>(random() % 254 + 1);
        const uint8_t* alphabet = as_shown ? shown : drawn;
        if (!utf8) character = alphabet[character % std::size(drawn)];
        uint8_t attribute = static_cast<uint8_t>(random() % 256);
        for (int k = 0; k < run && column + k <= 80; ++k) {
          screen->At(static_cast<uint8_t>(row), static_cast<uint8_t>(column + k)) = {character, attribute};
        }
      }
    };
    PtySession session;
    PtyOptions options;
    options.environment = {std::string("TERM=") + c.term, std::string("LC_ALL=") + c.locale,
                           "TERMINFO=" + TestTerminfo()};
    PresentInPty(
        &session,
        [&](TerminalOutput& output) {
          Screen screen;
          for (int step = 0; step < 200; ++step) {
            picture(step, &screen, false);
            output.Present(screen, CursorState{}, PointerState{});
          }
        },
        options);
    Screen expected;
    for (int step = 0; step < 200; ++step) picture(step, &expected, true);
    SCOPED_TRACE(std::string(c.term) + " " + c.locale);
    EXPECT_TRUE(session.EmulatedScreen() == expected) << session.ScreenText();
    EXPECT_EQ(session.ScrolledLines(), 0);
  }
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

// Row 24 is shade on every screen: a terminal of 24 rows shows the status
// line in its place; smaller ones still show what fits.
TEST(TerminalOutputTest, TwentyFourRowsShowTheStatusLineOnTheLastRow) {
  for (int rows : {23, 24, 25, 26}) {
    SCOPED_TRACE(rows);
    EXPECT_EQ(ScreenRowOf(rows, rows), rows == 24 ? 25 : rows);
    EXPECT_EQ(TerminalRowOf(25, rows), rows == 24 ? 24 : rows >= 25 ? 25 : 0);
    EXPECT_EQ(TerminalRowOf(24, rows), rows == 24 || rows < 24 ? 0 : 24);
    EXPECT_EQ(TerminalRowOf(23, rows), 23);
  }
  PtySession session;
  PtyOptions options;
  options.rows = 24;
  PresentInPty(
      &session,
      [](TerminalOutput& output) {
        Screen screen;
        for (int row = 1; row <= 25; ++row) {
          for (int column = 1; column <= 80; ++column) {
            screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column)) = {
                static_cast<uint8_t>(row == 24 ? '#' : 'A' + row - 1), 0x1F};
          }
        }
        output.Present(screen, CursorState{}, PointerState{});
        // Changes on both rows: only the status line's reaches the terminal.
        screen.At(25, 1) = {'s', 0x5F};
        screen.At(25, 80) = {'e', 0x5F};
        screen.At(24, 1) = {'!', 0x10};
        CursorState cursor;
        cursor.row = 25;
        cursor.column = 3;
        cursor.shape = CursorShape::kNormal;
        output.Present(screen, cursor, PointerState{});
      },
      options);
  EXPECT_EQ(session.ScrolledLines(), 0);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(session.Row(row), std::string(80, static_cast<char>('A' + row - 1)));
  EXPECT_EQ(session.Row(24), "s" + std::string(78, 'Y') + "e");
  EXPECT_EQ(session.DosCellAt(24, 1).attribute, 0x5F);
  EXPECT_EQ(session.Output().find('!'), std::string::npos);
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 3);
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

  // Line drawing where the character set has no glyph of its own and the
  // terminal's acsc the piece; and the reset at the end leaves it.
  TerminalProfile drawing;
  drawing.reset_attributes = "\x1b[m";
  drawing.line_drawing = "qqxxff";
  drawing.alternate_on = "\x0e";
  drawing.alternate_off = "\x0f";
  for (const char* codeset : {"ISO-8859-1", "UTF-8"}) {
    BuildGlyphTables(codeset, &drawing);
    bool utf8 = std::string(codeset) == "UTF-8";
    SCOPED_TRACE(codeset);
    EXPECT_EQ(glyph(drawing, 0xCD), utf8 ? "\u2550" : "q");  // double line: drawn single
    EXPECT_EQ(drawing.glyph_alternate[0xCD], !utf8);
    EXPECT_EQ(glyph(drawing, 0xC9), utf8 ? "\u2554" : "+");  // no corner in this acsc
    EXPECT_EQ(glyph(drawing, 0xF8), utf8 ? "\u00b0" : "\xb0");  // Latin-1's own degree sign
    EXPECT_FALSE(drawing.glyph_alternate[0xC9] || drawing.glyph_alternate[0xF8] || drawing.glyph_alternate['q']);
    EXPECT_EQ(drawing.uses_alternate, !utf8);
    EXPECT_EQ(drawing.reset_attributes, "\x1b[m\x0f");
  }

  // The C locale in a real terminal: plain ASCII only, frames and shades
  // in the terminal's line drawing where terminfo has it (the double lines
  // as single ones), else as look-alikes.
  struct Case {
    const char* term;
    const char* shown;
  };
  for (Case c : {Case{"xterm-256color", "\u250c\u2500\u2510\u2592K?"}, Case{"vt100", "\u250c\u2500\u2510\u2592K?"},
                 Case{"kintu-unknown-terminal", "+=+#K?"}}) {
    PtySession session;
    PtyOptions options;
    options.environment = {"LC_ALL=C", std::string("TERM=") + c.term};
    PresentInPty(
        &session,
        [](TerminalOutput& output) {
          Screen screen;
          const uint8_t frame[] = {0xC9, 0xCD, 0xBB, 0xB1, 'K', 0x82};
          for (int i = 0; i < 6; ++i) screen.At(1, static_cast<uint8_t>(i + 1)) = {frame[i], 0x1F};
          output.Present(screen, CursorState{}, PointerState{});
        },
        options);
    SCOPED_TRACE(c.term);
    EXPECT_EQ(session.Row(1).substr(0, std::string(c.shown).size()), c.shown);
    for (unsigned char byte : session.Output()) EXPECT_LT(byte, 0x80);
  }
}

TEST(TerminalOutputTest, Vt100ShowsAMonochromeFramedPictureWithoutPadding) {
  PtySession session;
  PtyOptions options;
  options.environment = {"TERM=vt100", "LC_ALL=C"};
  PresentInPty(
      &session,
      [](TerminalOutput& output) {
        // A title bar's frame over the shaded background, in the menu's colours.
        const uint8_t rows[3][6] = {{0xD5, 0xCD, 0xCD, 0xCD, 0xCD, 0xB8},
                                    {0xB3, '1', ':', '0', '5', 0xB3},
                                    {0xD4, 0xCD, 0xCD, 0xCD, 0xCD, 0xBE}};
        Screen screen;
        for (int row = 0; row < 3; ++row) {
          for (int column = 0; column < 6; ++column) {
            screen.At(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(column + 1)) = {rows[row][column], 0x1F};
          }
          screen.At(static_cast<uint8_t>(row + 1), 7) = {0xB1, 0x17};
        }
        output.Present(screen, CursorState{}, PointerState{});
        screen.At(2, 5) = {'6', 0x1F};  // the clock goes on
        output.Present(screen, CursorState{}, PointerState{});
      },
      options);
  const std::string shown[3] = {"\u250c\u2500\u2500\u2500\u2500\u2510\u2592 ", "\u25021:06\u2502\u2592 ",
                                "\u2514\u2500\u2500\u2500\u2500\u2518\u2592 "};
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(session.Row(row).substr(0, shown[row - 1].size()), shown[row - 1]);
  EXPECT_EQ(session.Output().find("$<"), std::string::npos);
  for (int column : {1, 3, 7}) {
    EmulatedCell cell = session.CellAt(2, column);
    SCOPED_TRACE(column);
    EXPECT_TRUE(cell.reverse);
    EXPECT_EQ(cell.bold, column != 7);
    EXPECT_EQ(cell.foreground, -1);
    EXPECT_EQ(cell.background, -1);
  }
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
