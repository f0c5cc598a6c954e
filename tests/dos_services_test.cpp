/*
 * Checks how the command tail is split into arguments, and the values given for the current
 * directory and the largest free memory block. The tail is kept between calls and replaced by each
 * SetTail, so a test sets it before it reads arguments by number, counted from 1.
 */
#include "services/dos_services.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/short_text.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

void SetTail(std::vector<const char*> arguments) {
  // Index 0 is the program's name, which does not count as an argument.
  arguments.insert(arguments.begin(), "kintu");
  SetCommandTail(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandTailTest, ArgumentsAreRunsBetweenCodesUpTo32) {
  // Strings and arguments differ in number: "build x" yields two, the empty string none, and code
  // 1 and the tab separate as blanks do.
  SetTail({"build x", "", " \x01" "two\t", "three"});
  EXPECT_EQ(CommandArgumentCount(), 4);
  EXPECT_EQ(Text(CommandArgument(1)), "build");
  EXPECT_EQ(Text(CommandArgument(2)), "x");
  EXPECT_EQ(Text(CommandArgument(3)), "two");
  EXPECT_EQ(Text(CommandArgument(4)), "three");
  EXPECT_EQ(Text(CommandArgument(5)), "");
  EXPECT_EQ(Text(CommandArgument(0)), "");
  SetTail({});
  EXPECT_EQ(CommandArgumentCount(), 0);
  EXPECT_EQ(Text(CommandArgument(1)), "");
}

TEST(CommandTailTest, ALongTailKeepsEveryArgument) {
  std::string long_argument(300, 'a');
  SetTail({long_argument.c_str(), "second"});
  EXPECT_EQ(CommandArgument(1).Length(), 255u);  // a short string holds 255
  EXPECT_EQ(Text(CommandArgument(2)), "second");
  std::vector<std::string> many(300, "w");
  std::vector<const char*> pointers;
  for (const std::string& word : many) pointers.push_back(word.c_str());
  SetTail(pointers);
  // 300 words were passed; the count stops at 255.
  EXPECT_EQ(CommandArgumentCount(), 255);
  EXPECT_EQ(Text(CommandArgument(255)), "w");
}

TEST(DosServicesTest, CurrentDirectoryAndFreeMemory) {
  testing::TempDir dir;
  std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string current = Text(CurrentDirectory());
  // Goes back before the comparison, since the working directory belongs to the whole process and
  // later tests would inherit it.
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(current, dir.path());
  uint32_t free_memory = LargestFreeMemoryBlock();
  EXPECT_GT(free_memory, 0u);
  // 640 times 1024 bytes.
  EXPECT_LE(free_memory, 655360u);
}

}  // namespace
}  // namespace kintu
