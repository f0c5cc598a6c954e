/*
 * Tests the counted string of at most 255 characters together with the number parser and the
 * upper-case conversion that work on it. Text copies a ShortString into a std::string by its
 * length, so that results can be compared and printed.
 */
#include "base/short_string.h"

#include <gtest/gtest.h>

#include <string>

#include "base/parse_number.h"
#include "base/upper_case.h"

namespace kintu {
namespace {

std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.Data()), s.Length());
}

TEST(ShortStringTest, LongerTextKeepsFirst255Characters) {
  std::string long_text(300, 'x');
  // Brackets count from zero, so index 254 is the 255th and last character that fits; the other 45
  // are dropped, and so is the z appended later.
  long_text[254] = 'y';
  ShortString s(long_text.c_str());
  EXPECT_EQ(s.Length(), 255u);
  EXPECT_EQ(s[254], 'y');
  s.Append('z');
  EXPECT_EQ(s.Length(), 255u);
  EXPECT_EQ(s.Last(), 'y');
}

TEST(ShortStringTest, PascalStyleOperationsCountFromOne) {
  ShortString s("abc def");
  // Positions start at 1, which leaves 0 to mean not found.
  EXPECT_EQ(s.Pos(' '), 4u);
  EXPECT_EQ(s.Pos(ShortString("def")), 5u);
  EXPECT_EQ(s.Pos('z'), 0u);
  // The count is cut at the end of the text: from position 5 only three characters remain.
  EXPECT_EQ(Text(s.Copy(5, 100)), "def");
  EXPECT_EQ(Text(s.Copy(8, 1)), "");
  ShortString t = s;
  t.Delete(4, 1);
  EXPECT_EQ(Text(t), "abcdef");
  t.Insert(1, '>');
  t.Insert(t.Length() + 1, '<');
  EXPECT_EQ(Text(t), ">abcdef<");
  EXPECT_EQ(s.At(1), 'a');
  // At gives 0 outside 1 to Length instead of reading past the text.
  EXPECT_EQ(s.At(0), 0);
  EXPECT_EQ(s.At(8), 0);
}

// Leading blanks are skipped, but a trailing blank or a tab is an error. Hex digits may fill all
// 32 bits, so $FFFFFFFF is -1, while decimal 2147483648 is out of range.
TEST(ParseNumberTest, AcceptsAndRejectsAsDosDoes) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"7", true, 7},           {"  300", true, 300},       {"-1", true, -1},
      {"+5", true, 5},          {"$10", true, 16},          {"$ff", true, 255},
      {"-$10", true, -16},      {"$FFFFFFFF", true, -1},    {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"$100000000", false, 0},   {"", false, 0},
      {"+", false, 0},          {"$", false, 0},            {"12abc", false, 0},
      {"7 ", false, 0},         {"\t7", false, 0},          {"BUILD", false, 0},
      {"99999999999", false, 0}, {"-", false, 0},
  };
  for (const Case& c : cases) {
    // The preset value shows that a failed parse stores 0 and doesn't leave the variable alone.
    int32_t value = 12345;
    EXPECT_EQ(ParseNumber(ShortString(c.text), &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(UpperCaseTest, AsciiAndCodePage437Letters) {
  EXPECT_EQ(UpperCaseChar('a'), 'A');
  EXPECT_EQ(UpperCaseChar('z'), 'Z');
  EXPECT_EQ(UpperCaseChar('{'), '{');
  EXPECT_EQ(UpperCaseChar(0x81), 0x9A);
  EXPECT_EQ(UpperCaseChar(0x84), 0x8E);
  EXPECT_EQ(UpperCaseChar(0x87), 0x80);
  EXPECT_EQ(UpperCaseChar(0x91), 0x92);
  // Two code page 437 letters fall back to plain ASCII capitals: 98h to Y here and A7h to O below.
  EXPECT_EQ(UpperCaseChar(0x94), 0x99);
  EXPECT_EQ(UpperCaseChar(0x98), 0x59);
  EXPECT_EQ(UpperCaseChar(0x9B), 0x9B);
  EXPECT_EQ(UpperCaseChar(0xA4), 0xA5);
  EXPECT_EQ(UpperCaseChar(0xA7), 0x4F);
  EXPECT_EQ(UpperCaseChar(0xA8), 0xA8);
  EXPECT_EQ(UpperCaseChar(0x80), 0x80);
  ShortString s("mdir=d:\\x");
  UpperCaseText(s);
  EXPECT_EQ(Text(s), "MDIR=D:\\X");
}

}  // namespace
}  // namespace kintu
