// Whole menu passes run headless: batch files in a temporary directory, the
// master environment in an in-memory image, keys from a script.
#include "menu_ui/menu_loop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "menu_model/menu_table.h"
#include "posix/memory_image.h"
#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/screen_dump.h"
#include "tests/support/short_text.h"
#include "tests/support/temp_dir.h"
#include "textscreen/backend.h"
#include "textscreen/key_codes.h"
#include "textscreen/windows.h"
#include "widgets/pick_list.h"

namespace kintu {
namespace {

std::string FrameRow(const Screen& screen, int row) { return ScreenRowText(screen, row); }

std::string ScreenRow(int row) { return FrameRow(TheScreen(), row); }
// The status line shows the detail of the entry highlighted last.
std::string StatusLine() { return ScreenRow(25); }
bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (ScreenRow(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Keeps every screen shown, so that a test can look at dialogues that were
// closed again before the loop returned.
class RecordingDisplay final : public Display {
 public:
  void Present(const Screen& screen, const CursorState&, const PointerState&) override {
    frames.push_back(screen);
  }
  bool Showed(const std::string& text) const {
    for (const Screen& frame : frames) {
      for (int row = 1; row <= kScreenRows; ++row) {
        if (FrameRow(frame, row).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
  std::vector<Screen> frames;
};

// A memory whose master environment vanishes after a number of lookups.
class VanishingMemory final : public RealModeMemory {
 public:
  VanishingMemory(MemoryImage& image, int lookups) : image_(image), lookups_(lookups) {}
  bool ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) override {
    return image_.ReadByte(segment, offset, value);
  }
  bool ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) override {
    // Every lookup starts from the segment of interrupt vector 2Eh.
    if (segment == 0 && offset == 0xBA && lookups_-- <= 0) return false;
    return image_.ReadWord(segment, offset, value);
  }
  bool WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data, uint16_t count) override {
    return image_.WriteBytes(segment, offset, data, count);
  }
  bool MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) override {
    return image_.MoveBytes(segment, from, to, count);
  }
  bool FillZero(uint16_t segment, uint16_t offset, uint16_t count) override {
    return image_.FillZero(segment, offset, count);
  }
  size_t Size() const override { return image_.Size(); }

 private:
  MemoryImage& image_;
  int lookups_;
};

class MenuLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgramState();
    backend_.Install();
    backend_.SetDateTime(2026, 12, 22, 9, 30, 0);
    InstallBackends({&display_, &backend_, &backend_});
    image_ = MemoryImage(NewEnvironmentImage(1024));
    InstallRealModeMemory(&image_);
    main_ = dir_.path() + "/M";
    Set("MDIR", main_);
  }
  void TearDown() override { InstallRealModeMemory(nullptr); }

  void Set(const char* name, const std::string& value) {
    ASSERT_TRUE(SetEnvironmentValue(FindMasterEnvironment(), name, Short(value)));
  }
  std::string Get(const char* name) {
    return Text(GetEnvironmentValue(FindMasterEnvironment(), name));
  }
  // Batch files NAME with a title line (and directives before it).
  void Batch(const std::string& name, const std::string& lines) const { dir_.Write(name, lines); }
  // A menu of entries numbered as given, titled "Entry N".
  void Menu(const std::string& prefix, std::initializer_list<int> numbers) const {
    for (int number : numbers) {
      std::string digits = (number < 10 ? "0" : "") + std::to_string(number);
      dir_.Write(prefix + digits + ".BAT", "REM Entry_" + std::to_string(number) + " Does " +
                                               std::to_string(number) + "\r\n");
    }
  }
  // Runs the loop; a part that ends the program itself gives its exit code too.
  int Run(bool build_mode = false) {
    try {
      return RunMenuLoop(build_mode);
    } catch (const ProgramEnded& end) {
      ended_by_part_ = true;
      return end.exit_code;
    }
  }

  // Adds variables until exactly left bytes of the block are free.
  void FillEnvironment(int left) {
    for (int i = 0;; ++i) {
      int room = EnvironmentFree(FindMasterEnvironment()) - left;
      ASSERT_GE(room, 0);
      if (room == 0) return;
      std::string name = "F" + std::to_string(i);
      int overhead = static_cast<int>(name.size()) + 2;  // "=" and the zero
      ASSERT_GT(room, overhead);
      Set(name.c_str(), std::string(room > 300 ? 200 : room - overhead, 'f'));
    }
  }

  HeadlessBackend backend_;
  RecordingDisplay display_;
  MemoryImage image_;
  testing::TempDir dir_;
  std::string main_;
  bool ended_by_part_ = false;
};

TEST_F(MenuLoopTest, EnterOnEntryFiveHandsItBack) {
  Menu("M", {3, 5, 9});
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 5);
  EXPECT_EQ(Get("MC"), "05");
  EXPECT_EQ(Get("MDIR"), main_);
  EXPECT_EQ(GetCursor().row, 6);
  EXPECT_EQ(GetCursor().column, 1);
  EXPECT_EQ(GetCursor().shape, CursorShape::kNormal);
  // The menu stays on the screen, the list closed.
  EXPECT_TRUE(ScreenShows("KINTU Menu System V2.1"));
  EXPECT_TRUE(display_.Showed("Entry 5"));
  EXPECT_FALSE(ScreenShows("Entry 5"));
  EXPECT_NE(StatusLine().find("Enter-Does 5"), std::string::npos) << StatusLine();
}

TEST_F(MenuLoopTest, NumbersFrom100OnAreHandedBackInFull) {
  Batch("M-1.BAT", "REM Minus_one\r\n");  // the number 255
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 255);
  EXPECT_EQ(Get("MC"), "255");
}

TEST_F(MenuLoopTest, McPicksTheEntryHighlightedFirst) {
  struct Case {
    const char* mc;  // nullptr: unset
    int chosen;
  };
  const Case cases[] = {{"07", 7}, {"7", 7}, {" 7", 7}, {"$7", 7}, {nullptr, 3},
                        {"x", 3},  {"42", 3}, {"263", 3}};
  Menu("M", {3, 7, 9});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mc == nullptr ? "unset" : c.mc);
    Set("MC", c.mc == nullptr ? "" : c.mc);
    backend_.PushKey(kKeyEnter);
    EXPECT_EQ(Run(), c.chosen);
    EXPECT_EQ(Get("MC"), (c.chosen < 10 ? "0" : "") + std::to_string(c.chosen));
  }
}

TEST_F(MenuLoopTest, EqualNumbersPreselectTheLaterEntry) {
  // Both give 7; the search returns MAIN07 first.
  Batch("MAIN07.BAT", "REM Earlier earlier_entry\r\n");
  Batch("MAIN7.BAT", "REM Later later_entry\r\n");
  Set("MDIR", dir_.path() + "/MAIN");
  Set("MC", "7");
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 7);
  EXPECT_NE(StatusLine().find("later_entry"), std::string::npos) << StatusLine();
}

TEST_F(MenuLoopTest, MdirUpToItsFirstDot) {
  struct Case {
    const char* mdir;
    const char* anywhere;        // the DOS host's rule
    const char* last_component;  // the POSIX host's rule
  };
  const Case cases[] = {
      {"D:\\MENU\\MAIN.BAT", "D:\\MENU\\MAIN", "D:\\MENU\\MAIN"},
      {"D:\\MY.DIR\\MAIN", "D:\\MY", "D:\\MY.DIR\\MAIN"},
      {"./examples/MAIN", "", "./examples/MAIN"},
      {"/srv/my.menus/MAIN.BAT", "/srv/my", "/srv/my.menus/MAIN"},
      {"~/.config/kintu/MAIN", "~/", "~/.config/kintu/MAIN"},
      {"MAIN.BAT", "MAIN", "MAIN"},
      {"my.dir\\", "my", "my.dir\\"},
      {".", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(MenuPrefixFromMdir(c.mdir, false)), c.anywhere) << c.mdir;
    EXPECT_EQ(Text(MenuPrefixFromMdir(c.mdir, true)), c.last_component) << c.mdir;
  }
  Menu("M", {4});
  Set("MDIR", main_ + ".BAT");
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 4);
  EXPECT_EQ(Get("MDIR"), main_ + ".BAT");  // not rewritten: the prefix did not change
}

// On this host a folder may carry a dot: its menu shows and hands back.
TEST_F(MenuLoopTest, MenuInADottedFolder) {
  std::filesystem::create_directories(dir_.path() + "/my.menus");
  Menu("my.menus/MAIN", {2, 4});
  Set("MDIR", dir_.path() + "/my.menus/MAIN.BAT");
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 4);
  EXPECT_FALSE(ended_by_part_);
  EXPECT_EQ(Get("MC"), "04");
}

TEST_F(MenuLoopTest, EscWithoutEscapeEntryWritesNothing) {
  Menu("M", {1, 2});
  Set("MC", "02");
  backend_.PushKey(kKeyEscape);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Get("MC"), "02");
  EXPECT_EQ(Get("MDIR"), main_);
}

TEST_F(MenuLoopTest, EscTakesTheLastEscapeEntry) {
  Menu("M", {1, 5});
  Batch("M02.BAT", "REM[ESCAPE] " + main_ + " 07\r\nREM Back\r\n");
  Batch("M03.BAT", "REM[ESCAPE] " + main_ + " 08\r\nREM Out\r\n");
  backend_.PushKey(kKeyEscape);  // entry 1 highlighted; entry 3 is the last ESCAPE one
  EXPECT_EQ(Run(), 8);
  EXPECT_EQ(Get("MC"), "08");
  EXPECT_EQ(Get("MDIR"), main_);
}

TEST_F(MenuLoopTest, EscapeEntryThatLeadsNowhereLetsTheNextEscEndTheMenu) {
  Menu("M", {1});
  Batch("M02.BAT", "REM[ESCAPE] " + dir_.path() + "/NOWHERE 01\r\nREM Out Leads_nowhere\r\n");
  Set("MC", "01");
  backend_.PushKey(kKeyEscape);                // the ESCAPE entry: no menu there
  backend_.PushKey(KeyCodeOfCharacter('k'));  // the message's key wait
  backend_.PushKey(kKeyEscape);                // now a plain Esc
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(ended_by_part_);
  EXPECT_EQ(backend_.PendingInput(), 0u);
  EXPECT_EQ(Get("MDIR"), main_);
  EXPECT_EQ(Get("MC"), "02");  // set back to the entry that led away
}

TEST_F(MenuLoopTest, EndsWithoutAChoiceLeaveTheCursorAtTheBottomLine) {
  Menu("M", {1});
  backend_.PushKey(kKeyEscape);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(GetCursor().row, kScreenRows);
  EXPECT_EQ(GetCursor().column, 1);
  EXPECT_EQ(GetCursor().shape, CursorShape::kNormal);

  InstallRealModeMemory(nullptr);  // "Master environment not found" from there
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(ScreenRow(kScreenRows - 1).find("Master environment not found"), std::string::npos);
  EXPECT_EQ(GetCursor().row, kScreenRows);
  EXPECT_EQ(GetCursor().column, 1);
}

TEST_F(MenuLoopTest, SubmenuShowsTheOtherMenuWithItsTargetHighlighted) {
  const std::string sub = dir_.path() + "/S";
  Menu("M", {2});
  Batch("M01.BAT", "REM[SUBMENU] " + sub + " 03\r\nREM Sub Goes_down\r\n");
  Menu("S", {1, 3, 5});
  backend_.PushKey(kKeyEnter);  // entry 1 of M: the switch
  backend_.PushKey(kKeyEnter);  // entry 3 of S, highlighted first
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(Get("MC"), "03");
  EXPECT_EQ(Get("MDIR"), sub);
  EXPECT_TRUE(display_.Showed("Entry 3"));
  EXPECT_NE(StatusLine().find("Does 3"), std::string::npos) << StatusLine();
}

TEST_F(MenuLoopTest, SubmenuTargetsThatEndTheRun) {
  struct Case {
    std::string target;
    int exit_code;
    std::string mc;
    bool mdir_written;
  };
  const std::string sub = dir_.path() + "/S";
  const Case cases[] = {
      {sub + " 00", 0, "00", true},     // another menu, entry 0: the run ends
      {main_ + " 05", 5, "05", false},  // the same menu: its target number
      {sub, 0, "00", true},             // no number at all
  };
  Menu("S", {1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Set("MDIR", main_);
    Batch("M01.BAT", "REM[SUBMENU] " + c.target + "\r\nREM Sub\r\n");
    backend_.PushKey(kKeyEnter);
    EXPECT_EQ(Run(), c.exit_code);
    EXPECT_EQ(Get("MC"), c.mc);
    EXPECT_EQ(Get("MDIR"), c.mdir_written ? sub : main_);
    EXPECT_EQ(backend_.PendingInput(), 0u);
  }
}

TEST_F(MenuLoopTest, ManySwitchesKeepTheWindowStackBounded) {
  const std::string sub = dir_.path() + "/S";
  Batch("M01.BAT", "REM[SUBMENU] " + sub + " 01\r\nREM Down\r\n");
  Batch("S01.BAT", "REM[ESCAPE] " + main_ + " 01\r\nREM Up\r\n");
  Batch("M02.BAT", "REM Stay\r\n");
  for (int i = 0; i < 40; ++i) backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 2);
  EXPECT_FALSE(ended_by_part_);
  EXPECT_EQ(OpenWindowCount(), 2u);  // one base window and one title bar
  EXPECT_EQ(Get("MDIR"), main_);
}

// A switch to a menu without entries says so in a window over the list,
// waits for a key and shows the menu it came from again, on the entry that
// led away; the MDIR the menu came with is stored back (none when there was
// none).
TEST_F(MenuLoopTest, SwitchToAnEmptyMenuSaysSoAndShowsThePreviousMenu) {
  for (bool mdir_set : {true, false}) {
    SCOPED_TRACE(mdir_set ? "MDIR set" : "MDIR unset");
    display_.frames.clear();
    // Without MDIR the menu is the files of the current directory.
    const std::string prefix = mdir_set ? main_ : "";
    const std::string file = mdir_set ? "M" : "";
    const std::string previous = std::filesystem::current_path().string();
    if (!mdir_set) {
      ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    Set("MDIR", prefix);
    Set("MC", "");
    Batch(file + "01.BAT", "REM First Does_one\r\n");
    // Relative to the current directory the message is the same in every run.
    const std::string empty = mdir_set ? dir_.path() + "/EMPTY" : "EMPTY";
    Batch(file + "02.BAT", "REM[SUBMENU] " + empty + " 01\r\nREM Sub Leads_nowhere\r\n");
    backend_.PushKey(kKeyDown);
    backend_.PushKey(kKeyEnter);
    backend_.PushKey(KeyCodeOfCharacter('k'));  // the key wait
    backend_.PushKey(kKeyEscape);               // leaves the menu come back
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(ended_by_part_);
    EXPECT_EQ(backend_.PendingInput(), 0u);

    // The message stood in its own window below the title bar.
    const Screen* shown = nullptr;
    for (const Screen& frame : display_.frames) {
      if (FrameRow(frame, 12).find("There is no menu at the prefix") != std::string::npos) {
        shown = &frame;
      }
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(FrameRow(*shown, 13).find("EMPTY"), std::string::npos) << FrameRow(*shown, 13);
    EXPECT_NE(FrameRow(*shown, 15).find("Press a key"), std::string::npos);
    EXPECT_EQ(shown->At(12, 20).attribute, 0x4F);
    EXPECT_EQ(FrameRow(*shown, 3), FrameRow(display_.frames.front(), 3)) << "the title bar";
    if (!mdir_set) {
      EXPECT_TRUE(ScreenMatchesGolden("menu_loop_no_menu", *shown));
    }
    // Back in the menu it came from, on the SUBMENU entry.
    EXPECT_NE(StatusLine().find("Leads_nowhere"), std::string::npos) << StatusLine();
    EXPECT_EQ(Get("MDIR"), prefix);
    EXPECT_EQ(Get("MC"), "02");
    EXPECT_EQ(OpenWindowCount(), 2u);
    ASSERT_EQ(chdir(previous.c_str()), 0);
  }
}

TEST_F(MenuLoopTest, F2ShowsTheInformationAndReturnsToTheSameEntry) {
  Menu("M", {1, 2, 3});
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyF2);
  backend_.PushTimeout();
  backend_.PushKey(KeyCodeOfCharacter('x'));  // closes the information window
  backend_.PushTimeout();
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(OpenWindowCount(), 2u);
}

TEST_F(MenuLoopTest, F1ShowsTheEntryHelpAndReturnsToTheList) {
  Menu("M", {1});
  Batch("M02.BAT", "REM Two Second_entry\r\nREM HELP Copies the files\r\n");
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyF1);
  backend_.PushKey(kKeyEscape);
  backend_.PushTimeout();  // so that Esc is not followed at once by another key
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(display_.Showed(" HELP : Second_entry "));
  EXPECT_TRUE(display_.Showed(" Copies the files"));
  EXPECT_NE(StatusLine().find("Enter-Second_entry"), std::string::npos) << StatusLine();
}

TEST_F(MenuLoopTest, RefusedF2IsReportedAndHasNoEffect) {
  // Three more two-byte keys fill the list's key table.
  for (uint16_t key : {kKeyF3, kKeyF4, kKeyF5}) ASSERT_TRUE(AddPickKey(static_cast<PickCommand>(18), 1, key));
  Menu("M", {1, 2});
  backend_.PushKey(kKeyF2);
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(display_.Showed("Failed to add F2 function"));
  EXPECT_FALSE(display_.Showed("Program Memory"));
}

TEST_F(MenuLoopTest, EscInTheParameterDialogReturnsToTheList) {
  Menu("M", {1});
  Batch("M02.BAT", "REM Copy With_a_parameter\r\ncopy %SOURCE% b:\r\n");
  Set("MC", "02");
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyEscape);  // in the field
  backend_.PushKey(kKeyUp);      // the list is back on entry 2
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Get("MC"), "01");
}

TEST_F(MenuLoopTest, ParameterValueIsStoredBeforeTheHandOff) {
  Menu("M", {1});
  Batch("M02.BAT", "REM Copy With_a_parameter\r\ncopy %SOURCE% b:\r\n");
  Set("MC", "02");
  backend_.PushKey(kKeyEnter);
  backend_.PushText("a:\\x");
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Get("SOURCE"), "a:\\x");
  EXPECT_EQ(Get("MC"), "02");
}

TEST_F(MenuLoopTest, MasterEnvironmentMissingAtStart) {
  Menu("M", {1});
  InstallRealModeMemory(nullptr);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ScreenShows("Master environment not found"));
}

TEST_F(MenuLoopTest, MasterEnvironmentMissingAtTheHandOff) {
  Menu("M", {1});
  VanishingMemory memory(image_, 1);  // found at the start of the pass only
  InstallRealModeMemory(&memory);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ScreenShows("Master environment not found"));
  InstallRealModeMemory(&image_);
  EXPECT_EQ(Get("MC"), "");
}

TEST_F(MenuLoopTest, FullEnvironmentIsReportedAndWaitsForAKey) {
  Menu("M", {4});
  // Fill the block so that MC=04 cannot be added.
  FillEnvironment(4);
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(KeyCodeOfCharacter('k'));  // the key wait
  EXPECT_EQ(Run(), 4);
  EXPECT_EQ(backend_.PendingInput(), 0u);
  EXPECT_TRUE(ScreenShows("Insufficient environment space"));
  EXPECT_EQ(Get("MC"), "");
}

TEST_F(MenuLoopTest, MdirThatDoesNotFitShowsTheSameMenuAgain) {
  const std::string sub = dir_.path() + "/SUB";
  Batch("M01.BAT", "REM[SUBMENU] " + sub + " 03\r\nREM Sub\r\n");
  Menu("M", {3});
  Menu("SUB", {3});
  Set("MC", "01");
  // MC keeps its length; MDIR grows by two and cannot.
  FillEnvironment(1);
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(KeyCodeOfCharacter('k'));  // the key wait
  backend_.PushKey(kKeyEnter);                // the same menu, on entry 3
  EXPECT_EQ(Run(), 3);
  EXPECT_TRUE(display_.Showed("Insufficient envirnnment space"));
  EXPECT_EQ(Get("MDIR"), main_);
  EXPECT_EQ(Get("MC"), "03");
}

TEST_F(MenuLoopTest, MenuWithoutFilesEndsSilently) {
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(ended_by_part_);
  EXPECT_FALSE(ScreenShows("not found"));
  EXPECT_TRUE(ScreenShows("KINTU Menu System V2.1"));
}

TEST_F(MenuLoopTest, BuildModeWritesTheShortcutFileFirst) {
  EXPECT_EQ(Run(true), 0);
  EXPECT_EQ(dir_.Read("MK.CFG"), " KINTU Menu System V2.1 \r\n Menu Options \r\n0\r\n");
  EXPECT_TRUE(ScreenShows("***Building Short Cut File***"));
  EXPECT_EQ(ScreenRow(2).substr(24, 29), "***Building Short Cut File***");
}

// Every pass of a build run rewrites its menu's file; a menu that had none
// gets the title and header that were current.
TEST_F(MenuLoopTest, BuildModeRewritesTheFileOfEveryMenuShown) {
  const std::string sub = dir_.path() + "/S";
  dir_.Write("MK.CFG", "Main Title\r\nMain Header\r\n0\r\n");
  Batch("M01.BAT", "REM[SUBMENU] " + sub + " 01\r\nREM Down\r\n");
  Menu("S", {1});
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(true), 1);
  EXPECT_EQ(dir_.Read("MK.CFG"), "Main Title\r\nMain Header\r\n1\r\n1 Down\r\n"
                                 "<detail not specified>\r\nFALSE \r\nTRUE " + sub +
                                     "  1\r\nFALSE \r\n");
  EXPECT_EQ(dir_.Read("SK.CFG"), "Main Title\r\nMain Header\r\n1\r\n1 Entry 1\r\nDoes 1\r\n"
                                 "FALSE \r\nFALSE \r\nFALSE \r\n");
}

TEST_F(MenuLoopTest, ShortcutFileGivesTitleHeaderAndEntries) {
  dir_.Write("MK.CFG", "Own Title\r\n Own Header \r\n1\r\n6 From_the_file\r\nd\r\nFALSE \r\n"
                       "FALSE \r\nFALSE \r\n");
  Menu("M", {1});  // not scanned: the file has entries
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 6);
  EXPECT_TRUE(ScreenShows("Own Title"));
  EXPECT_TRUE(display_.Showed(" Own Header "));
  EXPECT_TRUE(display_.Showed("From_the_file"));
  EXPECT_FALSE(display_.Showed("Entry 1"));
}

TEST_F(MenuLoopTest, ShortcutFileWithCountZeroIsScannedUnderItsTitle) {
  dir_.Write("MK.CFG", "Own Title\r\n Own Header \r\n0\r\n");
  Menu("M", {1});
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(ScreenShows("Own Title"));
  EXPECT_TRUE(display_.Showed("Entry 1"));
}

TEST_F(MenuLoopTest, SwitchToAMenuWithoutShortcutFileKeepsTheTitles) {
  const std::string sub = dir_.path() + "/S";
  dir_.Write("MK.CFG", "Main Title\r\n Main Header \r\n0\r\n");
  Batch("M01.BAT", "REM[SUBMENU] " + sub + " 01\r\nREM Down\r\n");
  Menu("S", {1});
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Get("MDIR"), sub);
  EXPECT_TRUE(ScreenShows("Main Title"));
  // The last frame shown is the list of S under the header of M.
  ASSERT_FALSE(display_.frames.empty());
  EXPECT_NE(FrameRow(display_.frames.back(), 10).find(" Main Header "), std::string::npos);
}

// In a folder that anyone can write (sticky, as /tmp), a file of another
// user may have been planted: that user's shortcut file is passed over for
// a scan, and that user's entry file is refused with a message, also when
// Esc chooses it as the ESCAPE entry. The caller's and root's own files, and
// other users' files in a folder not open to all, work as before.
class PlantedFileTest : public MenuLoopTest {
 protected:
  static constexpr uid_t kOther = 12345;
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
    MenuLoopTest::SetUp();
    ASSERT_EQ(chmod(dir_.path().c_str(), 01777), 0);
  }
  void Give(const std::string& name) const {
    ASSERT_EQ(chown(dir_.File(name).c_str(), kOther, kOther), 0) << name;
  }
  const Screen* FrameShowing(const std::string& text) const {
    const Screen* shown = nullptr;
    for (const Screen& frame : display_.frames) {
      for (int row = 1; row <= kScreenRows; ++row) {
        if (FrameRow(frame, row).find(text) != std::string::npos) shown = &frame;
      }
    }
    return shown;
  }
};

TEST_F(PlantedFileTest, AnotherUsersShortcutFileIsPassedOverForAScan) {
  Batch("M01.BAT", "REM Mine My_own_entry\r\n");
  Batch("MK.CFG", " Planted Title \r\n Planted Header \r\n1\r\n9 Evil\r\nRuns_something\r\n"
                  "FALSE \r\nFALSE \r\nFALSE \r\n");
  Give("MK.CFG");
  backend_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(display_.Showed("Planted"));
  EXPECT_TRUE(display_.Showed("My_own_entry"));
}

TEST_F(PlantedFileTest, AnotherUsersEntryFileIsRefusedWithAMessage) {
  Batch("M01.BAT", "REM Mine My_own_entry\r\n");
  Batch("M02.BAT", "REM Planted Looks_harmless\r\nREM %WHAT%\r\n");
  Give("M02.BAT");
  backend_.PushKey(kKeyDown);
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(KeyCodeOfCharacter('k'));  // the message's key wait
  backend_.PushKey(kKeyEscape);
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(ended_by_part_);
  EXPECT_EQ(backend_.PendingInput(), 0u);
  const Screen* shown = FrameShowing("belongs to another user");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(ScreenMatchesGolden("menu_loop_planted_entry", *shown));
  EXPECT_FALSE(display_.Showed("Parameter Requested")) << "its parameters are not asked";
  EXPECT_EQ(Get("MC"), "");
  EXPECT_EQ(Get("WHAT"), "");
}

TEST_F(PlantedFileTest, EscStillLeavesAMenuWhoseEscapeEntryIsRefused) {
  Batch("M01.BAT", "REM Mine My_own_entry\r\n");
  Batch("M09.BAT", "REM[ESCAPE] ELSEWHERE 01\r\nREM Planted Leads_away\r\n");
  Give("M09.BAT");
  backend_.PushKey(kKeyEscape);
  backend_.PushKey(KeyCodeOfCharacter('k'));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(backend_.PendingInput(), 0u);
  EXPECT_TRUE(display_.Showed("belongs to another user"));
  EXPECT_EQ(Get("MC"), "");
  EXPECT_EQ(Get("MDIR"), main_);
}

TEST_F(PlantedFileTest, OwnRootsAndClosedFoldersFilesWorkAsBefore) {
  struct Case {
    const char* what;
    mode_t folder;
    bool give;
  } cases[] = {{"root's file in a folder open to all", 01777, false},
               {"another user's file in a folder not open to all", 0755, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuLoopTest::SetUp();
    ASSERT_EQ(chmod(dir_.path().c_str(), c.folder), 0);
    Batch("M03.BAT", "REM Entry Its_own\r\nREM %WHAT%\r\n");
    if (c.give) Give("M03.BAT");
    backend_.PushKey(kKeyEnter);
    backend_.PushText("x");
    backend_.PushKey(kKeyEnter);
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(Get("WHAT"), "x");
    EXPECT_FALSE(display_.Showed("belongs to another user"));
  }
}

}  // namespace
}  // namespace kintu
