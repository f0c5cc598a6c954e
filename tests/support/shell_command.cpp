/*
 * Runs a command through popen, which captures only standard output; standard error goes through a
 * file that is read once pclose has waited for the shell.
 */
#include "tests/support/shell_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace kintu::testing {

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  // Single quotes cannot hold a single quote, so a'b becomes 'a'\''b'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ShellResult RunShellCommand(const TempDir& dir, const std::string& command) {
  ShellResult result;
  FILE* pipe = popen((command + " 2>" + ShellQuoted(dir.File("stderr.txt"))).c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = dir.Read("stderr.txt");
  return result;
}

}  // namespace kintu::testing
