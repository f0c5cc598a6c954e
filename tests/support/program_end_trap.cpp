/*
 * Points the program-end hooks at the trap's own string, so messages gather there and the
 * program's end becomes an exception. The destructor installs empty hooks; it does not bring back
 * earlier ones.
 */
#include "tests/support/program_end_trap.h"

#include "services/program_end.h"

namespace kintu::testing {
namespace {

void CollectText(void* output, const uint8_t* text, size_t length) {
  static_cast<std::string*>(output)->append(reinterpret_cast<const char*>(text), length);
}

void ThrowEnd(void* /*output*/, uint8_t exit_code) { throw ProgramEnded{exit_code}; }

}  // namespace

ProgramEndTrap::ProgramEndTrap() {
  ProgramEndHooks hooks;
  hooks.write_text = CollectText;
  hooks.end_program = ThrowEnd;
  // The hooks keep this address, so the trap must stay in place while they are installed.
  hooks.context = &output_;
  InstallProgramEndHooks(hooks);
}

ProgramEndTrap::~ProgramEndTrap() { InstallProgramEndHooks(ProgramEndHooks()); }

const std::string& ProgramEndTrap::output() const { return output_; }

}  // namespace kintu::testing
