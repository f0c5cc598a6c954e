// The one-line input field: a prompt and an edited text behind it, driven by
// the editor's key table. The key handling is a plain state object and one
// function that applies a command to it; EditLine adds the drawing, the
// cursor, the key reading and the keyboard state around it.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "textscreen/keyboard.h"
#include "widgets/key_table.h"

namespace kintu {

// The editor's command codes, as its key table yields them.
enum class EditCommand : uint8_t {
  None = 0,
  Char = 1,
  LiteralKey = 2,
  Accept = 3,
  Escape = 4,
  Restore = 5,
  Home = 6,
  End = 7,
  Left = 8,
  Right = 9,
  WordLeft = 10,
  WordRight = 11,
  DeleteLeft = 12,
  DeleteChar = 13,
  DeleteToEnd = 14,
  DeleteToStart = 15,
  DeleteLine = 16,
  DeleteWord = 17,
  ToggleInsert = 18,
  Help = 19,
  // Exit commands end like Accept; no key of the built-in table yields them.
  Exit1 = 20,
  Exit2 = 21,
  Exit3 = 22,
  Exit4 = 23,
  Exit5 = 24,
  Exit6 = 25,
  Exit7 = 26,
  Exit8 = 27,
  Exit9 = 28,
  Exit10 = 29,
};

// Settings for every call of EditLine; they live for the whole run.
struct EditSettings {
  // On: row and column count from the current window's interior.
  bool WindowCoordinates = false;
  // On: ReadKey is GetKeyOrButton, so mouse buttons arrive as pseudo keys.
  bool MouseButtonsAsKeys = false;
  bool StartInInsertMode = true;
  // The cursor starts behind the text and returns there after Restore/Escape.
  bool StartAtEnd = true;
  // A character as the first command of a call replaces the old text.
  bool ReplaceOnFirstChar = true;
  // Leading and trailing blanks are removed from the result.
  bool TrimResult = true;
  // The cursor may stand one cell behind the last allowed character.
  bool CursorPastEnd = true;
  // Characters below 32 show as the character 64 higher in the control attribute.
  bool ControlCharsAsLetters = true;
  uint8_t FieldPadChar = ' ';
  // Waits for one key and returns its 16-bit code; GetKeyCode at start.
  ReadKeyFunction ReadKey = GetKeyCode;
};
EditSettings& TheEditSettings();

// The editor's key table (ReadCommand format) in storage of
// kEditKeyTableCapacity bytes plus the end mark that can never be overwritten.
constexpr uint16_t kEditKeyTableCapacity = 160;
uint8_t* TheEditKeyTable();

// The longest text the field edits.
constexpr uint8_t kEditMaximumLength = 254;

// One call's editing state.
struct EditState {
  ShortString original;  // the string passed in
  ShortString text;
  uint8_t maximum = 0;   // maximum length, at most kEditMaximumLength
  uint8_t position = 1;  // 1-based cursor place in the text
  // Cells of the field; 0: one more than the maximum length. A field shorter
  // than that scrolls sideways: first_shown is the place of the text in its
  // first cell.
  uint8_t cells = 0;
  uint8_t first_shown = 1;
  bool insert = true;
  bool first = true;     // no command read yet
  bool done = false;
  bool escaped = false;
};

// Sets up a call's state from the initial text and maximum length, as the
// settings say (insert mode, cursor at the end); field_cells as in EditState.
void StartEdit(EditState* state, const ShortString& initial, uint8_t maximum_length,
               uint8_t field_cells = 0);
// Applies one command; character is the key's character for Char. Touches
// nothing but the state.
void ApplyEditCommand(EditState* state, EditCommand command, uint8_t character);
// The cursor's highest place: one behind the maximum length when the cursor
// may stand past the end, else the maximum length itself.
uint8_t EditPositionLimit(const EditState& state);
// Number of cells the field occupies behind the prompt.
uint8_t EditFieldLength(const EditState& state);
// The text with leading and trailing blanks (code 32) removed.
ShortString TrimBlanks(const ShortString& text);

// Writes the prompt at (row, column) and edits text behind it until Accept,
// Escape or an exit command. *escaped tells whether the call ended with
// Escape; *text is the initial value on entry and the result on return.
void EditLine(const ShortString& prompt, uint8_t row, uint8_t column, uint8_t maximum_length,
              uint8_t prompt_attribute, uint8_t string_attribute, uint8_t control_attribute,
              bool* escaped, ShortString* text);

// The same in a field of field_cells cells that scrolls sideways, for a
// text longer than the field.
void EditLine(const ShortString& prompt, uint8_t row, uint8_t column, uint8_t maximum_length,
              uint8_t field_cells, uint8_t prompt_attribute, uint8_t string_attribute,
              uint8_t control_attribute, bool* escaped, ShortString* text);

// Lets the mouse buttons act as keys in the field when a mouse driver is
// present; only the first such call has an effect.
void EnableEditMouse();

}  // namespace kintu
