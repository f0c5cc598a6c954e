// The pick list under any settings, window and items, driven by keys, letters
// and mouse events until Esc: every item asked for exists, and whenever the
// list reads a key the highlighted item is one of them and the bar's line
// lies inside the list's window.
#include "fuzz/support/fuzz_support.h"
#include "tests/support/headless.h"
#include "textscreen/key_codes.h"
#include "textscreen/windows.h"
#include "widgets/pick_list.h"

using namespace kintu;

static ShortString g_items[64];
static uint16_t g_count = 0;

static ShortString ItemText(uint16_t item) {
  FUZZ_CHECK(item >= 1 && item <= g_count);
  return g_items[item];
}

static void CheckBar(uint16_t item) {
  FUZZ_CHECK(item >= 1 && item <= g_count);
  Rect inside = WindowInterior(CurrentWindow());
  CursorState cursor = GetCursor();
  FUZZ_CHECK(cursor.row >= inside.top && cursor.row <= inside.bottom);
}

static void RandomSettings(fuzzing::Input& input) {
  PickSettings& settings = ThePickSettings();
  uint8_t bits = input.Byte();
  settings.columns = input.Byte() % 7;
  settings.rows_at_least = input.Byte() % 30;
  settings.rows_at_most = bits & 1 ? 9999 : input.Byte() % 30;
  settings.wrap_only_when_all_shown = bits & 2;
  settings.show_more_hint = bits & 4;
  settings.show_search_text = bits & 8;
  settings.hide_cursor = bits & 16;
  settings.show_scroll_bar = bits & 32;
  settings.search_mode = input.Byte() % 5;
  settings.search_from = input.Byte() % 6;
}

static void Script(fuzzing::Input& input, HeadlessBackend& backend) {
  static const uint16_t kKeys[] = {kKeyUp, kKeyDown, kKeyPageUp, kKeyPageDown, kKeyLeft,
                                   kKeyRight, kKeyHome, kKeyEnd, kKeyF1, 0x1011, 0x1312};
  for (int steps = input.Byte() % 48; steps > 0; --steps) {
    uint8_t kind = input.Byte();
    if (kind % 4 == 0) {
      backend.PushMouse(input.Byte() % 90, input.Byte() % 30, input.Byte() % 8);
    } else if (kind % 4 == 1) {
      backend.PushKey(KeyCodeOfCharacter(input.Byte()));
    } else {
      backend.PushKey(kKeys[kind % std::size(kKeys)]);
    }
  }
  backend.PushKey(kKeyEscape);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  HeadlessBackend backend(input.Byte() % 2);
  backend.Install();
  ResetPickList();
  RandomSettings(input);
  if (input.Byte() % 2) EnablePickMouse();
  ThePickList().highlight_hook = CheckBar;
  uint8_t left = input.Byte() % 82, top = input.Byte() % 27;
  uint8_t right = input.Byte() % 82, bottom = input.Byte() % 27;
  bool framed = input.Byte() % 2;
  uint16_t choice = input.Byte() % 70;
  g_count = input.Byte() % 64;
  for (uint16_t i = 1; i <= g_count; ++i) g_items[i] = input.Text(90);
  Script(input, backend);
  const uint8_t colours[6] = {0x1F, 0x1E, 0x1D, 0x70, 0, 0};
  try {
    bool ran = PickFromList(ItemText, g_count, left, top, right, bottom, framed, colours,
                            input.Text(), &choice);
    FUZZ_CHECK(OpenWindowCount() == 0);
    if (ran) FUZZ_CHECK(choice >= 1 && choice <= g_count);
  } catch (const ScriptExhausted&) {
    // A key began a sequence and the Esc completed none.
  }
  return 0;
}
