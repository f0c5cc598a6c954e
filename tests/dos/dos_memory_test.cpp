// The conventional memory KINTU.EXE takes in DOSBox: the drop of the largest
// free block from EXEC to the first picture, and to the fullest wait for a
// key (the help page open), as TESTSHEL.COM measures them. At most 128 KB
// either way.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/dos/host_runs.h"
#include "textscreen/key_codes.h"

namespace kintu::dostest {
namespace {

constexpr long kMostBytes = 128 * 1024;

uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

std::string Row(const Picture& picture, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(picture.screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(column)).character);
  }
  return text;
}

std::string TwoDigits(int number) { return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)}; }

TEST(DosMemory, MenuAndHelpPageTakeAtMost128Kilobytes) {
  DosCase example;
  example.name = "EXAMPLE";
  example.environment = {"MDIR=MAIN"};
  example.files = ExampleMenu();
  example.keys = {kKeyF1, kSnapshot, kKeyEscape, kKeyEscape};
  // 49 entries with long texts, scanned: the most strings the table keeps.
  DosCase full = example;
  full.name = "FULL";
  full.environment = {"MDIR=M"};
  full.files.clear();
  for (int number = 1; number <= 49; ++number) {
    std::string digits = TwoDigits(number);
    full.files["M" + digits + ".BAT"] = "REM Program_" + digits + "_" + std::string(80, 'x') + " " +
                                        std::string(99, 'd') + "\r\nREM HELP Help of " + digits + "\r\n";
  }
  std::map<std::string, std::string> shell;
  std::string failure;
  std::vector<HostRun> runs = RunInDosBox({example, full}, {}, "", &shell, &failure);
  ASSERT_EQ(runs.size(), 2u) << failure;
  for (const HostRun& run : runs) {
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.stuck);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.snapshots.size(), 1u);
    bool help_shown = false;
    for (int row = 1; row <= kScreenRows; ++row) help_shown = help_shown || Row(run.snapshots[0], row).find(" HELP : ") != std::string::npos;
    EXPECT_TRUE(help_shown) << "F1 showed no help page";
    ASSERT_TRUE(run.files.count("TIME.BIN"));
    const std::string& times = run.files.at("TIME.BIN");
    ASSERT_EQ(times.size(), 18u);
    long at_exec = Word(times, 12), at_picture = Word(times, 14), lowest = Word(times, 16);
    long shown = (at_exec - at_picture) * 16, most = (at_exec - std::min(lowest, at_picture)) * 16;
    std::printf("conventional memory in use: %ld bytes at the first picture, %ld with the help page\n", shown, most);
    EXPECT_LE(shown, kMostBytes);
    EXPECT_LE(most, kMostBytes);
    EXPECT_GT(most, shown) << "the help page took no memory: the lowest free block was not measured";
  }
}

}  // namespace
}  // namespace kintu::dostest
