// The installation: the three programs into bin/ and the manual pages into
// share/man/man1/ of the prefix, and the installed programs work there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

int RunShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
}

TEST(InstallTest, PutsProgramsAndManualPagesUnderThePrefix) {
  testing::TempDir prefix;
  ASSERT_EQ(RunShell("cmake --install '" KINTU_BINARY_DIR "' --prefix '" + prefix.path() + "' >/dev/null"), 0);

  for (const char* program : {"kintu", "kintu-env", "kintu-menu"}) {
    EXPECT_TRUE(IsExecutableFile(prefix.File(std::string("bin/") + program))) << program;
  }
  for (const char* page : {"kintu.1", "kintu-env.1", "kintu-menu.1"}) {
    EXPECT_NE(prefix.Read(std::string("share/man/man1/") + page).find(".TH "), std::string::npos) << page;
  }
  // The installed programs run from there; kintu-menu finds its companions
  // beside itself.
  EXPECT_EQ(RunShell("'" + prefix.File("bin/kintu") + "' 300"), 44);
  EXPECT_EQ(RunShell("'" + prefix.File("bin/kintu-menu") + "' --help >/dev/null"), 0);
  testing::TempDir tmp;
  EXPECT_EQ(RunShell("PATH=/usr/bin:/bin TMPDIR='" + tmp.path() + "' '" + prefix.File("bin/kintu-menu") +
                "' MAIN </dev/null >/dev/null 2>&1"),
            0)
      << "without a terminal the menu says so and the session ends with 0";
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace kintu
