// The installation: cmake --install puts the three programs into bin/ and the
// manual pages into share/man/man1/ of the prefix; the Debian package made
// from the build tree holds them with the examples and Debian's files, and
// both work where they are installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

// Runs command with sh and gives its exit code; its standard output goes
// into *output when one is given.
int RunShell(const std::string& command, std::string* output = nullptr) {
  int status = -1;
  if (output == nullptr) {
    status = std::system(command.c_str());
  } else {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    output->clear();
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output->append(buffer, got);
    status = pclose(pipe);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
}

// Runs the installed kintu and kintu-menu of bin without a terminal, the
// session from a PATH that leads nowhere near the build, and the menu prefix.
void ExpectInstalledProgramsRun(const std::string& bin, const std::string& prefix) {
  EXPECT_EQ(RunShell(Quoted(bin + "/kintu") + " 300"), 44);
  EXPECT_EQ(RunShell(Quoted(bin + "/kintu-menu") + " --help >/dev/null"), 0);
  testing::TempDir tmp;
  testing::TempDir log;
  EXPECT_EQ(RunShell("PATH=/usr/bin:/bin TMPDIR=" + Quoted(tmp.path()) + " " + Quoted(bin + "/kintu-menu") + " " +
                     Quoted(prefix) + " </dev/null >/dev/null 2>" + Quoted(log.File("err"))),
            0)
      << "without a terminal the menu says so and the session ends with 0";
  EXPECT_NE(log.Read("err").find("needs a terminal"), std::string::npos) << log.Read("err");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "the session's private directory is removed";
}

// The installed tree under root, installed for prefix (the package's /usr):
// the manual page of kintu-menu names the programs where they are, and
// each SUBMENU or ESCAPE target of the example menus is the full prefix of
// an installed menu, so that they work from any current directory.
void ExpectInstalledPaths(const std::string& root, const std::string& prefix) {
  std::string page;
  ASSERT_EQ(RunShell("gzip -dc " + Quoted(root + prefix + "/share/man/man1/kintu-menu.1.gz"), &page), 0);
  EXPECT_NE(page.find("usermod \\-s " + prefix + "/bin/kintu-menu operator"), std::string::npos) << page;
  EXPECT_NE(page.find("kintu-menu " + prefix + "/share/doc/kintu/examples/MAIN"), std::string::npos) << page;
  if (prefix != "/usr/local") EXPECT_EQ(page.find("/usr/local"), std::string::npos) << page;
  const std::string examples = prefix + "/share/doc/kintu/examples/";
  const struct {
    const char* file;
    std::string line;
    const char* target;
  } targets[] = {
      {"MAIN02.BAT", "REM[SUBMENU] " + examples + "TOOLS 01\n", "TOOLS01.BAT"},
      {"TOOLS09.BAT", "REM[ESCAPE] " + examples + "MAIN 02\n", "MAIN01.BAT"},
      {"MAINK.CFG", "\r\nTRUE " + examples + "TOOLS  1\r\n", "TOOLS01.BAT"},
      {"TOOLSK.CFG", "\r\nTRUE " + examples + "MAIN  2\r\n", "MAIN01.BAT"},
  };
  for (const auto& target : targets) {
    std::string text;
    ASSERT_EQ(RunShell("cat " + Quoted(root + examples + target.file), &text), 0);
    EXPECT_NE(text.find(target.line), std::string::npos) << target.file << ":\n" << text;
    EXPECT_TRUE(std::filesystem::exists(root + examples + target.target)) << target.target;
  }
  // The DOS examples keep the targets that their own folder gives.
  if (std::filesystem::exists(root + examples + "dos/MAIN02.BAT")) {
    std::string text;
    ASSERT_EQ(RunShell("cat " + Quoted(root + examples + "dos/MAIN02.BAT"), &text), 0);
    EXPECT_EQ(text.rfind("REM[SUBMENU] TOOLS 01", 0), 0u) << text;
  }
}

// The installed example menus in a terminal, started from another
// directory: Tools leads to the tools menu, Esc there back to the main menu.
void ExpectExamplesWorkFromAnyDirectory(const std::string& bin, const std::string& examples) {
  testing::TempDir elsewhere;
  testing::TempDir tmp;
  PtyOptions options;
  options.working_directory = elsewhere.path();
  options.environment = {"PATH=/usr/bin:/bin", "TMPDIR=" + tmp.path(), "MDIR", "MC", "KINTU_MENU",
                         "XDG_RUNTIME_DIR", "KINTU_SHELL", "KINTU_NOMOUSE=1"};
  PtySession session;
  ASSERT_TRUE(session.Start(bin + "/kintu-menu", {examples + "/MAIN"}, options));
  ASSERT_TRUE(session.WaitForText("Enter-Start here")) << session.ScreenText();
  ASSERT_TRUE(session.Write("\x1b[B\r"));  // Down to Tools, Enter
  ASSERT_TRUE(session.WaitForText("Enter-Shows what the menu handed")) << session.ScreenText();
  EXPECT_TRUE(session.WaitForText("KINTU Example Tools")) << session.ScreenText();
  ASSERT_TRUE(session.Write("\x1b"));  // the ESCAPE entry: back to the main menu, on Tools
  ASSERT_TRUE(session.WaitForText("Enter-A submenu")) << session.ScreenText();
  ASSERT_TRUE(session.Write("\x1b"));
  ASSERT_TRUE(session.WaitExit()) << session.ScreenText();
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.Output().find("There is no menu"), std::string::npos) << session.ScreenText();
}

TEST(InstallTest, PutsProgramsAndManualPagesUnderThePrefix) {
  testing::TempDir prefix;
  ASSERT_EQ(RunShell("cmake --install '" KINTU_BINARY_DIR "' --prefix '" + prefix.path() + "' >/dev/null"), 0);

  for (const char* program : {"kintu", "kintu-env", "kintu-menu"}) {
    EXPECT_TRUE(IsExecutableFile(prefix.File(std::string("bin/") + program))) << program;
  }
  for (const char* page : {"kintu.1", "kintu-env.1", "kintu-menu.1"}) {
    std::string text;
    EXPECT_EQ(RunShell("gzip -dc " + Quoted(prefix.File(std::string("share/man/man1/") + page + ".gz")), &text), 0);
    EXPECT_NE(text.find(".TH "), std::string::npos) << page;
  }
  EXPECT_TRUE(std::filesystem::exists(prefix.File("share/doc/kintu/examples/MAIN01.BAT")));
  // Debian's own files belong to the package only.
  EXPECT_FALSE(std::filesystem::exists(prefix.File("share/doc/kintu/copyright")));
  EXPECT_FALSE(std::filesystem::exists(prefix.File("share/doc/kintu/changelog.Debian.gz")));
  ExpectInstalledPaths("", prefix.path());
  ExpectExamplesWorkFromAnyDirectory(prefix.File("bin"), prefix.File("share/doc/kintu/examples"));
  // kintu-menu finds its companions beside itself.
  ExpectInstalledProgramsRun(prefix.File("bin"), prefix.File("share/doc/kintu/examples/MAIN"));
}

// One line of dpkg-deb --contents: mode, owner and the path without "./".
struct Entry {
  std::string mode;
  std::string owner;
  std::string path;
};

std::vector<Entry> Contents(const std::string& listing) {
  std::vector<Entry> entries;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Entry entry;
    std::string size, date, time;
    fields >> entry.mode >> entry.owner >> size >> date >> time >> entry.path;
    if (entry.path.rfind("./", 0) == 0) entry.path.erase(0, 2);
    entries.push_back(entry);
  }
  return entries;
}

// Makes the package of the build tree with CPack into out; *deb is its path.
void BuildPackage(const testing::TempDir& work, std::string* deb) {
  ASSERT_EQ(RunShell("cpack -G DEB --config '" KINTU_BINARY_DIR "/CPackConfig.cmake' -B " + Quoted(work.File("out")) +
                     " >" + Quoted(work.File("cpack.log")) + " 2>&1"),
            0)
      << work.Read("cpack.log");
  std::vector<std::string> debs;
  for (const auto& item : std::filesystem::directory_iterator(work.File("out"))) {
    if (item.path().extension() == ".deb") debs.push_back(item.path().string());
  }
  ASSERT_EQ(debs.size(), 1u) << work.Read("cpack.log");
  *deb = debs[0];
  EXPECT_EQ(std::filesystem::path(*deb).filename().string().rfind("kintu_" KINTU_PACKAGE_VERSION "_", 0), 0u) << *deb;
}

void ExpectControlFields(const std::string& deb) {
  std::string control;
  ASSERT_EQ(RunShell("dpkg-deb --field " + Quoted(deb) + " Package Version Section Maintainer Depends", &control), 0);
  std::printf("%s", control.c_str());
  EXPECT_NE(control.find("Package: kintu\n"), std::string::npos);
  EXPECT_NE(control.find("Version: " KINTU_PACKAGE_VERSION "\n"), std::string::npos);
  EXPECT_NE(control.find("Section: utils\n"), std::string::npos);
  EXPECT_NE(control.find("Maintainer: "), std::string::npos);
  size_t depends = control.find("Depends: ");
  ASSERT_NE(depends, std::string::npos);
  EXPECT_NE(control.substr(depends, control.find('\n', depends) - depends).find("libc6 (>= "), std::string::npos)
      << "Depends comes from the libraries linked";
}

// Every entry owned by root, with the modes Debian wants; the programs, the
// manual pages, Debian's files, every example file of the tree (in whatever
// folder of examples/) and the DOS files when the tree or the build has them.
void ExpectContents(const std::string& deb) {
  std::string listing;
  ASSERT_EQ(RunShell("dpkg-deb --contents " + Quoted(deb), &listing), 0);
  std::vector<Entry> entries = Contents(listing);
  auto has = [&](const std::string& path) {
    for (const Entry& entry : entries) {
      if (entry.path == path) return true;
    }
    return false;
  };
  for (const Entry& entry : entries) {
    EXPECT_EQ(entry.owner, "root/root") << entry.path;
    bool program = entry.path.rfind("usr/bin/", 0) == 0 && entry.mode[0] == '-';
    const char* wanted = entry.mode[0] == 'd' ? "drwxr-xr-x" : program ? "-rwxr-xr-x" : "-rw-r--r--";
    EXPECT_EQ(entry.mode, wanted) << entry.path;
  }
  const char* files[] = {"usr/bin/kintu", "usr/bin/kintu-env", "usr/bin/kintu-menu",
                         "usr/share/man/man1/kintu.1.gz", "usr/share/man/man1/kintu-env.1.gz",
                         "usr/share/man/man1/kintu-menu.1.gz", "usr/share/doc/kintu/copyright",
                         "usr/share/doc/kintu/changelog.Debian.gz", "usr/share/lintian/overrides/kintu"};
  for (const char* file : files) EXPECT_TRUE(has(file)) << file;
  const struct {
    const char* from;
    const char* to;
  } folders[] = {{"examples", "examples/"}, {"dos/examples", "examples/dos/"}};
  for (const auto& folder : folders) {
    const std::filesystem::path from = std::string(KINTU_SOURCE_DIR "/") + folder.from;
    if (!std::filesystem::is_directory(from)) continue;
    for (const auto& item : std::filesystem::recursive_directory_iterator(from)) {
      std::string relative = std::filesystem::relative(item.path(), from).string();
      EXPECT_TRUE(has("usr/share/doc/kintu/" + (folder.to + relative) + (item.is_directory() ? "/" : ""))) << relative;
    }
  }
  std::string dos_program;
  RunShell("ls '" KINTU_BINARY_DIR "'/KINTU.EXE '" KINTU_BINARY_DIR "'/*/KINTU.EXE 2>/dev/null", &dos_program);
  if (!dos_program.empty()) {
    EXPECT_TRUE(has("usr/share/doc/kintu/examples/dos/KINTU.EXE")) << dos_program;
  }
}

// The installed tree under root: stripped programs, the changelog's latest
// entry for this version, a copyright file in the machine-readable format.
void ExpectInstalledFiles(const std::string& root) {
  for (const char* program : {"kintu", "kintu-env"}) {
    EXPECT_EQ(RunShell("readelf -S " + Quoted(root + "/usr/bin/" + program) + " | grep -q -e symtab -e debug_"), 1)
        << program << " is stripped";
  }
  std::string changelog;
  EXPECT_EQ(RunShell("gzip -dc " + Quoted(root + "/usr/share/doc/kintu/changelog.Debian.gz"), &changelog), 0);
  EXPECT_EQ(changelog.rfind("kintu (" KINTU_PACKAGE_VERSION ") ", 0), 0u) << changelog;
  std::string copyright;
  EXPECT_EQ(RunShell("cat " + Quoted(root + "/usr/share/doc/kintu/copyright"), &copyright), 0);
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
}

TEST(InstallTest, DebianPackageHoldsEverythingRunsAndPassesLintian) {
  testing::TempDir work;
  std::string deb;
  ASSERT_NO_FATAL_FAILURE(BuildPackage(work, &deb));
  ExpectControlFields(deb);
  ExpectContents(deb);

  const std::string root = work.File("root");
  ASSERT_EQ(RunShell("dpkg -x " + Quoted(deb) + " " + Quoted(root)), 0);
  ExpectInstalledFiles(root);
  ExpectInstalledPaths(root, "/usr");
  ExpectInstalledProgramsRun(root + "/usr/bin", root + "/usr/share/doc/kintu/examples/MAIN");
  std::string version;
  EXPECT_EQ(RunShell(Quoted(root + "/usr/bin/kintu-menu") + " --version", &version), 0);
  EXPECT_EQ(version, "kintu-menu " KINTU_UPSTREAM_VERSION "\n") << "the programs' version is the package's";

  // Lintian's default profile; its warnings are shown but allowed.
  std::string report;
  int lintian = RunShell("lintian --fail-on error " + Quoted(deb) + " 2>&1", &report);
  std::printf("lintian:\n%s", report.c_str());
  EXPECT_EQ(lintian, 0) << report;
  EXPECT_EQ(report.find("E: "), std::string::npos) << report;
}

}  // namespace
}  // namespace kintu
