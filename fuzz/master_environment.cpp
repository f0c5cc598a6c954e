// Master environment over any block contents: reads and stores never touch a
// byte outside the block, and a store that succeeds leaves the block well
// formed (entries, end marker, zeroed spare room).
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "posix/memory_image.h"

using namespace kintu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  const uint32_t block_bytes = 16u * (1 + input.Byte() % 64);
  MemoryImage memory(NewEnvironmentImage(block_bytes));
  const size_t start = kImageEnvironmentSegment * 16u;
  // One call gives at most 255 bytes, so two are joined to reach up to 510. A larger block keeps
  // its initial bytes after them.
  std::string contents = input.Bytes(255) + input.Bytes(255);
  for (size_t i = 0; i < contents.size() && i < block_bytes; ++i) {
    memory.Bytes()[start + i] = static_cast<uint8_t>(contents[i]);
  }
  InstallRealModeMemory(&memory);
  const MasterEnvironment environment = FindMasterEnvironment();
  FUZZ_CHECK(environment.segment == kImageEnvironmentSegment);
  FUZZ_CHECK(environment.size == block_bytes);
  // Taken once, after the contents are in place and before the first store, so the comparison at
  // the end covers all the stores together.
  const std::vector<uint8_t> before = memory.Bytes();

  while (!input.Empty()) {
    ShortString name = input.Text(8);
    ShortString value = input.Text();
    if (input.Byte() % 2 == 0) {
      GetEnvironmentValue(environment, name);
    } else if (SetEnvironmentValue(environment, name, value)) {
      const uint16_t used = EnvironmentUsed(environment);
      // Strictly less, since the end marker needs a byte of its own: with 10 of 32 bytes used, 21
      // are free and bytes 10 to 31 must be zero.
      FUZZ_CHECK(used < environment.size);
      FUZZ_CHECK(EnvironmentFree(environment) == environment.size - used - 1);
      for (size_t i = start + used; i < start + environment.size; ++i) {
        FUZZ_CHECK(memory.Bytes()[i] == 0);
      }
    }
    // Runs on whatever the block holds by now, also after a refused store, so the count need not
    // make sense and is dropped.
    EnvironmentFree(environment);
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (i < start || i >= start + block_bytes) FUZZ_CHECK(memory.Bytes()[i] == before[i]);
  }
  InstallRealModeMemory(nullptr);
  return 0;
}
