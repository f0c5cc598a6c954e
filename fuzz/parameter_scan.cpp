// The placeholders of any batch file, collected and then asked for with a
// few keys; the master environment's block stays well formed throughout.
#include <set>

#include "fuzz/support/fuzz_support.h"
#include "kintu_env/environment_image.h"
#include "menu_model/menu_table.h"
#include "menu_ui/parameter_request.h"
#include "posix/memory_image.h"
#include "tests/support/headless.h"
#include "textscreen/key_codes.h"
#include "textscreen/windows.h"

using namespace kintu;

static void CheckScan(const std::string& file) {
  fuzzing::MemorySource source(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  TextReader reader(source, "P05.BAT");
  ParameterList list;
  CollectParameters(reader, &list);
  FUZZ_CHECK(list.count <= kMaxParameters);
  std::set<std::string> names;
  // Items count from 1. insert reports false for a name already in the set, so a placeholder that
  // occurs twice in the file must be listed once. Names are compared byte for byte.
  for (uint8_t i = 1; i <= list.count; ++i) {
    const ShortString& name = list.items[i].name;
    FUZZ_CHECK(names.insert(std::string(reinterpret_cast<const char*>(name.Data()),
                                        name.Length())).second);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint16_t kKeys[] = {0x1E61, 0x2C5A, 0x3920, kKeyEnter, kKeyEscape, kKeyBackspace,
                                   kKeyLeft, kKeyRight, kKeyHome, kKeyEnd, kKeyDelete,
                                   kKeyInsert, 0x1519, kKeyF1, kKeyF10, 0x2E03};
  fuzzing::Input input(data, size);
  HeadlessBackend backend;
  backend.Install();
  MemoryImage image(NewEnvironmentImage(16u * (1 + input.Byte() % 64)));
  InstallRealModeMemory(&image);
  MasterEnvironment environment = FindMasterEnvironment();
  FUZZ_CHECK(environment.segment != 0);
  for (int i = input.Byte() % 4; i > 0; --i) {
    AppendEnvironmentEntry(environment, input.Bytes(24));
  }
  for (char key : input.Bytes(40)) backend.PushKey(kKeys[uint8_t(key) % std::size(kKeys)]);
  // Spare Enters, two for each possible parameter, to carry the request to its end after the
  // picked keys.
  for (int i = 0; i < 2 * kMaxParameters; ++i) backend.PushKey(kKeyEnter);
  // Rest takes all that is left, so the block size, the entries and the keys must be read before
  // it.
  std::string file = input.Rest();
  CheckScan(file);

  fuzzing::WriteScratchFile("P05.BAT", file);
  // The prefix ending in P and the entry number 5 lead the request to the P05.BAT just written.
  TheMenuPrefix() = ShortString((fuzzing::ScratchDirectory() + "/P").c_str());
  TheMenuTable().Count = 1;
  TheMenuTable().entries[1].Number = 5;
  // A program end and a key script that runs out are both accepted outcomes. They skip the window
  // check but still reach the block checks below, so an early end must leave a well-formed block
  // too.
  try {
    bool escaped = false;
    RequestParameters(1, &escaped);
    FUZZ_CHECK(OpenWindowCount() == 0);
  } catch (const ProgramEnded&) {
  } catch (const ScriptExhausted&) {
  }
  EnvironmentEntries entries;
  FUZZ_CHECK(ReadEnvironmentEntries(environment, &entries) && entries.terminated);
  FUZZ_CHECK(EnvironmentUsed(environment) < environment.size);
  InstallRealModeMemory(nullptr);
  return 0;
}
