/*
 * Writes small batch files into a temporary directory, scans them into the global menu table and
 * compares the slots with what the file names and headers should give. The name supplies an
 * entry's number; REM lines supply title, detail and directives. Scan refills the one shared
 * table, which Numbers and Entry read back, so a result holds just until the next scan or sort.
 * Slots count from 1 and follow the file names until SortMenu orders them by number.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu_model/menu_table.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

using testing::TempDir;

ShortString Short(const std::string& s) { return ShortString(s.data(), s.size()); }
std::string Text(const ShortString& s) { return std::string(reinterpret_cast<const char*>(s.Data()), s.Length()); }

// Slot 0 is never listed, and an empty table gives an empty vector.
std::vector<int> Numbers() {
  std::vector<int> numbers;
  const MenuTable& table = TheMenuTable();
  for (uint16_t i = 1; i <= table.Count; ++i) numbers.push_back(table.entries[i].Number);
  return numbers;
}

const MenuEntry& Entry(uint16_t index) { return TheMenuTable().entries[index]; }

class MenuScanTest : public ::testing::Test {
 protected:
  // Scans with the prefix below the temporary directory.
  void Scan(const std::string& prefix) { ScanMenu(Short(dir_.path() + "/" + prefix)); }

  // GoogleTest builds a new fixture object for each test, so files written by one test are not in
  // the directory the next one scans.
  TempDir dir_;
};

TEST_F(MenuScanTest, NumbersComeFromTheFileNames) {
  dir_.MakeDir("menus");
  // Three names qualify. The others have letters, nothing or three digits where the number
  // belongs, another extension, or another prefix.
  for (const char* name : {"main01.bat", "MAIN49.BAT", "main7.bat", "mainab.bat", "main.bat", "main123.bat",
                           "main1.txt", "other02.bat"}) {
    dir_.Write(std::string("menus/") + name, "rem x\r\n");
  }
  Scan("MENUS\\MAIN");
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 49, 7}));  // upper-case order: MAIN01, MAIN49, MAIN7
}

// The prefix ends at the separator, so the whole name has to be the number. Names of one or two
// characters are taken whole or not at all: a1 and m7 end in a digit but get no slot.
TEST_F(MenuScanTest, ShortNamesAreParsedWholeWithoutASecondTry) {
  struct Case {
    const char* prefix;  // below dir_, where the files are written
  } cases[] = {{"menus/"}, {"menus\\"}};
  dir_.MakeDir("menus");
  for (const char* name : {"01.bat", "1.bat", "ab.bat", "a1.bat", "5a.bat", "m7.bat"}) {
    dir_.Write(std::string("menus/") + name, "");
  }
  for (const Case& c : cases) {
    Scan(c.prefix);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 1})) << c.prefix;
  }
}

TEST_F(MenuScanTest, TheEmptyPrefixSearchesTheCurrentDirectory) {
  for (const char* name : {"07.bat", "x7.bat"}) dir_.Write(name, "");
  // The working directory belongs to the whole process; it is put back before the comparison so
  // that later tests do not start in the temporary directory.
  std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  // Called directly, because Scan would put the temporary directory in front and the prefix would
  // not be empty.
  ScanMenu("");
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(Numbers(), (std::vector<int>{7}));
}

TEST_F(MenuScanTest, SignsAndHexadecimalDigitsCount) {
  for (const char* name : {"m-1.bat", "m$a.bat", "m+5.bat", "m 3.bat"}) dir_.Write(name, "");
  Scan("m");
  // M 3: " 3" parses with its blank skipped.
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 10, 5, 255}));
}

TEST_F(MenuScanTest, EqualNumbersKeepTheirSearchOrderThroughTheSort) {
  dir_.Write("main7.bat", "REM Seven\n");
  dir_.Write("main07.bat", "REM Oh_seven\n");
  dir_.Write("main03.bat", "REM Three\n");
  Scan("MAIN");
  // The numbers cannot tell the two sevens apart, so the titles are compared after the sort.
  // MAIN07 comes first because 0 precedes 7 in the names.
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 7, 7}));
  SortMenu();
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 7, 7}));
  EXPECT_EQ(Text(Entry(2).Title), "Oh seven");
  EXPECT_EQ(Text(Entry(3).Title), "Seven");
}

// The scan puts m-1 first, since the minus sign precedes the digits. Its number is 255, so the
// sort must move it to the end; a signed comparison would leave it in front.
TEST_F(MenuScanTest, SortOrdersByNumberUnsigned) {
  for (const char* name : {"m12.bat", "m03.bat", "m-1.bat", "m07.bat", "m00.bat"}) dir_.Write(name, "");
  Scan("m");
  EXPECT_EQ(Numbers(), (std::vector<int>{255, 0, 3, 7, 12}));
  SortMenu();
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 3, 7, 12, 255}));
}

TEST_F(MenuScanTest, EntriesThatCannotBeReadKeepTheirDefaults) {
  // A directory with a fitting name still takes a slot: the number comes from the name, and the
  // texts stay at their defaults.
  dir_.MakeDir("m05.bat");
  dir_.Write("m06.bat", "echo no title here\r\n");
  dir_.Write("m07.bat", "REM \r\n");
  dir_.Write("m08.bat", "REM[SUBMENU] sub 04\r\n");
  Scan("M");
  ASSERT_EQ(Numbers(), (std::vector<int>{5, 6, 7, 8}));
  for (uint16_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(Text(Entry(i).Title), "<missing>") << i;
    EXPECT_EQ(Text(Entry(i).Detail), "<detail not specified>") << i;
  }
  // The directive in m08 takes effect although no title follows, so default texts do not mean that
  // the flags are clear.
  EXPECT_TRUE(Entry(4).SubmenuFlag);
  EXPECT_EQ(Text(Entry(4).TargetPrefix), "sub");
  EXPECT_EQ(Entry(4).TargetNumber, 4);
}

TEST_F(MenuScanTest, HeaderWithDirectiveAndTitleInAnyCase) {
  dir_.Write("m01.bat",
             "@echo off\r\ncls\r\necho hello\r\nrem[submenu] d:\\menus\\sub 02\r\n"
             "rem Backup_Disk Copies drive A: to B:\r\nREM[ESCAPE] x 09\r\n");
  Scan("m");
  // The title line ends the reading. Its first blank splits title from detail, and an underscore
  // stands for a blank inside the title, so Backup_Disk becomes Backup Disk.
  const MenuEntry& entry = Entry(1);
  EXPECT_TRUE(entry.SubmenuFlag);
  EXPECT_FALSE(entry.EscapeFlag);  // after the title line: never read
  EXPECT_EQ(Text(entry.TargetPrefix), "d:\\menus\\sub");
  EXPECT_EQ(entry.TargetNumber, 2);
  EXPECT_EQ(Text(entry.Title), "Backup Disk");
  EXPECT_EQ(Text(entry.Detail), "Copies drive A: to B:");
}

struct HeaderCase {
  const char* name;
  std::string bytes;
  const char* title;
  const char* detail;
  bool submenu, escape, novell;
  const char* target_prefix;
  int target_number;
  const char* novell_text;
};

// The number behind a target is read from two characters. A lone 2 gets a blank appended, does not
// parse and leaves 0, while a blank followed by 5 gives 5. Flags add up over several directives,
// but a later prefix replaces the earlier one. A second blank after REM ends the title before it
// starts, so the word behind it becomes the detail.
TEST_F(MenuScanTest, DirectivesAndTitleLines) {
  const std::string kNoDetail = "<detail not specified>";
  HeaderCase cases[] = {
      {"single digit fails with the appended blank", "REM[SUBMENU] D:\\MENUS\\SUB 2\r\nREM T\r\n", "T", nullptr,
       true, false, false, "D:\\MENUS\\SUB", 0, ""},
      {"blank and digit give the digit", "REM[SUBMENU] D:\\SUB  5\r\nREM T\r\n", "T", nullptr, true, false, false,
       "D:\\SUB", 5, ""},
      {"no number", "REM[SUBMENU] D:\\MENUS\\SUB\r\nREM T\r\n", "T", nullptr, true, false, false, "D:\\MENUS\\SUB",
       0, ""},
      {"no blank after the bracket loses a character", "REM[SUBMENU]D:\\MENUS\\SUB 02\r\nREM T\r\n", "T", nullptr,
       true, false, false, ":\\MENUS\\SUB", 2, ""},
      {"escape", "REM[ESCAPE] D:\\UP 12\r\nREM T\r\n", "T", nullptr, false, true, false, "D:\\UP", 12, ""},
      {"later line wins the prefix, keeps number only when given",
       "REM[SUBMENU] A 07\r\nREM[ESCAPE] B\r\nREM T\r\n", "T", nullptr, true, true, false, "B", 7, ""},
      {"novell word up to its blank", "REM[NOVELL] SYS:PUBLIC more\r\nREM T\r\n", "T", nullptr, false, false, true,
       "", 0, "SYS:PUBLIC"},
      {"keyword case but value case kept", "Rem[Novell] Sys:Public\r\nREM T\r\n", "T", nullptr, false, false, true,
       "", 0, "Sys:Public"},
      {"unclosed keyword is not upper-cased", "REM[novell SYS\r\nREM T\r\n", "T", nullptr, false, false, false, "",
       0, ""},
      {"title alone", "REM Title\r\n", "Title", nullptr, false, false, false, "", 0, ""},
      {"title with trailing blank", "REM Title \r\n", "Title", nullptr, false, false, false, "", 0, ""},
      {"two blanks: empty title", "REM  Title\r\n", "", "Title", false, false, false, "", 0, ""},
      {"help line before the title", "REM HELP some help\r\nREM Real\r\n", "HELP", "some help", false, false,
       false, "", 0, ""},
      {"LF line ends", "echo x\nrem[escape] up 03\nrem My_Entry Its detail\n", "My Entry", "Its detail", false,
       true, false, "up", 3, ""},
      {"title without line end", "REM Last word", "Last", "word", false, false, false, "", 0, ""},
      {"title line behind Ctrl-Z is not read", "echo\r\n\x1AREM Hidden\r\n", "<missing>", nullptr, false, false,
       false, "", 0, ""},
      {"REM alone ends nothing", "REM\r\nREMARK\r\nREM ok\r\n", "ok", nullptr, false, false, false, "", 0, ""},
  };
  for (const HeaderCase& c : cases) {
    dir_.Write("m01.bat", c.bytes);
    Scan("m");
    ASSERT_EQ(TheMenuTable().Count, 1) << c.name;
    const MenuEntry& e = Entry(1);
    EXPECT_EQ(Text(e.Title), c.title) << c.name;
    EXPECT_EQ(Text(e.Detail), c.detail ? c.detail : kNoDetail) << c.name;
    EXPECT_EQ(e.SubmenuFlag, c.submenu) << c.name;
    EXPECT_EQ(e.EscapeFlag, c.escape) << c.name;
    EXPECT_EQ(e.NovellFlag, c.novell) << c.name;
    EXPECT_EQ(Text(e.TargetPrefix), c.target_prefix) << c.name;
    EXPECT_EQ(e.TargetNumber, c.target_number) << c.name;
    EXPECT_EQ(Text(e.NovellText), c.novell_text) << c.name;
  }
}

TEST_F(MenuScanTest, LongTitlesAndValuesAreCut) {
  std::string title(150, 't');
  std::string detail_line = "REM " + std::string(50, 'a') + " " + std::string(100, 'b') + "\r\n";
  dir_.Write("m01.bat", "REM " + title + "\r\n");
  dir_.Write("m02.bat", detail_line);
  dir_.Write("m03.bat", "REM[SUBMENU] " + std::string(120, 'p') + " 05\r\nREM T\r\n");
  Scan("m");
  EXPECT_EQ(Text(Entry(1).Title), std::string(100, 't'));
  EXPECT_EQ(Text(Entry(2).Title), std::string(50, 'a'));
  EXPECT_EQ(Text(Entry(2).Detail), std::string(49, 'b'));  // the rest of 100 characters
  EXPECT_EQ(Text(Entry(3).TargetPrefix), std::string(100, 'p'));
  // The cut to 100 characters comes before the split, so the 05 behind 120 letters is gone and the
  // number stays 0. In slot 2 the sum is 50 + 1 + 49 = 100.
  EXPECT_EQ(Entry(3).TargetNumber, 0);
}

TEST_F(MenuScanTest, OddFilesNeverBreakTheScan) {
  std::string garbage;
  // 7919 is odd, so 256 steps in a row give each byte value once. The 4096 bytes hold all values
  // 16 times and are the same on every run.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  dir_.Write("m01.bat", garbage);
  dir_.Write("m02.bat", std::string(100000, 'x'));  // no line end at all
  dir_.Write("m03.bat", "\x1A");
  dir_.Write("m04.bat", std::string(300, 'y') + "\r\nREM Long_line_before Fine\r\n");
  dir_.Write("m05.bat", "REM " + std::string(400, 'z'));
  dir_.Write("m06.bat", "");
  Scan("m");
  ASSERT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Text(Entry(3).Title), "<missing>");
  EXPECT_EQ(Text(Entry(4).Title), "Long line before");
  EXPECT_EQ(Text(Entry(5).Title), std::string(100, 'z'));
  EXPECT_EQ(Text(Entry(6).Title), "<missing>");
}

TEST_F(MenuScanTest, OnlyTheFirst49QualifyingFilesGetASlot) {
  // 60 qualifying files in search order M-1, M00 .. M58; slot 49 takes M47.
  dir_.Write("m-1.bat", "REM Minus\r\n");
  for (int i = 0; i < 59; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%02d.bat", i);
    dir_.Write(name, "REM Entry\r\n");
  }
  MenuTable& table = TheMenuTable();
  // The fields behind slot 49 show any write past it (as do the sanitizers).
  table.MenuTitle = " Kept ";
  Scan("m");
  // The limit applies during the scan, in name order. M48 to M58 get no slot, and the sort cannot
  // bring them in: it just moves 255 from slot 1 to slot 49.
  EXPECT_EQ(table.Count, kMenuCapacity);
  EXPECT_EQ(table.entries[1].Number, 255);
  EXPECT_EQ(table.entries[49].Number, 47);
  EXPECT_EQ(Text(table.MenuTitle), " Kept ");
  SortMenu();
  EXPECT_EQ(table.entries[1].Number, 0);
  EXPECT_EQ(table.entries[49].Number, 255);
}

TEST_F(MenuScanTest, ARescanStartsFromAnEmptyTable) {
  dir_.Write("a01.bat", "REM One\r\n");
  dir_.Write("a02.bat", "REM Two\r\n");
  Scan("a");
  ASSERT_EQ(TheMenuTable().Count, 2);
  Scan("b");
  EXPECT_EQ(TheMenuTable().Count, 0);
  EXPECT_EQ(Text(MenuItemText(1)), "");
}

TEST(MenuTableTest, NamesAndParts) {
  EXPECT_EQ(Text(TwoDigitNumber(0)), "00");
  EXPECT_EQ(Text(TwoDigitNumber(5)), "05");
  EXPECT_EQ(Text(TwoDigitNumber(42)), "42");
  EXPECT_EQ(Text(TwoDigitNumber(100)), "100");
  EXPECT_EQ(Text(TwoDigitNumber(255)), "255");
  EXPECT_EQ(Text(DirectoryPart("D:\\MENUS\\MAIN")), "D:\\MENUS\\");
  EXPECT_EQ(Text(DirectoryPart("/home/ann/menus/main")), "/home/ann/menus/");
  // The last separator of either kind decides, and it stays in the result.
  EXPECT_EQ(Text(DirectoryPart("a/b\\c")), "a/b\\");
  EXPECT_EQ(Text(DirectoryPart("MAIN")), "");
  EXPECT_EQ(Text(DirectoryPart("")), "");
  // EntryBatchFileName puts this global prefix in front of the two-digit number and .BAT. It is
  // emptied again below so that later tests do not see it.
  TheMenuPrefix() = "D:\\MENUS\\MAIN";
  MenuEntry entry;
  entry.Number = 7;
  EXPECT_EQ(Text(EntryBatchFileName(entry)), "D:\\MENUS\\MAIN07.BAT");
  TheMenuPrefix() = "";
}

TEST_F(MenuScanTest, MenuItemTextGivesTheTitleOfEachSlot) {
  dir_.Write("m01.bat", "REM First\r\n");
  dir_.Write("m02.bat", "REM Second\r\n");
  Scan("m");
  EXPECT_EQ(Text(MenuItemText(1)), "First");
  EXPECT_EQ(Text(MenuItemText(2)), "Second");
  EXPECT_EQ(Text(MenuItemText(0)), "");
  EXPECT_EQ(Text(MenuItemText(3)), "");
}

}  // namespace
}  // namespace kintu
