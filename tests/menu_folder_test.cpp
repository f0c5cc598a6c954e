// kintu-env build and check on menu folders: build against "kintu build" in
// a pseudo terminal, check on a table of small folders and on the examples.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/latin1_locale.h"
#include "tests/support/pty_session.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

const std::string kTool = KINTU_BINARY_DIR "/kintu-env";

using Result = testing::ShellResult;
std::string Quoted(const std::string& text) { return testing::ShellQuoted(text); }

// kintu-env with the arguments, run in the directory (in the locale, LC_ALL
// and what else it needs).
Result Tool(const testing::TempDir& scratch, const std::string& directory, const std::string& args,
            const std::string& locale = "C.UTF-8") {
  // The locale and the arguments go in unquoted: the locale may bring a second assignment such as
  // LOCPATH, and the shell has to split "build M extra" into three words. Because of the && the
  // tool does not run when the directory cannot be entered.
  return testing::RunShellCommand(scratch, "cd " + Quoted(directory) + " && LC_ALL=" + locale + " " + kTool + " " +
                                               args);
}

// The file's modification time set back a day, older than the batch files.
void MakeOlder(const std::string& path) {
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  struct timespec times[2] = {info.st_atim, info.st_mtim};
  // utimensat sets both times, so the access time is shifted along. A whole day keeps the order
  // clear even on a file system with coarse time stamps.
  times[0].tv_sec -= 86400;
  times[1].tv_sec -= 86400;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// kintu build in a pseudo terminal, ended once the menu is up (Esc would
// choose a menu's ESCAPE entry).
void KintuBuild(const std::string& directory, const std::string& prefix) {
  // The image carries the environment for the menu program, and MDIR in it names the menu to
  // build. It lies in the menu's own folder, so it is removed at the end, once the process using
  // it has exited.
  const std::string image = directory + "/image.bin";
  std::string create = kTool + " create " + Quoted(image) + " " + Quoted("MDIR=" + prefix) + " >/dev/null";
  ASSERT_EQ(std::system(create.c_str()), 0);
  PtySession session;
  PtyOptions options;
  options.environment = {"KINTU_MEMORY=" + image, "KINTU_NOMOUSE=1"};
  options.working_directory = directory;
  ASSERT_TRUE(session.Start(KINTU_BINARY_DIR "/kintu", {"build"}, options));
  ASSERT_TRUE(session.WaitForText("***Building Short Cut File***"));
  ASSERT_TRUE(session.Signal(SIGTERM));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.TermSignal(), SIGTERM);
  std::filesystem::remove(image);
}

// Each program builds in its own copy of the folder, and the two shortcut files must match byte
// for byte. With four menus, and the old shortcut file kept or deleted, the comparison runs eight
// times.
TEST(MenuFolderBuildTest, WritesTheBytesKintuBuildWritesForEveryExampleMenu) {
  namespace fs = std::filesystem;
  struct Menu {
    const char* folder;
    const char* name;
  };
  const Menu menus[] = {{"examples", "MAIN"}, {"examples", "TOOLS"},
                        {"examples/dos", "MAIN"}, {"examples/dos", "TOOLS"}};
  for (const Menu& menu : menus) {
    for (bool keep_shortcut_file : {true, false}) {
      SCOPED_TRACE(std::string(menu.folder) + "/" + menu.name + (keep_shortcut_file ? "" : " new"));
      testing::TempDir by_kintu, by_tool;
      for (const testing::TempDir* dir : {&by_kintu, &by_tool}) {
        fs::copy(std::string(KINTU_SOURCE_DIR) + "/" + menu.folder, dir->path(),
                 fs::copy_options::recursive);
        std::string cfg = dir->File(std::string(menu.name) + "K.CFG");
        if (!keep_shortcut_file) {
          fs::remove(cfg);
        } else {
          // An entry changed since the file was written: the rebuild must show it.
          std::string first = dir->File(std::string(menu.name) + "01.BAT");
          std::string text = dir->Read(std::string(menu.name) + "01.BAT");
          dir->Write(std::string(menu.name) + "01.BAT", "REM[NOVELL] SYS:NEW\r\n" + text);
          ASSERT_TRUE(fs::exists(first));
        }
      }
      // One program gets the prefix as a full path in MDIR, the other as a bare name in the
      // current folder, so the bytes must not depend on that spelling.
      KintuBuild(by_kintu.path(), by_kintu.path() + "/" + menu.name);
      Result result = Tool(by_tool, by_tool.path(), std::string("build ") + menu.name);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, "");
      const std::string expected = by_kintu.Read(std::string(menu.name) + "K.CFG");
      // Two empty texts would compare equal below and hide a build that wrote nothing.
      ASSERT_FALSE(expected.empty());
      // The new text may appear only where the batch file was edited. With the old shortcut file
      // kept, this also shows that the build read the batch files again instead of keeping the old
      // entries.
      EXPECT_EQ(expected.find("TRUE SYS:NEW") != std::string::npos, keep_shortcut_file);
      EXPECT_EQ(by_tool.Read(std::string(menu.name) + "K.CFG"), expected);
    }
  }
}

// For a runtime error the exit status is the error's number: 3 for a folder that is not there, 106
// for BADK.CFG, whose third line holds "abc" in the place of the entry count. A wrong command line
// gives 2. Only part of each message is compared, as the first goes on after "at ".
TEST(MenuFolderBuildTest, FailsAsKintuBuildFailsAndWritesNothing) {
  testing::TempDir dir;
  dir.Write("M01.BAT", "REM One First\r\n");
  dir.Write("BADK.CFG", "Title\r\nHeader\r\nabc\r\n");
  dir.Write("BAD01.BAT", "REM One First\r\n");
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"build " + dir.path() + "/missing/M", 3, "Runtime error 003 at "},
      {"build BAD", 106, "Runtime error 106 at BADK.CFG line 3."},
      {"build", 2, "build needs a PREFIX"},
      {"build M extra", 2, "exactly one PREFIX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result result = Tool(dir, dir.path(), c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // The error names a line of the old shortcut file, so the build reads that file before it
  // writes. A failure there must leave it as it was.
  EXPECT_EQ(dir.Read("BADK.CFG"), "Title\r\nHeader\r\nabc\r\n");
  // A dot in a folder's name is no cut: ./M is the menu M.
  ASSERT_EQ(Tool(dir, dir.path(), "build ./M").status, 0);
  const std::string dotted = dir.Read("MK.CFG");
  ASSERT_EQ(Tool(dir, dir.path(), "build M").status, 0);
  // Both builds write MK.CFG in this folder, and the second finds the first one's file there, so
  // this also shows that building again changes nothing.
  EXPECT_EQ(dir.Read("MK.CFG"), dotted);
  EXPECT_NE(dotted.find("One"), std::string::npos);
  // A menu without batch files gets the empty shortcut file kintu build writes, and a word.
  Result empty = Tool(dir, dir.path(), "build NONE");
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.err.find("no menu batch files"), std::string::npos);
  EXPECT_EQ(dir.Read("NONEK.CFG"), " KINTU Menu System V2.1 \r\n Menu Options \r\n0\r\n");
}

// A folder of files, checked as MAIN from inside it.
struct CheckCase {
  const char* name;
  // Names and contents, written in this order. A name ending in '/' makes a directory, and its
  // text is not used.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> findings;  // the lines, in order
  bool shortcut_file_older = false;
};

TEST(MenuFolderCheckTest, FindsWhatGoesWrongInSmallFolders) {
  const std::string kCfgHead = "Title\r\nHeader\r\n";
  const std::string kOneEntry = "1 One\r\nFirst\r\nFALSE \r\nFALSE \r\nFALSE \r\n";
  // Percent signs pair up from the left of each line: '%s %s' encloses "s ", reported as "S "; the
  // two empty pairs in the for line give one finding; the single sign in "echo 100%" has no
  // partner. Among the glyphs a line is reported once, for its first such character, so U+21D2
  // after U+2192 is not named, and the tick in the echo line gives no finding. Among the targets
  // SUB 00 passes although SUB has only an entry 02.
  const std::vector<CheckCase> cases = {
      {"clean", {{"MAIN01.BAT", "REM One First\r\nREM %YOURNAME%\r\necho \"$YOURNAME\"\r\n"},
                 {"MAINK.CFG", kCfgHead + "1\r\n" + kOneEntry}},
       {}},
      {"two files with one number",
       {{"MAIN07.BAT", "REM Seven Earlier\r\n"}, {"MAIN7.BAT", "REM Seven Later\r\n"}},
       {"MAIN7.BAT:1: entry number 7 again (also MAIN07.BAT): both run the same file",
        "MAIN7.BAT:1: the entry numbered 7 runs MAIN07.BAT and takes its help and parameters from "
        "there, not from this file"}},
      {"a shortcut file older than a batch file",
       {{"MAIN01.BAT", "REM One First\r\n"}, {"MAINK.CFG", kCfgHead + "1\r\n" + kOneEntry}},
       {"MAINK.CFG:1: older than MAIN01.BAT: the menu reads this file, not the batch files; "
        "rebuild it (kintu-env build MAIN)"},
       true},
      {"a shortcut file that disagrees with the batch files",
       {{"MAIN01.BAT", "REM One Changed\r\n"}, {"MAIN02.BAT", "REM Two Second\r\n"},
        {"MAINK.CFG", kCfgHead + "2\r\n" + kOneEntry + "2 Two\r\nSecond\r\nFALSE \r\nFALSE \r\nFALSE \r\n"}},
       {"MAINK.CFG:5: entry 1's detail is not what its batch file gives; rebuild it (kintu-env build MAIN)"}},
      {"a shortcut file with fewer entries",
       {{"MAIN01.BAT", "REM One First\r\n"}, {"MAIN02.BAT", "REM Two Second\r\n"},
        {"MAINK.CFG", kCfgHead + "1\r\n" + kOneEntry}},
       {"MAINK.CFG:3: lists 1 entry, the batch files give 2; rebuild it (kintu-env build MAIN)"}},
      {"a malformed shortcut file",
       {{"MAIN01.BAT", "REM One First\r\n"}, {"MAINK.CFG", kCfgHead + "one\r\n"}},
       {"MAINK.CFG:3: the menu stops here: \"Runtime error 106 at MAINK.CFG line 3.\""}},
      {"targets",
       {{"MAIN01.BAT", "REM[SUBMENU] NOWHERE 01\r\nREM Lost Nowhere\r\n"},
        {"MAIN02.BAT", "@echo off\r\nREM[ESCAPE] SUB 05\r\nREM Back Sub\r\n"},
        {"MAIN03.BAT", "REM[SUBMENU] SUB 00\r\nREM Leave Ends\r\n"},
        {"MAIN04.BAT", "REM[SUBMENU] SUB 02\r\nREM Fine Sub\r\n"},
        {"SUB02.BAT", "REM Two There\r\n"}},
       {"MAIN01.BAT:1: SUBMENU target \"NOWHERE\" names no menu (no batch file, no shortcut file)",
        "MAIN02.BAT:2: ESCAPE target \"SUB\" has no entry 05"}},
      {"percent signs",
       {{"MAIN01.BAT", "REM One First\r\nREM %WHO%\r\nprintf '%s %s\\n' a b\r\n"
                       "echo 100%\r\nfor %%f in (*) do echo %%f\r\nREM HELP 50% off, 100% sure\r\n"}},
       {"MAIN01.BAT:3: the parameter dialogue asks for a parameter named \"S \" here: each pair of % "
        "on a line is a placeholder",
        "MAIN01.BAT:5: the parameter dialogue asks for a parameter named \"\" here: each pair of % on "
        "a line is a placeholder",
        "MAIN01.BAT:6: the parameter dialogue asks for a parameter named \" OFF, 100\" here: each "
        "pair of % on a line is a placeholder"}},
      {"glyphs",
       {{"MAIN01.BAT", "REM Caf\xc3\xa9 Ticks_\xe2\x9c\x93\r\nREM HELP a \xe2\x86\x92 b \xe2\x87\x92 c\r\n"
                       "echo \xe2\x9c\x93\r\n"},
        {"MAIN02.BAT", "REM Dos \x82t\x82\r\n"}},
       {"MAIN01.BAT:1: U+2713 has no code page 437 glyph that text can show: the menu shows it as '?'",
        "MAIN01.BAT:2: U+2192 has no code page 437 glyph that text can show: the menu shows it as '?'"}},
      {"no title line and a file that cannot be read",
       {{"MAIN01.BAT", "echo untitled\r\n"}, {"MAIN02.BAT/", ""}},
       {"MAIN01.BAT:1: no title line (\"REM Title detail\" before other REM lines): the menu shows "
        "<missing>",
        "MAIN02.BAT:1: cannot be read (a directory): the menu lists it as <missing>"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    // The order matters: where a case has a shortcut file it is written last, so its time is no
    // earlier than the batch files' and the "older than" finding stays out of the other cases.
    for (const auto& [name, text] : c.files) {
      if (name.back() == '/') {
        dir.MakeDir(name.substr(0, name.size() - 1));
      } else {
        dir.Write(name, text);
      }
    }
    // Has to come after the writing, which sets the time anew.
    if (c.shortcut_file_older) MakeOlder(dir.File("MAINK.CFG"));
    Result result = Tool(dir, dir.path(), "check MAIN");
    std::string expected;
    for (const std::string& line : c.findings) expected += line + "\n";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.status, c.findings.empty() ? 0 : 1) << result.err;
  }
}

// A placeholder's name in a finding is written in the locale's character
// set, as the file spells it there, not in the menu's code page 437.
TEST(MenuFolderCheckTest, NamesParametersInTheLocalesCharacterSet) {
  struct Case {
    std::string locale;
    // The letter is two bytes in UTF-8 (C3 89) and one in Latin-1 (C9). It is a capital already,
    // so the change to capitals seen in the table above ("s " to "S ") leaves it alone.
    std::string name;  // E acute in the locale's character set
  } cases[] = {{"C.UTF-8", "CAF\xC3\x89"},
               {std::string(testing::kLatin1Locale) + " LOCPATH=" + Quoted(testing::Latin1LocalePath()),
                "CAF\xC9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    testing::TempDir dir;
    dir.Write("MAIN01.BAT", "REM One First\r\nREM %" + c.name + "%\r\n");
    Result result = Tool(dir, dir.path(), "check MAIN", c.locale);
    EXPECT_EQ(result.out, "MAIN01.BAT:2: the parameter dialogue asks for a parameter named \"" + c.name +
                              "\" here: each pair of % on a line is a placeholder\n");
    EXPECT_EQ(result.status, 1) << result.err;
  }
}

// A character without a code page 437 glyph is found as the menu reads the
// text in the locale: UTF-8, Latin-1 (where the UTF-8 bytes of a tick are
// three Latin-1 characters, the second a control without a glyph), and the
// C locale, whose every byte shows as a glyph.
TEST(MenuFolderCheckTest, FindsMissingGlyphsAsTheLocaleReadsText) {
  const std::string latin1 =
      std::string(testing::kLatin1Locale) + " LOCPATH=" + Quoted(testing::Latin1LocalePath());
  const std::string tick = "REM Ticks_\xe2\x9c\x93 Done\r\n";
  // BE is the three quarters sign in Latin-1, and code page 437 has signs for a half and a quarter
  // only. In UTF-8 a lone BE is no valid character, and no finding is expected for it.
  const std::string quarters = "REM Three \xbe of_it\r\n";
  struct Case {
    std::string locale;
    std::string title_line;
    std::string finding;  // without "MAIN01.BAT:1: ", empty for none
  } cases[] = {
      {"C.UTF-8", tick, "U+2713 has no code page 437 glyph that text can show: the menu shows it as '?'"},
      {"C.UTF-8", quarters, ""},
      {"C", tick, ""},
      {"C", quarters, ""},
      {latin1, quarters, "\"\xbe\" has no code page 437 glyph that text can show: the menu shows it as '?'"},
      {latin1, tick, "\"\x9c\" has no code page 437 glyph that text can show: the menu shows it as '?'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + " " + c.title_line);
    testing::TempDir dir;
    dir.Write("MAIN01.BAT", c.title_line);
    Result result = Tool(dir, dir.path(), "check MAIN", c.locale);
    EXPECT_EQ(result.out, c.finding.empty() ? "" : "MAIN01.BAT:1: " + c.finding + "\n");
    EXPECT_EQ(result.status, c.finding.empty() ? 0 : 1) << result.err;
  }
}

TEST(MenuFolderCheckTest, FilesPastTheFortyNinthAreLeftOut) {
  testing::TempDir dir;
  for (int number = 1; number <= 51; ++number) {
    // The leading zero makes all names equally long, so sorting by name and by number gives the
    // same order, and 50 and 51 come last either way.
    std::string digits = (number < 10 ? "0" : "") + std::to_string(number);
    dir.Write("MAIN" + digits + ".BAT", "REM Entry_" + digits + " Does\r\n");
  }
  Result result = Tool(dir, dir.path(), "check MAIN");
  EXPECT_EQ(result.out,
            "MAIN50.BAT:1: left out: a menu shows its first 49 batch files\n"
            "MAIN51.BAT:1: left out: a menu shows its first 49 batch files\n");
  EXPECT_EQ(result.status, 1);
}

TEST(MenuFolderCheckTest, TheExamplesAreClean) {
  namespace fs = std::filesystem;
  // A copy of the examples whose shortcut files are the newest files: the
  // times of a working tree are those of its checkout, not of the menus.
  testing::TempDir scratch, copy;
  fs::copy(std::string(KINTU_SOURCE_DIR) + "/examples", copy.File("examples"), fs::copy_options::recursive);
  // Taken once, after the copying, so no copied batch file is newer than the shortcut files that
  // get this time.
  const auto now = fs::file_time_type::clock::now();
  for (const auto& file : fs::recursive_directory_iterator(copy.File("examples"))) {
    const std::string name = file.path().filename().string();
    // The size test has to come first: on a shorter name size() - 5 would wrap around and compare
    // would throw. It also asks for at least one character before the ending, such as the MAIN of
    // MAINK.CFG.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "K.CFG") == 0) fs::last_write_time(file.path(), now);
  }
  struct Menu {
    std::string directory;  // where the menu runs
    const char* prefix;
  };
  // Two menus are named through their folder from the one above, two by bare name from inside
  // theirs, so both kinds of prefix are covered.
  const Menu menus[] = {{copy.path(), "examples/MAIN"}, {copy.path(), "examples/TOOLS"},
                        {copy.File("examples/dos"), "MAIN"}, {copy.File("examples/dos"), "TOOLS"}};
  for (const Menu& menu : menus) {
    SCOPED_TRACE(menu.prefix);
    Result result = Tool(scratch, menu.directory, std::string("check ") + menu.prefix);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0) << result.err;
  }
}

}  // namespace
}  // namespace kintu
