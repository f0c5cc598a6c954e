// The kintu-menu script in a real terminal: the menu comes up, an entry is
// chosen and its file runs with the parameter handed over, the menu comes
// back, and the session's image is gone at every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

using testing::TempDir;

size_t EntryCount(const std::string& directory) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

// A menu in its own directory (the sessions run there, so prefixes are
// relative) and a TMPDIR of its own that must be empty once a session ends.
// The script runs through a link in a directory that holds links to this
// build's programs, which it takes from its own directory first.
class KintuMenuTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    shell_ = FindOnPath(GetParam());
    if (shell_.empty()) GTEST_SKIP() << GetParam() << " is not installed";
    std::filesystem::create_symlink(KINTU_SOURCE_DIR "/kintu-menu", bin_.File("kintu-menu"));
    std::filesystem::create_symlink(KINTU_BINARY_DIR "/kintu", bin_.File("kintu"));
    std::filesystem::create_symlink(KINTU_BINARY_DIR "/kintu-env", bin_.File("kintu-env"));
    script_ = bin_.File("kintu-menu");
  }

  // Starts "SHELL kintu-menu PREFIX" with KINTU_SHELL=SHELL in the menu's
  // directory, and waits for the menu's frame.
  void StartMenu(const std::string& prefix, const std::vector<std::string>& more = {}) {
    PtyOptions options;
    options.working_directory = menu_.path();
    options.environment = {"TMPDIR=" + tmp_.path(), "KINTU_SHELL=" + shell_, "MC", "MDIR",
                           "KINTU_NOMOUSE=1"};
    options.environment.insert(options.environment.end(), more.begin(), more.end());
    ASSERT_TRUE(session_.Start(shell_, {script_, prefix}, options));
    ASSERT_TRUE(session_.WaitForText("Menu Options")) << session_.ScreenText();
  }

  // Enter on the highlighted entry, the value typed into its one parameter
  // field, the entry run, and the menu back again: the entry prints a mark
  // that the new menu's picture covers. The mark must have reached the
  // screen first, or the old menu's picture would pass for the new one.
  void ChooseWithValue(const std::string& value, const std::string& result_file,
                       const std::string& header = "Parameter Requested for") {
    ASSERT_TRUE(session_.Write("\r"));
    ASSERT_TRUE(session_.WaitForText(header)) << session_.ScreenText();
    size_t mark = session_.Output().size();
    ASSERT_TRUE(session_.Write(value + "\r"));
    ASSERT_TRUE(session_.WaitFor(
        [&](const PtySession&) { return std::filesystem::exists(menu_.File(result_file)); }))
        << session_.ScreenText();
    ASSERT_TRUE(session_.WaitFor([mark](const PtySession& s) {
      return s.Output().find("entry-ran", mark) != std::string::npos && !s.ScreenContains("entry-ran") &&
             s.ScreenContains("Menu Options");
    })) << session_.ScreenText();
  }

  void LeaveWithEsc() {
    ASSERT_TRUE(session_.Write("\x1b"));
    ASSERT_TRUE(session_.WaitExit()) << session_.ScreenText();
  }

  // What the entry writes for the shell that KINTU_SHELL names.
  std::string BashMark() const { return GetParam() == "bash" ? "bash" : ""; }

  std::string shell_;
  std::string script_;
  TempDir bin_;
  TempDir menu_;
  TempDir tmp_;
  PtySession session_;
};

// The entry's file: REM lines that would break or run something if sh saw
// them, then the mark, and what it was handed written out: MDIR, the value,
// the name of the file that runs ($0) and whether bash runs it.
const char kStoreEntry[] =
    "REM Store Writes the value it is given\r\n"
    "REM asks for %NAME%\r\n"
    "rem it's \"unbalanced\r\n"
    "   REM $(touch rem-ran) `touch rem-ran`\r\n"
    "REM[NOVELL] x\r\n"
    "echo entry-ran\r\n"
    "printf '%s\\n' \"$MDIR|$NAME|${0##*/}|${BASH_VERSION:+bash}\" > stored.txt\r\n";

TEST_P(KintuMenuTest, ChosenEntryRunsWithItsParameterAndTheMenuComesBack) {
  menu_.Write("m01.bat", kStoreEntry);  // found whatever the case of its name
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  EXPECT_EQ(EntryCount(tmp_.path()), 1u) << "one private directory while the menu is up";

  // Quotes, $() and backquotes in the value are data, never shell text.
  const std::string value = "it's \"$(touch pwn)\" `touch pwn`";
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue(value, "stored.txt"));
  LeaveWithEsc();

  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(menu_.Read("stored.txt"), "M|" + value + "|m01.bat|" + BashMark() + "\n");
  EXPECT_FALSE(std::filesystem::exists(menu_.File("rem-ran")));
  EXPECT_FALSE(std::filesystem::exists(menu_.File("pwn")));
  EXPECT_EQ(EntryCount(tmp_.path()), 0u) << "the image is left behind";
}

// The submenu's prefix has a DOS separator and another letter case than
// its directory on disk; the entry's file is found all the same.
TEST_P(KintuMenuTest, SubmenuSwitchHandsTheNewPrefixToTheEntry) {
  menu_.Write("M01.BAT", "REM First Does nothing\n");
  menu_.Write("M02.BAT", "REM[SUBMENU] SUB\\S 01\nREM Sub Goes to the submenu\n");
  menu_.MakeDir("Sub");
  menu_.Write("Sub/S01.BAT", kStoreEntry);
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));

  ASSERT_TRUE(session_.Write("\x1b[B\r"));  // Down to Sub, Enter
  ASSERT_TRUE(session_.WaitForText("Writes the value")) << session_.ScreenText();
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue("second menu", "stored.txt"));
  LeaveWithEsc();

  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(menu_.Read("stored.txt"), "SUB\\S|second menu|S01.BAT|" + BashMark() + "\n");
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

// In a UTF-8 locale (the harness's C.UTF-8): a UTF-8 title shows as its
// glyphs, UTF-8 typed into a parameter reaches the entry as the same UTF-8,
// in every round of the session, and a variable nobody edited comes back
// byte for byte, characters that code page 437 lacks included.
TEST_P(KintuMenuTest, Utf8InIsUtf8Out) {
  menu_.Write("M01.BAT",
              "REM \xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 D\xC3\xA9tails \xE2\x82\xAC\r\n"
              "REM %NAME% %KEEP%\r\n"
              "echo entry-ran\r\n"
              "echo \"$NAME|$KEEP\" >> stored.txt\r\n"
              "touch \"round$(wc -l < stored.txt | tr -d ' ')\"\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M", {"KEEP=\xE2\x82\xAC \xE6\x97\xA5 \xC3\xBC"}));
  EXPECT_TRUE(session_.ScreenContains("\xC3\x9Cn\xC3\xAF" "c?d\xC3\xA9")) << session_.ScreenText();
  EXPECT_TRUE(session_.ScreenContains("D\xC3\xA9tails ?")) << session_.ScreenText();

  // Round 1: a value typed; KEEP's field left as it is.
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue("caf\xC3\xA9 \xC3\x9C\r", "round1", "Parameters Requested"));
  // Round 2: both fields left as they are.
  ASSERT_TRUE(session_.WaitForText("c?d\xC3\xA9")) << session_.ScreenText();
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue("\r", "round2", "Parameters Requested"));
  LeaveWithEsc();

  EXPECT_EQ(session_.ExitCode(), 0);
  const std::string line = "caf\xC3\xA9 \xC3\x9C|\xE2\x82\xAC \xE6\x97\xA5 \xC3\xBC\n";
  EXPECT_EQ(menu_.Read("stored.txt"), line + line);
}

TEST_P(KintuMenuTest, TerminateWhileTheMenuIsUpEndsTheMenuAndRemovesTheImage) {
  menu_.Write("M01.BAT", "REM First Does nothing\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  ASSERT_EQ(EntryCount(tmp_.path()), 1u);

  ASSERT_TRUE(session_.Signal(SIGTERM));
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.TermSignal(), SIGTERM);
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
  // The menu was ended too: it gave the terminal its modes back.
  EXPECT_TRUE(SameTerminalModes(session_.TermiosAtStart(), session_.TermiosNow()));
}

TEST_P(KintuMenuTest, CtrlCStopsTheRunningEntryAndTheMenuComesBack) {
  menu_.Write("M01.BAT", "REM Slow Takes its time\necho entry-ran\nsleep 30\ntouch late.txt\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitForText("entry-ran")) << session_.ScreenText();
  // Ctrl-C while the entry's shell is still starting sleep may reach the
  // new process before it runs sleep's code, in a shell that drops it
  // there; the key is typed once sleep runs, as a user would see it.
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) { return s.SessionRuns("sleep"); }))
      << session_.ScreenText();

  ASSERT_TRUE(session_.Write("\x03"));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    return !s.ScreenContains("entry-ran") && s.ScreenContains("Menu Options");
  })) << session_.ScreenText();
  LeaveWithEsc();

  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(menu_.File("late.txt")));
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

TEST_P(KintuMenuTest, FatalErrorOfTheMenuEndsTheSessionWithItsCode) {
  menu_.Write("M01.BAT", "REM First Writes a file\ntouch ran.txt\n");
  menu_.Write("MK.CFG", "Title\r\nHeader\r\nabc\r\n");  // a malformed count
  PtyOptions options;
  options.working_directory = menu_.path();
  options.environment = {"TMPDIR=" + tmp_.path(), "KINTU_SHELL=" + shell_, "MC", "MDIR"};
  ASSERT_TRUE(session_.Start(shell_, {script_, "M"}, options));
  ASSERT_TRUE(session_.WaitExit()) << session_.ScreenText();

  EXPECT_EQ(session_.ExitCode(), 106);
  EXPECT_FALSE(std::filesystem::exists(menu_.File("ran.txt")));
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shells, KintuMenuTest, ::testing::Values("dash", "bash"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kintu
