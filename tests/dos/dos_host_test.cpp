// KINTU.EXE in DOSBox, each case compared with what the POSIX build gives
// for the same menu and keys. All DOS cases run in one DOSBox start, before
// the first test; the POSIX runs happen in this process.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/dos/host_runs.h"
#include "tests/support/golden.h"
#include "textscreen/backend.h"
#include "textscreen/key_codes.h"

namespace kintu::dostest {
namespace {

std::vector<uint16_t> Typed(const std::string& text) {
  std::vector<uint16_t> keys;
  for (char c : text) keys.push_back(KeyCodeOfCharacter(static_cast<uint8_t>(c)));
  return keys;
}

std::vector<uint16_t> Keys(std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

std::vector<uint16_t> Repeat(uint16_t key, int count) { return std::vector<uint16_t>(count, key); }

DosCase MenuCase(const std::string& name, std::vector<uint16_t> keys, std::string tail = "") {
  DosCase run;
  run.name = name;
  run.tail = std::move(tail);
  run.environment = {"MDIR=MAIN"};
  run.keys = std::move(keys);
  run.files = ExampleMenu();
  return run;
}

constexpr const char* kNumberTails[] = {" 7", " 300", " -1", " +5", " $10", " BUILD", " 12abc", " 5 build"};
// The time of day runs on in DOSBox: its cells (on the title bar's rows,
// where a message may scroll it) are left out of the comparisons.
bool ClockCell(int row, int column) { return row <= 5 && column >= 69 && column <= 79; }

// The batch file of the shell run's Greeting entry writes what it got.
constexpr const char* kShellGreeting =
    "REM Greeting Asks for your name and greets you\r\n"
    "REM Parameter: %YOURNAME%\r\n"
    "ECHO %YOURNAME%> RESULT.TXT\r\n";

// Every case of both hosts, run once for all tests.
struct Runs {
  std::vector<DosCase> cases;
  std::map<std::string, HostRun> dos;
  std::map<std::string, HostRun> posix;
  std::map<std::string, std::string> shell;
  std::string failure;
};

std::vector<DosCase> AllCases(const std::string& posix_shortcut_file) {
  std::vector<DosCase> cases;
  int n = 0;
  for (const char* tail : kNumberTails) {
    DosCase run;
    run.name = "NUM" + std::to_string(n++);
    run.tail = tail;
    run.environment = {"MDIR=MAIN"};
    cases.push_back(run);
  }
  cases.push_back(MenuCase("FIRST", {kSnapshot, kKeyEscape}));
  cases.push_back(MenuCase("CHOOSE", Keys({Repeat(kKeyDown, 3), {kKeyEnter}})));
  cases.push_back(MenuCase("SUBMENU", {kKeyDown, kKeyEnter, kSnapshot, kKeyEnter}));
  cases.push_back(MenuCase("ECHOED", Keys({Repeat(kKeyDown, 4), {kKeyEnter}, Typed("Ann"),
                                           {kSnapshot, kKeyInsert, kSnapshot, kKeyEnter}})));
  cases.push_back(MenuCase("BLIND", Keys({Repeat(kKeyDown, 5), {kKeyEnter}, Typed("xyz"), {kSnapshot, kKeyEnter}})));
  cases.push_back(MenuCase("HELP", Keys({{kKeyF1}, Repeat(kKeyDown, 3), Repeat(kKeyRight, 2), {kSnapshot, kKeyEscape, kKeyEscape}})));
  cases.push_back(MenuCase("INFO", {kKeyDown, kKeyF2, kSnapshot, kKeyEscape, kKeyEscape}));
  // A click moves the bar to Example files, a second one chooses it.
  cases.push_back(MenuCase("MOUSE", Keys({Click(40, 11, kLeftButton), {kSnapshot}, Click(40, 11, kLeftButton)})));
  cases.push_back(MenuCase("BUILD", {kSnapshot, kKeyEscape}, " build"));
  DosCase reads = MenuCase("READCFG", {kSnapshot, kKeyEscape});
  reads.files = {{"MAINK.CFG", posix_shortcut_file}};
  cases.push_back(reads);
  DosCase full = MenuCase("FULL", Keys({Repeat(kKeyDown, 3), {kKeyEnter, kSnapshot, kKeyEnter}}));
  full.environment_size = 32;
  full.environment = {"MDIR=MAIN", "FILL=xxxxxxxxxxx"};
  cases.push_back(full);
  // The key wait after the message has the break check on: Ctrl-Break ends.
  DosCase broken = full;
  broken.name = "BREAK";
  broken.keys = Keys({Repeat(kKeyDown, 3), {kKeyEnter, kKeyCtrlBreak}});
  cases.push_back(broken);
  DosCase overflow;
  overflow.name = "OVERFLOW";
  overflow.program = "C:\\OVERFLOW.EXE";
  cases.push_back(overflow);
  DosCase missing = MenuCase("FATAL3", {}, " build");
  missing.environment = {"MDIR=NODIR\\MAIN"};
  cases.push_back(missing);
  DosCase denied = MenuCase("FATAL5", {}, " build");
  denied.files.erase("MAINK.CFG");
  denied.directories = {"MAINK.CFG"};  // a shortcut file that cannot be replaced
  cases.push_back(denied);
  // A dot in a folder of the prefix: DOS cuts at the first one (MY), the
  // POSIX host in the last component only (MY.DIR\MAIN).
  DosCase dotted;
  dotted.name = "DOTDIR";
  dotted.environment = {"MDIR=MY.DIR\\MAIN"};
  dotted.keys = {kKeyEnter};
  dotted.directories = {"MY.DIR"};
  dotted.files = {{"MY01.BAT", "REM Outer outer_entry\r\n"},
                  {"MY.DIR/MAIN07.BAT", "REM Inner inner_entry\r\n"}};
  cases.push_back(dotted);
  return cases;
}

Runs RunAll() {
  Runs runs;
  // The shortcut file of the POSIX build, for KINTU.EXE to read.
  HostRun posix_build = RunOnPosix(MenuCase("BUILD", {kKeyEscape}, " build"));
  runs.cases = AllCases(posix_build.files["MAINK.CFG"]);
  std::map<std::string, std::string> shell_files = ExampleMenu();
  shell_files["MAIN05.BAT"] = kShellGreeting;
  std::string keys;
  for (uint16_t key : Keys({Repeat(kKeyDown, 4), {kKeyEnter}, Typed("Ann"), {kKeyEnter, kKeyEscape}})) {
    keys += static_cast<char>(key & 0xFF);
    keys += static_cast<char>(key >> 8);
  }
  shell_files["KEYS.BIN"] = keys;
  std::vector<HostRun> dos = RunInDosBox(runs.cases, shell_files,
                                         "\\TESTSHEL.COM /R\r\nSET PATH=C:\\;Z:\\\r\nCALL MENU.BAT\r\nSET > ENV.TXT\r\n",
                                         &runs.shell, &runs.failure);
  for (size_t i = 0; i < dos.size(); ++i) runs.dos[runs.cases[i].name] = dos[i];
  for (const DosCase& run : runs.cases) {
    if (run.program != DosCase().program) continue;  // a DOS program only
    DosCase posix = run;
    if (run.name == "READCFG" && runs.dos.count("BUILD")) {
      // The POSIX build reads the shortcut file KINTU.EXE wrote.
      posix.files = {{"MAINK.CFG", runs.dos["BUILD"].files["MAINK.CFG"]}};
    }
    runs.posix[run.name] = RunOnPosix(posix);
  }
  return runs;
}

const Runs& AllRuns() {
  static const Runs runs = RunAll();
  return runs;
}

// The cells that differ, row and column 1-based, outside the skipped rows.
std::string Differences(const Picture& dos, const Picture& posix, std::set<int> skipped = {}) {
  std::ostringstream out;
  int shown = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (skipped.count(row)) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& a = dos.screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      const Cell& b = posix.screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      if (a == b || ClockCell(row, column)) continue;
      if (shown++ < 20) {
        out << "(" << row << "," << column << ") DOS " << int(a.character) << "/" << std::hex
            << int(a.attribute) << " POSIX " << std::dec << int(b.character) << "/" << std::hex
            << int(b.attribute) << std::dec << "\n";
      }
    }
  }
  if (dos.cursor_shape != posix.cursor_shape) {
    out << "cursor shape: DOS " << int(dos.cursor_shape) << " POSIX " << int(posix.cursor_shape) << "\n";
  }
  if (dos.insert != posix.insert) out << "insert bit: DOS " << dos.insert << " POSIX " << posix.insert << "\n";
  if (dos.cursor_visible != posix.cursor_visible ||
      (dos.cursor_visible && (dos.cursor_row != posix.cursor_row || dos.cursor_column != posix.cursor_column))) {
    out << "cursor: DOS " << int(dos.cursor_row) << "," << int(dos.cursor_column) << " POSIX "
        << int(posix.cursor_row) << "," << int(posix.cursor_column) << "\n";
  }
  return out.str();
}

std::string Row(const Picture& picture, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(picture.screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column)).character);
  }
  return text;
}

// The variables of an environment block, in their order.
std::vector<std::string> Variables(const std::vector<uint8_t>& block) {
  std::vector<std::string> variables;
  size_t at = 0;
  while (at < block.size() && block[at] != 0) {
    std::string entry;
    while (at < block.size() && block[at] != 0) entry += static_cast<char>(block[at++]);
    variables.push_back(entry);
    ++at;
  }
  return variables;
}

class DosHost : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AllRuns().failure, ""); }
  // Both runs of the case, which both ended with the keys given.
  void Both(const std::string& name, const HostRun** dos, const HostRun** posix) {
    const Runs& runs = AllRuns();
    ASSERT_TRUE(runs.dos.count(name) && runs.posix.count(name)) << name;
    *dos = &runs.dos.at(name);
    *posix = &runs.posix.at(name);
    ASSERT_TRUE((*dos)->finished) << name << ": KINTU.EXE left no results";
    EXPECT_FALSE((*dos)->stuck) << name << ": KINTU.EXE still waited when the keys were used up";
    ASSERT_TRUE((*posix)->finished) << name << ": the POSIX run still waited for keys";
  }
  // Same exit code, same environment block byte for byte, same snapshots.
  void ExpectSameRun(const std::string& name) {
    const HostRun *dos = nullptr, *posix = nullptr;
    Both(name, &dos, &posix);
    if (HasFatalFailure()) return;
    EXPECT_EQ(dos->exit_code, posix->exit_code) << name;
    EXPECT_EQ(Variables(dos->environment), Variables(posix->environment)) << name;
    EXPECT_EQ(dos->environment, posix->environment) << name;
    ASSERT_EQ(dos->snapshots.size(), posix->snapshots.size()) << name;
    for (size_t i = 0; i < dos->snapshots.size(); ++i) {
      EXPECT_EQ(Differences(dos->snapshots[i], posix->snapshots[i]), "") << name << " snapshot " << i;
    EXPECT_EQ(dos->snapshots[i].insert, posix->snapshots[i].insert) << name << " snapshot " << i;
    }
    EXPECT_EQ(Differences(dos->last, posix->last), "") << name << " last screen";
  }
};

TEST_F(DosHost, NumberModeGivesTheSameExitCodesAndMessages) {
  const int expected[] = {7, 44, 255, 5, 16, 0, 0, 5};
  for (size_t i = 0; i < std::size(kNumberTails); ++i) {
    std::string name = "NUM" + std::to_string(i);
    const HostRun *dos = nullptr, *posix = nullptr;
    Both(name, &dos, &posix);
    if (HasFatalFailure()) return;
    EXPECT_EQ(dos->exit_code, expected[i]) << kNumberTails[i];
    EXPECT_EQ(posix->exit_code, expected[i]) << kNumberTails[i];
    EXPECT_EQ(dos->standard_output, posix->standard_output) << kNumberTails[i];
  }
  EXPECT_EQ(AllRuns().dos.at("NUM5").standard_output,
            "Usage: KINTU <value> - sets DOS errorlevel to <value>\r\n");
}

TEST_F(DosHost, FirstPictureOfTheExampleMenuIsThePosixOne) {
  ExpectSameRun("FIRST");
  const HostRun& posix = AllRuns().posix.at("FIRST");
  ASSERT_EQ(posix.snapshots.size(), 1u);
  ExpectScreenMatchesGolden("dos_example_menu", posix.snapshots[0].screen);
  EXPECT_EQ(AllRuns().dos.at("FIRST").exit_code, 0);
}

TEST_F(DosHost, DownAndEnterHandMcToTheInterpreter) {
  ExpectSameRun("CHOOSE");
  const HostRun& dos = AllRuns().dos.at("CHOOSE");
  EXPECT_EQ(dos.exit_code, 4);
  EXPECT_EQ(Variables(dos.environment), (std::vector<std::string>{"MDIR=MAIN", "MC=04"}));
  // After a choice the cursor waits at column 1 of row 6.
  EXPECT_TRUE(dos.last.cursor_visible);
  EXPECT_EQ(dos.last.cursor_row, 6);
  EXPECT_EQ(dos.last.cursor_column, 1);
}

TEST_F(DosHost, SubmenuHandsMcAndMdir) {
  ExpectSameRun("SUBMENU");
  const HostRun& dos = AllRuns().dos.at("SUBMENU");
  EXPECT_EQ(dos.exit_code, 1);
  EXPECT_EQ(Variables(dos.environment), (std::vector<std::string>{"MDIR=TOOLS", "MC=01"}));
  EXPECT_NE(Row(dos.snapshots.at(0), 25).find("Shows what the menu handed"), std::string::npos);
}

TEST_F(DosHost, EchoedAndBlindParametersReachTheEnvironment) {
  ExpectSameRun("ECHOED");
  ExpectSameRun("BLIND");
  ExpectScreenMatchesGolden("dos_parameter_blind", AllRuns().posix.at("BLIND").snapshots.at(0).screen);
  // Insert mode: a fat cursor and bit 7 of 0040:0017 set; Ins: overtype.
  const HostRun& echoed = AllRuns().dos.at("ECHOED");
  ASSERT_EQ(echoed.snapshots.size(), 2u);
  EXPECT_TRUE(echoed.snapshots[0].insert);
  EXPECT_EQ(echoed.snapshots[0].cursor_shape, CursorShape::kFat);
  EXPECT_FALSE(echoed.snapshots[1].insert);
  EXPECT_EQ(echoed.snapshots[1].cursor_shape, CursorShape::kNormal);
  EXPECT_EQ(Variables(AllRuns().dos.at("ECHOED").environment),
            (std::vector<std::string>{"MDIR=MAIN", "YOURNAME=Ann", "MC=05"}));
  EXPECT_EQ(Variables(AllRuns().dos.at("BLIND").environment),
            (std::vector<std::string>{"MDIR=MAIN", "SECRETNOECHO=xyz", "MC=06"}));
}

// The mouse through INT 33h, polled: TESTSHEL.COM's own driver plays the
// clicks, as DOSBox's cannot be given any.
TEST_F(DosHost, ClicksMoveTheBarAndChoose) {
  ExpectSameRun("MOUSE");
  const HostRun& dos = AllRuns().dos.at("MOUSE");
  EXPECT_EQ(dos.exit_code, 4);
  EXPECT_NE(Row(dos.snapshots.at(0), 25).find("Lists the files of the example menus"), std::string::npos);
}

TEST_F(DosHost, HelpScrolledBothWays) {
  ExpectSameRun("HELP");
  ExpectScreenMatchesGolden("dos_help_scrolled", AllRuns().posix.at("HELP").snapshots.at(0).screen);
}

TEST_F(DosHost, InformationWindow) {
  const HostRun *dos = nullptr, *posix = nullptr;
  Both("INFO", &dos, &posix);
  if (HasFatalFailure()) return;
  ASSERT_EQ(dos->snapshots.size(), 1u);
  ASSERT_EQ(posix->snapshots.size(), 1u);
  // The free memory and the directory are each host's own.
  const int kMemoryRow = 10, kDirectoryRow = 12;
  EXPECT_EQ(Differences(dos->snapshots[0], posix->snapshots[0], {kMemoryRow, kDirectoryRow}), "");
  EXPECT_NE(Row(dos->snapshots[0], kDirectoryRow).find("Default Directory : C:\\INFO "), std::string::npos);
  std::string memory = Row(dos->snapshots[0], kMemoryRow);
  size_t at = memory.find("Program Memory    : ");
  ASSERT_NE(at, std::string::npos);
  long bytes = std::stol(memory.substr(at + 20));
  EXPECT_GT(bytes, 100000) << memory;
  EXPECT_LT(bytes, 655360) << memory;
}

TEST_F(DosHost, DotInAFolderCutsThePrefixOnDosOnly) {
  const HostRun *dos = nullptr, *posix = nullptr;
  Both("DOTDIR", &dos, &posix);
  if (HasFatalFailure()) return;
  EXPECT_EQ(dos->exit_code, 1);
  EXPECT_EQ(Variables(dos->environment), (std::vector<std::string>{"MDIR=MY.DIR\\MAIN", "MC=01"}));
  EXPECT_EQ(posix->exit_code, 7);
}

TEST_F(DosHost, BuildModeWritesTheSameShortcutFile) {
  ExpectSameRun("BUILD");
  const std::string& dos = AllRuns().dos.at("BUILD").files.at("MAINK.CFG");
  EXPECT_EQ(dos, AllRuns().posix.at("BUILD").files.at("MAINK.CFG"));
  // The file shipped with the examples is what both write.
  EXPECT_EQ(dos, ExampleMenu().at("MAINK.CFG"));
}

TEST_F(DosHost, EachHostReadsTheOthersShortcutFile) {
  // KINTU.EXE read the POSIX build's file, the POSIX build KINTU.EXE's.
  ExpectSameRun("READCFG");
  EXPECT_NE(Row(AllRuns().dos.at("READCFG").snapshots.at(0), 3).find("KINTU Example Menu"), std::string::npos);
}

TEST_F(DosHost, FullEnvironmentIsReported) {
  ExpectSameRun("FULL");
  const HostRun& dos = AllRuns().dos.at("FULL");
  EXPECT_EQ(dos.exit_code, 4);
  EXPECT_EQ(Variables(dos.environment), (std::vector<std::string>{"MDIR=MAIN", "FILL=xxxxxxxxxxx"}));
  bool said = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    said = said || Row(dos.snapshots.at(0), row).find("Insufficient environment space") != std::string::npos;
  }
  EXPECT_TRUE(said);
}

TEST_F(DosHost, CtrlBreakEndsTheProgramWhereTheBreakCheckIsOn) {
  ExpectSameRun("BREAK");
  EXPECT_EQ(AllRuns().dos.at("BREAK").exit_code, 0);
}

TEST_F(DosHost, FatalErrorsThreeAndFive) {
  ExpectSameRun("FATAL3");
  ExpectSameRun("FATAL5");
  EXPECT_EQ(AllRuns().dos.at("FATAL3").exit_code, 3);
  EXPECT_EQ(AllRuns().dos.at("FATAL5").exit_code, 5);
  bool said3 = false, said5 = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    said3 = said3 || Row(AllRuns().dos.at("FATAL3").last, row).find("Runtime error 003 at NODIR\\MAINK.CFG.") != std::string::npos;
    said5 = said5 || Row(AllRuns().dos.at("FATAL5").last, row).find("Runtime error 005 at MAINK.CFG.") != std::string::npos;
  }
  EXPECT_TRUE(said3);
  EXPECT_TRUE(said5);
}

// DOSBox does not fault on a stack overflow; the program's own check does.
TEST_F(DosHost, StackOverflowIsCaughtByTheCanary) {
  const HostRun& run = AllRuns().dos.at("OVERFLOW");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.standard_output, "\r\nKINTU: stack overflow or null pointer write\r\n");
}

// MENU.BAT under DOSBox's own shell, which does not own vector 2Eh: the menu
// finds the root interpreter's environment, and the loop runs the entry.
TEST_F(DosHost, MenuBatchFileRunsTheChosenEntryUnderDosBoxsShell) {
  const auto& shell = AllRuns().shell;
  std::string listing;
  for (const auto& [name, bytes] : shell) listing += name + " ";
  ASSERT_TRUE(shell.count("RESULT.TXT")) << "the chosen entry did not run; files: " << listing
                                         << (shell.count("ENV.TXT") ? shell.at("ENV.TXT") : "");
  EXPECT_EQ(shell.at("RESULT.TXT").substr(0, 3), "Ann");
  ASSERT_TRUE(shell.count("ENV.TXT"));
  const std::string& environment = shell.at("ENV.TXT");
  EXPECT_NE(environment.find("MC=05\r\n"), std::string::npos) << environment;
  EXPECT_NE(environment.find("YOURNAME=Ann\r\n"), std::string::npos) << environment;
  EXPECT_NE(environment.find("MDIR=MAIN\r\n"), std::string::npos) << environment;
}

}  // namespace
}  // namespace kintu::dostest
