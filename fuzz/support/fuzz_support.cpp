/*
 * Turns fuzz bytes into strings, byte streams and files, and the program's end into an exception.
 * Text, Bytes and Rest move the same read position as Byte and Word, so the order of a target's
 * calls decides what each one gets. Files go to a scratch directory made on first use, and a
 * failure to make it or to write a file aborts the run.
 */
#include "fuzz/support/fuzz_support.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "services/program_end.h"
#include "tests/support/headless.h"

namespace kintu::fuzzing {
namespace {

void DropText(void*, const uint8_t*, size_t) {}
void ThrowEnd(void*, uint8_t exit_code) { throw ProgramEnded{exit_code}; }

std::string g_scratch;

void RemoveScratch() {
  std::error_code ignored;
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ignored);
}

}  // namespace

ShortString Input::Text(size_t limit) {
  size_t length = Byte();
  if (length > limit) length = limit;
  ShortString text;
  for (size_t i = 0; i < length && !Empty(); ++i) text.Append(Byte());
  return text;
}

// The count is a single byte, so a limit above 255 still gives at most 255 bytes.
std::string Input::Bytes(size_t limit) {
  ShortString text = Text(limit);
  return std::string(reinterpret_cast<const char*>(text.Data()), text.Length());
}

std::string Input::Rest() {
  std::string rest;
  if (next_ < size_) rest.assign(reinterpret_cast<const char*>(data_ + next_), size_ - next_);
  next_ = size_;
  return rest;
}

// Gives 0 once the data is used up. memcpy is skipped then, since it may not be handed a null
// pointer even for zero bytes.
int32_t MemorySource::Read(uint8_t* buffer, size_t count) {
  size_t left = size_ - next_;
  if (count > left) count = left;
  if (count > 0) std::memcpy(buffer, data_ + next_, count);
  next_ += count;
  return static_cast<int32_t>(count);
}

EndTrap::EndTrap() {
  ProgramEndHooks hooks;
  hooks.write_text = DropText;
  hooks.end_program = ThrowEnd;
  InstallProgramEndHooks(hooks);
}

// Puts back default hooks, not those the constructor found, so the end of an inner trap would also
// switch off an outer one.
EndTrap::~EndTrap() { InstallProgramEndHooks(ProgramEndHooks()); }

const std::string& ScratchDirectory() {
  if (g_scratch.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") +
                          "/kintu-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    g_scratch = pattern;
    // Registered once, and after g_scratch was constructed, so at exit it runs before that string
    // is destroyed.
    std::atexit(RemoveScratch);
  }
  return g_scratch;
}

void WriteScratchFile(const std::string& name, const std::string& bytes) {
  std::ofstream file(ScratchDirectory() + "/" + name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) std::abort();
}

void RemoveScratchFile(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(ScratchDirectory() + "/" + name, ignored);
}

}  // namespace kintu::fuzzing
