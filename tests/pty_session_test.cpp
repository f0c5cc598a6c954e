// The pseudo-terminal harness itself: other tests trust what it reports.
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace kintu {
namespace {

// The shell prints ab, moves to row 2, column 3, draws a coloured X, resets the colours and ends
// with the octal bytes E2 96 91, which are U+2591. Exit code 7 proves that the script itself ran
// to its end.
TEST(PtySessionTest, ProgramOutputReachesTheEmulatedScreenWithColours) {
  PtySession session;
  ASSERT_TRUE(session.Start("/bin/sh", {"-c", "printf 'ab\\033[2;3H\\033[94;41mX\\033[0m\\342\\226\\221'; exit 7"}));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 7);
  EXPECT_EQ(session.Row(1).substr(0, 2), "ab");
  EmulatedCell x = session.CellAt(2, 3);
  EXPECT_EQ(x.text, "X");
  // SGR 94 is bright blue, 8 + 4 = 12 in ANSI order; SGR 41 is red, 1.
  EXPECT_EQ(x.foreground, 12);
  EXPECT_EQ(x.background, 1);
  // Bright ANSI blue on ANSI red is DOS light blue (9) on red (4).
  EXPECT_EQ(session.DosCellAt(2, 3).attribute, 0x49);
  EXPECT_EQ(session.CellAt(2, 4).text, "\u2591");
  EXPECT_EQ(session.DosCellAt(2, 4).character, 0xB0);
  // The reset came before this character, so it has the default colour, reported as -1.
  EXPECT_EQ(session.CellAt(2, 4).foreground, -1);
  EXPECT_EQ(session.CursorRow(), 2);
  EXPECT_EQ(session.CursorColumn(), 5);
}

TEST(PtySessionTest, ChildFunctionSeesTypedBytesEnvironmentAndSize) {
  PtySession session;
  PtyOptions options;
  options.columns = 40;
  options.rows = 10;
  // NAME=value sets a variable for the child, while a bare name removes it.
  options.environment = {"KINTU_PTY_PROBE=yes", "HOME"};
  ASSERT_TRUE(session.StartFunction(
      [] {
        // This runs in the child process, so it reports through its exit code: 3 for success, 4
        // for failure.
        char line[16] = {};
        ssize_t n = read(0, line, sizeof line - 1);
        const char* probe = getenv("KINTU_PTY_PROBE");
        bool ok = n > 0 && line[0] == 'q' && probe != nullptr && getenv("HOME") == nullptr;
        return ok ? 3 : 4;
      },
      options));
  ASSERT_TRUE(session.Write("q\n"));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 3);
  EXPECT_EQ(session.ScreenColumns(), 40);
}

TEST(PtySessionTest, SignalsEndTheChildAndModesAreRecorded) {
  PtySession session;
  ASSERT_TRUE(session.Start("/bin/sh", {"-c", "stty raw -echo; echo ready; sleep 30"}));
  // Once ready appears, stty has already run, so the modes compared next are the changed ones.
  ASSERT_TRUE(session.WaitForText("ready"));
  EXPECT_FALSE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
  ASSERT_TRUE(session.Signal(SIGKILL));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.TermSignal(), SIGKILL);
}

TEST(PtySessionTest, ProgramsOfTheSessionAreFoundOnceStarted) {
  PtySession session;
  // The echo behind sleep keeps the shell from replacing itself with sleep.
  ASSERT_TRUE(session.Start("/bin/sh", {"-c", "sleep 30; echo done"}));
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return s.SessionRuns("sleep"); }));
  // The whole program name must match: neither a longer name nor a prefix of sleep counts.
  EXPECT_FALSE(session.SessionRuns("sleeper"));
  EXPECT_FALSE(session.SessionRuns("slee"));
}

TEST(PtySessionTest, WaitGivesUpWhenTheTextNeverComes) {
  PtySession session;
  ASSERT_TRUE(session.Start("/bin/sh", {"-c", "echo something; sleep 5"}));
  ASSERT_TRUE(session.WaitForText("something"));
  EXPECT_FALSE(session.WaitForText("never shown", 300));
}

}  // namespace
}  // namespace kintu
