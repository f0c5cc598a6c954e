// The program's hold on the terminal: raw modes while it runs, and the
// terminal given back as it was at every kind of end, the last picture
// left standing.
#include "posix/posix_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "services/program_end.h"
#include "tests/support/pty_session.h"
#include "textscreen/backend.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A program that takes the terminal, shows a line, asks for mouse reports,
// puts the cursor where a choice leaves it and reads keys until Enter.
int WaitingProgram() {
  if (!StartTerminal()) return 9;
  EnableButtonEvents();
  ScreenWrite("KINTU READY", 3, 10, 0x1F);
  MoveCursor(6, 1);
  SetCursorShape(CursorShape::kNormal);
  while (GetKeyCode() != kKeyEnter) {
  }
  EndProgram(42);
}

// Until the whole first picture is there: the cursor is shown at its place
// only after every cell. Output still on the way when the test resizes or
// signals would land on another terminal than it was made for.
void StartWaiting(PtySession& session) {
  ASSERT_TRUE(session.StartFunction(WaitingProgram));
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return s.ScreenContains("KINTU READY") && s.CursorVisible() && s.CursorRow() == 6 &&
           s.CursorColumn() == 1;
  })) << session.ScreenText();
}

// Modes as they were, cursor visible, mouse reports and colours off, no
// alternate screen, and the picture still there.
void ExpectTerminalGivenBack(const PtySession& session) {
  EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
  EXPECT_TRUE(session.CursorVisible());
  const std::string& out = session.Output();
  EXPECT_GT(out.rfind("\x1b[?1003l"), out.rfind("\x1b[?1003h"));
  EXPECT_GT(out.rfind("\x1b[?1006l"), out.rfind("\x1b[?1006h"));
  EXPECT_TRUE(Contains(out.substr(out.rfind("\x1b[?1003l")), "\x1b[m"));
  EXPECT_FALSE(session.AlternateScreenSeen());
  EXPECT_FALSE(Contains(out, "\x1b[?1049h"));
  EXPECT_TRUE(session.ScreenContains("KINTU READY"));
}

class TerminalModesTest : public testing::Test {
 protected:
  void StartWaiting() { kintu::StartWaiting(session_); }
  void ExpectTerminalGivenBack() { kintu::ExpectTerminalGivenBack(session_); }

  PtySession session_;
};

TEST_F(TerminalModesTest, RunsRawWithoutSignalKeysOrFlowControl) {
  StartWaiting();
  termios raw = session_.TermiosNow();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_TRUE(Contains(session_.Output(), "\x1b[?1003h\x1b[?1006h"));
  session_.Write("\r");
  ASSERT_TRUE(session_.WaitExit());
}

TEST_F(TerminalModesTest, NormalEndGivesTheTerminalBackWithCursorAtTheHandOffPlace) {
  StartWaiting();
  session_.Write("\r");
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 42);
  ExpectTerminalGivenBack();
  EXPECT_EQ(session_.CursorRow(), 6);
  EXPECT_EQ(session_.CursorColumn(), 1);
  EXPECT_EQ(session_.DosCellAt(3, 10).attribute, 0x1F);
}

// Ended by the signal itself, so that a shell sees 128 plus its number.
TEST_F(TerminalModesTest, SignalsFromOutsideRestoreTheTerminalAndEndByTheSignal) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    PtySession session;
    kintu::StartWaiting(session);
    SCOPED_TRACE(strsignal(signal_number));
    ASSERT_TRUE(session.Signal(signal_number));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.TermSignal(), signal_number);
    EXPECT_FALSE(WCOREDUMP(session.Status()));
    kintu::ExpectTerminalGivenBack(session);
  }
}

TEST(TerminalVanishedTest, ClosedTerminalEndsTheProgram) {
  // With the hang-up signal, which ends it, and without it (ignored by
  // whoever started the program): then the failing reads end it with 0.
  for (bool ignore_hangup : {false, true}) {
    PtySession session;
    ASSERT_TRUE(session.StartFunction([ignore_hangup] {
      if (!StartTerminal()) return 9;
      if (ignore_hangup) signal(SIGHUP, SIG_IGN);
      ScreenWrite("KINTU READY", 3, 10, 0x1F);
      for (;;) GetKeyCode();
    }));
    ASSERT_TRUE(session.WaitForText("KINTU READY"));
    session.CloseTerminal();
    SCOPED_TRACE(ignore_hangup);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.TermSignal(), ignore_hangup ? 0 : SIGHUP);
    if (ignore_hangup) EXPECT_EQ(session.ExitCode(), 0);
  }
}

TEST_F(TerminalModesTest, FatalErrorWritesIntoTheScreenAndRestores) {
  ASSERT_TRUE(session_.StartFunction([] {
    if (!StartTerminal()) return 9;
    ScreenWrite("KINTU READY", 3, 10, 0x1F);
    MoveCursor(10, 1);
    FatalError(kAccessDenied, "MENUK.CFG");
  }));
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 5);
  // Written from the bottom line's start, whatever window holds the cursor,
  // and the line end scrolls the whole screen, as DOS would.
  EXPECT_EQ(session_.Row(24).substr(0, 30), "Runtime error 005 at MENUK.CFG");
  EXPECT_EQ(session_.Row(2).substr(9, 11), "KINTU READY");
  EXPECT_TRUE(SameTerminalModes(session_.TermiosAtStart(), session_.TermiosNow()));
  EXPECT_TRUE(session_.CursorVisible());
}

TEST_F(TerminalModesTest, NoTerminalOnInputOrOutputLeavesEverythingAsItWas) {
  for (int redirected : {STDIN_FILENO, STDOUT_FILENO}) {
    PtySession session;
    ASSERT_TRUE(session.StartFunction([redirected] {
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, redirected);
      if (StartTerminal()) return 1;
      // Messages still reach standard output.
      StartNumberModeOutput();
      WriteLine("no screen");
      EndProgram(TerminalStarted() ? 2 : 3);
    }));
    ASSERT_TRUE(session.WaitExit());
    SCOPED_TRACE(redirected);
    EXPECT_EQ(session.ExitCode(), 3);
    EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
    EXPECT_EQ(session.Output(), redirected == STDIN_FILENO ? "no screen\r\n" : "");
  }
}

TEST(TerminalTypeTest, TerminfoDecidesWhatIsSent) {
  struct Case {
    const char* term;
    bool started;
    bool cursor_style;  // DECSCUSR sent for the cursor's shape
  };
  // A terminal that cannot place the cursor is no screen; an unknown type
  // is taken as ANSI; vt100 knows no cursor shapes.
  for (Case c : {Case{"dumb", false, false}, Case{"kintu-unknown-terminal", true, false},
                 Case{"vt100", true, false}, Case{"xterm-256color", true, true}}) {
    PtySession session;
    PtyOptions options;
    options.environment = {std::string("TERM=") + c.term};
    ASSERT_TRUE(session.StartFunction(
        [] {
          if (!StartTerminal()) return 3;
          ScreenWrite("KINTU READY", 3, 10, 0x1F);
          MoveCursor(6, 1);
          SetCursorShape(CursorShape::kBlock);
          EndProgram(4);
        },
        options));
    ASSERT_TRUE(session.WaitExit());
    SCOPED_TRACE(c.term);
    EXPECT_EQ(session.ExitCode(), c.started ? 4 : 3);
    EXPECT_EQ(session.ScreenContains("KINTU READY"), c.started);
    EXPECT_EQ(Contains(session.Output(), "\x1b[1 q"), c.cursor_style);
    EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
  }
}

TEST(TerminalTypeTest, Vt100DrawsFramesWithoutPaddingAndEndsOutOfLineDrawing) {
  PtySession session;
  PtyOptions options;
  options.environment = {"TERM=vt100", "LC_ALL=C"};
  ASSERT_TRUE(session.StartFunction(
      [] {
        if (!StartTerminal()) return 3;
        ScreenWrite("\xC9\xCD\xBB KINTU READY", 3, 10, 0x1F);
        ScreenWrite("\xC4", 25, 80, 0x1F);  // the picture ends with a line
        MoveCursor(6, 1);
        PresentScreen();
        RestoreTerminal();
        // What the shell writes next is plain text again.
        const char after[] = "\r\nqx\r\n";
        return write(STDOUT_FILENO, after, sizeof after - 1) > 0 ? 0 : 4;
      },
      options));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  const std::string frame = "\u250c\u2500\u2510 KINTU READY ";
  EXPECT_EQ(session.Row(3).substr(9, frame.size()), frame);
  EXPECT_EQ(session.Row(7).substr(0, 3), "qx ");
  EXPECT_EQ(session.Output().find("$<"), std::string::npos);
  EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
}

TEST_F(TerminalModesTest, ResizeRepaintsWhatFits) {
  StartWaiting();
  // Each size's picture is sent anew; the emulator's own resize keeps some
  // of the old one, so the text must come again after the resize.
  size_t mark = session_.Output().size();
  session_.Resize(20, 4);
  ASSERT_TRUE(session_.WaitFor([mark](const PtySession& s) {
    return s.Output().find("KINTU READY", mark) != std::string::npos && s.Row(3) == "         KINTU READY";
  })) << session_.ScreenText();
  mark = session_.Output().size();
  session_.Resize(80, 25);
  // Growing back: only a repaint brings the cut-off part back.
  ASSERT_TRUE(session_.WaitFor([mark](const PtySession& s) {
    return s.Output().find("KINTU READY", mark) != std::string::npos && s.ScreenContains("KINTU READY");
  })) << session_.ScreenText();
  EXPECT_EQ(session_.DosCellAt(3, 20).attribute, 0x1F);
  EXPECT_EQ(session_.ScrolledLines(), 0);
  session_.Write("\r");
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 42);
}

// The status line and the shade above it; a click writes the screen row
// the program saw; Enter ends.
int StatusLineProgram() {
  if (!StartTerminal()) return 9;
  EnableButtonEvents();
  ScreenWrite("KINTU READY", 3, 10, 0x1F);
  ScreenFill(80, 0xB1, 24, 1, 0x10);
  ScreenWrite(" F1-Help STATUS LINE", 25, 1, 0x5F);
  for (;;) {
    uint16_t key = GetKeyOrButton();
    if (key == kKeyEnter) break;
    if (key != 0xEF00) continue;
    uint8_t column = 0, row = 0;
    ButtonPressCell(&column, &row);
    char text[32];
    std::snprintf(text, sizeof text, "CLICK ROW %02d COLUMN %02d", row, column);
    ScreenWrite(text, 4, 10, 0x1F);
  }
  EndProgram(42);
}

// At exactly 24 rows the terminal's last row shows the status line and
// mouse rows map the same way; resizes between 24, 25 and more rows repaint.
TEST(TerminalRowsTest, TwentyFourRowsShowTheStatusLineAndMapTheMouse) {
  PtySession session;
  PtyOptions options;
  options.rows = 24;
  ASSERT_TRUE(session.StartFunction(StatusLineProgram, options));
  const std::string status_line = " F1-Help STATUS LINE" + std::string(60, ' ');
  ASSERT_TRUE(session.WaitFor([&](const PtySession& s) { return s.Row(24) == status_line; }))
      << session.ScreenText();
  EXPECT_TRUE(session.ScreenContains("KINTU READY"));
  ASSERT_TRUE(session.WaitForOutput("\x1b[?1006h"));
  session.Write("\x1b[<35;5;24M\x1b[<0;5;24M\x1b[<0;5;24m");
  ASSERT_TRUE(session.WaitForText("CLICK ROW 25 COLUMN 05")) << session.ScreenText();
  session.Write("\x1b[<35;6;23M\x1b[<0;6;23M\x1b[<0;6;23m");
  ASSERT_TRUE(session.WaitForText("CLICK ROW 23 COLUMN 06")) << session.ScreenText();
  auto shade_row = [](const PtySession& s, int row) {
    std::string expected;
    for (int i = 0; i < 80; ++i) expected += "\u2592";
    return s.Row(row) == expected;
  };
  for (int rows : {25, 24, 30, 24}) {
    SCOPED_TRACE(rows);
    size_t mark = session.Output().size();
    session.Resize(80, rows);
    int status = rows == 24 ? 24 : 25;
    ASSERT_TRUE(session.WaitFor([&](const PtySession& s) {
      return s.Output().find("STATUS LINE", mark) != std::string::npos && s.Row(status) == status_line &&
             (rows == 24 || shade_row(s, 24)) && s.ScreenContains("KINTU READY");
    })) << session.ScreenText();
  }
  session.Write("\x1b[<35;7;24M\x1b[<0;7;24M\x1b[<0;7;24m");
  ASSERT_TRUE(session.WaitForText("CLICK ROW 25 COLUMN 07")) << session.ScreenText();
  EXPECT_EQ(session.ScrolledLines(), 0);
  session.Write("\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 42);
}

// The child leads a process group of its own that no shell watches, so the
// kernel drops the stop itself: what is seen is the terminal given back,
// taken again and the picture repainted, as after a real stop and continue.
TEST_F(TerminalModesTest, StopAndContinueGiveTheTerminalBackAndRepaint) {
  StartWaiting();
  session_.TakeOutput();
  ASSERT_TRUE(session_.Signal(SIGTSTP));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    size_t restore = s.Output().rfind("\x1b[?1003l");
    return restore != std::string::npos && s.Output().find("KINTU READY", restore) != std::string::npos;
  }));
  std::string stopped = session_.TakeOutput();
  // Keypad and mouse modes again after the restore.
  EXPECT_LT(stopped.find("\x1b[?1003l"), stopped.rfind("\x1b[?1003h"));
  EXPECT_EQ(session_.TermiosNow().c_lflag & ICANON, 0u);
  // A stop that cannot be caught: the continue alone repaints.
  size_t mark = session_.Output().size();
  ASSERT_TRUE(session_.Signal(SIGSTOP));
  ASSERT_TRUE(session_.Signal(SIGCONT));
  ASSERT_TRUE(session_.WaitFor(
      [mark](const PtySession& s) { return s.Output().find("KINTU READY", mark) != std::string::npos; }));
  session_.Write("\r");
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 42);
  ExpectTerminalGivenBack();
}

}  // namespace
}  // namespace kintu
