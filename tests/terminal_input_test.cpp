// Terminal input: key sequences to PC key codes, mouse reports to events,
// the lone Esc, and the keys of a real pseudo terminal in raw mode.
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
#include "tests/support/pty_session.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/program_end.h"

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
    int null_out = dup(fds_[1]);  // mouse requests go nowhere that matters
    out_ = null_out;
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
    close(out_);
    out_ = open("/dev/null", O_WRONLY);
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
  uint16_t code;
};

// What a user's keys send (normal and application cursor modes, the
// variants of terminal emulators) and the code a PC BIOS gives.
const KeyCase kKeyCases[] = {
    {"\x1b[A", kKeyUp}, {"\x1bOA", kKeyUp}, {"\x1b[B", kKeyDown}, {"\x1bOB", kKeyDown},
    {"\x1b[D", kKeyLeft}, {"\x1bOD", kKeyLeft}, {"\x1b[C", kKeyRight}, {"\x1bOC", kKeyRight},
    {"\x1b[H", kKeyHome}, {"\x1bOH", kKeyHome}, {"\x1b[1~", kKeyHome}, {"\x1b[F", kKeyEnd},
    {"\x1bOF", kKeyEnd}, {"\x1b[4~", kKeyEnd}, {"\x1b[5~", kKeyPageUp}, {"\x1b[6~", kKeyPageDown},
    {"\x1b[2~", kKeyInsert}, {"\x1b[3~", kKeyDelete},
    {"\x1b[1;5D", kKeyCtrlLeft}, {"\x1b[1;5C", kKeyCtrlRight}, {"\x1b[1;5F", kKeyCtrlEnd},
    {"\x1b[1;5H", kKeyCtrlHome},
    {"\x1bOP", kKeyF1}, {"\x1bOQ", kKeyF2}, {"\x1bOR", kKeyF3}, {"\x1bOS", kKeyF4},
    {"\x1b[11~", kKeyF1}, {"\x1b[15~", kKeyF5}, {"\x1b[17~", kKeyF6}, {"\x1b[18~", kKeyF7},
    {"\x1b[19~", kKeyF8}, {"\x1b[20~", kKeyF9}, {"\x1b[21~", kKeyF10}, {"\x1b[23~", kKeyF11},
    {"\x1b[24~", kKeyF12}, {"\x1b[1;2P", 0x5400}, {"\x1b[15;5~", 0x6200},
    {"\r", kKeyEnter}, {"\t", kKeyTab}, {"\x1b[Z", 0x0F00}, {"\x7f", kKeyBackspace},
    {"\x08", kKeyBackspace},
    {"\x01", 0x1E01}, {"\x03", 0x2E03}, {"\x11", 0x1011}, {"\x13", 0x1F13}, {"\x1a", 0x2C1A},
    {"\n", 0x240A}, {"\x1c", kKeyCtrlBreak}, {"\x1d", 0x1A1D},
    {"a", 0x1E61}, {"A", 0x1E41}, {"1", 0x0231}, {" ", 0x3920}, {"~", 0x297E}, {"/", 0x352F},
    {"\x1bx", 0x2D00},
};

TEST(TerminalInputTest, KeySequencesGiveTheirPcCodes) {
  PipeInput pipe;
  for (const KeyCase& key : kKeyCases) {
    pipe.Type(key.bytes);
    InputEvent event = pipe.input().Wait(2000);
    EXPECT_EQ(event.kind, InputEvent::Kind::kKey) << testing::PrintToString(std::string(key.bytes));
    EXPECT_EQ(event.key, key.code) << testing::PrintToString(std::string(key.bytes));
  }
}

TermKeyKey Key(TermKeyType type, long value, int modifiers = 0) {
  TermKeyKey key{};
  key.type = type;
  key.modifiers = modifiers;
  if (type == TERMKEY_TYPE_UNICODE) key.code.codepoint = value;
  if (type == TERMKEY_TYPE_FUNCTION) key.code.number = static_cast<int>(value);
  if (type == TERMKEY_TYPE_KEYSYM) key.code.sym = static_cast<TermKeySym>(value);
  return key;
}

TEST(TerminalInputTest, DecodedKeysWithModifiersGiveTheBiosCodes) {
  struct Case {
    TermKeyKey key;
    std::vector<uint16_t> codes;
  };
  const Case cases[] = {
      {Key(TERMKEY_TYPE_KEYSYM, TERMKEY_SYM_UP, TERMKEY_KEYMOD_CTRL), {0x8D00}},
      {Key(TERMKEY_TYPE_KEYSYM, TERMKEY_SYM_LEFT, TERMKEY_KEYMOD_SHIFT), {kKeyLeft}},
      {Key(TERMKEY_TYPE_KEYSYM, TERMKEY_SYM_PAGEUP, TERMKEY_KEYMOD_CTRL), {0x8400}},
      {Key(TERMKEY_TYPE_KEYSYM, TERMKEY_SYM_KPENTER), {kKeyEnter}},
      {Key(TERMKEY_TYPE_KEYSYM, TERMKEY_SYM_BEGIN), {}},  // keypad 5: no PC code
      {Key(TERMKEY_TYPE_FUNCTION, 13), {0x5400}},          // xterm's Shift-F1
      {Key(TERMKEY_TYPE_FUNCTION, 25), {0x5E00}},          // Ctrl-F1
      {Key(TERMKEY_TYPE_FUNCTION, 49), {0x6800}},          // Alt-F1
      {Key(TERMKEY_TYPE_FUNCTION, 40), {}},
      {Key(TERMKEY_TYPE_FUNCTION, 12, TERMKEY_KEYMOD_ALT), {0x8C00}},
      {Key(TERMKEY_TYPE_UNICODE, 'x', TERMKEY_KEYMOD_ALT), {0x2D00}},
      {Key(TERMKEY_TYPE_UNICODE, '1', TERMKEY_KEYMOD_ALT), {kKeyEscape, 0x0231}},
      {Key(TERMKEY_TYPE_KEYSYM, TERMKEY_SYM_ESCAPE, TERMKEY_KEYMOD_ALT), {kKeyEscape, kKeyEscape}},
      {Key(TERMKEY_TYPE_UNICODE, 'c', TERMKEY_KEYMOD_CTRL), {0x2E03}},
      {Key(TERMKEY_TYPE_UNICODE, ']', TERMKEY_KEYMOD_CTRL), {0x1A1D}},
      {Key(TERMKEY_TYPE_UNICODE, ' ', TERMKEY_KEYMOD_CTRL), {0x0300}},
      {Key(TERMKEY_TYPE_UNICODE, 0x2591), {0x00B0}},  // light shade, no scan code
      {Key(TERMKEY_TYPE_UNICODE, 0x20AC), {}},
  };
  for (const Case& c : cases) {
    uint16_t codes[2] = {0xFFFF, 0xFFFF};
    int count = PcKeyCodes(c.key, nullptr, codes);
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + count), c.codes)
        << c.key.type << " " << c.key.code.codepoint << " mods " << c.key.modifiers;
  }
}

TEST(TerminalInputTest, TerminalWithoutUtf8DeliversItsBytesAsCodePage437) {
  TerminalProfile latin1;
  BuildGlyphTables("ISO-8859-1", &latin1);
  uint16_t code = 0;
  ASSERT_TRUE(PcKeyCode(Key(TERMKEY_TYPE_UNICODE, 0xE9), latin1.typed_high_byte, &code));
  EXPECT_EQ(code & 0xFF, 0x82);
  EXPECT_FALSE(PcKeyCode(Key(TERMKEY_TYPE_UNICODE, 0xA4), latin1.typed_high_byte, &code));
}

TEST(TerminalInputTest, CharactersComeAsCodePage437AndOthersAreDropped) {
  PipeInput pipe;
  // é, ─ and ° are in the code page; € and the emoji are not.
  pipe.Type("\xc3\xa9\xe2\x82\xac\xe2\x94\x80\xf0\x9f\x98\x80\xc2\xb0");
  std::vector<uint16_t> characters;
  for (;;) {
    InputEvent event = pipe.input().Wait(300);
    if (event.kind == InputEvent::Kind::kNone) break;
    characters.push_back(event.key & 0xFF);
  }
  EXPECT_EQ(characters, (std::vector<uint16_t>{0x82, 0xC4, 0xF8}));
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

TEST(TerminalInputTest, SequencesThatCrashTheDecoderAreDropped) {
  // Found by fuzzing: termkey read far outside its tables for these.
  PipeInput pipe;
  pipe.Type("\x1b[ A\x1b[?A\x9b,E\x1b[;5u\x1b[12 #0R" "\x1b[A");
  InputEvent event = pipe.input().Wait(2000);
  EXPECT_EQ(event.kind, InputEvent::Kind::kKey);
  EXPECT_EQ(event.key, kKeyUp);
  EXPECT_EQ(pipe.input().Wait(100).kind, InputEvent::Kind::kNone);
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

struct MouseCase {
  const char* bytes;
  uint8_t column;
  uint8_t row;
  uint8_t buttons;
};

TEST(TerminalInputTest, MouseReportsGiveCellsAndTheButtonsHeldAfterEachEvent) {
  PipeInput pipe;
  const MouseCase cases[] = {
      {"\x1b[<35;3;4M", 3, 4, 0},                // motion, nothing held
      {"\x1b[<0;10;5M", 10, 5, kLeftButton},     // left down
      {"\x1b[<32;11;5M", 11, 5, kLeftButton},    // dragged
      {"\x1b[<2;11;5M", 11, 5, kLeftButton | kRightButton},
      {"\x1b[<1;11;6M", 11, 6, kLeftButton | kRightButton | kMiddleButton},
      {"\x1b[<0;12;6m", 12, 6, kRightButton | kMiddleButton},  // left up
      {"\x1b[<64;12;6M\x1b[<2;12;7m", 12, 7, kMiddleButton},     // wheel dropped, right up
      {"\x1b[<1;12;7m", 12, 7, 0},
      {"\x1b[<4;1;1M", 1, 1, kLeftButton},       // Shift held: still the left button
      {"\x1b[<3;2;2M", 2, 2, 0},                 // a release naming no button
      {"\x1b[<0;300;999M", 255, 255, kLeftButton},
      {"\x1b[<0;300;999m", 255, 255, 0},
  };
  for (const MouseCase& c : cases) {
    pipe.Type(c.bytes);
    InputEvent event = pipe.input().Wait(2000);
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(event.kind, InputEvent::Kind::kMouse);
    EXPECT_EQ(event.column, c.column);
    EXPECT_EQ(event.row, c.row);
    EXPECT_EQ(event.buttons, c.buttons);
  }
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
