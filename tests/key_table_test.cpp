#include "widgets/key_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "textscreen/key_codes.h"

namespace kintu {
namespace {

// Keys that the reader hands out one by one; reading past them is a fault.
std::deque<uint16_t> pending_keys;
int keys_read = 0;

uint16_t ScriptedKey() {
  EXPECT_FALSE(pending_keys.empty()) << "read a key that was never typed";
  if (pending_keys.empty()) return 0xFFFF;
  uint16_t key = pending_keys.front();
  pending_keys.pop_front();
  ++keys_read;
  return key;
}

struct Outcome {
  uint8_t command;
  uint16_t last_key;
  int keys_read;
};

Outcome Read(const uint8_t* table, std::vector<uint16_t> keys) {
  pending_keys.assign(keys.begin(), keys.end());
  keys_read = 0;
  uint16_t last = 0;
  uint8_t command = ReadCommand(table, ScriptedKey, &last);
  return {command, last, keys_read};
}

constexpr uint16_t kCtrlQ = 0x1011;
constexpr uint16_t kCtrlR = 0x1312;

// (Ctrl-Q Ctrl-R -> 11), (Enter -> 9), end mark, spare zeros.
struct SmallTable {
  uint8_t bytes[16] = {3, 0x11, 0x12, 11, 2, 0x0D, 9};
};

TEST(ReadCommandTest, SequencesFoldingAndUnboundKeys) {
  SmallTable table;
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    uint8_t command;
    int keys_read;
  } cases[] = {
      {"Ctrl-Q then r", {kCtrlQ, 0x1372}, 11, 2},
      {"Ctrl-Q then R", {kCtrlQ, 0x1352}, 11, 2},
      {"Ctrl-Q then Ctrl-R", {kCtrlQ, kCtrlR}, 11, 2},
      {"Ctrl-Q then x completes nothing", {kCtrlQ, 0x2D78}, 0, 2},
      {"Ctrl-Q then an extended key", {kCtrlQ, kKeyF5}, 0, 2},
      {"Enter", {kKeyEnter}, 9, 1},
      {"q is an ordinary character", {0x1071}, 1, 1},
      {"a blank is an ordinary character", {0x3920}, 1, 1},
      {"character FFh is ordinary", {0x00FF}, 1, 1},
      {"unbound extended key", {kKeyF5}, 0, 1},
      {"7Fh is no ordinary character", {0x0E7F}, 0, 1},
      {"unbound control character", {0x1E01}, 0, 1},
      {"r alone is not folded", {0x1372}, 1, 1},
  };
  for (const Case& c : cases) {
    Outcome got = Read(table.bytes, c.keys);
    EXPECT_EQ(got.command, c.command) << c.what;
    EXPECT_EQ(got.keys_read, c.keys_read) << c.what;
    EXPECT_EQ(got.last_key, c.keys.back()) << c.what;
  }
}

TEST(ReadCommandTest, FirstEntryWinsAndExtendedKeysTakeTwoBytes) {
  // F1 -> 10, then a later, shadowed F1 -> 20, then Ctrl-K F1 -> 30.
  uint8_t table[24] = {3, 0, 0x3B, 10, 3, 0, 0x3B, 20, 4, 0x0B, 0, 0x3B, 30};
  EXPECT_EQ(Read(table, {kKeyF1}).command, 10);
  Outcome sequence = Read(table, {0x250B, kKeyF1});
  EXPECT_EQ(sequence.command, 30);
  EXPECT_EQ(sequence.keys_read, 2);
}

TEST(AddKeyCommandTest, RefusesBadCountsAndShadowingSequences) {
  SmallTable table;
  SmallTable before = table;
  for (uint8_t count : {0, 3}) {
    EXPECT_FALSE(AddKeyCommand(table.bytes, 15, 5, count, 0x1E01, 0x1E01)) << int(count);
  }
  // Ctrl-Q alone begins the bound Ctrl-Q sequence.
  EXPECT_FALSE(AddKeyCommand(table.bytes, 15, 5, 1, kCtrlQ, 0));
  // Enter then Ctrl-A would be shadowed by Enter.
  EXPECT_FALSE(AddKeyCommand(table.bytes, 15, 5, 2, kKeyEnter, 0x1E01));
  EXPECT_EQ(std::memcmp(table.bytes, before.bytes, sizeof table.bytes), 0);
}

TEST(AddKeyCommandTest, SecondKeyIsStoredUnfolded) {
  SmallTable table;
  // Ctrl-Q then a lower-case r is stored as 11h 72h, which typed keys (folded
  // to 11h 12h) never reach, and it neither shadows nor is shadowed.
  ASSERT_TRUE(AddKeyCommand(table.bytes, 15, 5, 2, kCtrlQ, 0x1372));
  EXPECT_EQ(table.bytes[7], 3);
  EXPECT_EQ(table.bytes[9], 0x72);
  EXPECT_EQ(Read(table.bytes, {kCtrlQ, 0x1372}).command, 11);
}

TEST(AddKeyCommandTest, ReplaceDisableAndReuseTheSlot) {
  SmallTable table;
  ASSERT_TRUE(AddKeyCommand(table.bytes, 15, 14, 1, kKeyF2, 0));
  EXPECT_EQ(Read(table.bytes, {kKeyF2}).command, 14);
  ASSERT_TRUE(AddKeyCommand(table.bytes, 15, 15, 1, kKeyF2, 0));
  EXPECT_EQ(Read(table.bytes, {kKeyF2}).command, 15);

  // Disabled: key bytes FFh, command 0; F2 is unbound again.
  ASSERT_TRUE(AddKeyCommand(table.bytes, 15, 0, 1, kKeyF2, 0));
  const uint8_t disabled[] = {3, 0xFF, 0xFF, 0};
  EXPECT_EQ(std::memcmp(table.bytes + 7, disabled, 4), 0);
  EXPECT_EQ(Read(table.bytes, {kKeyF2}).command, 0);
  // A typed FFh is no prefix of the disabled slot: it stays a character.
  EXPECT_EQ(Read(table.bytes, {0x00FF}).command, 1);

  // Another two-byte key takes the free slot instead of growing the table.
  ASSERT_TRUE(AddKeyCommand(table.bytes, 15, 16, 1, kKeyF3, 0));
  const uint8_t reused[] = {3, 0, 0x3D, 16, 0};
  EXPECT_EQ(std::memcmp(table.bytes + 7, reused, 5), 0);
  // A one-byte key cannot use a two-byte slot and goes to the end.
  ASSERT_TRUE(AddKeyCommand(table.bytes, 15, 17, 1, 0x1E01, 0));
  const uint8_t appended[] = {2, 0x01, 17, 0};
  EXPECT_EQ(std::memcmp(table.bytes + 11, appended, 4), 0);
}

TEST(AddKeyCommandTest, RoomCheckKeepsTheByteAtCapacity) {
  // Entries fill 7 bytes; an entry of two key bytes needs L + 1 = 4 more.
  struct Case {
    uint16_t capacity;
    bool fits;
  } cases[] = {{10, false}, {11, true}};
  for (const Case& c : cases) {
    SmallTable table;
    SmallTable before = table;
    EXPECT_EQ(AddKeyCommand(table.bytes, c.capacity, 14, 1, kKeyF2, 0), c.fits) << c.capacity;
    if (c.fits) {
      EXPECT_EQ(table.bytes[c.capacity - 1], 14);
      EXPECT_EQ(table.bytes[c.capacity], 0);
      EXPECT_EQ(Read(table.bytes, {kKeyF2}).command, 14);
    } else {
      EXPECT_EQ(std::memcmp(table.bytes, before.bytes, sizeof table.bytes), 0);
    }
  }
}

TEST(AddKeyCommandTest, FullTableRefusesUntilASlotIsFree) {
  SmallTable table;
  ASSERT_TRUE(AddKeyCommand(table.bytes, 11, 14, 1, kKeyF2, 0));
  EXPECT_FALSE(AddKeyCommand(table.bytes, 11, 15, 1, kKeyF3, 0));
  EXPECT_FALSE(AddKeyCommand(table.bytes, 11, 15, 1, 0x1E01, 0));
  ASSERT_TRUE(AddKeyCommand(table.bytes, 11, 0, 1, kKeyF2, 0));
  EXPECT_TRUE(AddKeyCommand(table.bytes, 11, 15, 1, kKeyF3, 0));
  EXPECT_EQ(Read(table.bytes, {kKeyF3}).command, 15);
}

}  // namespace
}  // namespace kintu
