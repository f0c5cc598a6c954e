/*
 * Tests the shortcut file MK.CFG, which stores a whole menu so that it can be loaded without
 * scanning its batch files. Its lines are the title, the header and the entry count, then five per
 * entry: number and title, detail, and the Novell, submenu and escape flags with their texts. The
 * tests fill the global menu table by hand or with ScanMenu, write it, reset it and read it back,
 * or else they read files made by hand. Fatal errors end the process with the error number as exit
 * code, so they run as death tests.
 */
#include "menu_model/shortcut_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "menu_model/menu_table.h"
#include "services/program_end.h"
#include "tests/support/program_state.h"
#include "tests/support/short_text.h"
#include "tests/support/temp_dir.h"
#include "posix/locale_text.h"
#include "services/cp437.h"
#include "services/text_file.h"

namespace kintu {
namespace {

// Messages go to standard error and the end is a real exit, so that death
// tests can check the fatal errors.
void WriteToStandardError(void* /*context*/, const uint8_t* text, size_t length) {
  fwrite(text, 1, length, stderr);
  // _exit doesn't flush stdio buffers, so the message has to be out before ExitNow runs.
  fflush(stderr);
}
void ExitNow(void* /*context*/, uint8_t code) { _exit(code); }

// The menu table, the prefix and the end hooks are program-wide state, so SetUp starts each test
// from a fresh state. The prefix is the temporary directory plus M, which makes the shortcut file
// MK.CFG and the batch files M01.BAT and so on.
class ShortcutFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgramState();
    InstallProgramEndHooks({WriteToStandardError, ExitNow, nullptr});
    TheMenuPrefix() = Short(dir_.path() + "/M");
  }

  std::string Shortcut() const { return dir_.Read("MK.CFG"); }
  void WriteShortcut(const std::string& bytes) const { dir_.Write("MK.CFG", bytes); }
  MenuTable& Table() { return TheMenuTable(); }
  // Slots 1 to Count.
  std::vector<MenuEntry> Entries() {
    std::vector<MenuEntry> entries;
    for (uint16_t i = 1; i <= Table().Count; ++i) entries.push_back(Table().Entry(i));
    return entries;
  }

  testing::TempDir dir_;
};

// Flags, Novell text and target keep the defaults of MenuEntry; tests that need them set them
// afterwards.
MenuEntry Entry(uint8_t number, const char* title, const char* detail) {
  MenuEntry entry;
  entry.Number = number;
  entry.Title = title;
  entry.Detail = detail;
  return entry;
}

// The Novell text and the target are compared only when a flag makes them count, because a FALSE
// line in the file carries no text and whatever the entry held there is lost.
void ExpectSameEntry(const MenuEntry& expected, const MenuEntry& actual, int slot) {
  SCOPED_TRACE("slot " + std::to_string(slot));
  EXPECT_EQ(expected.Number, actual.Number);
  EXPECT_EQ(Text(expected.Title), Text(actual.Title));
  EXPECT_EQ(Text(expected.Detail), Text(actual.Detail));
  EXPECT_EQ(expected.NovellFlag, actual.NovellFlag);
  EXPECT_EQ(expected.SubmenuFlag, actual.SubmenuFlag);
  EXPECT_EQ(expected.EscapeFlag, actual.EscapeFlag);
  if (expected.NovellFlag) {
    EXPECT_EQ(Text(expected.NovellText), Text(actual.NovellText));
  }
  if (expected.SubmenuFlag || expected.EscapeFlag) {
    EXPECT_EQ(Text(expected.TargetPrefix), Text(actual.TargetPrefix));
    EXPECT_EQ(expected.TargetNumber, actual.TargetNumber);
  }
}

TEST_F(ShortcutFileTest, WritesTheExactLines) {
  MenuEntry backup = Entry(3, "Backup Disk", "Copies drive A: to B:");
  backup.SubmenuFlag = true;
  backup.TargetPrefix = "D:\\MENUS\\SUB";
  backup.TargetNumber = 2;
  // The title's own leading blank must survive: the file shows 12, the separating blank, then the
  // blank of the title.
  MenuEntry login = Entry(12, " Login", "");
  login.NovellFlag = true;
  login.NovellText = "SYS:PUBLIC";
  login.EscapeFlag = true;
  login.TargetPrefix = "D:\\MENUS\\TOP";
  login.TargetNumber = 42;
  MenuEntry wide = Entry(200, "", "x");
  wide.SubmenuFlag = true;
  wide.TargetPrefix = "P";
  // Three digits are wider than the two columns kept for a target number. Behind the separating
  // blank, 2 is written as a blank and 2, 42 fills both columns, and 100 simply runs longer.
  wide.TargetNumber = 100;
  Table().SetEntry(1, backup);
  Table().SetEntry(2, login);
  Table().SetEntry(3, wide);
  Table().Count = 3;

  WriteShortcutFile(TheMenuTable(), TheMenuPrefix());

  // The title and header were not set here, so the first two lines are the defaults of a fresh
  // table.
  EXPECT_EQ(Shortcut(),
            " KINTU Menu System V2.1 \r\n Menu Options \r\n3\r\n"
            "3 Backup Disk\r\nCopies drive A: to B:\r\nFALSE \r\nTRUE D:\\MENUS\\SUB  2\r\nFALSE \r\n"
            "12  Login\r\n\r\nTRUE SYS:PUBLIC\r\nFALSE \r\nTRUE D:\\MENUS\\TOP 42\r\n"
            "200 \r\nx\r\nFALSE \r\nTRUE P 100\r\nFALSE \r\n");
  // The new file replaced the old in place: nothing else is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ShortcutFileTest, AnEmptyMenuIsWrittenWithCountZero) {
  Table().MenuTitle = "T";
  // An empty header still takes its line; without it the count would be read as the header.
  Table().MenuHeader = "";
  WriteShortcutFile(TheMenuTable(), TheMenuPrefix());
  EXPECT_EQ(Shortcut(), "T\r\n\r\n0\r\n");
}

TEST_F(ShortcutFileTest, ScannedMenuComesBackUnchangedWithoutItsBatchFiles) {
  const std::string detail99(99, 'd');
  // The title ends at the first blank, so underscores stand for the blanks inside it: this one
  // becomes " Leading blank", with the rest as detail.
  dir_.Write("M01.BAT", "REM _Leading_blank Its detail\r\n");
  // An empty title leaves room for a detail of 99 characters.
  dir_.Write("M02.BAT", "REM  " + detail99 + "\r\n");
  dir_.Write("M03.BAT", "rem[submenu] d:\\menus\\sub 07\r\nREM Sub Goes down\r\n");
  // Directives may be combined, and here the escape target and the Novell text belong to one
  // entry. The next file sets both the submenu and the escape flag, though an entry has room for
  // just one target.
  dir_.Write("M04.BAT", "REM[ESCAPE] UP 99\nREM[NOVELL] SYS:PUBLIC more\nREM Up\n");
  dir_.Write("M05.BAT", "REM[SUBMENU] X 00\nREM[ESCAPE] Y 5\nREM Both\n");
  dir_.Write("M06.BAT", "echo no title\r\n");
  dir_.Write("m10.bat", "REM Ten\r\n");
  ScanMenu(TheMenuTable(), TheMenuPrefix());
  SortMenu(TheMenuTable());
  // All seven files count, including the one without a title and the one with a lower-case name.
  ASSERT_EQ(Table().Count, 7);
  Table().MenuTitle = " Own title ";
  Table().MenuHeader = " Own header ";
  // These are copies, so they outlive the Reset below and can be compared with what is read back.
  const std::vector<MenuEntry> scanned = Entries();
  WriteShortcutFile(TheMenuTable(), TheMenuPrefix());
  // With the batch files gone and the table reset, the entries can come only from MK.CFG.
  for (const char* name : {"M01.BAT", "M02.BAT", "M03.BAT", "M04.BAT", "M05.BAT", "M06.BAT",
                           "m10.bat"}) {
    std::filesystem::remove(dir_.File(name));
  }

  TheMenuTable().Reset();
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());

  EXPECT_EQ(Text(Table().MenuTitle), " Own title ");
  EXPECT_EQ(Text(Table().MenuHeader), " Own header ");
  ASSERT_EQ(Entries().size(), scanned.size());
  for (size_t i = 0; i < scanned.size(); ++i) ExpectSameEntry(scanned[i], Entries()[i], i + 1);
  EXPECT_EQ(Text(Table().Entry(1).Title), " Leading blank");
  EXPECT_EQ(Text(Table().Entry(2).Title), "");
  EXPECT_EQ(Text(Table().Entry(2).Detail), detail99);
}

// Every target number a directive can give, under each of the three flags.
TEST_F(ShortcutFileTest, TargetNumbersAndFlagsComeBackUnchanged) {
  // The table holds 49 entries, so the 256 target numbers go through in six rounds: five of 49 and
  // a last one with the 11 numbers from 245 to 255.
  for (int first = 0; first < 256; first += 49) {
    std::vector<MenuEntry> written;
    for (int i = 1; i <= 49 && first + i - 1 < 256; ++i) {
      int target = first + i - 1;
      MenuEntry entry = Entry(static_cast<uint8_t>(i), "t", "d");
      entry.TargetNumber = static_cast<uint8_t>(target);
      entry.TargetPrefix = Short("C:\\P" + std::to_string(target));
      // The remainder by 3 picks the flags: 0 gives submenu alone, 1 escape alone, 2 both. One of
      // them is always set, so ExpectSameEntry compares the target in every case.
      entry.SubmenuFlag = target % 3 != 1;
      entry.EscapeFlag = target % 3 != 0;
      entry.NovellFlag = target % 2 == 0;
      entry.NovellText = "N";
      written.push_back(entry);
    }
    for (size_t i = 0; i < written.size(); ++i) Table().SetEntry(i + 1, written[i]);
    Table().Count = static_cast<uint16_t>(written.size());
    WriteShortcutFile(TheMenuTable(), TheMenuPrefix());
    TheMenuTable().Reset();
    ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
    ASSERT_EQ(Entries().size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
      // The slot shown in a failure message is really the target number, which tells the rounds
      // apart.
      ExpectSameEntry(written[i], Entries()[i], first + i);
    }
  }
}

// The file holds the menu's own code page 437 text, as written: in a
// single-byte locale (ISO-8859-1) its bytes are not that set's characters.
// Only the UTF-8 decoder can tell another line from it, and a line of UTF-8
// is decoded there.
TEST_F(ShortcutFileTest, TheMenusOwnTextReadsBackInEveryLocale) {
  LocaleText latin1;
  latin1.Load("ISO-8859-1");
  struct Case {
    const char* locale;
    TextDecodeStep step;
    const void* context;
  };
  const Case cases[] = {{"C", nullptr, nullptr}, {"UTF-8", DecodeUtf8Step, nullptr},
                        {"ISO-8859-1", latin1.Step(), &latin1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    SetTextDecoder(c.step, c.context);
    // The literal is split after 8E because the e would otherwise be taken as another hex digit.
    // None of the high bytes here forms valid UTF-8, so the lines stay as they are even with the
    // UTF-8 decoder.
    WriteShortcut("Caf\x82\r\nh\r\n1\r\n1 \x8E" "e\r\nd\xE9tail\r\nFALSE\r\nFALSE\r\nFALSE\r\n");
    ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
    EXPECT_EQ(TheTextDecoder(), c.step) << "the locale's rules are back after the file";
    // The decoder is global, so it is put back before the assertions: a failing ASSERT leaves the
    // test at once and would otherwise leave it set for later tests.
    SetTextDecoder(nullptr);
    EXPECT_EQ(Text(Table().MenuTitle), "Caf\x82");
    ASSERT_EQ(Table().Count, 1);
    EXPECT_EQ(Text(Table().Entry(1).Title), "\x8E" "e");
    EXPECT_EQ(Text(Table().Entry(1).Detail), "d\xE9tail");
  }
  SetTextDecoder(DecodeUtf8Step);
  // C3 A9 is é in UTF-8, which is 82h in code page 437, so the title equals the one above.
  WriteShortcut("Caf\xC3\xA9\r\nh\r\n0\r\n");
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  SetTextDecoder(nullptr);
  EXPECT_EQ(Text(Table().MenuTitle), "Caf\x82") << "a line of UTF-8 is decoded in a UTF-8 locale";
}

TEST_F(ShortcutFileTest, FlagLinesCountAsSetWhenTheyBeginWithT) {
  struct Case {
    const char* line;
    bool set;
  };
  // Only the first character decides, in either case. A leading blank already makes the flag
  // false.
  const Case cases[] = {{"TRUE X", true}, {"true X", true}, {"T", true},      {"tx", true},
                        {"FALSE ", false}, {"x TRUE", false}, {"", false}, {" TRUE", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    // The same line stands in all three flag places, so each case checks the three flags at once.
    WriteShortcut("t\r\nh\r\n1\r\n1 a\r\nb\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n");
    ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
    ASSERT_EQ(Table().Count, 1);
    EXPECT_EQ(Table().Entry(1).NovellFlag, c.set);
    EXPECT_EQ(Table().Entry(1).SubmenuFlag, c.set);
    EXPECT_EQ(Table().Entry(1).EscapeFlag, c.set);
  }
}

TEST_F(ShortcutFileTest, HandMadeTargetLines) {
  struct Case {
    const char* line;
    const char* prefix;
    uint8_t number;
  };
  // The prefix ends at the blank after it, and the number is the run of digits that follows any
  // further blanks, so "12 note" gives 12. Without digits the number is 0; unlike a bad entry
  // number, this is not fatal.
  const Case cases[] = {
      {"TRUE D:\\SUB  5", "D:\\SUB", 5},  {"TRUE D:\\SUB 05", "D:\\SUB", 5},
      {"TRUE D:\\SUB 12 note", "D:\\SUB", 12}, {"TRUE D:\\SUB x1", "D:\\SUB", 0},
      {"TRUE D:\\SUB", "D:\\SUB", 0},     {"TRUE D:\\SUB ", "D:\\SUB", 0},
      {"T", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteShortcut(std::string("t\r\nh\r\n1\r\n1 a\r\nb\r\nFALSE \r\n") + c.line + "\r\nFALSE \r\n");
    ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
    ASSERT_TRUE(Table().Entry(1).SubmenuFlag);
    EXPECT_EQ(Text(Table().Entry(1).TargetPrefix), c.prefix);
    EXPECT_EQ(Table().Entry(1).TargetNumber, c.number);
  }
}

TEST_F(ShortcutFileTest, EscapeLineReplacesTheSubmenuTarget) {
  // Both flags are set but share one target, and the escape line is read last, so SUB and 3 give
  // way to ESC and 4. Lines ending in a bare newline are accepted too.
  WriteShortcut("t\nh\n1\n1 a\nb\nFALSE\nTRUE SUB  3\nTRUE ESC 04\n");
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  EXPECT_EQ(Text(Table().Entry(1).TargetPrefix), "ESC");
  EXPECT_EQ(Table().Entry(1).TargetNumber, 4);
}

TEST_F(ShortcutFileTest, TitlesAloneLeaveTheTableAsItWas) {
  Table().Count = 2;
  // A count of abc would be fatal in ReadShortcutFile; here it passes, since the titles are all
  // that is taken from the file.
  WriteShortcut("My title\r\nMy header\r\nabc\r\n");
  ReadShortcutTitles(TheMenuTable(), TheMenuPrefix());
  EXPECT_EQ(Text(Table().MenuTitle), "My title");
  EXPECT_EQ(Text(Table().MenuHeader), "My header");
  EXPECT_EQ(Table().Count, 2);
}

// Reading without a shortcut file is no error, and the title and count stay as they were.
TEST_F(ShortcutFileTest, MissingFileChangesNothing) {
  Table().MenuTitle = "keep";
  ReadShortcutTitles(TheMenuTable(), TheMenuPrefix());
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  EXPECT_EQ(Text(Table().MenuTitle), "keep");
  EXPECT_EQ(Table().Count, 0);
}

// Unlike a missing file, an empty one does overwrite the titles. The absent count line reads as 0,
// whereas text that is no number would be fatal.
TEST_F(ShortcutFileTest, EmptyFileGivesEmptyTitlesAndNoEntries) {
  WriteShortcut("");
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  EXPECT_EQ(Text(Table().MenuTitle), "");
  EXPECT_EQ(Text(Table().MenuHeader), "");
  EXPECT_EQ(Table().Count, 0);
}

TEST_F(ShortcutFileTest, ShortFileGivesEmptyEntriesPastItsEnd) {
  // Slot 2 holds an entry of an earlier menu that must not show through.
  MenuEntry old = Entry(9, "old", "old");
  old.SubmenuFlag = true;
  Table().SetEntry(2, old);
  // The file promises three entries but stops after the first flag line of entry 1.
  WriteShortcut("t\r\nh\r\n3\r\n4 Four\r\nDetail\r\nFALSE \r\n");
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  ASSERT_EQ(Table().Count, 3);
  EXPECT_EQ(Table().Entry(1).Number, 4);
  EXPECT_EQ(Text(Table().Entry(1).Title), "Four");
  EXPECT_EQ(Text(Table().Entry(1).Detail), "Detail");
  // Slots 2 and 3 are cleared rather than skipped, so the old entry in slot 2 is gone.
  for (int i = 2; i <= 3; ++i) ExpectSameEntry(Entry(0, "", ""), Table().Entry(i), i);
}

TEST_F(ShortcutFileTest, LongLineKeepsItsFirst255Characters) {
  std::string title(300, 'a');
  // The z marks the last character kept. The 45 behind it are thrown away and must not turn up as
  // the header line.
  title[254] = 'z';
  WriteShortcut(title + "\r\nheader\r\n0\r\n");
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  EXPECT_EQ(Text(Table().MenuTitle), title.substr(0, 255));
  EXPECT_EQ(Text(Table().MenuHeader), "header");
}

std::string EntryLines(int number) {
  return std::to_string(number) + " Entry " + std::to_string(number) +
         "\r\nd\r\nFALSE \r\nFALSE \r\nFALSE \r\n";
}

// The count is cut to the 49 slots of the table, and entries 50 and 51 are read but not stored.
TEST_F(ShortcutFileTest, CountBeyondTheTableKeepsTheFirst49) {
  std::string file = "t\r\nh\r\n51\r\n";
  for (int i = 1; i <= 51; ++i) file += EntryLines(i);
  WriteShortcut(file);
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  ASSERT_EQ(Table().Count, 49);
  EXPECT_EQ(Text(Table().Entry(49).Title), "Entry 49");
}

using ShortcutFileDeathTest = ShortcutFileTest;

// EXPECT_EXIT runs its statement in a child process, so the test goes on afterwards and can try
// several bad files in turn. 106 is Turbo Pascal's runtime error for an invalid numeric format.
TEST_F(ShortcutFileDeathTest, MalformedNumbersAreFatal106) {
  WriteShortcut("t\r\nh\r\nabc\r\n");
  EXPECT_EXIT(ReadShortcutFile(TheMenuTable(), TheMenuPrefix()), ::testing::ExitedWithCode(106),
              "Runtime error 106 at .*MK\\.CFG");

  WriteShortcut("t\r\nh\r\n1\r\nx1 a\r\nb\r\nFALSE \r\nFALSE \r\nFALSE \r\n");
  EXPECT_EXIT(ReadShortcutFile(TheMenuTable(), TheMenuPrefix()), ::testing::ExitedWithCode(106), "Runtime error 106 at ");

  // Also among entries beyond the table's room.
  std::string file = "t\r\nh\r\n50\r\n";
  for (int i = 1; i <= 49; ++i) file += EntryLines(i);
  // Entry 50 has no slot, yet its number is still parsed, so 5x ends the program like any other
  // bad number.
  WriteShortcut(file + "5x a\r\n");
  EXPECT_EXIT(ReadShortcutFile(TheMenuTable(), TheMenuPrefix()), ::testing::ExitedWithCode(106), "Runtime error 106 at ");
}

// A missing directory is fatal for writing, although reading treats a missing file as nothing to
// do. The message pads the error number to three digits, while the exit code is plain 3.
TEST_F(ShortcutFileDeathTest, MissingDirectoryIsFatal3) {
  TheMenuPrefix() = Short(dir_.path() + "/nowhere/M");
  EXPECT_EXIT(WriteShortcutFile(TheMenuTable(), TheMenuPrefix()), ::testing::ExitedWithCode(3),
              "Runtime error 003 at .*nowhere/MK\\.CFG\\.");
}

TEST_F(ShortcutFileDeathTest, ReadOnlyFileIsFatal5AndKeptAsItWas) {
  WriteShortcut("old\r\n");
  // Only the file is read-only and its directory stays writable, so it is the file's own mode that
  // has to stop the write.
  std::filesystem::permissions(dir_.File("MK.CFG"), std::filesystem::perms::owner_read);
  EXPECT_EXIT(WriteShortcutFile(TheMenuTable(), TheMenuPrefix()), ::testing::ExitedWithCode(5), "Runtime error 005 at .*MK\\.CFG");
  EXPECT_EQ(Shortcut(), "old\r\n");
  // The failed write leaves no second file behind in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// An existing file is found without regard to case and rewritten under the name it has, so no
// second file called MK.CFG appears beside mk.cfg.
TEST_F(ShortcutFileTest, ReplacesAFileWhateverTheCaseOfItsName) {
  dir_.Write("mk.cfg", "old\r\n");
  Table().MenuTitle = "new";
  WriteShortcutFile(TheMenuTable(), TheMenuPrefix());
  EXPECT_EQ(dir_.Read("mk.cfg").substr(0, 5), "new\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("MK.CFG")));
}

}  // namespace
}  // namespace kintu
