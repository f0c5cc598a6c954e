// The menu table's packed strings: every slot reads back what was last put
// there, through rewrites that grow, shrink and leave slots as they were,
// and the far memory it takes stays within its chunks.
#include <gtest/gtest.h>

#include <string>

#include "menu_model/menu_table.h"

namespace kintu {
namespace {

ShortString Text(char fill, size_t length) {
  std::string text(length, fill);
  return ShortString(text.data(), text.size());
}

MenuEntry MakeEntry(int slot, int round) {
  MenuEntry entry;
  entry.Number = static_cast<uint8_t>(slot + round);
  entry.TargetNumber = static_cast<uint8_t>(round);
  entry.EscapeFlag = (slot + round) % 2 == 0;
  entry.SubmenuFlag = (slot + round) % 3 == 0;
  entry.NovellFlag = (slot + round) % 5 == 0;
  // Lengths from 0 to 255, changing from round to round; every fourth
  // entry of a round is all empty.
  bool empty = (slot + round) % 4 == 0;
  auto length = [&](int salt) { return empty ? 0 : static_cast<size_t>((slot * 37 + round * 91 + salt * 53) % 256); };
  char fill = static_cast<char>('a' + (slot + round) % 26);
  entry.Title = Text(fill, length(1));
  entry.Detail = Text(static_cast<char>(fill + 1), length(2));
  entry.TargetPrefix = Text(static_cast<char>(fill + 2), length(3));
  entry.NovellText = Text(static_cast<char>(fill + 3), length(4));
  return entry;
}

void ExpectSame(const MenuTable& table, uint16_t slot, const MenuEntry& want) {
  MenuEntry got = table.Entry(slot);
  EXPECT_EQ(got.Number, want.Number) << slot;
  EXPECT_EQ(got.TargetNumber, want.TargetNumber) << slot;
  EXPECT_EQ(got.EscapeFlag, want.EscapeFlag) << slot;
  EXPECT_EQ(got.SubmenuFlag, want.SubmenuFlag) << slot;
  EXPECT_EQ(got.NovellFlag, want.NovellFlag) << slot;
  EXPECT_TRUE(got.Title == want.Title) << slot;
  EXPECT_TRUE(got.Detail == want.Detail) << slot;
  EXPECT_TRUE(got.TargetPrefix == want.TargetPrefix) << slot;
  EXPECT_TRUE(got.NovellText == want.NovellText) << slot;
  EXPECT_TRUE(table.EntryTitle(slot) == want.Title) << slot;
  EXPECT_TRUE(table.EntryDetail(slot) == want.Detail) << slot;
  EXPECT_EQ(table.EntryNumber(slot), want.Number) << slot;
}

TEST(MenuTableTest, EverySlotKeepsItsLastEntryThroughRewritesInLimitedMemory) {
  static MenuTable table;
  table.Reset();
  static MenuEntry expected[kMenuCapacity + 1];
  FarAddress before = 0, after = 0;
  ASSERT_TRUE(ReserveFarMemory(1, &before));
  for (int round = 0; round < 40; ++round) {
    // Some rounds rewrite every slot, others only the first ones: the rest
    // keep what an earlier round gave them.
    int last = round % 3 == 0 ? kMenuCapacity : 1 + round % kMenuCapacity;
    for (int slot = 1; slot <= last; ++slot) {
      expected[slot] = MakeEntry(slot, round);
      table.SetEntry(static_cast<uint16_t>(slot), expected[slot]);
    }
    for (uint16_t slot = 0; slot <= kMenuCapacity; ++slot) ExpectSame(table, slot, expected[slot]);
    if (HasFailure()) return;
  }
  // 40 rounds of up to 49 entries of up to 1,024 bytes: the strings were
  // moved together, not piled up; the table takes at most 20 chunks of 4 KB.
  ASSERT_TRUE(ReserveFarMemory(1, &after));
  EXPECT_LE(after - before, 1u + 20u * 4096u);
  table.SwapEntries(1, 2);
  ExpectSame(table, 1, expected[2]);
  ExpectSame(table, 2, expected[1]);
  table.Reset();
  for (uint16_t slot = 0; slot <= kMenuCapacity; ++slot) ExpectSame(table, slot, MenuEntry());
}

}  // namespace
}  // namespace kintu
