/*
 * Compares a screen with a stored text dump, or rewrites the dump when the environment asks for
 * that. The stored text is parsed back into a Screen first, so the comparison runs over cells,
 * with rows and columns counted from 1. Failures travel back as assertion results that carry their
 * message, and the expectation wrapper hands them to the test framework.
 */
#include "tests/support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/screen_dump.h"

namespace kintu {
namespace {

std::string GoldenPath(const std::string& name) {
  return std::string(KINTU_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

// Just the exact value "1" switches to writing; unset, empty, "0" or "true" all compare.
bool UpdateRequested() {
  const char* update = std::getenv("KINTU_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// Characters 00h and blank look the same in a dump, so they compare equal.
bool SameCell(const Cell& expected, const Cell& actual) {
  // 00h/07h equals 20h/07h, but 00h/07h and 20h/17h differ: the colour of a blank still counts.
  auto shown = [](uint8_t c) { return c == 0 ? uint8_t{' '} : c; };
  return shown(expected.character) == shown(actual.character) &&
         expected.attribute == actual.attribute;
}

std::string CellText(const Cell& cell) {
  char text[32];
  std::snprintf(text, sizeof text, "%02Xh/%02Xh", cell.character, cell.attribute);
  return text;
}

}  // namespace

::testing::AssertionResult ScreenMatchesGolden(const std::string& name, const Screen& screen) {
  std::string path = GoldenPath(name);
  if (UpdateRequested()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << DumpScreen(screen);
    // A failed open ends here too, since output to a failed stream leaves it failed.
    if (!out) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  // Binary mode here and in the writer keeps line ends unchanged between dump and parser.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure() << "no golden screen " << path
                                         << " (KINTU_UPDATE_GOLDEN=1 writes it); actual:\n"
                                         << DumpScreen(screen);
  }
  std::stringstream text;
  text << in.rdbuf();
  Screen expected;
  if (!ParseScreenDump(text.str(), &expected)) {
    return ::testing::AssertionFailure() << path << " is no screen dump";
  }
  std::ostringstream differences;
  int count = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& want = expected.At(row, column);
      const Cell& got = screen.At(row, column);
      if (SameCell(want, got)) continue;
      ++count;
      differences << "  row " << row << ", column " << column << ": expected " << CellText(want)
                  << ", actual " << CellText(got) << "\n";
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "screen differs from " << path << " in " << count << " cells (character/attribute):\n"
         << differences.str() << "expected:\n"
         << DumpScreen(expected) << "actual:\n"
         << DumpScreen(screen);
}

void ExpectScreenMatchesGolden(const std::string& name, const Screen& screen) {
  EXPECT_TRUE(ScreenMatchesGolden(name, screen));
}

}  // namespace kintu
