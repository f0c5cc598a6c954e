/*
 * Checks that a screen turned into text by DumpScreen comes back equal through ParseScreenDump,
 * and that damaged text is refused. A dump gives each screen row one line of UTF-8 characters and
 * one line of attributes with two hex digits per cell.
 */
#include "tests/support/screen_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace kintu {
namespace {

TEST(ScreenDumpTest, EveryCharacterAndAttributeReadsBack) {
  Screen screen;
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    // 7 shares no factor with 256, so 256 cells in a row take every attribute once, just as they
    // take every character once.
    screen.cells[i / kScreenColumns][i % kScreenColumns] = {static_cast<uint8_t>(i % 256),
                                                            static_cast<uint8_t>(i * 7 % 256)};
  }
  std::string dump = DumpScreen(screen);
  Screen back;
  ASSERT_TRUE(ParseScreenDump(dump, &back));
  screen.cells[0][0].character = ' ';  // 00h shows as a blank
  // Character 0 recurs every 256 cells, first at index 256, which is row 3, column 16 counted from
  // zero.
  for (int i = 256; i < kScreenRows * kScreenColumns; i += 256) {
    screen.cells[i / kScreenColumns][i % kScreenColumns].character = ' ';
  }
  EXPECT_EQ(back, screen);
}

TEST(ScreenDumpTest, LayoutAndMalformedDumps) {
  Screen screen;
  screen.At(1, 1) = {0xB1, 0x1F};
  screen.At(25, 80) = {'x', 0xA0};
  std::string dump = DumpScreen(screen);
  EXPECT_EQ(dump.substr(0, 4), "\xE2\x96\x92 ");  // U+2592, then a blank
  size_t lines = 0;
  for (char c : dump) lines += c == '\n';
  EXPECT_EQ(lines, 50u);
  EXPECT_EQ(dump.substr(dump.size() - 5), "07A0\n");
  EXPECT_NE(dump.find("\n1F0707"), std::string::npos);

  Screen back;
  std::string crlf;
  for (char c : dump) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(ParseScreenDump(crlf, &back));
  EXPECT_EQ(back, screen);
  // Dropping two bytes and adding the newline again leaves the last line one hex digit short.
  EXPECT_FALSE(ParseScreenDump(dump.substr(0, dump.size() - 2) + "\n", &back));  // short line
  EXPECT_FALSE(ParseScreenDump(dump + "extra\n", &back));
  std::string bad_hex = dump;
  bad_hex[bad_hex.size() - 2] = 'G';
  EXPECT_FALSE(ParseScreenDump(bad_hex, &back));
  std::string not_cp437 = dump;
  // The euro sign also takes three bytes, but code page 437 has no such character.
  not_cp437.replace(0, 3, "\xE2\x82\xAC");  // the euro sign
  EXPECT_FALSE(ParseScreenDump(not_cp437, &back));
}

}  // namespace
}  // namespace kintu
