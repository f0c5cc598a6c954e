// Catches the end of the program in tests: while a ProgramEndTrap lives, the
// core's messages are collected and EndProgram throws ProgramEnded instead of
// ending the process.
#pragma once

#include <cstdint>
#include <string>

namespace kintu::testing {

struct ProgramEnded {
  uint8_t exit_code;
};

class ProgramEndTrap {
 public:
  ProgramEndTrap();
  ~ProgramEndTrap();  // leaves no hooks installed
  ProgramEndTrap(const ProgramEndTrap&) = delete;
  ProgramEndTrap& operator=(const ProgramEndTrap&) = delete;

  // Everything written so far, line ends as "\r\n".
  const std::string& output() const;

 private:
  std::string output_;
};

}  // namespace kintu::testing
