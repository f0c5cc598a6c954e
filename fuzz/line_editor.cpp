// The line editor under any settings: sequences of its commands keep the
// cursor and the length in range, and the field edits any keys on a screen
// until Enter, with the text it returns within the maximum length.
#include "fuzz/support/fuzz_support.h"
#include "tests/support/headless.h"
#include "textscreen/key_codes.h"
#include "textscreen/windows.h"
#include "widgets/line_editor.h"

using namespace kintu;

static void RandomSettings(fuzzing::Input& input) {
  uint8_t bits = input.Byte();
  EditSettings& settings = TheEditSettings();
  settings = EditSettings{};
  settings.WindowCoordinates = bits & 1;
  settings.StartInInsertMode = bits & 2;
  settings.StartAtEnd = bits & 4;
  settings.ReplaceOnFirstChar = bits & 8;
  settings.TrimResult = bits & 16;
  settings.CursorPastEnd = bits & 32;
  settings.ControlCharsAsLetters = bits & 64;
}

static void CheckState(const EditState& state) {
  FUZZ_CHECK(state.maximum <= kEditMaximumLength && state.text.Length() <= state.maximum);
  FUZZ_CHECK(state.position >= 1 && state.position <= EditPositionLimit(state));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  RandomSettings(input);
  uint8_t maximum = input.Byte(), row = input.Byte() % 30, column = input.Byte() % 90;
  ShortString initial = input.Text(), prompt = input.Text(), keys = input.Text();
  EditState state;
  StartEdit(&state, initial, maximum);
  CheckState(state);
  for (size_t i = 0; i + 1 < keys.Length() && !state.done; i += 2) {
    ApplyEditCommand(&state, EditCommand(keys[i] % 30), keys[i + 1]);
    CheckState(state);
  }

  HeadlessBackend backend;
  backend.Install();
  if (TheEditSettings().WindowCoordinates) {
    OpenWindow(10, 5, 70, 20, true, true, 0x1F, 0x1F, 0x1F, "");
  }
  for (size_t i = 0; i + 1 < keys.Length(); i += 2) backend.PushKey(uint16_t(keys[i] << 8 | keys[i + 1]));
  backend.PushKey(kKeyEnter);
  ShortString text = initial;
  bool escaped = false;
  try {
    EditLine(prompt, row, column, maximum, 0x1F, 0x1E, 0x4F, &escaped, &text);
    FUZZ_CHECK(text.Length() <= (maximum < kEditMaximumLength ? maximum : kEditMaximumLength) ||
               (escaped && text == initial));
  } catch (const ScriptExhausted&) {
    // A literal-key prefix took the Enter.
  }
  return 0;
}
