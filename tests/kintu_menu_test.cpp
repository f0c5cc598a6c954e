// The kintu-menu script in a real terminal: the menu comes up, an entry is
// chosen and its file runs with the parameter handed over, the menu comes
// back, and the session's image is gone at every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/latin1_locale.h"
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

// The session's image: the one file "image" in the one private directory.
std::string ImageIn(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    return entry.path().string() + "/image";
  }
  return "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The standard output of a sh command line.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

bool RowIsBlank(const PtySession& session, int row) {
  return session.Row(row).find_first_not_of(' ') == std::string::npos;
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
  // directory, and waits for the menu's whole frame: the list's header and
  // the status line, the last row drawn. With a wrapper, "SHELL -c WRAPPER
  // SHELL kintu-menu PREFIX" runs instead (the wrapper's "$@" is the
  // session's command).
  void StartMenu(const std::string& prefix, const std::vector<std::string>& more = {},
                 const std::string& wrapper = "") {
    StartMenuIn(session_, prefix, more, wrapper);
  }
  void StartMenuIn(PtySession& session, const std::string& prefix, const std::vector<std::string>& more = {},
                   const std::string& wrapper = "") {
    PtyOptions options;
    options.working_directory = menu_.path();
    options.environment = {"TMPDIR=" + tmp_.path(), "KINTU_SHELL=" + shell_, "MC", "MDIR",
                           "KINTU_NOMOUSE=1", "XDG_RUNTIME_DIR", "KINTU_MENU"};
    options.environment.insert(options.environment.end(), more.begin(), more.end());
    if (wrapper.empty()) {
      ASSERT_TRUE(session.Start(shell_, {script_, prefix}, options));
    } else {
      ASSERT_TRUE(session.Start(shell_, {"-c", wrapper, "wrapper", shell_, script_, prefix}, options));
    }
    ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
      return s.ScreenContains("Menu Options") && s.Row(25).rfind(" F1-Help F2-Info Enter-", 0) == 0;
    })) << session.ScreenText();
  }

  // Waits until the file holds that many lines and the menu is back.
  void WaitForRuns(const std::string& file, size_t runs) {
    ASSERT_TRUE(session_.WaitFor([&](const PtySession& s) {
      return Occurrences(menu_.Read(file), "\n") >= runs && !s.ScreenContains("entry-ran") &&
             s.ScreenContains("Menu Options");
    })) << session_.ScreenText();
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

  // The script's message, Enter as it asks, and the menu back.
  void ConfirmMessage(const std::string& message) {
    ASSERT_TRUE(session_.WaitForText(message)) << session_.ScreenText();
    ASSERT_TRUE(session_.WaitForText("Press Enter")) << session_.ScreenText();
    ASSERT_TRUE(session_.Write("\r"));
    ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
      return !s.ScreenContains("Press Enter") && s.ScreenContains("Menu Options");
    })) << session_.ScreenText();
  }

  // Esc ends the session; the shell's prompt comes on a clean line below the
  // menu's picture.
  void LeaveWithEsc() {
    ASSERT_TRUE(session_.Write("\x1b"));
    ASSERT_TRUE(session_.WaitExit()) << session_.ScreenText();
    EXPECT_EQ(session_.CursorColumn(), 1);
    EXPECT_TRUE(RowIsBlank(session_, session_.CursorRow())) << session_.ScreenText();
    EXPECT_TRUE(session_.ScreenContains("Enter-")) << "the picture stays";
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

// A folder with a dot in its name (./my.menus) holds a menu like any other:
// only a dot in the last component ends the prefix (M.BAT gives M).
TEST_P(KintuMenuTest, MenuInADottedFolderShowsAndRunsItsEntry) {
  menu_.MakeDir("my.menus");
  menu_.Write("my.menus/M01.BAT", kStoreEntry);
  ASSERT_NO_FATAL_FAILURE(StartMenu("./my.menus/M.BAT"));
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue("dotted", "stored.txt"));
  LeaveWithEsc();
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(menu_.Read("stored.txt"), "./my.menus/M.BAT|dotted|M01.BAT|" + BashMark() + "\n");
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
  // The texts may still be on their way when the frame's first rows are.
  EXPECT_TRUE(session_.WaitForText("\xC3\x9Cn\xC3\xAF" "cod\xC3\xA9")) << session_.ScreenText();
  EXPECT_TRUE(session_.WaitForText("D\xC3\xA9tails ?")) << session_.ScreenText();

  // Round 1: a value typed; KEEP's field left as it is.
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue("caf\xC3\xA9 \xC3\x9C\r", "round1", "Parameters Requested"));
  // Round 2: both fields left as they are.
  ASSERT_TRUE(session_.WaitForText("cod\xC3\xA9")) << session_.ScreenText();
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue("\r", "round2", "Parameters Requested"));
  LeaveWithEsc();

  EXPECT_EQ(session_.ExitCode(), 0);
  const std::string line = "caf\xC3\xA9 \xC3\x9C|\xE2\x82\xAC \xE6\x97\xA5 \xC3\xBC\n";
  EXPECT_EQ(menu_.Read("stored.txt"), line + line);
}

// In an ISO-8859-1 locale the menu file's Latin-1 title shows as it is,
// and an e acute typed reaches the entry as the locale's byte E9h, not as
// code page 437's 82h.
TEST_P(KintuMenuTest, Latin1InIsLatin1Out) {
  menu_.Write("M01.BAT",
              "REM Caf\xE9 D\xE9tails \xA3\r\n"
              "REM %NAME%\r\n"
              "echo entry-ran\r\n"
              "echo \"$NAME\" >> stored.txt\r\n");
  const std::string locale_path = testing::Latin1LocalePath();
  ASSERT_FALSE(locale_path.empty());
  ASSERT_NO_FATAL_FAILURE(
      StartMenu("M", {std::string("LC_ALL=") + testing::kLatin1Locale, "LOCPATH=" + locale_path}));
  ASSERT_TRUE(session_.WaitForOutput("D\xE9tails \xA3")) << session_.Output();
  EXPECT_NE(session_.Output().find("Caf\xE9"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ChooseWithValue("caf\xE9", "stored.txt", "Parameter Requested"));
  LeaveWithEsc();
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(menu_.Read("stored.txt"), "caf\xE9\n");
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

// A PATH handed back by the menu (here one where nothing can be found)
// reaches the entries but not the script's own commands: the session still
// runs the next round and removes its image at the end.
TEST_P(KintuMenuTest, PathHandedBackDoesNotChangeTheScriptsOwnCommands) {
  menu_.Write("M01.BAT",
              "REM Path Sets_PATH\r\nREM %PATH%\r\necho entry-ran\r\n"
              "printf '%s\\n' \"$PATH\" >> stored.txt\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitForText("Parameter Requested for")) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("/nonexistent-bin\r"));
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("stored.txt", 1));
  ASSERT_TRUE(session_.Write("\r"));  // the same entry again, PATH kept
  ASSERT_TRUE(session_.WaitForText("Parameter Requested for")) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("stored.txt", 2));
  LeaveWithEsc();

  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(menu_.Read("stored.txt"), "/nonexistent-bin\n/nonexistent-bin\n");
  EXPECT_EQ(EntryCount(tmp_.path()), 0u) << "the image is left behind";
}

// A blind value reaches its own entry only: afterwards it is neither in the
// image nor in the environment of the next entry. The image lies in
// XDG_RUNTIME_DIR, sized to the environment plus room for the menu's values.
TEST_P(KintuMenuTest, BlindParameterLivesForItsOwnEntryOnly) {
  TempDir run;
  menu_.Write("M01.BAT",
              "REM Secret Uses_a_password\r\nREM %USER%\r\nREM %PASSnoecho%\r\n"
              "echo entry-ran\r\necho \"$USER|$PASSNOECHO\" > secret.txt\r\n");
  menu_.Write("M02.BAT",
              "REM Later Runs_after_it\r\necho entry-ran\r\n"
              "echo \"$USER|${PASSNOECHO-unset}\" > later.txt\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M", {"XDG_RUNTIME_DIR=" + run.path()}));
  ASSERT_EQ(EntryCount(tmp_.path()), 0u);
  ASSERT_EQ(EntryCount(run.path()), 1u);
  const std::string image = ImageIn(run.path());
  const std::string shown = CommandOutput(KINTU_BINARY_DIR "/kintu-env show " + image);
  std::smatch free_bytes;
  ASSERT_TRUE(std::regex_search(shown, free_bytes, std::regex(" ([0-9]+) free"))) << shown;
  EXPECT_GE(std::stoi(free_bytes[1]), 4096);
  EXPECT_LT(std::stoi(free_bytes[1]), 4096 + 16);

  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitForText("Parameters Requested for")) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("\x19me\r"));  // Ctrl-Y clears the user's name
  ASSERT_TRUE(session_.Write("hunter2\r"));
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("secret.txt", 1));
  EXPECT_EQ(ReadFile(image).find("hunter2"), std::string::npos) << "the secret stays in the image";

  ASSERT_TRUE(session_.Write("\x1b[B\r"));  // Down to the next entry, Enter
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("later.txt", 1));
  LeaveWithEsc();
  EXPECT_EQ(menu_.Read("secret.txt"), "me|hunter2\n");
  EXPECT_EQ(menu_.Read("later.txt"), "me|unset\n");
  EXPECT_EQ(EntryCount(run.path()), 0u);
}

// Backspace takes back the last character of a blind value; a blind value
// typed in a dialogue left with Esc (here in the field after it) is gone at
// once: not in the image, not in the next entry's environment.
TEST_P(KintuMenuTest, BlindValueOfADialogueLeftWithEscReachesNoEntry) {
  menu_.Write("M01.BAT",
              "REM Secret Uses_a_password\r\nREM %PASSnoecho%\r\nREM %USER%\r\n"
              "echo entry-ran\r\necho \"$USER|$PASSNOECHO\" > secret.txt\r\n");
  menu_.Write("M02.BAT",
              "REM Later Runs_after_it\r\necho entry-ran\r\n"
              "echo \"${PASSNOECHO-unset}\" > later.txt\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  const std::string image = ImageIn(tmp_.path());

  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitForText("Parameters Requested for")) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("ab\x7f" "c\r"));  // the terminal's erase key
  ASSERT_TRUE(session_.Write("me\r"));
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("secret.txt", 1));
  EXPECT_EQ(menu_.Read("secret.txt"), "me|ac\n");

  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitForText("Parameters Requested for")) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("hunter2\r"));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    return s.Row(19).find("USER = ") != std::string::npos && s.CursorRow() == 19;
  })) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("\x1b"));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    return !s.ScreenContains("Parameters Requested") && s.ScreenContains("Menu Options");
  })) << session_.ScreenText();
  EXPECT_EQ(ReadFile(image).find("hunter2"), std::string::npos) << "the secret stays in the image";

  ASSERT_TRUE(session_.Write("\x1b[B\r"));  // Down to the next entry, Enter
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("later.txt", 1));
  LeaveWithEsc();
  EXPECT_EQ(menu_.Read("later.txt"), "unset\n");
}

// In a folder that anyone can write, an entry file of another user is never
// run: kintu refuses it when it is chosen, and kintu-menu when a SUBMENU
// entry of the same menu hands its number back.
TEST_P(KintuMenuTest, PlantedEntryFileIsNeverRun) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  ASSERT_EQ(chmod(menu_.path().c_str(), 01777), 0);
  menu_.Write("M01.BAT", "REM Mine My_own\r\necho entry-ran\r\necho mine >> ran.txt\r\n");
  menu_.Write("M02.BAT", "REM[SUBMENU] M 07\r\nREM Jump To_seven\r\n");
  for (const char* name : {"M05.BAT", "M07.BAT"}) {
    menu_.Write(name, "REM Planted Looks_harmless\r\necho planted >> ran.txt\r\n");
    ASSERT_EQ(chown(menu_.File(name).c_str(), 12345, 12345), 0);
  }
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));

  ASSERT_TRUE(session_.Write("\x1b[B\x1b[B\r"));  // Down to the planted entry 5, Enter
  ASSERT_TRUE(session_.WaitForText("belongs to another user")) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("k"));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    return !s.ScreenContains("belongs to another") && s.ScreenContains("Looks_harmless");
  })) << session_.ScreenText();

  ASSERT_TRUE(session_.Write("\x1b[A\r"));  // Up to Jump, Enter: MC 07 handed back
  ASSERT_NO_FATAL_FAILURE(ConfirmMessage("belongs to another user"));
  ASSERT_TRUE(session_.Write("\x1b[A\x1b[A\x1b[A\r"));  // from entry 7 up to Mine, Enter
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("ran.txt", 1));
  LeaveWithEsc();
  EXPECT_EQ(menu_.Read("ran.txt"), "mine\n");
}

// Each way a session used to end unasked gives a message and the menu back:
// an entry file that is a named pipe (never read), a SUBMENU whose prefix
// names no menu (the menu it came from comes back).
TEST_P(KintuMenuTest, PipeEntryAndWrongSubmenuGiveAMessageAndTheMenuBack) {
  ASSERT_EQ(mkfifo(menu_.File("M01.BAT").c_str(), 0600), 0);
  menu_.Write("M02.BAT", "REM[SUBMENU] NOWHERE 01\r\nREM Sub Leads_nowhere\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));

  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_NO_FATAL_FAILURE(ConfirmMessage("is not a regular file"));

  ASSERT_TRUE(session_.Write("\x1b[B\r"));
  ASSERT_TRUE(session_.WaitForText("There is no menu at the prefix")) << session_.ScreenText();
  ASSERT_TRUE(session_.Write("k"));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    return !s.ScreenContains("There is no menu") && s.ScreenContains("Leads_nowhere");
  })) << session_.ScreenText();
  LeaveWithEsc();
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

// A first menu that cannot be shown ends the session at once, saying why,
// with a code that is not a plain logout's 0.
TEST_P(KintuMenuTest, StartThatCannotShowAMenuSaysWhyAndFails) {
  struct Case {
    std::string prefix;
    std::vector<std::string> environment;
    std::string message;
  };
  const std::string big = "BIG=" + std::string(33000, 'x');
  std::vector<Case> cases = {
      {"NOSUCH", {}, "there is no menu at 'NOSUCH'"},
      {"M", {big}, "the most an environment block can hold"},
  };
  menu_.Write("M01.BAT", "REM First Does_nothing\r\n");
  if (geteuid() == 0) {
    // Another user's shortcut file, alone in a folder anyone can write.
    menu_.Write("PLK.CFG",
                " Planted \r\n Planted \r\n1\r\n1 Evil\r\nx\r\nFALSE \r\nFALSE \r\nFALSE \r\n");
    ASSERT_EQ(chown(menu_.File("PLK.CFG").c_str(), 12345, 12345), 0);
    ASSERT_EQ(chmod(menu_.path().c_str(), 01777), 0);
    cases.push_back({"PL", {}, "there is no menu at 'PL'"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    PtySession session;
    PtyOptions options;
    options.working_directory = menu_.path();
    options.environment = {"TMPDIR=" + tmp_.path(), "KINTU_SHELL=" + shell_, "MC", "MDIR",
                           "XDG_RUNTIME_DIR"};
    options.environment.insert(options.environment.end(), c.environment.begin(),
                               c.environment.end());
    ASSERT_TRUE(session.Start(shell_, {script_, c.prefix}, options));
    ASSERT_TRUE(session.WaitExit()) << session.ScreenText();
    EXPECT_EQ(session.ExitCode(), 1);
    EXPECT_NE(session.Output().find(c.message), std::string::npos) << session.Output();
    EXPECT_EQ(EntryCount(tmp_.path()), 0u);
  }
}

// Ctrl-C between the menu's end and the entry's start abandons the entry:
// a message, and the menu again. The hand-off is slowed down by a kintu-env
// that sleeps in its first export.
TEST_P(KintuMenuTest, CtrlCWhileTheEntryIsPreparedBringsTheMenuBack) {
  std::filesystem::remove(bin_.File("kintu-env"));
  bin_.Write("kintu-env",
             "#!/bin/sh\n"
             "if [ \"$1\" = export ] && [ ! -e \"$0.slept\" ]; then : > \"$0.slept\"; sleep 30; fi\n"
             "exec " KINTU_BINARY_DIR "/kintu-env \"$@\"\n");
  ASSERT_EQ(chmod(bin_.File("kintu-env").c_str(), 0755), 0);
  menu_.Write("M01.BAT", "REM First Writes_a_file\r\ntouch ran.txt\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) { return s.SessionRuns("sleep"); }))
      << session_.ScreenText();

  ASSERT_TRUE(session_.Write("\x03"));
  ASSERT_NO_FATAL_FAILURE(ConfirmMessage("interrupted; the entry was not run"));
  LeaveWithEsc();
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(menu_.File("ran.txt")));
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

// A kintu killed with SIGKILL cannot give the terminal back: the script
// puts back the modes it saw at the start and shows the cursor again.
TEST_P(KintuMenuTest, KilledMenuLeavesTheTerminalAsItWas) {
  menu_.Write("M01.BAT", "REM First Does_nothing\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M", {"KINTU_NOMOUSE"}));
  ASSERT_FALSE(SameTerminalModes(session_.TermiosAtStart(), session_.TermiosNow()));
  ASSERT_FALSE(session_.CursorVisible());
  pid_t menu = session_.SessionProcess("kintu");
  ASSERT_GT(menu, 0);
  ASSERT_EQ(kill(menu, SIGKILL), 0);
  ASSERT_TRUE(session_.WaitExit()) << session_.ScreenText();

  EXPECT_EQ(session_.ExitCode(), 128 + SIGKILL);
  EXPECT_TRUE(SameTerminalModes(session_.TermiosAtStart(), session_.TermiosNow()));
  EXPECT_TRUE(session_.CursorVisible());
  // Mouse reports, asked for by the killed menu, are switched off again.
  const std::string output = session_.Output();
  const size_t reports_on = output.rfind("\x1b[?1003h");
  ASSERT_NE(reports_on, std::string::npos);
  EXPECT_NE(output.find("\x1b[?1003l", reports_on), std::string::npos);
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

// A kintu killed with SIGKILL after it pushed a level of the keyboard
// protocol (the terminal answered its query) and set keypad mode: the
// script undoes exactly what the killed menu had noted, pushes and pops in
// pairs, keypad mode off last.
TEST_P(KintuMenuTest, KilledMenuUndoesTheKeyboardProtocolAndKeypadMode) {
  menu_.Write("M01.BAT", "REM First Does_nothing\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  ASSERT_TRUE(session_.WaitForOutput("\x1b[?u"));
  session_.Write("\x1b[?0u");
  ASSERT_TRUE(session_.WaitForOutput("\x1b[>1u"));
  pid_t menu = session_.SessionProcess("kintu");
  ASSERT_GT(menu, 0);
  ASSERT_EQ(kill(menu, SIGKILL), 0);
  ASSERT_TRUE(session_.WaitExit()) << session_.ScreenText();
  EXPECT_EQ(session_.ExitCode(), 128 + SIGKILL);
  const std::string output = session_.Output();
  EXPECT_EQ(Occurrences(output, "\x1b[>1u"), 1u);
  EXPECT_EQ(Occurrences(output, "\x1b[<u"), 1u);
  EXPECT_GT(output.rfind("\x1b[<u"), output.rfind("\x1b[>1u"));
  const size_t keypad_on = output.rfind("\x1b[?1h\x1b=");  // xterm's smkx and rmkx
  ASSERT_NE(keypad_on, std::string::npos);
  EXPECT_NE(output.find("\x1b[?1l\x1b>", keypad_on), std::string::npos);
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

// The image keeps a parameter that sh cannot take: the warning comes once in
// the session, not after every choice.
TEST_P(KintuMenuTest, NameThatShCannotTakeIsWarnedAboutOnce) {
  menu_.Write("M01.BAT",
              "REM Odd Has_an_odd_name\r\nREM %MY-NAME%\r\necho entry-ran\r\necho x >> runs.txt\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  for (size_t run = 1; run <= 2; ++run) {
    ASSERT_TRUE(session_.Write("\r"));
    ASSERT_TRUE(session_.WaitForText("Parameter Requested for")) << session_.ScreenText();
    ASSERT_TRUE(session_.Write("v\r"));
    ASSERT_NO_FATAL_FAILURE(WaitForRuns("runs.txt", run));
  }
  LeaveWithEsc();
  EXPECT_EQ(Occurrences(session_.Output(), "not a sh variable name"), 1u) << session_.Output();
}

// The state of a process: 'R', 'S', ..., 'Z' for one that has ended but is
// not reaped yet; 0 when there is none.
char ProcessState(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  size_t close = line.rfind(") ");
  return close == std::string::npos ? 0 : line[close + 2];
}

pid_t ParentOf(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  size_t close = line.rfind(") ");
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  char state = 0;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// A signal from outside to the menu (kintu) itself: it gives the terminal
// back and ends by that signal, and the session ends with 128 plus its
// number, saying so, not with the 0 of a user who left the menu.
TEST_P(KintuMenuTest, SignalToTheMenuEndsTheSessionWith128PlusItsNumber) {
  menu_.Write("M01.BAT", "REM First Does_nothing\r\n");
  const struct {
    int number;
    const char* name;
  } signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& signal : signals) {
    SCOPED_TRACE(signal.name);
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(StartMenuIn(session, "M"));
    pid_t menu = session.SessionProcess("kintu");
    ASSERT_GT(menu, 0);
    ASSERT_EQ(kill(menu, signal.number), 0);
    ASSERT_TRUE(session.WaitExit()) << session.ScreenText();
    EXPECT_EQ(session.ExitCode(), 128 + signal.number);
    const std::string said = "kintu-menu: the menu (kintu) was ended by signal " + std::to_string(signal.number) +
                             " (" + signal.name + ")";
    EXPECT_NE(session.Output().find(said), std::string::npos) << session.Output();
    EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_EQ(EntryCount(tmp_.path()), 0u);
  }
}

// What the next round needs, removed while an entry ran: the menu's folder,
// the session's image. The session ends saying what is gone, and not with 0.
TEST_P(KintuMenuTest, MenuOrImageGoneDuringAnEntryEndsTheSessionSayingWhat) {
  struct Case {
    std::string what;
    std::string removal;  // the entry's command
    std::string message;
  };
  const Case cases[] = {
      {"the menu's folder", "rm -rf sub", "the menu at 'sub/M' is gone (no sub/Mnn.BAT, no sub/MK.CFG any more)"},
      {"the image", "rm -f \"$TMPDIR\"/kintu-menu.*/image", "the session's environment image " + tmp_.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession session;
    menu_.MakeDir("sub");
    menu_.Write("sub/M01.BAT", "REM Removes Removes_something\r\necho entry-ran\r\n" + c.removal + "\r\n");
    ASSERT_NO_FATAL_FAILURE(StartMenuIn(session, "sub/M"));
    ASSERT_TRUE(session.Write("\r"));
    ASSERT_TRUE(session.WaitExit()) << session.ScreenText();
    EXPECT_EQ(session.ExitCode(), 1);
    EXPECT_NE(session.Output().find("kintu-menu: " + c.message), std::string::npos) << session.Output();
    EXPECT_EQ(EntryCount(tmp_.path()), 0u);
    std::filesystem::remove_all(menu_.File("sub"));
  }
}

// The session's own files are private; the entries (and the menu) make
// theirs with the user's umask.
TEST_P(KintuMenuTest, EntriesRunWithTheUsersUmask) {
  menu_.Write("M01.BAT", "REM Writes Writes_a_file\r\necho entry-ran\r\numask > umask.txt\r\n: > made.txt\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M", {}, "umask 027 && exec \"$@\""));
  ASSERT_EQ(EntryCount(tmp_.path()), 1u);
  const std::string image = ImageIn(tmp_.path());
  struct stat info {};
  ASSERT_EQ(stat(image.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_EQ(stat(std::filesystem::path(image).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_NO_FATAL_FAILURE(WaitForRuns("umask.txt", 1));
  LeaveWithEsc();
  EXPECT_EQ(menu_.Read("umask.txt"), "0027\n");
  ASSERT_EQ(stat(menu_.File("made.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// kill -9 of the session's script itself: its menu ends too (terminal given
// back) instead of reading the terminal beside the shell that started the
// session. The session runs under a shell that stays.
TEST_P(KintuMenuTest, MenuEndsWhenItsSessionIsKilled) {
  menu_.Write("M01.BAT", "REM First Does_nothing\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M", {}, "\"$@\"; echo \"session-ended $?\"; exec sleep 60"));
  pid_t menu = session_.SessionProcess("kintu");
  ASSERT_GT(menu, 0);
  pid_t script = ParentOf(menu);
  ASSERT_GT(script, 0);
  ASSERT_NE(script, session_.Pid());
  ASSERT_EQ(kill(script, SIGKILL), 0);
  ASSERT_TRUE(session_.WaitForOutput("session-ended 137")) << session_.ScreenText();
  ASSERT_TRUE(session_.WaitFor([menu](const PtySession&) {
    char state = ProcessState(menu);
    return state == 0 || state == 'Z';
  })) << "the menu goes on reading the terminal";
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    return SameTerminalModes(s.TermiosAtStart(), s.TermiosNow()) && s.CursorVisible();
  })) << session_.ScreenText();
}

// A private directory that cannot take the entry's copy (a full file system,
// here the copy's name leading to /dev/full): the message is about that
// directory, and the menu comes back.
TEST_P(KintuMenuTest, FullPrivateDirectoryIsNamedInTheMessage) {
  menu_.Write("M01.BAT", "REM First Writes_a_file\r\ntouch ran.txt\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  const std::string directory = std::filesystem::path(ImageIn(tmp_.path())).parent_path().string();
  std::filesystem::create_symlink("/dev/full", directory + "/M01.BAT");
  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_NO_FATAL_FAILURE(ConfirmMessage("is it full?"));
  EXPECT_NE(session_.Output().find("kintu-menu: cannot write the copy of M01.BAT into " + directory + " (in TMPDIR=" +
                                   tmp_.path() + "): is it full?"),
            std::string::npos)
      << session_.Output();
  EXPECT_EQ(session_.Output().find("cannot read"), std::string::npos);
  LeaveWithEsc();
  EXPECT_FALSE(std::filesystem::exists(menu_.File("ran.txt")));
  EXPECT_EQ(EntryCount(tmp_.path()), 0u);
}

// What an entry prints starts on a cleared screen, not over the menu's picture.
TEST_P(KintuMenuTest, EntryOutputStartsOnAClearedScreen) {
  menu_.Write("M01.BAT", "REM First Prints_and_waits\r\necho entry-ran\r\nread -r answer\r\n");
  ASSERT_NO_FATAL_FAILURE(StartMenu("M"));
  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitForText("entry-ran")) << session_.ScreenText();
  EXPECT_EQ(session_.Row(1).rfind("entry-ran", 0), 0u) << session_.ScreenText();
  for (int row = 2; row <= 25; ++row) EXPECT_TRUE(RowIsBlank(session_, row)) << row << "\n" << session_.ScreenText();
  EXPECT_EQ(session_.Output().find("\x1b[3J"), std::string::npos) << "the terminal's scrollback is erased";
  ASSERT_TRUE(session_.Write("\r"));
  ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
    return !s.ScreenContains("entry-ran") && s.ScreenContains("Menu Options");
  })) << session_.ScreenText();
  LeaveWithEsc();
  EXPECT_EQ(session_.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shells, KintuMenuTest, ::testing::Values("dash", "bash"),
                         [](const auto& info) { return info.param; });

// The project's version, as CMakeLists.txt names it.
std::string ProjectVersion() {
  std::smatch match;
  const std::string cmake = ReadFile(KINTU_SOURCE_DIR "/CMakeLists.txt");
  if (!std::regex_search(cmake, match, std::regex("project\\(kintu VERSION ([0-9.]+)"))) return "";
  return match[1];
}

TEST(KintuMenuVersionTest, BothToolsPrintTheProjectsOneVersion) {
  const std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty());
  // The script beside this build's kintu-env, which it asks.
  TempDir bin;
  std::filesystem::create_symlink(KINTU_SOURCE_DIR "/kintu-menu", bin.File("kintu-menu"));
  std::filesystem::create_symlink(KINTU_BINARY_DIR "/kintu-env", bin.File("kintu-env"));
  EXPECT_EQ(CommandOutput(KINTU_BINARY_DIR "/kintu-env --version"), "kintu-env " + version + "\n");
  EXPECT_EQ(CommandOutput(bin.File("kintu-menu") + " --version"), "kintu-menu " + version + "\n");
}

// kintu-menu as an account's login shell, started as login starts one
// (argv[0] "-kintu-menu", in the home directory, no MDIR): the menu comes
// from KINTU_MENU or ~/.config/kintu/menu; without either it says so, and a
// command (-c, as ssh and scp give one) is refused.
TEST(KintuMenuLoginTest, LoginShellFindsItsMenuAndRefusesCommands) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string environment;  // KINTU_MENU or nothing
    bool config_file;
    std::string expected;  // on the screen
    int exit_code;
  };
  TempDir menu;
  menu.Write("M01.BAT", "REM First Does_nothing\r\n");
  const std::string prefix = menu.path() + "/M";
  const Case cases[] = {
      {"config", {}, "", true, "Menu Options", 0},
      {"KINTU_MENU", {}, "KINTU_MENU=" + prefix, false, "Menu Options", 0},
      {"neither", {}, "", false, "no menu to show", 1},
      {"command", {"-c", "touch ran.txt"}, "KINTU_MENU=" + prefix, true, "-c refused", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home, tmp, bin;
    std::filesystem::create_symlink(KINTU_SOURCE_DIR "/kintu-menu", bin.File("kintu-menu"));
    std::filesystem::create_symlink(KINTU_BINARY_DIR "/kintu", bin.File("kintu"));
    std::filesystem::create_symlink(KINTU_BINARY_DIR "/kintu-env", bin.File("kintu-env"));
    if (c.config_file) {
      home.MakeDir(".config");
      home.MakeDir(".config/kintu");
      home.Write(".config/kintu/menu", prefix + "\n");
    }
    PtyOptions options;
    options.argv0 = "-kintu-menu";
    options.working_directory = home.path();
    options.environment = {"HOME=" + home.path(), "TMPDIR=" + tmp.path(), "MDIR", "MC",
                           "KINTU_MENU", "KINTU_SHELL", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                           "KINTU_NOMOUSE=1"};
    if (!c.environment.empty()) options.environment.push_back(c.environment);
    PtySession session;
    ASSERT_TRUE(session.Start(bin.File("kintu-menu"), c.args, options));
    ASSERT_TRUE(session.WaitForText(c.expected)) << session.ScreenText();
    if (c.exit_code == 0) {
      ASSERT_TRUE(session.Write("\x1b"));
    }
    ASSERT_TRUE(session.WaitExit()) << session.ScreenText();
    EXPECT_EQ(session.ExitCode(), c.exit_code);
    EXPECT_FALSE(std::filesystem::exists(home.File("ran.txt")));
    EXPECT_EQ(EntryCount(tmp.path()), 0u);
  }
}

}  // namespace
}  // namespace kintu
