// Input as a user at a real terminal gives it, through the whole kintu
// program in a pseudo terminal: keys that follow each other at once, mouse
// reports in one read, the wheel, and the keyboard protocol of terminals
// that tell Esc apart from the start of a sequence.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

constexpr char kMouseOn[] = "\x1b[?1006h";
constexpr char kProtocolQuery[] = "\x1b[?u";
constexpr char kProtocolPush[] = "\x1b[>1u";
constexpr char kProtocolPop[] = "\x1b[<u";

class TerminalSessionInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string image = dir_.File("image.bin");
    std::string command = std::string(KINTU_BINARY_DIR) + "/kintu-env create '" + image + "' 'MDIR=" +
                          dir_.path() + "/M' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    environment_ = {"KINTU_MEMORY=" + image, "KINTU_NOMOUSE"};
    // Entry 1 with 30 lines of help, so that the help viewer can scroll.
    std::string help;
    for (int i = 1; i <= 30; ++i) help += "REM HELP help line " + std::to_string(100 + i) + "\r\n";
    dir_.Write("M01.BAT", "REM First Does one\r\n" + help);
    dir_.Write("M02.BAT", "REM Second Does two\r\n");
  }

  void Start(const std::vector<std::string>& more_environment = {}) {
    PtyOptions options;
    options.environment = environment_;
    options.environment.insert(options.environment.end(), more_environment.begin(), more_environment.end());
    options.working_directory = dir_.path();
    ASSERT_TRUE(session_.Start(std::string(KINTU_BINARY_DIR) + "/kintu", {}, options));
    ASSERT_TRUE(session_.WaitForText("Second")) << session_.ScreenText();
  }

  testing::TempDir dir_;
  std::vector<std::string> environment_;
  PtySession session_;
};

// In the help viewer a code that follows a key at once is that key's
// second code: a key and an Esc typed together leave the viewer open. The
// Esc is still in its wait for the rest of a sequence when the viewer
// looks: a sequence that has begun counts as a key waiting.
TEST_F(TerminalSessionInputTest, KeyFollowedAtOnceByEscKeepsTheHelpViewerOpen) {
  Start();
  session_.Write("\x1bOP");  // F1
  ASSERT_TRUE(session_.WaitForText("help line 101")) << session_.ScreenText();
  session_.Write("a\x1b");
  session_.Pump(300);  // well past the Esc's wait
  session_.Write("\x1bOB");  // Down scrolls the help, if it is still open
  EXPECT_TRUE(session_.WaitForText("help line 115", 10000)) << session_.ScreenText();
  EXPECT_FALSE(session_.ScreenContains("help line 101"));
  session_.Write("\x1b");
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) { return !s.ScreenContains("help line"); }))
      << session_.ScreenText();
  session_.Write("\x1b");
  ASSERT_TRUE(session_.WaitExit());
}

// A move report and a click in one read: the look for a waiting key takes
// in the press, and the information window must still see the button.
TEST_F(TerminalSessionInputTest, ClickBehindAMoveReportClosesTheInformationWindow) {
  Start();
  ASSERT_TRUE(session_.WaitForOutput(kMouseOn));
  session_.Write("\x1bOQ");  // F2
  ASSERT_TRUE(session_.WaitForText("Return to Menu")) << session_.ScreenText();
  session_.Write("\x1b[<35;40;12M\x1b[<0;40;12M\x1b[<0;40;12m");
  EXPECT_TRUE(session_.WaitFor([](const PtySession& s) { return !s.ScreenContains("Return to Menu"); }, 10000))
      << session_.ScreenText();
  session_.Write("\x1b");
  ASSERT_TRUE(session_.WaitExit());
}

TEST_F(TerminalSessionInputTest, TheWheelMovesTheBarAsUpAndDownDo) {
  Start();
  ASSERT_TRUE(session_.WaitForOutput(kMouseOn));
  session_.Write("\x1b[<65;40;12M");
  ASSERT_TRUE(session_.WaitForText("Enter-Does two")) << session_.ScreenText();
  session_.Write("\x1b[<64;40;12M");
  ASSERT_TRUE(session_.WaitForText("Enter-Does one")) << session_.ScreenText();
  session_.Write("\x1b");
  ASSERT_TRUE(session_.WaitExit());
}

// Over a slow link the rest of a key comes long after its Esc: ESCDELAY
// gives it the time (the default 50 ms would end the menu at the Esc).
// The gap is well over the default and well under ESCDELAY, so that a busy
// machine cannot move it across either.
TEST_F(TerminalSessionInputTest, EscDelayWaitsForTheRestOfAKeyOverASlowLink) {
  Start({"ESCDELAY=3000"});
  ASSERT_TRUE(session_.WaitForText("Enter-Does one")) << session_.ScreenText();
  session_.Write("\x1b[");
  auto written = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - written < std::chrono::milliseconds(300)) session_.Pump(20);
  session_.Write("B");
  ASSERT_TRUE(session_.WaitForText("Enter-Does two", 10000)) << session_.ScreenText();
  EXPECT_FALSE(session_.Exited());
  session_.Write("\x1b");
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
}

// A terminal that answers the query gets the protocol, and gives its Esc as
// a sequence of its own; the protocol is popped at the end.
TEST_F(TerminalSessionInputTest, KeyboardProtocolIsPushedWhenAnsweredAndPoppedAtTheEnd) {
  Start();
  ASSERT_TRUE(session_.WaitForOutput(kProtocolQuery));
  session_.Write("\x1b[?0u");
  ASSERT_TRUE(session_.WaitForOutput(kProtocolPush));
  session_.Write("\x1b[98;5u");  // Ctrl-B: no key of the menu
  session_.Write("\x1b[27u");
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  std::string after_push = session_.Output().substr(session_.Output().find(kProtocolPush));
  EXPECT_NE(after_push.find(kProtocolPop), std::string::npos);
}

TEST_F(TerminalSessionInputTest, KeyboardProtocolIsPoppedWhenASignalEndsTheProgram) {
  Start();
  ASSERT_TRUE(session_.WaitForOutput(kProtocolQuery));
  session_.Write("\x1b[?0u");
  ASSERT_TRUE(session_.WaitForOutput(kProtocolPush));
  session_.Signal(SIGTERM);
  ASSERT_TRUE(session_.WaitExit());
  std::string after_push = session_.Output().substr(session_.Output().find(kProtocolPush));
  EXPECT_NE(after_push.find(kProtocolPop), std::string::npos);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A terminal that answers the query counts the protocol's levels: a stop
// (SIGTSTP) pops the level and the continue pushes it again; a SIGSTOP,
// which cannot be caught, pops nothing, so its continue pushes nothing.
// Every push has its pop, and keypad mode is off at the end.
TEST_F(TerminalSessionInputTest, KeyboardProtocolStaysBalancedAcrossStopsAndContinues) {
  Start();
  ASSERT_TRUE(session_.WaitForOutput(kProtocolQuery));
  session_.Write("\x1b[?0u");
  ASSERT_TRUE(session_.WaitForOutput(kProtocolPush));
  // The harness's child has no shell to stop it: the kernel drops the
  // stop, and the program takes the terminal again at once.
  size_t mark = session_.Output().size();
  ASSERT_TRUE(session_.Signal(SIGTSTP));
  ASSERT_TRUE(session_.WaitFor([mark](const PtySession& s) {
    size_t pop = s.Output().find(kProtocolPop, mark);
    return pop != std::string::npos && s.Output().find("Second", pop) != std::string::npos;
  })) << session_.ScreenText();
  for (int round = 0; round < 2; ++round) {
    mark = session_.Output().size();
    ASSERT_TRUE(session_.Signal(SIGSTOP));
    ASSERT_TRUE(session_.Signal(SIGCONT));
    ASSERT_TRUE(session_.WaitFor(
        [mark](const PtySession& s) { return s.Output().find("Second", mark) != std::string::npos; }))
        << session_.ScreenText();
  }
  session_.Write("\x1b[27u");
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  const std::string& output = session_.Output();
  EXPECT_EQ(Count(output, kProtocolPush), 2u);
  EXPECT_EQ(Count(output, kProtocolPop), 2u);
  EXPECT_GT(output.rfind(kProtocolPop), output.rfind(kProtocolPush));
  EXPECT_GT(output.rfind("\x1b[?1l\x1b>"), output.rfind("\x1b[?1h\x1b="));  // xterm's rmkx after smkx
}

// The harness's terminal answers only the device attributes: no protocol,
// nothing to pop, and a lone Esc still ends the menu.
TEST_F(TerminalSessionInputTest, TerminalWithoutTheProtocolKeepsItsKeys) {
  Start();
  ASSERT_TRUE(session_.WaitForOutput(kProtocolQuery));
  session_.Write("\x1b");
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(session_.Output().find(kProtocolPush), std::string::npos);
  EXPECT_EQ(session_.Output().find(kProtocolPop), std::string::npos);
}

}  // namespace
}  // namespace kintu
