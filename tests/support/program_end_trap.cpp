#include "tests/support/program_end_trap.h"

#include "textscreen/program_end.h"

namespace kintu::testing {
namespace {

std::string g_output;

void CollectText(const uint8_t* text, size_t length) {
  g_output.append(reinterpret_cast<const char*>(text), length);
}

void ThrowEnd(uint8_t exit_code) { throw ProgramEnded{exit_code}; }

}  // namespace

ProgramEndTrap::ProgramEndTrap() {
  g_output.clear();
  ProgramEndHooks hooks;
  hooks.write_text = CollectText;
  hooks.end_program = ThrowEnd;
  InstallProgramEndHooks(hooks);
}

ProgramEndTrap::~ProgramEndTrap() { InstallProgramEndHooks(ProgramEndHooks()); }

const std::string& ProgramEndTrap::output() const { return g_output; }

}  // namespace kintu::testing
