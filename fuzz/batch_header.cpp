// The scan of a menu's batch files: one file of any content and any
// two-character number, read as the menu's only entry.
#include "fuzz/support/fuzz_support.h"
#include "menu_model/menu_table.h"
#include "tests/support/headless.h"

using namespace kintu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char kNameChars[] = "0123456789+-$ABCDEFabcdef x.";
  fuzzing::Input input(data, size);
  std::string prefix = input.Byte() % 2 ? "MENU" : "";
  std::string name = prefix;
  for (int i = 0; i < 2; ++i) name += kNameChars[input.Byte() % (sizeof kNameChars - 1)];
  name += ".BAT";
  fuzzing::WriteScratchFile(name, input.Rest());
  fuzzing::EndTrap trap;
  ScanMenu(ShortString((fuzzing::ScratchDirectory() + "/" + prefix).c_str()));
  fuzzing::RemoveScratchFile(name);

  const MenuTable& table = TheMenuTable();
  FUZZ_CHECK(table.Count <= 1);
  for (uint16_t i = 1; i <= table.Count; ++i) {
    const MenuEntry& entry = table.entries[i];
    FUZZ_CHECK(entry.Title.Pos('_') == 0 && entry.Title.Length() <= 100);
    FUZZ_CHECK(entry.Detail.Length() <= 100 && entry.NovellText.Length() <= 100);
    FUZZ_CHECK(entry.TargetPrefix.Length() <= 101 && entry.TargetPrefix.Pos(' ') == 0);
  }
  return 0;
}
