// The shortcut file: any content read as the menu's cache. Cut to what the
// batch-file scan can give (texts of at most 100 characters), the table
// must come back the same after the file is written anew and read again.
#include "fuzz/support/fuzz_support.h"
#include "menu_model/menu_table.h"
#include "menu_model/shortcut_file.h"
#include "tests/support/headless.h"
#include "textscreen/program_end.h"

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
  table = MenuTable{};
  try {
    ReadShortcutFile();
  } catch (const ProgramEnded& end) {
    FUZZ_CHECK(end.exit_code == kInvalidNumericFormat);
    return 0;
  }
  FUZZ_CHECK(table.Count <= kMenuCapacity);
  for (uint16_t i = 1; i <= table.Count; ++i) {
    MenuEntry& entry = table.entries[i];
    for (ShortString* text : {&entry.Title, &entry.Detail, &entry.TargetPrefix}) {
      if (text->Length() > 100) text->SetLength(100);
    }
  }
  const MenuTable first = table;
  WriteShortcutFile();
  table = MenuTable{};
  ReadShortcutFile();
  FUZZ_CHECK(table.Count == first.Count && table.MenuTitle == first.MenuTitle &&
             table.MenuHeader == first.MenuHeader);
  for (uint16_t i = 1; i <= table.Count; ++i) {
    FUZZ_CHECK(SameEntry(table.entries[i], first.entries[i]));
  }
  return 0;
}
