// The menu while nobody types: the count of KINTU_TIMEOUT and the still
// screen of KINTU_STILL, run headless with a clock that moves only when a
// wait times out.
#include "menu_ui/menu_idle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "menu_ui/menu_loop.h"
#include "posix/memory_image.h"
#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/screen_dump.h"
#include "tests/support/short_text.h"
#include "tests/support/temp_dir.h"
#include "textscreen/backend.h"
#include "textscreen/key_codes.h"

namespace kintu {
namespace {

std::string Row(const Screen& screen, int row) { return ScreenRowText(screen, row); }

// Every picture shown, with its cursor.
class RecordingDisplay final : public Display {
 public:
  void Present(const Screen& screen, const CursorState& cursor, const PointerState&) override {
    frames.push_back(screen);
    cursors.push_back(cursor);
  }
  // The frames whose row holds the text.
  int Showing(int row, const std::string& text) const {
    int count = 0;
    for (const Screen& frame : frames) count += Row(frame, row).find(text) != std::string::npos;
    return count;
  }
  std::vector<Screen> frames;
  std::vector<CursorState> cursors;
};

class MenuIdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_.frames.clear();
    display_.cursors.clear();
    FreshProgramState();
    backend_.Install();
    backend_.SetDateTime(2026, 12, 22, 9, 30, 0);
    InstallBackends({&display_, &backend_, &backend_});
    image_ = MemoryImage(NewEnvironmentImage(1024));
    InstallRealModeMemory(&image_);
    Set("MDIR", dir_.path() + "/M");
    for (int number : {3, 5, 9}) {
      dir_.Write("M0" + std::to_string(number) + ".BAT",
                 "REM Entry_" + std::to_string(number) + " Does " + std::to_string(number) + "\r\n");
    }
  }
  void TearDown() override { InstallRealModeMemory(nullptr); }

  void Set(const char* name, const std::string& value) {
    ASSERT_TRUE(SetEnvironmentValue(FindMasterEnvironment(), name, Short(value)));
  }
  std::string Get(const char* name) {
    return Text(GetEnvironmentValue(FindMasterEnvironment(), name));
  }
  int Run() {
    try {
      return RunMenuLoop(false);
    } catch (const ProgramEnded& end) {
      return end.exit_code;
    }
  }
  // The time on the clock of every frame, as a set of distinct texts.
  int DistinctClockTexts() const {
    std::vector<std::string> seen;
    for (const Screen& frame : display_.frames) {
      std::string time = Row(frame, 4).substr(68, 11);
      bool known = false;
      for (const std::string& s : seen) known = known || s == time;
      if (!known) seen.push_back(time);
    }
    return static_cast<int>(seen.size());
  }

  HeadlessBackend backend_{/*mouse_present=*/true};
  RecordingDisplay display_;
  MemoryImage image_;
  testing::TempDir dir_;
};

TEST(TimeoutSecondsTest, WholeSecondsFromOneTo9999AndNothingElse) {
  struct Case {
    const char* value;
    uint16_t seconds;
  };
  const Case cases[] = {{"10", 10},   {"1", 1},     {"9999", 9999}, {" 7", 7},  {"+5", 5},
                        {"$10", 16},  {"0", 0},     {"-3", 0},      {"10000", 0}, {"3s", 0},
                        {"", 0},      {"ten", 0},   {"99999999999", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TimeoutSeconds(Short(c.value)), c.seconds);
  }
}

TEST_F(MenuIdleTest, CountRunsDownAndChoosesTheHighlightedEntryAsEnterDoes) {
  Set("KINTU_TIMEOUT", "3");
  Set("MC", "05");
  backend_.PushTimeout(3);
  EXPECT_EQ(Run(), 5);
  EXPECT_EQ(Get("MC"), "05");
  EXPECT_EQ(backend_.PendingInput(), 0u);
  ASSERT_FALSE(display_.frames.empty());
  ExpectScreenMatchesGolden("menu_timeout_count", display_.frames.front());
  for (const char* count : {" in 3s ", " in 2s ", " in 1s "}) {
    EXPECT_EQ(display_.Showing(25, count), 1) << count;
  }
  // The clock runs on beside the count.
  EXPECT_EQ(DistinctClockTexts(), 3);
}

TEST_F(MenuIdleTest, ParametersOfTheEntryChosenByTheCountWaitForTheUser) {
  dir_.Write("M05.BAT", "REM Entry_5 Asks\r\nREM %NAME%\r\n");
  Set("KINTU_TIMEOUT", "1");
  Set("MC", "05");
  Set("NAME", "Bob");
  backend_.PushTimeout(1 + 4);  // the count's second, then four seconds in the field
  backend_.PushText("Ann");
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 5);
  EXPECT_EQ(Get("NAME"), "Ann");
  EXPECT_GE(display_.Showing(18, "NAME = Bob"), 1);
  // Once it has chosen, the count is gone from the status line.
  EXPECT_EQ(Row(display_.frames.back(), 25).find(" in "), std::string::npos);
}

TEST_F(MenuIdleTest, AnyKeyOrMouseActionStopsTheCountForTheRestOfTheRun) {
  struct Case {
    const char* name;
    bool key;
  };
  for (const Case c : {Case{"key", true}, Case{"mouse moved", false}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    Set("KINTU_TIMEOUT", "2");
    backend_.PushTimeout(1);
    if (c.key) {
      backend_.PushKey(kKeyDown);  // from entry 3 to entry 5
    } else {
      backend_.PushMouse(40, 20, 0);
    }
    // With the count still running it would choose within these seconds.
    backend_.PushTimeout(5);
    backend_.PushKey(kKeyEnd);  // entry 9
    backend_.PushKey(kKeyEnter);
    EXPECT_EQ(Run(), 9);
    // Shown until the action came, then never again.
    EXPECT_EQ(display_.Showing(25, " in 2s "), 1);
    EXPECT_LE(display_.Showing(25, " in "), 2);
    EXPECT_GE(display_.frames.size(), 6u);
    EXPECT_EQ(Row(display_.frames.back(), 25).find(" in "), std::string::npos);
    TearDown();
  }
}

TEST_F(MenuIdleTest, HelpOpenedWhileCountingKeepsItsOwnStatusLine) {
  // Without a mouse the key that opens the help comes straight from the
  // wait: the count sees it only in the help window's wait.
  HeadlessBackend keyboard_only(/*mouse_present=*/false);
  keyboard_only.Install();
  keyboard_only.SetDateTime(2026, 12, 22, 9, 30, 0);
  InstallBackends({&display_, &keyboard_only, &keyboard_only});
  InstallRealModeMemory(&image_);
  dir_.Write("M03.BAT", "REM Entry_3 Helps\r\nREM HELP The help.\r\n");
  Set("KINTU_TIMEOUT", "5");
  for (uint16_t key : {kKeyF1, kKeyEscape, kKeyEscape}) {
    keyboard_only.PushTimeout(1);
    keyboard_only.PushKey(key);
  }
  EXPECT_EQ(Run(), 0);
  int help_frames = 0;
  for (const Screen& frame : display_.frames) {
    if (Row(frame, 8).find("The help.") == std::string::npos) continue;
    ++help_frames;
    EXPECT_EQ(Row(frame, 25).find(" <Esc>-Return to Menu"), 0u) << Row(frame, 25);
  }
  EXPECT_GE(help_frames, 1);
  EXPECT_EQ(Row(display_.frames.back(), 25).find(" in "), std::string::npos);
}

TEST_F(MenuIdleTest, ValuesOutsideOneTo9999AreIgnored) {
  struct Case {
    const char* value;
    const char* shown;  // nullptr: no count
  };
  const Case cases[] = {{"0", nullptr},     {"-5", nullptr}, {"abc", nullptr},
                        {"10000", nullptr}, {"", nullptr},   {"9999", " in 9999s "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetUp();
    Set("KINTU_TIMEOUT", c.value);
    backend_.PushTimeout(2);
    backend_.PushKey(kKeyEscape);
    EXPECT_EQ(Run(), 0);
    if (c.shown == nullptr) {
      EXPECT_EQ(display_.Showing(25, " in "), 0);
    } else {
      EXPECT_EQ(display_.Showing(25, c.shown), 1);
    }
    TearDown();
  }
}

TEST_F(MenuIdleTest, StillScreenDrawsTheClockOnceAndShowsTheCursorOnTheBar) {
  Set("KINTU_STILL", "1");
  Set("MC", "05");
  backend_.PushTimeout(3);
  backend_.PushKey(kKeyF2);  // the information window does not tick either
  backend_.PushTimeout(2);
  backend_.PushKey(kKeyEscape);
  backend_.PushTimeout(1);
  backend_.PushKey(kKeyEscape);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(DistinctClockTexts(), 1);
  EXPECT_NE(Row(display_.frames.front(), 4).find("9:30:00 am"), std::string::npos);
  // Entry 5 is the second row of the left column: row 12, the list's first
  // interior column 16.
  const CursorState& cursor = display_.cursors.front();
  EXPECT_EQ(cursor.shape, CursorShape::kNormal);
  EXPECT_EQ(cursor.row, 12);
  EXPECT_EQ(cursor.column, 16);
}

TEST_F(MenuIdleTest, WithoutStillTheClockTicksAndTheCursorIsHidden) {
  Set("KINTU_STILL", "0");
  backend_.PushTimeout(3);
  backend_.PushKey(kKeyEscape);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(DistinctClockTexts(), 3);
  EXPECT_EQ(display_.cursors.front().shape, CursorShape::kInvisible);
}

TEST_F(MenuIdleTest, StillCursorStandsAtTheHelpsTopLineAndTheFieldsFirstCell) {
  for (bool still : {false, true}) {
    SCOPED_TRACE(still ? "still" : "not still");
    SetUp();
    dir_.Write("M05.BAT", "REM Entry_5 Asks\r\nREM HELP The help.\r\nREM %NAME%\r\n");
    Set("MC", "05");
    Set("NAME", "Bob");
    if (still) Set("KINTU_STILL", "1");
    // A second before each key, so that each screen is shown.
    for (uint16_t key : {kKeyF1, kKeyEscape, kKeyEnter, kKeyEnter}) {
      backend_.PushTimeout(1);
      backend_.PushKey(key);
    }
    EXPECT_EQ(Run(), 5);
    // The help's first picture, and the field's last.
    size_t help_frame = 0, field_frame = 0;
    for (size_t i = display_.frames.size(); i-- > 0;) {
      if (Row(display_.frames[i], 8).find("The help.") != std::string::npos) help_frame = i;
      if (field_frame == 0 && Row(display_.frames[i], 18).find("NAME = ") != std::string::npos) {
        field_frame = i;
      }
    }
    ASSERT_GT(help_frame, 0u);
    ASSERT_GT(field_frame, help_frame);
    const CursorState& help = display_.cursors[help_frame];
    const CursorState& field = display_.cursors[field_frame];
    if (still) {
      // The help window's interior starts at row 8, column 6; the field at
      // column 23, behind "NAME = " in the window's row 18.
      EXPECT_EQ(help.shape, CursorShape::kNormal);
      EXPECT_EQ(help.row, 8);
      EXPECT_EQ(help.column, 6);
      EXPECT_EQ(field.column, 23);
    } else {
      EXPECT_EQ(help.shape, CursorShape::kInvisible);
      EXPECT_EQ(field.column, 26);  // behind "Bob"
    }
    EXPECT_EQ(field.row, 18);
    EXPECT_NE(field.shape, CursorShape::kInvisible);
    TearDown();
  }
}

}  // namespace
}  // namespace kintu
