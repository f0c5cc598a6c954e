// The kintu program when things go wrong around it: files it may not write,
// a disk that fills, a kill in the middle of a rebuild, batch files that
// vanish, signals at every screen, no terminal and a small one. Real files
// in a temporary directory, the master environment in an image made by
// kintu-env, the program in a pseudo terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/short_string.h"
#include "tests/support/image_file.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

const std::string kKintu = std::string(KINTU_BINARY_DIR) + "/kintu";
const char kDown[] = "\x1b[B";
const char kUp[] = "\x1b[A";
const char kEnter[] = "\r";
const char kEscape[] = "\x1b";
const char kF1[] = "\x1bOP";
const char kF2[] = "\x1bOQ";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> FileNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Modes as they were, cursor shown, mouse reports off again, no alternate
// screen, the last picture standing.
void ExpectTerminalGivenBack(const PtySession& session,
                             const char* picture = "KINTU Menu System V2.1") {
  EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
  EXPECT_TRUE(session.CursorVisible());
  const std::string& out = session.Output();
  if (Contains(out, "\x1b[?1003h")) {
    EXPECT_GT(out.rfind("\x1b[?1003l"), out.rfind("\x1b[?1003h"));
  }
  EXPECT_FALSE(session.AlternateScreenSeen());
  EXPECT_TRUE(session.ScreenContains(picture)) << session.ScreenText();
}

// The attribute of the first cell of text on the emulated screen; -1 when
// the screen does not show it.
int TextAttribute(const PtySession& session, const std::string& text) {
  for (int row = 1; row <= session.ScreenRows(); ++row) {
    std::string characters;
    for (int column = 1; column <= session.ScreenColumns(); ++column) {
      characters += static_cast<char>(session.DosCellAt(row, column).character);
    }
    size_t found = characters.find(text);
    if (found != std::string::npos) return session.DosCellAt(row, static_cast<int>(found) + 1).attribute;
  }
  return -1;
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeImage(dir_.path() + "/M"); }

  void MakeImage(const std::string& menu_prefix, const char* size = "1024") {
    prefix_ = menu_prefix;
    image_ = dir_.path() + "/image.bin";
    std::filesystem::remove(image_);
    std::string command = kintu_env_ + " create '" + image_ + "' --size " + size + " 'MDIR=" +
                          prefix_ + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Entries numbered as given, titled "Entry N" with the detail "Does N".
  void Menu(std::initializer_list<int> numbers, const std::string& extra = "") const {
    for (int number : numbers) {
      std::string digits = (number < 10 ? "0" : "") + std::to_string(number);
      dir_.Write("M" + digits + ".BAT", "REM Entry_" + std::to_string(number) + " Does " +
                                            std::to_string(number) + "\r\n" + extra);
    }
  }

  PtyOptions Options(bool mouse = false) const {
    PtyOptions options;
    options.environment = {"KINTU_MEMORY=" + image_};
    if (!mouse) options.environment.push_back("KINTU_NOMOUSE=1");
    options.working_directory = dir_.path();
    return options;
  }

  // A variable of the image file as the next program would find it.
  std::string Variable(const char* name) const { return testing::ImageVariable(image_, name); }

  testing::TempDir dir_;
  std::string kintu_env_ = std::string(KINTU_BINARY_DIR) + "/kintu-env";
  std::string image_;
  std::string prefix_;
};

TEST_F(FaultTest, BuildModeFileErrorsAreFatalWithTheirNumbers) {
  // A shortcut file the user may not write: 5, and it stays as it was.
  Menu({1, 2});
  dir_.Write("MK.CFG", "old\r\n");
  std::filesystem::permissions(dir_.File("MK.CFG"), std::filesystem::perms::owner_read);
  PtySession read_only;
  ASSERT_TRUE(read_only.Start(kKintu, {"build"}, Options()));
  ASSERT_TRUE(read_only.WaitExit());
  EXPECT_EQ(read_only.ExitCode(), 5);
  EXPECT_TRUE(read_only.ScreenContains("Runtime error 005 at " + prefix_ + "K.CFG."))
      << read_only.ScreenText();
  EXPECT_EQ(dir_.Read("MK.CFG"), "old\r\n");
  EXPECT_EQ(FileNames(dir_.path()),
            (std::vector<std::string>{"M01.BAT", "M02.BAT", "MK.CFG", "image.bin"}));
  ExpectTerminalGivenBack(read_only, "Runtime error");

  // A menu prefix in a directory that does not exist: 3.
  MakeImage(dir_.path() + "/nowhere/M");
  PtySession missing;
  ASSERT_TRUE(missing.Start(kKintu, {"build"}, Options()));
  ASSERT_TRUE(missing.WaitExit());
  EXPECT_EQ(missing.ExitCode(), 3);
  EXPECT_TRUE(missing.ScreenContains("Runtime error 003 at " + prefix_ + "K.CFG."))
      << missing.ScreenText();
  ExpectTerminalGivenBack(missing, "Runtime error");
}

// A shortcut file link that another user planted: root's build must not
// follow it onto a file of someone else.
TEST_F(FaultTest, BuildRefusesAShortcutFileLinkOfAnotherOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "changing a link's owner needs root";
  Menu({1});
  dir_.Write("secret", "root only\n");
  ASSERT_EQ(symlink("secret", dir_.File("MK.CFG").c_str()), 0);
  ASSERT_EQ(lchown(dir_.File("MK.CFG").c_str(), 4321, 4321), 0);
  PtySession session;
  ASSERT_TRUE(session.Start(kKintu, {"build"}, Options()));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 5);
  EXPECT_TRUE(session.ScreenContains("Runtime error 005 at " + prefix_ + "K.CFG."))
      << session.ScreenText();
  EXPECT_EQ(dir_.Read("secret"), "root only\n");
  EXPECT_EQ(FileNames(dir_.path()),
            (std::vector<std::string>{"M01.BAT", "MK.CFG", "image.bin", "secret"}));
}

// Writes beyond limit bytes fail as on a full disk. The signal the kernel
// sends for them has its default action, as a shell with "ulimit -f" leaves it.
int BuildWithFileSizeLimit(const std::string& kintu, rlim_t limit) {
  rlimit size{limit, limit};
  if (setrlimit(RLIMIT_FSIZE, &size) != 0) return 126;
  signal(SIGXFSZ, SIG_DFL);
  execl(kintu.c_str(), kintu.c_str(), "build", static_cast<char*>(nullptr));
  return 127;
}

TEST_F(FaultTest, DiskThatFillsDuringTheRebuildKeepsTheOldShortcutFile) {
  for (int number = 1; number <= 40; ++number) Menu({number});
  const std::string old_file = " Old title \r\n Old header \r\n0\r\n";
  dir_.Write("MK.CFG", old_file);
  PtySession session;
  std::string directory = dir_.path();
  ASSERT_TRUE(session.StartFunction(
      [&] {
        if (chdir(directory.c_str()) != 0) return 125;
        setenv("KINTU_MEMORY", image_.c_str(), 1);
        setenv("KINTU_NOMOUSE", "1", 1);
        return BuildWithFileSizeLimit(kKintu, 700);
      },
      Options()));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.TermSignal(), 0);
  EXPECT_EQ(session.ExitCode(), 101);
  EXPECT_TRUE(session.ScreenContains("Runtime error 101 at " + prefix_ + "K.CFG."))
      << session.ScreenText();
  EXPECT_EQ(dir_.Read("MK.CFG"), old_file);
  EXPECT_EQ(FileNames(dir_.path()).size(), 42u) << "no temporary file is left";
  ExpectTerminalGivenBack(session, "Runtime error");
}

// A system call of the rebuild at which kintu is held.
struct HeldCall {
  const char* name;
  long number;
};
void PrintTo(const HeldCall& call, std::ostream* out) { *out << call.name; }

// kintu's process under strace, which holds it for some seconds as it
// enters the call: fchmod comes just after the temporary file was created
// beside the old one, fsync once the new file is complete and not yet
// renamed over it.
class RebuildKillTest : public FaultTest, public ::testing::WithParamInterface<HeldCall> {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "strace cannot trace here";
    }
    Menu({1, 2, 3});
    dir_.Write("MK.CFG", old_file_);
    const std::string call = GetParam().name;
    ASSERT_TRUE(session_.Start("/usr/bin/strace",
                               {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                "inject=" + call + ":delay_enter=4000000", kKintu, "build"},
                               Options(true)));
    ASSERT_TRUE(session_.WaitFor([this](const PtySession&) {
      kintu_ = ChildOf(session_.Pid());
      return kintu_ > 0 && InCall(kintu_, GetParam().number);
    })) << ::testing::PrintToString(FileNames(dir_.path()));
    ASSERT_EQ(FileNames(dir_.path()).size(), 6u) << "the temporary file is there";
  }

  static pid_t ChildOf(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" +
                           std::to_string(parent) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }

  // The process stands in the system call (the first field of its
  // /proc syscall file is the call's number).
  static bool InCall(pid_t process, long number) {
    std::ifstream file("/proc/" + std::to_string(process) + "/syscall");
    long current = -1;
    file >> current;
    return current == number;
  }

  const std::string old_file_ = " Old title \r\n Old header \r\n0\r\n";
  PtySession session_;
  pid_t kintu_ = -1;
};

TEST_P(RebuildKillTest, TerminateLeavesTheOldFileAndNoTemporaryOne) {
  EXPECT_EQ(dir_.Read("MK.CFG"), old_file_);
  ASSERT_EQ(kill(kintu_, SIGTERM), 0);
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(session_.TermSignal(), SIGTERM);
  EXPECT_EQ(dir_.Read("MK.CFG"), old_file_);
  EXPECT_EQ(FileNames(dir_.path()),
            (std::vector<std::string>{"M01.BAT", "M02.BAT", "M03.BAT", "MK.CFG", "image.bin"}));
  // The picture of a screen not yet shown once may be empty.
  ExpectTerminalGivenBack(session_, "");
}

TEST_P(RebuildKillTest, KillLeavesTheOldFileAndALaterBuildReplacesIt) {
  ASSERT_EQ(kill(kintu_, SIGKILL), 0);
  ASSERT_TRUE(session_.WaitExit());
  EXPECT_EQ(dir_.Read("MK.CFG"), old_file_);

  PtySession later;
  ASSERT_TRUE(later.Start(kKintu, {"build"}, Options()));
  ASSERT_TRUE(later.WaitForText("Entry 3")) << later.ScreenText();
  later.Write(kEscape);
  ASSERT_TRUE(later.WaitExit());
  EXPECT_EQ(later.ExitCode(), 0);
  EXPECT_TRUE(Contains(dir_.Read("MK.CFG"), "3 Entry 3\r\nDoes 3\r\n")) << dir_.Read("MK.CFG");
}

INSTANTIATE_TEST_SUITE_P(Moments, RebuildKillTest,
                         ::testing::Values(HeldCall{"fchmod", SYS_fchmod}, HeldCall{"fsync", SYS_fsync}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, BatchFileThatVanishesAfterTheSearchIsAnEntryWithoutText) {
  // A name the search finds that no open reaches: a link to nothing.
  Menu({1, 3}, "echo %NAME%\r\n");
  std::filesystem::create_symlink(dir_.File("gone.bat"), dir_.File("M02.BAT"));
  PtySession session;
  ASSERT_TRUE(session.Start(kKintu, {"build"}, Options()));
  ASSERT_TRUE(session.WaitForText("<missing>")) << session.ScreenText();
  EXPECT_TRUE(Contains(dir_.Read("MK.CFG"), "2 <missing>\r\n<detail not specified>\r\n"));

  // Entry 1 vanishes while the menu is up: its help window closes at once,
  // and choosing it asks for nothing.
  std::filesystem::remove(dir_.File("M01.BAT"));
  session.Write(kF1);
  // The list takes keys again: F1 is over.
  session.Write(kDown);
  ASSERT_TRUE(session.WaitForText("Enter-<detail not specified>")) << session.ScreenText();
  EXPECT_FALSE(session.ScreenContains("HELP :"));
  session.Write(kUp);
  ASSERT_TRUE(session.WaitForText("Enter-Does 1")) << session.ScreenText();
  session.Write(kEnter);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 1);
  EXPECT_EQ(Variable("MC"), "01");
  EXPECT_EQ(Variable("NAME"), "");
}

struct ScreenCase {
  const char* what;
  std::vector<std::string> keys;
  const char* shown;  // text the screen shows once it is up
};

TEST_F(FaultTest, SignalsFromOutsideAtEveryScreenRestoreTheTerminalAndEndByTheSignal) {
  Menu({1});
  dir_.Write("M02.BAT", "REM Login Logs_in\r\nREM HELP Type your name\r\nlogin %USER%\r\n");
  dir_.Write("M03.BAT", "REM Secret Blind\r\nlogin %PASSnoecho%\r\n");
  const ScreenCase screens[] = {
      {"the list", {}, "Enter-Does 1"},
      {"the help viewer", {kDown, kF1}, "Type your name"},
      {"the information window", {kF2}, "Menu File Prefix"},
      {"an echoed parameter", {kDown, kEnter}, "USER ="},
      {"a blind parameter", {kDown, kDown, kEnter}, "PASSNOECHO ="},
  };
  for (const ScreenCase& screen : screens) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string(screen.what) + ", " + strsignal(signal_number));
      PtySession session;
      ASSERT_TRUE(session.Start(kKintu, {}, Options(true)));
      ASSERT_TRUE(session.WaitForText("Entry 1")) << session.ScreenText();
      for (const std::string& key : screen.keys) {
        session.Write(key);
        session.Pump(50);
      }
      ASSERT_TRUE(session.WaitForText(screen.shown)) << session.ScreenText();
      ASSERT_TRUE(session.Signal(signal_number));
      ASSERT_TRUE(session.WaitExit());
      EXPECT_EQ(session.TermSignal(), signal_number);
      ExpectTerminalGivenBack(session);
      EXPECT_EQ(Variable("MC"), "");
    }
  }
}

TEST_F(FaultTest, WithoutATerminalTheMenuAndBuildEndWithZeroAndWriteNothing) {
  Menu({1});
  struct Case {
    const char* redirect;
    const char* arguments;
    int exit_code;
    const char* output;
  };
  const Case cases[] = {
      {"</dev/null", "", 0, ""},
      {"</dev/null", "build", 0, ""},
      {"<M01.BAT", "build", 0, ""},
      {"</dev/null", "7", 7, ""},
      {"</dev/null", "seven", 0, nullptr},  // the usage message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.redirect) + " " + c.arguments);
    std::string command = "cd '" + dir_.path() + "' && KINTU_MEMORY='" + image_ + "' " + kKintu +
                          " " + c.arguments + " " + c.redirect + " >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    if (c.output == nullptr) {
      EXPECT_FALSE(dir_.Read("out.txt").empty());
    } else {
      EXPECT_EQ(dir_.Read("out.txt"), c.output);
      if (c.exit_code == 0) {
        EXPECT_TRUE(Contains(dir_.Read("err.txt"), "terminal"));
      }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("MK.CFG")));
    EXPECT_EQ(Variable("MC"), "");
  }

  // A terminal on standard input only: the terminal is left alone.
  PtySession session;
  ASSERT_TRUE(session.Start("/bin/sh", {"-c", "exec \"$0\" build >out.txt 2>err.txt", kKintu},
                            Options()));
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
  EXPECT_EQ(session.Output(), "");
  EXPECT_EQ(dir_.Read("out.txt"), "");
  EXPECT_TRUE(Contains(dir_.Read("err.txt"), "terminal"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("MK.CFG")));
}

TEST_F(FaultTest, SmallerTerminalShowsWhatFitsAndTheMenuKeepsWorking) {
  Menu({1, 2, 3});
  PtyOptions options = Options(true);
  options.columns = 40;
  options.rows = 12;
  PtySession session;
  ASSERT_TRUE(session.Start(kKintu, {}, options));
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return s.ScreenContains("KINTU Menu") && s.ScreenContains("Entry 2");
  })) << session.ScreenText();
  // Resized while the program waits, not while its output is on the way:
  // once the highlight has moved and nothing more comes.
  int highlight = TextAttribute(session, "Entry 1");
  ASSERT_NE(highlight, TextAttribute(session, "Entry 2"));
  session.Write(kDown);
  ASSERT_TRUE(session.WaitFor(
      [highlight](const PtySession& s) { return TextAttribute(s, "Entry 2") == highlight; }))
      << session.ScreenText();
  while (session.Pump(100)) {
  }
  size_t mark = session.Output().size();
  session.Resize(20, 5);
  // The frame's bottom comes again, drawn where the smaller terminal shows it.
  ASSERT_TRUE(session.WaitFor([mark](const PtySession& s) {
    return s.Output().find("\u2558", mark) != std::string::npos && s.Row(5).rfind("\u2558\u2550", 0) == 0;
  })) << session.ScreenText();
  session.Write(kDown);
  session.Write(kEnter);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 3);
  EXPECT_EQ(Variable("MC"), "03");
  EXPECT_EQ(session.ScrolledLines(), 0);
  EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()));
  EXPECT_TRUE(session.CursorVisible());
}

}  // namespace
}  // namespace kintu
