// Runs the real program: number mode works without a terminal and without
// the environment image.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace kintu {
namespace {

struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string Drain(int fd) {
  std::string data;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) data.append(buffer, static_cast<size_t>(got));
  close(fd);
  return data;
}

// The program with the arguments, standard input from /dev/null, in
// directory, with KINTU_MEMORY unset.
ProgramRun RunKintu(const std::vector<std::string>& arguments, const std::string& directory) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::string program = KINTU_BINARY_DIR "/kintu";
  std::vector<char*> argv{program.data()};
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment_copies;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable = *entry;
    if (variable.rfind("KINTU_MEMORY=", 0) != 0) environment_copies.push_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment_copies) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  ProgramRun run;
  run.out = Drain(out[0]);
  run.err = Drain(err[0]);
  EXPECT_EQ(spawned, 0) << program;
  int status = 0;
  if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

const char kUsage[] = "Usage: KINTU <value> - sets DOS errorlevel to <value>\n";

TEST(NumberModeTest, ExitCodesAndOutput) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out;
  } cases[] = {
      {{"7"}, 7, ""},
      {{"300"}, 44, ""},
      {{"-1"}, 255, ""},
      {{"+5"}, 5, ""},
      {{"$10"}, 16, ""},
      {{"$ff"}, 255, ""},
      {{"0"}, 0, ""},
      {{"5", "build"}, 5, ""},
      {{" 9 "}, 9, ""},        // blanks around the argument separate, as in a command tail
      {{"", "12"}, 12, ""},    // an empty argument is no argument
      {{"\t3"}, 3, ""},        // so is every code up to 32
      {{"BUILD"}, 0, kUsage},
      {{"12abc"}, 0, kUsage},
      {{"Build", "7"}, 0, kUsage},
      {{"99999999999"}, 0, kUsage},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& argument : c.arguments) label += "[" + argument + "]";
    ProgramRun run = RunKintu(c.arguments, dir.path());
    EXPECT_EQ(run.exit_code, c.exit_code) << label;
    EXPECT_EQ(run.out, c.out) << label;
    EXPECT_EQ(run.err, "") << label;
  }
  EXPECT_EQ(dir.Read("K.CFG"), "");
}

TEST(NumberModeTest, ALongTailStillGivesTheFirstArgument) {
  testing::TempDir dir;
  std::vector<std::string> arguments{"42"};
  for (int i = 0; i < 100; ++i) arguments.push_back("padding-argument");
  ProgramRun run = RunKintu(arguments, dir.path());
  EXPECT_EQ(run.exit_code, 42);
  EXPECT_EQ(run.out, "");
}

// "build x" as one argument is build mode: the first argument of the joined
// tail is build. Without a terminal the menu does not start, and there is
// no usage message either way.
TEST(NumberModeTest, BuildWithMoreInTheSameArgumentIsNoNumberMode) {
  testing::TempDir dir;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"build x"}, std::vector<std::string>{"build", "x"}, std::vector<std::string>{}}) {
    ProgramRun run = RunKintu(arguments, dir.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.find("Usage"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace kintu
