// The shortcut file: any content read as the menu's cache. Cut to what the
// batch-file scan can give (texts of at most 100 characters), the table
// must come back the same after the file is written anew and read again.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "menu_model/menu_table.h"
#include "menu_model/shortcut_file.h"
#include "services/program_end.h"
#include "tests/support/headless.h"

using namespace kintu;

static bool SameEntry(const MenuEntry& a, const MenuEntry& b) {
  return a.Number == b.Number && a.Title == b.Title && a.Detail == b.Detail &&
         a.NovellFlag == b.NovellFlag && a.NovellText == b.NovellText &&
         a.SubmenuFlag == b.SubmenuFlag && a.EscapeFlag == b.EscapeFlag &&
         a.TargetPrefix == b.TargetPrefix && a.TargetNumber == b.TargetNumber;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  fuzzing::WriteScratchFile("MK.CFG", input.Rest());
  TheMenuPrefix() = ShortString((fuzzing::ScratchDirectory() + "/M").c_str());
  fuzzing::EndTrap trap;
  MenuTable& table = TheMenuTable();
  table.Reset();
  try {
    ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  } catch (const ProgramEnded& end) {
    FUZZ_CHECK(end.exit_code == kInvalidNumericFormat);
    return 0;
  }
  FUZZ_CHECK(table.Count <= kMenuCapacity);
  std::vector<MenuEntry> first;
  for (uint16_t i = 1; i <= table.Count; ++i) {
    MenuEntry entry = table.Entry(i);
    for (ShortString* text : {&entry.Title, &entry.Detail, &entry.TargetPrefix}) {
      if (text->Length() > 100) text->SetLength(100);
    }
    table.SetEntry(i, entry);
    first.push_back(entry);
  }
  const ShortString title = table.MenuTitle;
  const ShortString header = table.MenuHeader;
  WriteShortcutFile(TheMenuTable(), TheMenuPrefix());
  table.Reset();
  ReadShortcutFile(TheMenuTable(), TheMenuPrefix());
  FUZZ_CHECK(table.Count == first.size() && table.MenuTitle == title &&
             table.MenuHeader == header);
  for (uint16_t i = 1; i <= table.Count; ++i) FUZZ_CHECK(SameEntry(table.Entry(i), first[i - 1]));
  return 0;
}
