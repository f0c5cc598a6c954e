// The help viewer over any batch file: its REM HELP lines laid out on the
// page (or listed without one) and scrolled by a few keys, then Esc.
#include "fuzz/support/fuzz_support.h"
#include "menu_model/menu_table.h"
#include "menu_ui/help_viewer.h"
#include "tests/support/headless.h"
#include "textscreen/cell_buffer.h"
#include "textscreen/key_codes.h"
#include "textscreen/windows.h"

using namespace kintu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint16_t kKeys[] = {kKeyUp,     kKeyDown,     kKeyLeft, kKeyRight, kKeyHome,
                                   kKeyEnd,    kKeyPageUp,   kKeyPageDown, kKeyF1, 0x2D78};
  fuzzing::Input input(data, size);
  HeadlessBackend backend;
  backend.Install();
  SetCellBufferStorageAvailable(input.Byte() % 4 != 0);
  for (char key : input.Bytes(24)) backend.PushKey(kKeys[uint8_t(key) % std::size(kKeys)]);
  backend.PushKey(kKeyEscape);
  fuzzing::WriteScratchFile("H07.BAT", input.Rest());
  TheMenuPrefix() = ShortString((fuzzing::ScratchDirectory() + "/H").c_str());
  TheMenuTable().Count = 1;
  TheMenuTable().entries[1].Number = 7;
  try {
    ShowEntryHelp(1, MenuItemText, 1);
    FUZZ_CHECK(OpenWindowCount() == 0);  // the viewer closes its window
  } catch (const ScriptExhausted&) {
    // Keys the viewer drained or took as a scan code ended the script early.
  }
  SetCellBufferStorageAvailable(true);
  return 0;
}
