// The master-environment lookup over any memory image: raw bytes, or a
// well-formed image with some bytes changed. Reads (kintu-env's listing of
// the entries too) stay in bounds, and a write changes nothing outside the
// block it found.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "posix/memory_image.h"

using namespace kintu;

static std::vector<uint8_t> Image(fuzzing::Input& input) {
  if (input.Byte() % 2 == 0) {
    std::string raw = input.Rest();
    return std::vector<uint8_t>(raw.begin(), raw.end());
  }
  std::vector<uint8_t> image = NewEnvironmentImage(16u * (1 + input.Byte() % 32));
  image.resize(image.size() - input.Byte() % 32);  // may cut the block short
  for (int i = input.Byte() % 16; i > 0 && !image.empty(); --i) {
    image[input.Word() % image.size()] = input.Byte();
  }
  return image;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  ShortString name = input.Text(), value = input.Text();
  MemoryImage image(Image(input));
  InstallRealModeMemory(&image);
  MasterEnvironment environment = FindMasterEnvironment();
  if (environment.segment != 0) {
    // A block of 64 KB has the size 0 in 16 bits; it is never written.
    FUZZ_CHECK(environment.size == 0 ||
               size_t(environment.segment) * 16 + environment.size <= image.Size());
    FUZZ_CHECK(EnvironmentUsed(environment) <= environment.size);
    FUZZ_CHECK(EnvironmentFree(environment) < environment.size || environment.size == 0);
    GetEnvironmentValue(environment, name);
    // What kintu-env shows and exports: only entries wholly inside the block.
    EnvironmentEntries entries;
    if (ReadEnvironmentEntries(environment, &entries)) {
      size_t bytes = 0;
      for (const std::string& entry : entries.entries) bytes += entry.size() + 1;
      FUZZ_CHECK(bytes <= environment.size && entries.used <= environment.size);
    }
    const std::vector<uint8_t> before = image.Bytes();
    bool stored = SetEnvironmentValue(environment, name, value);
    size_t start = size_t(environment.segment) * 16, end = start + environment.size;
    for (size_t i = 0; i < before.size(); ++i) {
      FUZZ_CHECK(image.Bytes()[i] == before[i] || (stored && i >= start && i < end));
    }
    if (stored && !value.Empty()) FUZZ_CHECK(GetEnvironmentValue(environment, name) == value);
  }
  InstallRealModeMemory(nullptr);
  return 0;
}
