// KINTU_TIMEOUT and KINTU_STILL in a real pseudo terminal: the count ends
// the menu with the highlighted entry, and a still screen sends nothing
// while nobody types.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/image_file.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

class MenuIdlePtyTest : public ::testing::Test {
 protected:
  // An image holding MDIR and the variables, and the entries 3, 5 and 9.
  void Prepare(const std::vector<std::string>& variables) {
    image_ = dir_.File("image.bin");
    std::string command = std::string(KINTU_BINARY_DIR) + "/kintu-env create '" + image_ +
                          "' 'MDIR=" + dir_.path() + "/M'";
    for (const std::string& variable : variables) command += " '" + variable + "'";
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
    for (int number : {3, 5, 9}) {
      dir_.Write("M0" + std::to_string(number) + ".BAT",
                 "REM Entry_" + std::to_string(number) + " Does " + std::to_string(number) + "\r\n");
    }
  }

  void Start() {
    PtyOptions options;
    options.environment = {"KINTU_MEMORY=" + image_};
    options.working_directory = dir_.path();
    ASSERT_TRUE(session_.Start(std::string(KINTU_BINARY_DIR) + "/kintu", {}, options));
  }

  // The bytes the program sends from now until two seconds of the clock
  // have begun: the program wakes at the start of every second, so this
  // sees two of its wakes, each of which would send a ticking clock.
  std::string OutputOverTwoSeconds() {
    session_.TakeOutput();
    using namespace std::chrono;
    auto now = system_clock::now();
    auto end = floor<seconds>(now) + seconds(2) + milliseconds(250);
    while ((now = system_clock::now()) < end) {
      session_.Pump(static_cast<int>(duration_cast<milliseconds>(end - now).count()) + 1);
    }
    return session_.TakeOutput();
  }

  // The first entry's bar: row 11 from column 16, where the cursor stands.
  void WaitForTheBar() {
    ASSERT_TRUE(session_.WaitFor([](const PtySession& s) {
      return s.ScreenContains("Does 3") && s.CursorRow() == 11 && s.CursorColumn() == 16;
    }));
  }
  void LeaveWithEsc() {
    session_.Write("\x1b");
    ASSERT_TRUE(session_.WaitExit());
    EXPECT_EQ(session_.ExitCode(), 0);
  }

  testing::TempDir dir_;
  std::string image_;
  PtySession session_;
};

TEST_F(MenuIdlePtyTest, TimeoutChoosesTheHighlightedEntry) {
  Prepare({"KINTU_TIMEOUT=2", "MC=05"});
  Start();
  ASSERT_TRUE(session_.WaitForText(" in 2s "));
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.ExitCode(), 5);
  EXPECT_EQ(testing::ImageVariable(image_, "MC"), "05");
}

// With the still screen the picture, once drawn, is all there is; the same
// menu without it sends the clock.
TEST_F(MenuIdlePtyTest, StillScreenSendsNothingWhileNobodyTypes) {
  Prepare({"KINTU_STILL=1"});
  Start();
  WaitForTheBar();
  EXPECT_TRUE(session_.CursorVisible());
  const std::string clock = session_.Row(4);
  EXPECT_EQ(OutputOverTwoSeconds(), "");
  EXPECT_EQ(session_.Row(4), clock);
  LeaveWithEsc();
}

TEST_F(MenuIdlePtyTest, WithoutStillTheClockIsSentEverySecond) {
  Prepare({"KINTU_STILL=0"});
  Start();
  WaitForTheBar();
  EXPECT_FALSE(session_.CursorVisible());
  EXPECT_NE(OutputOverTwoSeconds(), "");
  LeaveWithEsc();
}

}  // namespace
}  // namespace kintu
