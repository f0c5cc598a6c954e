/*
 * Checks which command code the pick list's key table gives for a key, how AddPickKey changes that
 * table, and when EnablePickMouse switches the input routine. Keys are queued in the headless
 * backend and then read with ReadCommand from the shared table of ThePickList(), so a binding
 * stays in force for the next step until ResetPickList(). The table has a fixed size, and an
 * addition that does not fit is refused.
 */
#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/pick_list_fixture.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

using PickKeysTest = PickListTest;
using PickKeysMouseTest = PickListMouseTest;

// Reads one command from the pick list's table with the scripted keys.
uint8_t PickCommandOf(HeadlessBackend& backend, std::initializer_list<uint16_t> keys) {
  // The keys must be queued before ReadCommand asks for them. A sequence such as Ctrl-Q R takes
  // two keys but gives one command.
  for (uint16_t key : keys) backend.PushKey(key);
  uint16_t last = 0;
  return ReadCommand(ThePickList().key_table, GetKeyCode, &last);
}

TEST_F(PickKeysTest, DefaultKeyTable) {
  struct Binding {
    std::initializer_list<uint16_t> keys;
    uint8_t command;
  } bindings[] = {
      {{kKeyUp}, 2},          {{kKeyDown}, 3},        {{kKeyPageUp}, 4},
      {{kKeyPageDown}, 5},    {{kKeyLeft}, 6},        {{kKeyRight}, 7},
      {{kKeyF1}, 10},         {{kKeyHome}, 11},       {{kKeyEnd}, 12},
      {{0x1205}, 2},          {{0x1117}, 2},          {{0x2D18}, 3},
      {{0x2C1A}, 3},          {{0x1312}, 4},          {{0x2E03}, 5},
      {{0x1F13}, 6},          {{0x2004}, 7},          {{kKeyEscape}, 8},
      {{kKeyEnter}, 9},       {{kCtrlQ, 0x1312}, 11}, {{kCtrlQ, 0x2E03}, 12},
      {{kMouseLeft}, 13},     {{kMouseRight}, 8},     {{kMouseLeftRight}, 10},
      {{kMouseMiddle}, 0},    {{kKeyF2}, 0},          {{0x1E61}, 1},
  };
  // The high byte of a key code is the scan code and the low byte the character: 0x1205 is Ctrl-E.
  // Keys without a binding give 0, and the plain letter 0x1E61 gives 1.
  for (const Binding& b : bindings) {
    EXPECT_EQ(PickCommandOf(backend_, b.keys), b.command) << std::hex << *b.keys.begin();
  }
  EXPECT_EQ(backend_.PendingInput(), 0u);
}

TEST_F(PickKeysTest, AddPickKeyOnTheDefaultTable) {
  ASSERT_TRUE(AddPickKey(PickCommand::kUser1, 1, kKeyF2));
  EXPECT_EQ(PickCommandOf(backend_, {kKeyF2}), 14);
  // Binding a key again replaces its command, and command 0 unbinds it.
  ASSERT_TRUE(AddPickKey(PickCommand::kUser2, 1, kKeyF2));
  EXPECT_EQ(PickCommandOf(backend_, {kKeyF2}), 15);
  ASSERT_TRUE(AddPickKey(0, 1, kKeyF2));
  EXPECT_EQ(PickCommandOf(backend_, {kKeyF2}), 0);

  uint8_t before[kPickKeyTableSize];
  std::copy(std::begin(ThePickList().key_table), std::end(ThePickList().key_table), before);
  // Ctrl-Q already begins two-key sequences and cannot be a command by itself. Lengths of 0 and 3
  // keys are refused as well.
  EXPECT_FALSE(AddPickKey(PickCommand::kUser1, 1, kCtrlQ));
  EXPECT_FALSE(AddPickKey(PickCommand::kUser1, 0, kKeyF3));
  EXPECT_FALSE(AddPickKey(PickCommand::kUser1, 3, kKeyF3, kKeyF4));
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), ThePickList().key_table));

  // 86 of 101 bytes are in use: three more keys of two bytes fit, or five of one.
  ResetPickList();
  // Of the 15 free bytes, a one-byte key takes 3 and a two-byte key 4. Three of the latter use 12,
  // and a fourth would need 16.
  EXPECT_TRUE(AddPickKey(14, 1, kKeyF2));
  EXPECT_TRUE(AddPickKey(15, 1, kKeyF3));
  EXPECT_TRUE(AddPickKey(16, 1, kKeyF4));
  EXPECT_FALSE(AddPickKey(17, 1, kKeyF5));
  EXPECT_EQ(ThePickList().key_table[kPickKeyTableCapacity], 0);
  ResetPickList();
  for (uint8_t character : {0x01, 0x02, 0x06, 0x07, 0x0B}) {
    EXPECT_TRUE(AddPickKey(14, 1, character)) << int(character);
  }
  EXPECT_FALSE(AddPickKey(14, 1, 0x0C));
}

TEST_F(PickKeysTest, EnablePickMouseWithoutADriverChangesNothing) {
  EnablePickMouse();
  EXPECT_FALSE(ThePickList().mouse_on);
  EXPECT_EQ(ThePickList().read_key, &GetKeyCode);
  EXPECT_EQ(backend_.MouseReportRequests(), 0);
}

TEST_F(PickKeysMouseTest, EnablePickMouseSwitchesTheMouseOn) {
  EXPECT_TRUE(ThePickList().mouse_on);
  EXPECT_EQ(ThePickList().read_key, &GetKeyOrButton);
  EXPECT_EQ(backend_.MouseReportRequests(), 1);
}

}  // namespace
}  // namespace kintu
