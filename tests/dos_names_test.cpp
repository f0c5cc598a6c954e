/*
 * Pins down how DOS file names are matched against wildcards, compared without regard to letter
 * case, and sorted. The wildcard cases sit in one table run by a single loop; the other tests call
 * the functions directly on literals.
 */
#include "services/dos_names.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kintu {
namespace {

bool Matches(const char* pattern, const char* name) {
  return MatchesDosPattern(pattern, std::strlen(pattern), name, std::strlen(name));
}

// A pattern without a dot has an empty extension, so "*" refuses "MAIN.MNU" but takes "README".
// What follows a star in the same half is not looked at, so "M*X.MNU" takes "MAIN.MNU".
TEST(DosNamesTest, WildcardsWorkWithinTheNameAndTheExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.MNU", "main.mnu", true},      {"*.MNU", "MAIN.MNUX", false},  {"*.*", "README", true},
      {"*", "README", true},            {"*", "MAIN.MNU", false},       {"M?IN.MNU", "MAIN.MNU", true},
      {"MAIN????.MNU", "MAIN.MNU", true}, {"MA?.MNU", "MAIN.MNU", false}, {"MAIN.M?", "MAIN.M", true},
      {"MAIN", "MAIN.", true},          {"MAIN.", "MAIN", true},        {"M*X.MNU", "MAIN.MNU", true},
      {"A.B.C", "a.b.c", true},         {"A.*", "A.B.C", true},         {"", "", true},
      {"MAIN.MNU", "MAIN.MNU2", false}, {"\xE4*", "\xE4X", true},       {"\xC4*", "\xE4X", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DosNamesTest, LetterCaseIsIgnoredInAsciiOnly) {
  EXPECT_TRUE(SameNameIgnoringCase("Main.Mnu", 8, "MAIN.MNU", 8));
  EXPECT_FALSE(SameNameIgnoringCase("MAIN.MNU", 8, "MAIN.MN", 7));
  EXPECT_FALSE(SameNameIgnoringCase("\xE4", 1, "\xC4", 1));  // bytes above 7Fh as they are
  EXPECT_EQ(UpperNameChar('z'), 'Z');
  // "{" is 7Bh, right after "z" (7Ah), so this holds the upper end of the converted range.
  EXPECT_EQ(UpperNameChar('{'), '{');
}

TEST(DosNamesTest, NamesSortByTheirUnsignedBytesShorterFirst) {
  EXPECT_LT(CompareNames("A.MNU", "B.MNU"), 0);
  EXPECT_LT(CompareNames("MAIN", "MAIN.MNU"), 0);
  // E4h is 228 unsigned but -28 as a signed char, which would sort it before "Z".
  EXPECT_GT(CompareNames("\xE4", "Z"), 0);
  EXPECT_GT(CompareNames("A_B", "AB"), 0);  // "_" is 5Fh, after "B"
  EXPECT_EQ(CompareNames("MAIN.MNU", "MAIN.MNU"), 0);
}

}  // namespace
}  // namespace kintu
