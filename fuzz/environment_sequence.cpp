// Sequences of environment writes and reads on a well-formed block, checked
// against a map after every step: the values, the room rule, the block's
// end marker and zeroed spare room, and an unchanged block on a refusal.
#include <map>
#include <string>

#include "base/upper_case.h"
#include "fuzz/support/fuzz_support.h"
#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "posix/memory_image.h"

using namespace kintu;
using Model = std::map<std::string, std::string>;

static std::string Str(const ShortString& s) { return std::string((const char*)s.Data(), s.Length()); }

// Names from a few letters (both cases, with a code page 437 pair) and digits.
static ShortString Name(fuzzing::Input& input) {
  // Eight characters to match the % 8 below, so the string's closing zero is never picked. A name
  // takes none to three of them, so names repeat, differ only in case or come out empty.
  static const char kLetters[] = "aAbB1_\x81\x9A";
  ShortString name;
  for (int i = input.Byte() % 4; i > 0; --i) name.Append(kLetters[input.Byte() % 8]);
  return name;
}

static void CheckBlock(const MasterEnvironment& environment, const Model& model) {
  EnvironmentEntries entries;
  FUZZ_CHECK(ReadEnvironmentEntries(environment, &entries) && entries.terminated);
  // Equal counts plus a match for each name leave no place for a stale or duplicate entry. The
  // order of the entries is not compared.
  FUZZ_CHECK(entries.entries.size() == model.size());
  // The one byte held back is the end marker: in a 16-byte block holding A=1, 4 bytes are used,
  // counting the entry's closing zero, and 11 are free.
  FUZZ_CHECK(EnvironmentUsed(environment) + EnvironmentFree(environment) + 1 == environment.size);
  for (const auto& [name, value] : model) {
    FUZZ_CHECK(Str(GetEnvironmentValue(environment, ShortString(name.c_str()))) == value);
  }
  uint8_t byte = 1;
  for (uint32_t i = EnvironmentUsed(environment); i < environment.size; ++i) {
    FUZZ_CHECK(TheRealModeMemory()->ReadByte(environment.segment, uint16_t(i), &byte) && byte == 0);
  }
}

static void Store(const MasterEnvironment& environment, Model& model, const ShortString& name,
                  const ShortString& value, MemoryImage& image) {
  // The model keys on the upper-case name, so storing b after B must replace the entry, not add a
  // second one.
  ShortString key = name;
  UpperCaseText(key);
  std::string upper = Str(key);
  auto old = model.find(upper);
  size_t added = upper.size() + 1 + value.Length(), free = EnvironmentFree(environment);
  // added leaves out the closing zero, which a new entry must also find room for; a replacement
  // takes over the old entry's text and zero. With A=1 in 16 bytes, 11 are free: a new entry may
  // have 10 characters, while A's may grow to 11 + 3 = 14.
  bool fits = value.Empty() || (old == model.end() ? added + 1 <= free
                                                   : added <= free + upper.size() + 1 + old->second.size());
  // Removing a name that is not there counts as success.
  bool allowed = !name.Empty() && value.Pos(uint8_t(0)) == 0 && fits;
  const std::vector<uint8_t> before = image.Bytes();
  FUZZ_CHECK(SetEnvironmentValue(environment, name, value) == allowed);
  if (!allowed) {
    FUZZ_CHECK(image.Bytes() == before);
  } else if (value.Empty()) {
    model.erase(upper);
  } else {
    model[upper] = Str(value);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  MemoryImage image(NewEnvironmentImage(16u * (1 + input.Byte() % 64)));
  InstallRealModeMemory(&image);
  MasterEnvironment environment = FindMasterEnvironment();
  FUZZ_CHECK(environment.segment != 0);
  Model model;
  while (!input.Empty()) {
    ShortString name = Name(input);
    if (input.Byte() % 4 == 0) {
      ShortString key = name;
      UpperCaseText(key);
      auto found = model.find(Str(key));
      std::string expected = name.Empty() || found == model.end() ? "" : found->second;
      FUZZ_CHECK(Str(GetEnvironmentValue(environment, name)) == expected);
    } else {
      Store(environment, model, name, input.Text(), image);
    }
    CheckBlock(environment, model);
  }
  // The image is a local, so its pointer must not stay installed after the return.
  InstallRealModeMemory(nullptr);
  return 0;
}
