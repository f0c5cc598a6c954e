// The installation: cmake --install puts the three programs into bin/, the
// manual pages into share/man/man1/ and the completions into
// share/bash-completion/ of the prefix; the Debian package that
// scripts/build-package makes holds them with the examples and Debian's
// files, and both work where they are installed. The DOS archive KINTU.ZIP
// is a FreeDOS package in DOS text, the same bytes from the same tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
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

// The libraries a program needs (readelf's NEEDED entries), one a line.
std::string NeededLibraries(const std::string& program) {
  std::string needed;
  RunShell("readelf -d " + Quoted(program) + " | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'", &needed);
  return needed;
}

// kintu-env draws no screen: no terminfo library is linked, neither as a
// shared library nor linked in.
void ExpectNoTerminfo(const std::string& kintu_env) {
  std::string needed = NeededLibraries(kintu_env);
  EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libtinfo"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libncurses"), std::string::npos) << needed;
  std::string symbols;
  RunShell("nm " + Quoted(kintu_env) + " 2>/dev/null; nm -D " + Quoted(kintu_env), &symbols);
  EXPECT_FALSE(symbols.empty());
  for (const char* terminfo : {"setupterm", "tigetstr", "cur_term"}) {
    EXPECT_EQ(symbols.find(terminfo), std::string::npos) << terminfo << " in " << kintu_env;
  }
}

// kintu links libtinfo as a shared library in every build; kintu-env none.
TEST(InstallTest, KintuLinksSharedTerminfoAndKintuEnvNone) {
  EXPECT_NE(NeededLibraries(KINTU_BINARY_DIR "/kintu").find("libtinfo.so.6"), std::string::npos);
  ExpectNoTerminfo(KINTU_BINARY_DIR "/kintu-env");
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

// The installed bash completions, run by bash with bash-completion's own
// helpers as a Tab would run them, in a folder that holds a menu: each
// command and option offered, and menu prefixes where a PREFIX goes.
void ExpectCompletions(const std::string& completions) {
  const char* helpers = "/usr/share/bash-completion/bash_completion";
  ASSERT_TRUE(std::filesystem::exists(helpers)) << "bash-completion is not installed (scripts/install-dependencies)";
  testing::TempDir folder;
  folder.MakeDir("menus");
  for (const char* file : {"menus/MAIN01.BAT", "menus/MAIN02.BAT", "menus/MAINK.CFG", "menus/notes.txt"}) {
    folder.Write(file, "REM Entry Detail\r\n");
  }
  folder.Write("complete.sh",
               ". \"$1\"; . \"$2\"; shift 2; function=$1; shift\n"
               "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
               "COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}\n"
               "\"$function\" \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
               "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
  struct Case {
    const char* program;
    const char* function;
    const char* words;
    const char* offered;
  };
  const Case cases[] = {
      {"kintu-env", "_comp_kintu_env", "kintu-env ''",
       "create\nexport\nshow\nblind\nbuild\ncheck\n--help\n--version\n"},
      {"kintu-env", "_comp_kintu_env", "kintu-env ch", "check\n"},
      {"kintu-env", "_comp_kintu_env", "kintu-env check menus/M", "menus/MAIN\n"},
      {"kintu-env", "_comp_kintu_env", "kintu-env build menus/", "menus/MAIN\n"},
      {"kintu-env", "_comp_kintu_env", "kintu-env build --", "--help\n"},
      {"kintu-menu", "_comp_kintu_menu", "kintu-menu menus/M", "menus/MAIN\n"},
  };
  for (const Case& c : cases) {
    std::string offered;
    EXPECT_EQ(RunShell("cd " + Quoted(folder.path()) + " && bash complete.sh " + Quoted(helpers) + " " +
                           Quoted(completions + "/" + c.program) + " " + c.function + " " + c.words +
                           " 2>/dev/null",
                       &offered),
              0)
        << c.words;
    EXPECT_EQ(offered, c.offered) << c.words;
  }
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
    EXPECT_EQ(text.find(".TH "), 0u) << page;
    std::string title = text.substr(0, text.find('\n'));
    EXPECT_NE(title.find(" \"" KINTU_RELEASE_DATE "\" \"KINTU " KINTU_UPSTREAM_VERSION "\" "), std::string::npos)
        << "the build's version and date: " << title;
  }
  for (const char* completion : {"kintu-env", "kintu-menu"}) {
    const std::string file = prefix.File(std::string("share/bash-completion/completions/") + completion);
    EXPECT_TRUE(std::filesystem::exists(file)) << completion;
    EXPECT_EQ(RunShell("bash -n " + Quoted(file)), 0) << completion;
  }
  ExpectCompletions(prefix.File("share/bash-completion/completions"));
  EXPECT_TRUE(std::filesystem::exists(prefix.File("share/doc/kintu/examples/MAIN01.BAT")));
  // Debian's own files belong to the package only.
  EXPECT_FALSE(std::filesystem::exists(prefix.File("share/doc/kintu/copyright")));
  EXPECT_FALSE(std::filesystem::exists(prefix.File("share/doc/kintu/changelog.gz")));
#ifdef KINTU_DOS_EXE
  EXPECT_TRUE(std::filesystem::exists(prefix.File("share/doc/kintu/examples/dos/KINTU.EXE")));
#endif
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

// The package that scripts/build-package made of this tree (KINTU_DEB names
// another); empty when there is none.
std::string FindPackage() {
  if (const char* named = std::getenv("KINTU_DEB"); named != nullptr && *named != '\0') return named;
  std::vector<std::string> debs;
  const std::filesystem::path out = KINTU_SOURCE_DIR "/build-package";
  if (!std::filesystem::is_directory(out)) return "";
  for (const auto& item : std::filesystem::directory_iterator(out)) {
    std::string name = item.path().filename().string();
    if (name.rfind("kintu_", 0) == 0 && item.path().extension() == ".deb") debs.push_back(item.path().string());
  }
  return debs.size() == 1 ? debs[0] : "";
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
  const std::string depends_line = control.substr(depends, control.find('\n', depends) - depends);
  EXPECT_NE(depends_line.find("libc6 (>= "), std::string::npos) << "Depends comes from the libraries linked";
  EXPECT_NE(depends_line.find("libtinfo6 (>= "), std::string::npos) << "libtinfo is linked as Debian ships it";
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
  const char* files[] = {"usr/bin/kintu",
                         "usr/bin/kintu-env",
                         "usr/bin/kintu-menu",
                         "usr/share/man/man1/kintu.1.gz",
                         "usr/share/man/man1/kintu-env.1.gz",
                         "usr/share/man/man1/kintu-menu.1.gz",
                         "usr/share/bash-completion/completions/kintu-env",
                         "usr/share/bash-completion/completions/kintu-menu",
                         "usr/share/doc/kintu/copyright",
                         "usr/share/doc/kintu/changelog.gz",
                         "usr/share/doc/kintu/README.Debian"};
  for (const char* file : files) EXPECT_TRUE(has(file)) << file;
  // Every example file of the tree, uncompressed, so that the menus run
  // where they are installed; the DOS program itself is not packaged.
  const std::filesystem::path examples = KINTU_SOURCE_DIR "/examples";
  for (const auto& item : std::filesystem::recursive_directory_iterator(examples)) {
    std::string relative = std::filesystem::relative(item.path(), examples).string();
    EXPECT_TRUE(has("usr/share/doc/kintu/examples/" + relative + (item.is_directory() ? "/" : ""))) << relative;
  }
  EXPECT_FALSE(has("usr/share/doc/kintu/examples/dos/KINTU.EXE"));
  for (const Entry& entry : entries) {
    EXPECT_EQ(entry.path.find("lintian/overrides"), std::string::npos) << "no lintian tag is overridden";
  }
}

// The installed tree under root: stripped programs, the changelog's latest
// entry for this version, a copyright file in the machine-readable format.
// The programs stripped of symbols, debugging information and .comment
// sections; kintu links libtinfo as Debian ships it, kintu-env no terminfo.
void ExpectInstalledFiles(const std::string& root) {
  for (const char* program : {"kintu", "kintu-env"}) {
    EXPECT_EQ(
        RunShell("readelf -S " + Quoted(root + "/usr/bin/" + program) + " | grep -q -e symtab -e debug_ -e '\\.comment'"),
        1)
        << program << " is stripped";
  }
  EXPECT_NE(NeededLibraries(root + "/usr/bin/kintu").find("libtinfo.so.6"), std::string::npos);
  ExpectNoTerminfo(root + "/usr/bin/kintu-env");
  std::string changelog;
  EXPECT_EQ(RunShell("gzip -dc " + Quoted(root + "/usr/share/doc/kintu/changelog.gz"), &changelog), 0);
  EXPECT_EQ(changelog.rfind("kintu (" KINTU_PACKAGE_VERSION ") ", 0), 0u) << changelog;
  std::string copyright;
  EXPECT_EQ(RunShell("cat " + Quoted(root + "/usr/share/doc/kintu/copyright"), &copyright), 0);
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nLicense: Expat\n"), std::string::npos) << copyright;
}

TEST(InstallTest, DebianPackageHoldsEverythingRunsAndPassesLintian) {
  const std::string deb = FindPackage();
  if (deb.empty()) GTEST_SKIP() << "no package: sh scripts/build-package makes build-package/kintu_*.deb";
  testing::TempDir work;
  EXPECT_EQ(std::filesystem::path(deb).filename().string().rfind("kintu_" KINTU_PACKAGE_VERSION "_", 0), 0u)
      << deb << " is not of this tree's version";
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

  // Its debugging symbols come in kintu-dbgsym beside it.
  std::string debug;
  std::string dbgsym = deb;
  dbgsym.replace(dbgsym.rfind("/kintu_") + 1, 6, "kintu-dbgsym_");
  EXPECT_EQ(RunShell("dpkg-deb --contents " + Quoted(dbgsym), &debug), 0) << dbgsym;
  EXPECT_NE(debug.find("./usr/lib/debug/.build-id/"), std::string::npos) << debug;

  // Lintian, pedantic: neither errors nor warnings.
  std::string report;
  int lintian = RunShell("lintian --pedantic -I --fail-on error,warning " + Quoted(deb) + " 2>&1", &report);
  std::printf("lintian:\n%s", report.c_str());
  EXPECT_EQ(lintian, 0) << report;
  EXPECT_EQ(report.find("E: "), std::string::npos) << report;
  EXPECT_EQ(report.find("W: "), std::string::npos) << report;

  // The source package beside it: neither errors nor warnings.
  const std::string dsc = std::filesystem::path(deb).parent_path().string() + "/kintu_" KINTU_PACKAGE_VERSION ".dsc";
  ASSERT_TRUE(std::filesystem::exists(dsc)) << dsc;
  int source_lintian = RunShell("lintian --pedantic -I --fail-on error,warning " + Quoted(dsc) + " 2>&1", &report);
  std::printf("lintian, source:\n%s", report.c_str());
  EXPECT_EQ(source_lintian, 0) << report;
  EXPECT_EQ(report.find("E: "), std::string::npos) << report;
  EXPECT_EQ(report.find("W: "), std::string::npos) << report;
}

#ifdef KINTU_DOS_ARCHIVE
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool IsDosName(const std::string& part) {
  size_t dot = part.find('.');
  std::string base = part.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3 || (dot != std::string::npos && extension.empty())) {
    return false;
  }
  for (char c : base + extension) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  }
  return true;
}

// The layout of a FreeDOS package, every name 8.3, the texts in DOS text,
// the program as built, the description's fields, and the release's time on
// every entry.
TEST(DosArchiveTest, IsAFreeDosPackageInDosText) {
  std::string listing;
  ASSERT_EQ(RunShell("unzip -Z1 '" KINTU_DOS_ARCHIVE "'", &listing), 0);
  std::vector<std::string> names = Lines(listing);
  std::vector<std::string> wanted = {"APPINFO/KINTU.LSM", "BIN/KINTU.EXE", "BIN/MENU.BAT", "DOC/KINTU/LICENSE.TXT",
                                     "DOC/KINTU/README.TXT"};
  for (const auto& item : std::filesystem::directory_iterator(KINTU_SOURCE_DIR "/examples/dos")) {
    std::string name = item.path().filename().string();
    if (name != "MENU.BAT") wanted.push_back("DOC/KINTU/EXAMPLES/" + name);
  }
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(names, wanted) << "the entries, in sorted order";

  for (const std::string& name : names) {
    std::istringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');) EXPECT_TRUE(IsDosName(part)) << name;
    std::string content;
    ASSERT_EQ(RunShell("unzip -p '" KINTU_DOS_ARCHIVE "' " + Quoted(name), &content), 0) << name;
    if (name == "BIN/KINTU.EXE") {
      std::string built;
      ASSERT_EQ(RunShell("cat '" KINTU_DOS_EXE "'", &built), 0);
      EXPECT_TRUE(content == built) << "KINTU.EXE is the one built";
      continue;
    }
    ASSERT_FALSE(content.empty()) << name;
    for (size_t i = 0; i < content.size(); ++i) {
      if (content[i] == '\n') {
        ASSERT_TRUE(i > 0 && content[i - 1] == '\r') << name << ": a line ends without CR at byte " << i;
      }
    }
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n") << name;
  }

  std::string lsm;
  ASSERT_EQ(RunShell("unzip -p '" KINTU_DOS_ARCHIVE "' APPINFO/KINTU.LSM | tr -d '\\r'", &lsm), 0);
  std::vector<std::string> fields = Lines(lsm);
  ASSERT_GE(fields.size(), 3u);
  EXPECT_EQ(fields.front(), "Begin3");
  EXPECT_EQ(fields.back(), "End");
  auto field = [&](const std::string& name) {
    for (const std::string& line : fields) {
      if (line.rfind(name + ":", 0) == 0) {
        size_t value = line.find_first_not_of(' ', name.size() + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
      }
    }
    return std::string("(missing)");
  };
  EXPECT_EQ(field("Title"), "KINTU");
  EXPECT_EQ(field("Version"), KINTU_UPSTREAM_VERSION);
  EXPECT_EQ(field("Entered-date"), KINTU_RELEASE_DATE);
  EXPECT_EQ(field("Copying-policy"), "MIT");
  for (const char* name : {"Description", "Keywords", "Author", "Maintained-by", "Platforms"}) {
    EXPECT_NE(field(name), "(missing)") << name;
    EXPECT_FALSE(field(name).empty()) << name;
  }

  // zipinfo -T: yyyymmdd.hhmmss, the release's date on every entry.
  std::string times;
  ASSERT_EQ(RunShell("TZ=UTC zipinfo -T '" KINTU_DOS_ARCHIVE "' | awk '$1 ~ /^-/ {print $7}' | sort -u", &times), 0);
  std::string date = KINTU_RELEASE_DATE;
  date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
  ASSERT_EQ(Lines(times).size(), 1u) << times;
  EXPECT_EQ(times.rfind(date + ".", 0), 0u) << times;
}

// Made again, with another umask, time zone and folder, it is the same bytes.
TEST(DosArchiveTest, IsTheSameBytesFromTheSameTree) {
  testing::TempDir work;
  const std::string again = work.File("KINTU.ZIP");
  ASSERT_EQ(RunShell("umask 077 && TZ=America/New_York " KINTU_DOS_ARCHIVE_COMMAND " -DOUT=" + Quoted(again) +
                     " -P '" KINTU_DOS_ARCHIVE_SCRIPT "'"),
            0);
  EXPECT_EQ(RunShell("cmp '" KINTU_DOS_ARCHIVE "' " + Quoted(again)), 0);
}
#endif

}  // namespace
}  // namespace kintu
