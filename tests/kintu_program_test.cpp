// The kintu program in a real pseudo terminal: batch files in a temporary
// directory, the master environment in an image file made by kintu-env.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/short_string.h"
#include "tests/support/image_file.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

const char kDown[] = "\x1b[B";
const char kEnter[] = "\r";
const char kEscape[] = "\x1b";

// GoogleTest builds a new fixture for each test, so each one has its own directory and image.
// SetUp does not start the program, which lets a test write its batch files first and then launch
// the menu on them.
class KintuProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = dir_.File("image.bin");
    // A path stem, not a directory: the batch files are named by adding two digits and .BAT, so
    // entry 5 is M05.BAT beside the image.
    prefix_ = dir_.path() + "/M";
    std::string command = std::string(KINTU_BINARY_DIR) + "/kintu-env create '" + image_ +
                          "' 'MDIR=" + prefix_ + "' >/dev/null";
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
    // image that was not made.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Entries numbered as given, titled "Entry N" with the detail "Does N".
  void Menu(std::initializer_list<int> numbers) const {
    for (int number : numbers) {
      // Only the file name is padded: 5 gives M05.BAT, while its REM line says Entry_5. The
      // underscore keeps the title one word there and appears on screen as a blank.
      std::string digits = (number < 10 ? "0" : "") + std::to_string(number);
      dir_.Write("M" + digits + ".BAT", "@echo off\r\nREM Entry_" + std::to_string(number) +
                                            " Does " + std::to_string(number) + "\r\n");
    }
  }

  // The ASSERT inside returns from this helper only, not from the calling test; after a failed
  // start the test goes on to its next check.
  void Start(std::vector<std::string> args = {}, const std::vector<std::string>& environment = {}) {
    PtyOptions options;
    options.environment = {"KINTU_MEMORY=" + image_, "KINTU_NOMOUSE=1"};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    options.working_directory = dir_.path();
    ASSERT_TRUE(session_.Start(std::string(KINTU_BINARY_DIR) + "/kintu", args, options));
  }

  // A variable of the image file as the next program would find it.
  std::string Variable(const char* name) const { return testing::ImageVariable(image_, name); }

  // Members are destroyed in reverse order, so the session goes before the directory its program
  // works in. Keep dir_ declared first.
  testing::TempDir dir_;
  std::string image_;
  std::string prefix_;
  PtySession session_;
};

TEST_F(KintuProgramTest, EnterHandsTheEntryBack) {
  Menu({3, 5, 9});
  Start();
  // The last entry is awaited so that the key is sent to a menu already drawn.
  ASSERT_TRUE(session_.WaitForText("Entry 9")) << session_.ScreenText();
  session_.Write(kDown);
  // The status line proves that the bar has moved before Enter is sent.
  ASSERT_TRUE(session_.WaitForText("Enter-Does 5")) << session_.ScreenText();
  session_.Write(kEnter);
  ASSERT_TRUE(session_.WaitExit());
  // The exit code is the entry's number, not its place in the list: the second of 3, 5 and 9 gives
  // 5, and MC holds it with two digits, "05".
  EXPECT_EQ(session_.ExitCode(), 5);
  EXPECT_EQ(Variable("MC"), "05");
  EXPECT_EQ(Variable("MDIR"), prefix_);
  // The last picture stays, the cursor below the title bar.
  EXPECT_TRUE(session_.ScreenContains("KINTU Menu System V2.1"));
  // The title bar's frame takes rows 1 to 5, so row 6 is the first one below it.
  EXPECT_EQ(session_.CursorRow(), 6);
  EXPECT_EQ(session_.CursorColumn(), 1);
  EXPECT_TRUE(session_.CursorVisible());
  EXPECT_FALSE(session_.AlternateScreenSeen());
}

TEST_F(KintuProgramTest, OnAVt100TheMenuIsMonochromeWithLineDrawingAndNoPadding) {
  Menu({1, 2});
  Start({}, {"TERM=vt100", "LC_ALL=C"});
  ASSERT_TRUE(session_.WaitForText("Entry 2")) << session_.ScreenText();
  session_.Write(kDown);
  ASSERT_TRUE(session_.WaitForText("Enter-Does 2")) << session_.ScreenText();
  std::string line;
  // 78 line characters and two corners fill the 80 columns.
  for (int i = 0; i < 78; ++i) line += "\u2500";
  EXPECT_EQ(session_.Row(1), "\u250c" + line + "\u2510");  // the title bar's frame
  EXPECT_EQ(session_.Row(5), "\u2514" + line + "\u2518");
  // "$<" opens a padding delay in a terminfo string, as in "$<5>"; found in the raw output, it
  // would mean a capability was sent without being processed.
  EXPECT_EQ(session_.Output().find("$<"), std::string::npos);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EmulatedCell cell = session_.CellAt(row, column);
      // ASSERT rather than EXPECT, so that a wrong colour stops at the first cell instead of
      // reporting up to 2000 of them.
      ASSERT_EQ(cell.foreground, -1) << row << "," << column;
      ASSERT_EQ(cell.background, -1) << row << "," << column;
    }
  }
  EXPECT_TRUE(session_.CellAt(25, 2).reverse);  // the status line: white on magenta
  session_.Write(kEscape);
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
}

TEST_F(KintuProgramTest, EscWithoutEscapeEntryEndsWithZero) {
  Menu({1});
  Start();
  ASSERT_TRUE(session_.WaitForText("Entry 1")) << session_.ScreenText();
  session_.Write(kEscape);
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(Variable("MC"), "");
}

TEST_F(KintuProgramTest, BuildModeWritesTheShortcutFileThatALaterStartReads) {
  Menu({1, 2});
  // Number 4 leaves a gap after 2, so the count of entries (3) and the last entry's number (4)
  // differ in the file checked below.
  dir_.Write("M04.BAT", "REM[SUBMENU] " + dir_.path() + "/S 07\r\nREM _Sub Leads_down\r\n");
  Start({"build"});
  ASSERT_TRUE(session_.WaitForText("Entry 2")) << session_.ScreenText();
  EXPECT_TRUE(session_.ScreenContains("***Building Short Cut File***"));
  session_.Write(kEscape);
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  // The submenu's title "_Sub" becomes " Sub", hence two blanks after the 4, while the underscore
  // in its detail stays. The 07 comes back as a 7 without its zero, after two blanks.
  EXPECT_EQ(dir_.Read("MK.CFG"),
            " KINTU Menu System V2.1 \r\n Menu Options \r\n3\r\n"
            "1 Entry 1\r\nDoes 1\r\nFALSE \r\nFALSE \r\nFALSE \r\n"
            "2 Entry 2\r\nDoes 2\r\nFALSE \r\nFALSE \r\nFALSE \r\n"
            "4  Sub\r\nLeads_down\r\nFALSE \r\nTRUE " +
                dir_.path() + "/S  7\r\nFALSE \r\n");

  // With the batch files gone, the second start can take its entries only from MK.CFG.
  for (const char* name : {"M01.BAT", "M02.BAT", "M04.BAT"}) std::filesystem::remove(dir_.File(name));
  PtySession later;
  PtyOptions options;
  options.environment = {"KINTU_MEMORY=" + image_, "KINTU_NOMOUSE=1"};
  options.working_directory = dir_.path();
  ASSERT_TRUE(later.Start(std::string(KINTU_BINARY_DIR) + "/kintu", {}, options));
  ASSERT_TRUE(later.WaitForText("Entry 2")) << later.ScreenText();
  later.Write(kDown);
  ASSERT_TRUE(later.WaitForText("Enter-Does 2")) << later.ScreenText();
  later.Write(kEnter);
  ASSERT_TRUE(later.WaitExit());
  EXPECT_EQ(later.ExitCode(), 2);
  EXPECT_EQ(Variable("MC"), "02");
}

TEST_F(KintuProgramTest, MalformedCountIsRuntimeError106) {
  Menu({1});
  // The count belongs on the third line, as in the file that build mode writes; "abc" cannot be
  // read as a number.
  dir_.Write("MK.CFG", "Title\r\nHeader\r\nabc\r\n");
  for (bool build : {false, true}) {
    SCOPED_TRACE(build ? "build" : "menu");
    PtySession run;
    PtyOptions options;
    options.environment = {"KINTU_MEMORY=" + image_, "KINTU_NOMOUSE=1"};
    options.working_directory = dir_.path();
    std::vector<std::string> args;
    if (build) args.push_back("build");
    ASSERT_TRUE(run.Start(std::string(KINTU_BINARY_DIR) + "/kintu", args, options));
    ASSERT_TRUE(run.WaitExit());
    EXPECT_EQ(run.ExitCode(), 106);
    EXPECT_TRUE(run.ScreenContains("Runtime error 106 at ")) << run.ScreenText();
    // Build mode must fail before it replaces the file, so the old content is compared in both
    // passes.
    EXPECT_EQ(dir_.Read("MK.CFG"), "Title\r\nHeader\r\nabc\r\n");
  }
}

TEST_F(KintuProgramTest, EchoedAndBlindParametersReachTheImageOnly) {
  dir_.Write("M01.BAT",
             "REM Login Logs_in\r\nnet use %SERVER%\r\nnet login %PASSWORDnoecho%\r\n");
  Start();
  ASSERT_TRUE(session_.WaitForText("Login")) << session_.ScreenText();
  session_.Write(kEnter);
  ASSERT_TRUE(session_.WaitForText("Parameters Requested for")) << session_.ScreenText();
  session_.Write("fileserver");
  session_.Write(kEnter);
  ASSERT_TRUE(session_.WaitForText("fileserver")) << session_.ScreenText();
  session_.Write("s3cr3t!");
  session_.Write(kEnter);
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 1);
  EXPECT_EQ(Variable("SERVER"), "fileserver");
  // The variable's name is the whole text between the percent signs in capitals, with the noecho
  // suffix kept.
  EXPECT_EQ(Variable("PASSWORDNOECHO"), "s3cr3t!");
  EXPECT_EQ(Variable("MC"), "01");
  // The raw output is searched as well as the screen, because text that was shown and then
  // overwritten would be missing from the final picture.
  EXPECT_EQ(session_.Output().find("s3cr3t"), std::string::npos);
  EXPECT_FALSE(session_.ScreenContains("s3cr3t"));
}

TEST_F(KintuProgramTest, WithoutATerminalTheMenuSaysSoAndEndsWithZero) {
  Menu({1});
  std::string command = "cd '" + dir_.path() + "' && KINTU_MEMORY='" + image_ + "' " +
                        KINTU_BINARY_DIR + "/kintu </dev/null >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  // WEXITSTATUS has a meaning only if the shell ended normally, so this check comes first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir_.Read("out.txt"), "");
  EXPECT_NE(dir_.Read("err.txt").find("terminal"), std::string::npos) << dir_.Read("err.txt");
  EXPECT_EQ(Variable("MC"), "");
}

TEST_F(KintuProgramTest, OnATerminalThatCannotPositionTheCursorTheMenuSaysSo) {
  Menu({1});
  PtyOptions options;
  options.environment = {"KINTU_MEMORY=" + image_, "TERM=dumb"};
  options.working_directory = dir_.path();
  // The shell takes the argument after the script as $0, and exec puts the program in the shell's
  // place, so the exit code is the program's own. With stderr sent to a file, anything in the
  // session's output would have come from stdout or the terminal itself.
  ASSERT_TRUE(session_.Start("/bin/sh", {"-c", "exec \"$0\" 2>err.txt", std::string(KINTU_BINARY_DIR) + "/kintu"},
                             options));
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_EQ(dir_.Read("err.txt"), "kintu: the terminal type \"dumb\" cannot position the cursor; the menu needs one that can\n");
  EXPECT_EQ(session_.Output(), "");
  EXPECT_TRUE(SameTerminalModes(session_.TermiosAtStart(), session_.TermiosNow()));
  EXPECT_EQ(Variable("MC"), "");
}

TEST_F(KintuProgramTest, WithoutAnImageTheMasterEnvironmentIsNotFound) {
  Menu({1});
  PtyOptions options;
  // The name stands without an equals sign, unlike in the other tests. The image made by SetUp
  // still exists; the program is just not told of it.
  options.environment = {"KINTU_MEMORY", "KINTU_NOMOUSE=1"};
  options.working_directory = dir_.path();
  ASSERT_TRUE(session_.Start(std::string(KINTU_BINARY_DIR) + "/kintu", {}, options));
  // No key is sent: the program has to end by itself after the message.
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 0);
  EXPECT_TRUE(session_.ScreenContains("Master environment not found")) << session_.ScreenText();
}

}  // namespace
}  // namespace kintu
