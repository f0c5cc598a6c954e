/*
 * Drives key and button input through a headless backend: a case queues keys, mouse states and
 * timeouts with the Push calls, then reads them back and checks the results, the clock and the
 * hook calls. Both fixtures install the backend anew in SetUp, which also puts the insert bit,
 * break check and idle hook back to their start values, so one case cannot disturb the next. The
 * mouse fixture adds a mouse and switches button events on before the test body runs, while the
 * plain one checks that clicks are ignored without a mouse.
 */
#include "textscreen/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/program_end.h"
#include "tests/support/headless.h"
#include "textscreen/key_codes.h"
#include "textscreen/mouse.h"

namespace kintu {
namespace {

int g_idle_calls = 0;
// The counter arrives through the hook's untyped argument, so SetIdleHook must be given the
// address of an int.
void CountIdle(void* calls) { ++*static_cast<int*>(calls); }

class KeyboardTest : public ::testing::Test {
 protected:
  explicit KeyboardTest(bool mouse = false) : backend_(mouse) {}
  void SetUp() override {
    backend_.Install();
    // The counter is global and outlives the fixture, so it is cleared before each test.
    g_idle_calls = 0;
  }
  HeadlessBackend backend_;
};

class MouseTest : public KeyboardTest {
 protected:
  MouseTest() : KeyboardTest(true) {}
  void SetUp() override {
    // The base goes first: button events can only be requested from a backend that is already
    // installed.
    KeyboardTest::SetUp();
    EnableButtonEvents();
  }
};

TEST(KeyCodesTest, UsScanCodesOfCharacters) {
  struct Case {
    uint8_t character;
    uint16_t code;
  };
  // The high byte is the scan code, the low byte the character: 'a' is 1Eh 61h, 'A' is 1Eh 41h and
  // Ctrl-A is 1Eh 01h, the same key three times. The last two characters get scan code 0.
  const Case cases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'1', 0x0231}, {'!', 0x0221},
      {'0', 0x0B30}, {' ', 0x3920}, {'/', 0x352F}, {'?', 0x353F}, {'~', 0x297E},
      {'\\', 0x2B5C}, {'[', 0x1A5B}, {'"', 0x2822}, {13, kKeyEnter}, {27, kKeyEscape},
      {9, kKeyTab},  {8, kKeyBackspace}, {1, 0x1E01}, {17, 0x1011}, {26, 0x2C1A},
      {0x84, 0x0084}, {0xE1, 0x00E1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCodeOfCharacter(c.character), c.code) << int(c.character);
  }
}

TEST_F(KeyboardTest, ExtendedKeyGivesZeroThenItsScanCode) {
  backend_.PushKey(kKeyF1);
  backend_.PushText("x");
  backend_.PushKey(kKeyUp);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(GetKey(), 0x3B);
  EXPECT_EQ(GetKey(), 'x');
  // GetKeyCode takes an extended key whole, where GetKey needs two calls.
  EXPECT_EQ(GetKeyCode(), kKeyUp);
  EXPECT_FALSE(KeyWaiting());
  // Reading past the script throws instead of waiting, so one read too many cannot hang the test.
  EXPECT_THROW(GetKey(), ScriptExhausted);
}

TEST_F(KeyboardTest, KeyWaitingLooksWithoutWaitingOrTakingTheKey) {
  EXPECT_FALSE(KeyWaiting());
  backend_.PushTimeout();
  int64_t clock = backend_.ClockMilliseconds();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(backend_.ClockMilliseconds(), clock);  // no time passed, no timeout used
  EXPECT_EQ(backend_.PendingInput(), 1u);
  backend_.PushKey(kKeyEscape);
  SetIdleHook(CountIdle, &g_idle_calls);
  EXPECT_EQ(GetKeyCode(), kKeyEscape);  // the timeout passed first
  // One call for the poll that timed out and one for the poll that found the key.
  EXPECT_EQ(g_idle_calls, 2);
  backend_.PushKey(kKeyEnter);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(GetKeyCode(), kKeyEnter);
}

TEST_F(KeyboardTest, IdleHookOnEveryPollAndOncePerCallAtLeast) {
  SetIdleHook(CountIdle, &g_idle_calls);
  // Starting at 0.250 s, the three timeouts end at 1.000, 2.000 and 3.000 s. With the poll that
  // finds 'a' that makes four hook calls.
  backend_.SetDateTime(2026, 12, 5, 12, 0, 0, 250);
  backend_.PushTimeout(3);
  backend_.PushText("ab");
  EXPECT_EQ(GetKeyCode(), KeyCodeOfCharacter('a'));
  EXPECT_EQ(g_idle_calls, 4);
  // Each idle wait lasts to the start of the next second, never longer.
  EXPECT_EQ(backend_.Now().second, 3);
  EXPECT_EQ(backend_.Now().millisecond, 0);
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(g_idle_calls, 5);
  // The scan code of an extended key is pending: no poll, no hook.
  backend_.PushKey(kKeyF10);
  EXPECT_EQ(GetKey(), 0);
  int before = g_idle_calls;
  EXPECT_EQ(GetKey(), 0x44);
  EXPECT_EQ(g_idle_calls, before);
  EXPECT_GT(backend_.PresentCount(), 0);
}

// With the check on, Ctrl-Break ends the program inside the read. The end arrives as an exception,
// so FAIL is reached only if the read returns.
TEST_F(KeyboardTest, BreakCheckEndsTheProgramOnKeyZero) {
  EXPECT_TRUE(BreakCheck());
  backend_.PushKey(kKeyCtrlBreak);
  try {
    GetKeyCode();
    FAIL() << "the program went on";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  // With the check off it is read like an extended key whose two halves are both zero.
  SetBreakCheck(false);
  backend_.PushKey(kKeyCtrlBreak);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 0);
  backend_.PushKey(kKeyCtrlBreak);
  EXPECT_EQ(GetKeyCode(), kKeyCtrlBreak);
}

TEST_F(KeyboardTest, ClosedInputEndsTheProgramWithZero) {
  backend_.PushClosed();
  try {
    GetKey();
    FAIL() << "the program went on";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
}

TEST_F(KeyboardTest, InsertBitAndResetToProgramStart) {
  SetInsertBit(true);
  SetBreakCheck(false);
  SetIdleHook(CountIdle, &g_idle_calls);
  EXPECT_TRUE(InsertBit());
  // A second Install stands for a new program start and must undo all three settings made above.
  backend_.Install();
  EXPECT_FALSE(InsertBit());
  EXPECT_TRUE(BreakCheck());
  EXPECT_EQ(GetIdleHook(), nullptr);
}

TEST_F(KeyboardTest, WithoutMouseButtonsAreNoKeys) {
  EXPECT_FALSE(MousePresent());
  EnableButtonEvents();
  EXPECT_EQ(backend_.MouseReportRequests(), 0);
  // The click is passed over and the Enter behind it is what the read returns.
  backend_.PushClick(5, 5);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(GetKeyOrButton(), kKeyEnter);
  EXPECT_FALSE(ButtonDown());
  EXPECT_EQ(TakeButton(), 0);
  ShowPointer();
  EXPECT_FALSE(PointerShown());
}

TEST_F(MouseTest, ButtonCombinationsBecomePseudoKeysAtRelease) {
  EXPECT_EQ(backend_.MouseReportRequests(), 1);
  // Enabling twice must not ask for mouse reports a second time.
  EnableButtonEvents();
  EXPECT_EQ(backend_.MouseReportRequests(), 1);
  struct Case {
    std::vector<uint8_t> states;  // buttons held after each event
    uint16_t key;
  };
  const uint8_t L = kLeftButton, R = kRightButton, M = kMiddleButton;
  // The pseudo key names the largest set of buttons held at once before all are up. L, L+R, R,
  // none gives left-right, because the shrinking set at the end does not replace the larger one.
  const Case cases[] = {
      {{L, 0}, kMouseLeft},
      {{R, 0}, kMouseRight},
      {{M, 0}, kMouseMiddle},
      {{L, L | R, R, 0}, kMouseLeftRight},  // reported at the release of both
      {{L | M, 0}, kMouseLeftMiddle},
      {{R, R | M, M, 0}, kMouseRightMiddle},
      {{L, L | R, L | R | M, R, 0}, kMouseAll},
      {{L, R, 0}, kMouseLeft},  // equals: the first one seen
      {{M, L | R | M, R | M, 0}, kMouseAll},
  };
  for (const Case& c : cases) {
    for (uint8_t state : c.states) backend_.PushMouse(10, 10, state);
    EXPECT_EQ(GetKeyOrButton(), c.key);
    EXPECT_FALSE(ButtonDown());
    // The release has been taken from the queue too, so nothing spills into the next case.
    EXPECT_EQ(backend_.PendingInput(), 0u);
  }
}

TEST_F(MouseTest, ButtonDownFollowsTheLastEventAndTakeButtonWaitsForRelease) {
  backend_.PushMouse(3, 8, kLeftButton);
  backend_.PushMouse(4, 8, kLeftButton | kRightButton);
  backend_.PushMouse(4, 8, 0);
  backend_.PushText("k");
  EXPECT_FALSE(KeyWaiting());  // stopped at the press
  EXPECT_TRUE(ButtonDown());
  // Reads on to the release, so the right button that joined later counts, and 'k' stays queued.
  EXPECT_EQ(TakeButton(), kMouseLeftRight);
  EXPECT_FALSE(ButtonDown());
  uint8_t column = 0, row = 0;
  ButtonPressCell(&column, &row);
  // The cell of the first press is kept, although the pointer had moved to column 4 before the
  // release.
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 8);
  EXPECT_EQ(GetKeyOrButton(), KeyCodeOfCharacter('k'));
}

// A press whose release never comes (a lost report, a terminal that sends
// presses only) must not hold the keyboard: a key ends the hold, without a
// combination, and is read as the key.
TEST_F(MouseTest, KeyWhileAButtonIsHeldEndsTheHoldAndCounts) {
  backend_.PushMouse(3, 8, kLeftButton);
  backend_.PushKey(kKeyEscape);
  EXPECT_EQ(GetKeyOrButton(), kKeyEscape);
  EXPECT_FALSE(ButtonDown());
  // The hold is over for good: its late release changes nothing, and the
  // next click counts from its own press.
  backend_.PushMouse(3, 8, 0);
  backend_.PushClick(5, 9, kRightButton);
  EXPECT_EQ(GetKeyOrButton(), kMouseRight);
  uint8_t column = 0, row = 0;
  ButtonPressCell(&column, &row);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 9);
  // Keys typed behind a press alone: every one arrives, none is eaten.
  backend_.PushMouse(7, 7, kLeftButton);
  backend_.PushText("ab");
  // The 'a' ends the hold without a combination, hence 0, but stays unread for the next call.
  EXPECT_EQ(TakeButton(), 0);
  EXPECT_EQ(GetKeyOrButton(), KeyCodeOfCharacter('a'));
  EXPECT_EQ(GetKeyOrButton(), KeyCodeOfCharacter('b'));
}

TEST_F(MouseTest, PointerIsClampedIntoItsLimitAndReportedRelativeToIt) {
  backend_.PushMouse(1, 1, 0);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(CurrentPointer().known);
  // The pointer at row 1 lies above the new top row 6 and is moved there at once; relative to the
  // limit that is row 1 again.
  LimitPointer(1, 6, 80, 25);
  uint8_t column = 0, row = 0;
  GetPointerCell(&column, &row);  // moved into the limit
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(CurrentPointer().row, 6);

  LimitPointer(16, 9, 64, 21);
  backend_.PushClick(70, 3);  // outside: counts at the nearest cell inside
  EXPECT_EQ(GetKeyOrButton(), kMouseLeft);
  ButtonPressCell(&column, &row);
  // Column 70 is clamped to 64, and 64 - 16 + 1 = 49. Row 3 is clamped to 9, which is row 1 of the
  // limit.
  EXPECT_EQ(column, 49);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(CurrentPointer().column, 64);
  EXPECT_EQ(CurrentPointer().row, 9);

  // Takes cells relative to the limit: 16 + 2 - 1 = 17 and 9 + 3 - 1 = 11 on the screen.
  MovePointer(2, 3);
  GetPointerCell(&column, &row);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(CurrentPointer().column, 17);
  EXPECT_EQ(CurrentPointer().row, 11);

  // Left beyond right, right beyond 80, a left edge of 0 and bottom beyond 25: each is refused
  // whole and the former limit stays.
  for (Rect bad : {Rect{10, 5, 9, 8}, Rect{1, 1, 81, 25}, Rect{0, 1, 5, 5}, Rect{1, 20, 5, 26}}) {
    LimitPointer(bad.left, bad.top, bad.right, bad.bottom);
    Rect limit = GetPointerLimit();
    EXPECT_EQ(limit.left, 16);
    EXPECT_EQ(limit.top, 9);
    EXPECT_EQ(limit.right, 64);
    EXPECT_EQ(limit.bottom, 21);
  }
}

TEST_F(MouseTest, PointerShowsAndHidesWithoutACount) {
  EXPECT_FALSE(PointerShown());
  EXPECT_FALSE(CurrentPointer().known);  // nothing reported yet
  ShowPointer();
  ShowPointer();
  EXPECT_TRUE(PointerShown());
  // One hide undoes two shows, and below one show undoes two hides.
  HidePointer();
  EXPECT_FALSE(PointerShown());
  HidePointer();
  ShowPointer();
  EXPECT_TRUE(PointerShown());
  backend_.PushMouse(30, 12, 0);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(GetKeyCode(), kKeyEnter);
  // The pointer state is handed over with the screen that is presented while the read waits.
  EXPECT_TRUE(backend_.PresentedPointer().shown);
  EXPECT_TRUE(backend_.PresentedPointer().known);
  EXPECT_EQ(backend_.PresentedPointer().column, 30);
  EXPECT_EQ(backend_.PresentedPointer().row, 12);
}

}  // namespace
}  // namespace kintu
