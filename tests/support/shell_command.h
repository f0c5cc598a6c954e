// Shell command lines run from tests: quoting for sh, and a run that keeps
// the exit status, the standard output and the standard error apart.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace kintu::testing {

// The text as one sh word, whatever it holds.
std::string ShellQuoted(const std::string& text);

struct ShellResult {
  int status = -1;  // the exit code; -1 when the command did not exit
  std::string out;
  std::string err;
};

// Runs the sh command line; its standard error goes to a file in dir.
ShellResult RunShellCommand(const TempDir& dir, const std::string& command);

}  // namespace kintu::testing
