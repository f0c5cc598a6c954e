// The terminal input's loop around the decoder: reads from a pipe, the lone
// Esc after its wait, time limits and the end of the input, bursts, and the
// keys of a real pseudo terminal in raw mode. The decoding itself is in
// input_decoder_test.cpp.
#include "posix/terminal_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "posix/posix_program.h"
#include "posix/system_clock.h"
#include "posix/terminal_profile.h"
#include "services/program_end.h"
#include "tests/support/pty_session.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"

namespace kintu {
namespace {

// A TerminalInput reading from a pipe, with xterm's key sequences.
class PipeInput {
 public:
  explicit PipeInput(bool mouse = true, bool clear_opt_out = true) {
    setenv("TERM", "xterm-256color", 1);
    if (clear_opt_out) unsetenv("KINTU_NOMOUSE");
    EXPECT_TRUE(LoadTerminalProfile("xterm-256color", &profile_));
    BuildGlyphTables("UTF-8", &profile_);
    profile_.has_mouse = mouse;
    EXPECT_EQ(pipe(fds_), 0);
    out_ = open("/dev/null", O_WRONLY);  // keypad and mouse requests go nowhere
    input_ = new TerminalInput(fds_[0], out_, profile_, -1, nullptr);
  }
  ~PipeInput() {
    delete input_;
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
    close(out_);
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void Hang() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  TerminalInput& input() { return *input_; }

 private:
  TerminalProfile profile_;
  int fds_[2] = {-1, -1};
  int out_ = -1;
  TerminalInput* input_ = nullptr;
};

struct KeyCase {
  const char* bytes;
  std::vector<uint16_t> codes;
};

// A few keys through the whole loop (the decoder's tables have them all):
// one read may give two codes.
const KeyCase kKeyCases[] = {
    {"\x1b[A", {kKeyUp}}, {"\x1bOP", {kKeyF1}}, {"\x1b[1;5D", {kKeyCtrlLeft}}, {"\r", {kKeyEnter}},
    {"a", {0x1E61}}, {"\x1bx", {0x2D00}}, {"\x1b" "1", {kKeyEscape, 0x0231}},
    {"\xc3\xa9", {0x0082}}, {"\x1b[27u", {kKeyEscape}},
};

TEST(TerminalInputTest, KeySequencesGiveTheirPcCodes) {
  PipeInput pipe;
  for (const KeyCase& key : kKeyCases) {
    pipe.Type(key.bytes);
    for (uint16_t code : key.codes) {
      InputEvent event = pipe.input().Wait(2000);
      EXPECT_EQ(event.kind, InputEvent::Kind::kKey) << testing::PrintToString(std::string(key.bytes));
      EXPECT_EQ(event.key, code) << testing::PrintToString(std::string(key.bytes));
    }
  }
  EXPECT_EQ(pipe.input().Wait(0).kind, InputEvent::Kind::kNone);
}

TEST(TerminalInputTest, BrokenAndUnknownInputIsDroppedWithoutLosingWhatFollows) {
  PipeInput pipe;
  pipe.Type("\xc3(\x1b[99;99z\xff\xfe" "q");
  uint16_t last = 0;
  for (int i = 0; i < 10; ++i) {
    InputEvent event = pipe.input().Wait(300);
    if (event.kind == InputEvent::Kind::kNone) break;
    if (event.kind == InputEvent::Kind::kKey) last = event.key;
  }
  EXPECT_EQ(last, 0x1071);
}

TEST(TerminalInputTest, LoneEscapeIsDeliveredAfterTheWaitAndSplitSequencesAreJoined) {
  PipeInput pipe;
  pipe.input().SetEscapeWait(2000);
  // The rest of the sequence comes after a look that found only its start.
  pipe.Type("\x1b");
  EXPECT_EQ(pipe.input().Wait(0).kind, InputEvent::Kind::kNone);
  pipe.Type("[A");
  EXPECT_EQ(pipe.input().Wait(1000).key, kKeyUp);

  pipe.input().SetEscapeWait(20);
  pipe.Type("\x1b");
  // A wait without limit must not hang on the lone Esc.
  InputEvent event = pipe.input().Wait(-1);
  EXPECT_EQ(event.kind, InputEvent::Kind::kKey);
  EXPECT_EQ(event.key, kKeyEscape);
  // Two Escs in a row are two keys.
  pipe.Type("\x1b\x1b");
  EXPECT_EQ(pipe.input().Wait(-1).key, kKeyEscape);
  EXPECT_EQ(pipe.input().Wait(-1).key, kKeyEscape);
}

TEST(TerminalInputTest, WaitReturnsNothingAfterItsTimeAndClosedAtTheEnd) {
  PipeInput pipe;
  EXPECT_EQ(pipe.input().Wait(30).kind, InputEvent::Kind::kNone);
  pipe.Type("z");
  pipe.Hang();
  EXPECT_EQ(pipe.input().Wait(1000).key, 0x2C7A);  // what came before the end still counts
  EXPECT_EQ(pipe.input().Wait(1000).kind, InputEvent::Kind::kClosed);
  EXPECT_EQ(pipe.input().Wait(-1).kind, InputEvent::Kind::kClosed);
}

TEST(TerminalInputTest, BurstOfMouseReportsIsDecodedInFull) {
  PipeInput pipe;
  std::string burst;
  for (int i = 1; i <= 2000; ++i) {
    burst += "\x1b[<35;" + std::to_string(i % 80 + 1) + ";" + std::to_string(i % 25 + 1) + "M";
  }
  burst += "\x1b[<35;7;9";  // the last report arrives in two pieces
  pipe.input().SetEscapeWait(10000);
  std::thread writer([&] {
    pipe.Type(burst);
    pipe.Type("Mk");
  });
  int reports = 0;
  InputEvent event;
  for (;;) {
    event = pipe.input().Wait(2000);
    if (event.kind != InputEvent::Kind::kMouse) break;
    ++reports;
  }
  writer.join();
  EXPECT_EQ(reports, 2001);
  EXPECT_EQ(event.key, 0x256B);
}

// Mouse presence follows the terminal's entry and KINTU_NOMOUSE.
TEST(TerminalInputTest, MouseIsPresentOnlyWithReportsAndWithoutOptOut) {
  EXPECT_TRUE(PipeInput(true).input().MousePresent());
  EXPECT_FALSE(PipeInput(false).input().MousePresent());
  setenv("KINTU_NOMOUSE", "1", 1);
  EXPECT_FALSE(PipeInput(true, false).input().MousePresent());
  unsetenv("KINTU_NOMOUSE");
}

class NullDisplay final : public Display {
 public:
  void Present(const Screen&, const CursorState&, const PointerState&) override {}
};

TEST(TerminalInputTest, ButtonCombinationFromTheTerminalBecomesItsPseudoKey) {
  PipeInput pipe;
  NullDisplay display;
  SystemClock clock;
  InstallBackends({&display, &pipe.input(), &clock});
  EnableButtonEvents();
  pipe.Type("\x1b[<0;20;12M\x1b[<2;21;12M\x1b[<0;21;12m\x1b[<2;21;12m");
  EXPECT_EQ(GetKeyOrButton(), kMouseLeftRight);
  uint8_t column = 0, row = 0;
  ButtonPressCell(&column, &row);
  EXPECT_EQ(column, 20);
  EXPECT_EQ(row, 12);
  InstallBackends({});
}

// A child in a real pseudo terminal reads keys through the program's start-up
// and reports each code on a pipe.
class TerminalKeysTest : public testing::Test {
 protected:
  void StartReader(bool break_check) {
    ASSERT_EQ(pipe(codes_), 0);
    int write_end = codes_[1];
    ASSERT_TRUE(session_.StartFunction([write_end, break_check] {
      if (!StartTerminal()) return 9;
      SetBreakCheck(break_check);
      ssize_t ready = write(write_end, "R", 1);
      (void)ready;
      for (;;) {
        uint16_t code = GetKeyCode();
        if (write(write_end, &code, sizeof code) != sizeof code) return 8;
        if (code == kKeyEnter) break;
      }
      EndProgram(5);
    }));
    close(codes_[1]);
    char ready = 0;
    ASSERT_EQ(read(codes_[0], &ready, 1), 1);
  }
  ~TerminalKeysTest() override { close(codes_[0]); }

  uint16_t NextCode() {
    uint16_t code = 0xFFFF;
    EXPECT_EQ(read(codes_[0], &code, sizeof code), static_cast<ssize_t>(sizeof code));
    return code;
  }

  PtySession session_;
  int codes_[2] = {-1, -1};
};

TEST_F(TerminalKeysTest, SignalAndFlowControlKeysArriveAsKeys) {
  StartReader(false);
  // Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q, Ctrl-\ and an Up in the keypad mode the
  // program asked for.
  session_.Write("\x03\x1a\x13\x11\x1c\x1bOA\r");
  for (uint16_t expected : {0x2E03, 0x2C1A, 0x1F13, 0x1011, 0x0000, 0x4800, 0x1C0D}) {
    EXPECT_EQ(NextCode(), expected);
  }
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 5);
}

TEST_F(TerminalKeysTest, CtrlBackslashEndsTheProgramWhileBreakCheckIsOn) {
  StartReader(true);
  session_.Write("x\x1c");
  EXPECT_EQ(NextCode(), 0x2D78);
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_TRUE(SameTerminalModes(session_.TermiosAtStart(), session_.TermiosNow()));
}

}  // namespace
}  // namespace kintu
