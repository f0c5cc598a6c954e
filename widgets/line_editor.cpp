/*
 * Edits one line of text in a screen field, with a prompt in front of it. EditLine sets up an
 * EditState through StartEdit, then repeats four steps until a command sets done: draw the field,
 * place the cursor, look the next key up in the key table, and apply the command found.
 * ApplyEditCommand and its helpers change only the state, while drawing reads the state and leaves
 * it alone. Both sides read the one shared settings object, and the key table is shared by all
 * fields too. StartEdit has to run before a state is drawn or edited, because it fixes the limits
 * everything else relies on.
 */
#include "widgets/line_editor.h"

#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

constexpr uint8_t kExt = 0;  // first key byte of a key without a character

// The built-in bindings, in lookup order: earlier entries win.
constexpr uint8_t kDefaultEditKeys[] = {
    3, kExt, 0x00, uint8_t(EditCommand::Escape),         // Ctrl-Break
    3, kExt, 0x3B, uint8_t(EditCommand::Help),           // F1
    3, kExt, 0x47, uint8_t(EditCommand::Home),           // Home
    3, kExt, 0x4B, uint8_t(EditCommand::Left),           // Left
    3, kExt, 0x4D, uint8_t(EditCommand::Right),          // Right
    3, kExt, 0x4F, uint8_t(EditCommand::End),            // End
    3, kExt, 0x52, uint8_t(EditCommand::ToggleInsert),   // Ins
    3, kExt, 0x53, uint8_t(EditCommand::DeleteChar),     // Del
    3, kExt, 0x73, uint8_t(EditCommand::WordLeft),       // Ctrl-Left
    3, kExt, 0x74, uint8_t(EditCommand::WordRight),      // Ctrl-Right
    3, kExt, 0x75, uint8_t(EditCommand::DeleteToEnd),    // Ctrl-End
    3, kExt, 0x77, uint8_t(EditCommand::DeleteToStart),  // Ctrl-Home
    2, 0x01, uint8_t(EditCommand::WordLeft),             // Ctrl-A
    2, 0x04, uint8_t(EditCommand::Right),                // Ctrl-D
    2, 0x06, uint8_t(EditCommand::WordRight),            // Ctrl-F
    2, 0x07, uint8_t(EditCommand::DeleteChar),           // Ctrl-G
    2, 0x08, uint8_t(EditCommand::DeleteLeft),           // Backspace
    2, 0x0D, uint8_t(EditCommand::Accept),               // Enter
    2, 0x10, uint8_t(EditCommand::LiteralKey),           // Ctrl-P
    2, 0x12, uint8_t(EditCommand::Restore),              // Ctrl-R
    2, 0x13, uint8_t(EditCommand::Left),                 // Ctrl-S
    2, 0x14, uint8_t(EditCommand::DeleteWord),           // Ctrl-T
    2, 0x18, uint8_t(EditCommand::DeleteLine),           // Ctrl-X
    2, 0x19, uint8_t(EditCommand::DeleteLine),           // Ctrl-Y
    2, 0x1B, uint8_t(EditCommand::Escape),               // Esc
    2, 0x7F, uint8_t(EditCommand::DeleteLeft),           // Ctrl-Backspace
    3, 0x11, 0x04, uint8_t(EditCommand::End),            // Ctrl-Q Ctrl-D
    3, 0x11, 0x0C, uint8_t(EditCommand::Restore),        // Ctrl-Q Ctrl-L
    3, 0x11, 0x13, uint8_t(EditCommand::Home),           // Ctrl-Q Ctrl-S
    3, 0x11, 0x19, uint8_t(EditCommand::DeleteToEnd),    // Ctrl-Q Ctrl-Y
    3, kExt, 0xEF, uint8_t(EditCommand::Accept),         // left button
    3, kExt, 0xEE, uint8_t(EditCommand::Escape),         // right button
    3, kExt, 0xED, uint8_t(EditCommand::Help),           // both buttons
    0,
};
// The size counted here includes the final 0, so the built-in bindings fit together with their end
// mark.
static_assert(sizeof(kDefaultEditKeys) <= kEditKeyTableCapacity);

// A writable copy of the built-in bindings, so entries can be added or rebound while the program
// runs. The array is one byte longer than the capacity and starts out zeroed, which leaves a 0
// after the last usable byte to stop the table walk.
struct EditKeyTable {
  uint8_t bytes[kEditKeyTableCapacity + 1] = {};
  constexpr EditKeyTable() {
    for (size_t i = 0; i < sizeof(kDefaultEditKeys); ++i) bytes[i] = kDefaultEditKeys[i];
  }
};

// constinit fills both objects before any constructor runs, so start-up code elsewhere can already
// change bindings or settings.
constinit EditKeyTable g_key_table;
constinit EditSettings g_settings;

// Where a call draws: the field's row and first column, in the coordinates
// the settings chose, and the three attributes.
struct FieldPlace {
  uint8_t row;
  uint8_t column;
  uint8_t string_attribute;
  uint8_t control_attribute;
};

// String positions count from 1, so the copy keeps the first maximum characters.
ShortString Truncated(const ShortString& text, uint8_t maximum) {
  return text.Length() > maximum ? text.Copy(1, maximum) : text;
}

// Behind the text never lies past the field's last place.
void PlaceStart(EditState* state) {
  // With StartAtEnd, a text of 5 characters in a field of maximum 5 gives position 6. The next
  // line brings that back to 5 unless the settings let the cursor stand past the end.
  state->position = g_settings.StartAtEnd ? uint8_t(state->text.Length() + 1) : 1;
  if (state->position > EditPositionLimit(*state)) state->position = EditPositionLimit(*state);
}

bool IsBlank(const ShortString& text, int position) { return text.At(position) == ' '; }

// Goes to the start of the word before the cursor: back over blanks, then back over the word,
// ending one place before it, hence the + 1. In "one two" position 8 leads to 5, and 5 leads to 1.
// The length test comes first so that no character behind the text is read.
void WordLeft(EditState* state) {
  const ShortString& text = state->text;
  int length = int(text.Length());
  int position = state->position;
  if (position <= 1) return;
  --position;
  while (position >= 1 && (position > length || IsBlank(text, position))) --position;
  while (position >= 1 && !IsBlank(text, position)) --position;
  state->position = uint8_t(position + 1);
}

// Passes the rest of the word, then the blanks after it: in "one two" position 1 leads to 5. In
// the last word it stops at length + 1, which ApplyEditCommand may still pull back to the limit.
void WordRight(EditState* state) {
  const ShortString& text = state->text;
  int length = int(text.Length());
  int position = state->position;
  if (position > length) return;
  ++position;
  while (position <= length && !IsBlank(text, position)) ++position;
  while (position <= length && IsBlank(text, position)) ++position;
  state->position = uint8_t(position);
}

// Deletes from the cursor up to the next word, leaving the cursor where it is: "one two" at
// position 1 becomes "two". On a blank the first loop does nothing, so only the run of blanks
// goes.
void DeleteWord(EditState* state) {
  const ShortString& text = state->text;
  int length = int(text.Length());
  int start = state->position;
  if (start > length) return;
  int end = start;
  while (end <= length && !IsBlank(text, end)) ++end;
  while (end <= length && IsBlank(text, end)) ++end;
  state->text.Delete(size_t(start), size_t(end - start));
}

void EnterChar(EditState* state, uint8_t character) {
  size_t length = state->text.Length();
  // Insert mode drops the character when the text is full. Overtype drops it only when the cursor
  // is past the last allowed place, and appends when the cursor stands just behind the text. A
  // dropped character returns early, so the cursor stays too.
  if (state->insert) {
    if (length >= state->maximum) return;
    state->text.Insert(state->position, character);
  } else {
    if (state->position > state->maximum) return;
    if (state->position > length) {
      state->text.Append(character);
    } else {
      state->text[state->position - 1] = character;
    }
  }
  ++state->position;
}

// Cursor moves, the commands that put the text passed in back, and those
// that end the call; false for any other command.
bool ApplyMoveCommand(EditState* state, EditCommand command) {
  uint8_t length = uint8_t(state->text.Length());
  switch (command) {
    case EditCommand::Home: state->position = 1; return true;
    // This may be one past the cursor's limit when the text is full; ApplyEditCommand corrects it
    // afterwards.
    case EditCommand::End: state->position = uint8_t(length + 1); return true;
    case EditCommand::Left:
      if (state->position > 1) --state->position;
      return true;
    case EditCommand::Right:
      if (state->position <= length) ++state->position;
      return true;
    case EditCommand::WordLeft: WordLeft(state); return true;
    case EditCommand::WordRight: WordRight(state); return true;
    case EditCommand::Accept: state->done = true; return true;
    case EditCommand::Escape:
      // The original is kept uncut, so it has to be shortened again here just as StartEdit did.
      state->text = Truncated(state->original, state->maximum);
      PlaceStart(state);
      state->escaped = true;
      state->done = true;
      return true;
    case EditCommand::Restore:
      state->text = Truncated(state->original, state->maximum);
      PlaceStart(state);
      return true;
    default: break;
  }
  // The range test needs Exit1 to Exit10 to be consecutive values. These commands end the call
  // with the edited text kept and escaped still false.
  if (command >= EditCommand::Exit1 && command <= EditCommand::Exit10) {
    state->done = true;
    return true;
  }
  return false;
}

void ApplyDeleteCommand(EditState* state, EditCommand command) {
  ShortString& text = state->text;
  switch (command) {
    case EditCommand::DeleteLeft:
      // The decrement happens first, so it both moves the cursor left and names the character to
      // delete.
      if (state->position > 1) text.Delete(--state->position, 1);
      break;
    case EditCommand::DeleteChar:
      if (state->position <= text.Length()) text.Delete(state->position, 1);
      break;
    case EditCommand::DeleteToEnd:
      if (state->position <= text.Length()) text.SetLength(state->position - 1);
      break;
    case EditCommand::DeleteToStart:
      text.Delete(1, state->position - 1);
      state->position = 1;
      break;
    case EditCommand::DeleteLine:
      text.Clear();
      state->position = 1;
      break;
    case EditCommand::DeleteWord: DeleteWord(state); break;
    default: break;
  }
}

// Keeps the cursor inside the field, and no more of the field empty behind
// the text than the cursor needs. A field as long as the cursor's range never
// scrolls.
void ScrollToCursor(EditState* state) {
  // Signed arithmetic matters, as fill is negative for short texts. With 10 cells, 20 characters
  // and the cursor at 21, first moves from 1 to 12, so the cursor is in the last cell. If the text
  // then shrinks to 15 with the cursor at 16, fill is 7 and the view slides back to 7. The lower
  // bound of 1 comes last because the steps before it can go below 1.
  const int cells = EditFieldLength(*state);
  int first = state->first_shown;
  const int fill = int(state->text.Length()) + 2 - cells;  // text's end in the last cell
  if (first > fill) first = fill;
  if (first > state->position) first = state->position;
  if (state->position >= first + cells) first = state->position - cells + 1;
  state->first_shown = uint8_t(first < 1 ? 1 : first);
}

// Coordinates beyond the byte range lie off the screen either way.
uint8_t ClampColumn(unsigned column) { return column > 255 ? 255 : uint8_t(column); }

void WriteField(const FieldPlace& place, const ShortString& text, uint8_t column,
                uint8_t attribute) {
  // Window coordinates apply only while a window is open; otherwise row and column are absolute.
  // PlaceCursor makes the same choice, and the two must agree or the cursor would stand away from
  // the text.
  WindowHandle window = CurrentWindow();
  if (g_settings.WindowCoordinates && window != nullptr) {
    WriteInWindow(window, text, place.row, column, attribute);
  } else {
    ScreenWrite(text, place.row, column, attribute);
  }
}

void PlaceCursor(uint8_t row, uint8_t column) {
  if (g_settings.WindowCoordinates && CurrentWindow() != nullptr) {
    MoveCursorInWindow(row, column);
  } else {
    MoveCursor(row, column);
  }
}

// Runs a drawing step with the mouse pointer hidden, so that it never
// leaves a stale pointer cell behind.
template <typename Draw>
void WithPointerHidden(Draw draw) {
  bool shown = PointerShown();
  if (shown) HidePointer();
  draw();
  if (shown) ShowPointer();
}

// The field's cells: the text, then the pad character; a control
// character shows as a letter in the control attribute.
void DrawField(const EditState& state, const FieldPlace& place) {
  WithPointerHidden([&] {
    // Neighbouring cells of one attribute are gathered into a run and written with one call. For
    // "ab", character 3 and "c" in 6 cells, the runs are "ab", "C" in the control attribute, and
    // "c" with two pad characters, at column offsets 0, 2 and 3.
    uint8_t cells = EditFieldLength(state);
    ShortString run;
    uint8_t run_attribute = place.string_attribute;
    unsigned run_column = place.column;
    for (unsigned i = 1; i <= cells; ++i) {
      uint8_t character = g_settings.FieldPadChar;
      uint8_t attribute = place.string_attribute;
      unsigned at = state.first_shown + i - 1;
      if (at <= state.text.Length()) {
        character = state.text.At(at);
        if (character < 32 && g_settings.ControlCharsAsLetters) {
          character = uint8_t(character + 64);
          attribute = place.control_attribute;
        }
      }
      if (!run.Empty() && attribute != run_attribute) {
        WriteField(place, run, ClampColumn(run_column), run_attribute);
        run_column += run.Length();
        run.Clear();
      }
      run_attribute = attribute;
      run.Append(character);
    }
    if (!run.Empty()) WriteField(place, run, ClampColumn(run_column), run_attribute);
  });
}

// Insert mode shows the fat cursor and sets the BIOS insert bit; overtype
// mode the normal cursor with the bit cleared.
void ShowInsertMode(bool insert) {
  SetCursorShape(insert ? CursorShape::kFat : CursorShape::kNormal);
  SetInsertBit(insert);
}

ReadKeyFunction EditKeyReader() {
  return g_settings.ReadKey != nullptr ? g_settings.ReadKey : GetKeyCode;
}

// One command from the key table; LiteralKey is resolved here into the
// character of the next key, or dropped when control characters would not
// stand out.
EditCommand ReadEditCommand(const EditState& state, const FieldPlace& place,
                            uint8_t* character) {
  uint16_t key = 0;
  // The result is cast directly, so the command bytes in the table, and the 1 that ReadCommand
  // returns for an ordinary character, have to be EditCommand values.
  auto command = EditCommand(ReadCommand(TheEditKeyTable(), EditKeyReader(), &key));
  *character = uint8_t(key & 0xFF);
  if (command != EditCommand::LiteralKey) return command;
  // This returns before a further key is read, so the key typed next is looked up as usual.
  if (place.control_attribute == place.string_attribute) return EditCommand::None;
  // The block cursor shows that the next key is taken literally. That key bypasses the table, so
  // even Enter or Esc becomes a character.
  SetCursorShape(CursorShape::kBlock);
  *character = uint8_t(EditKeyReader()() & 0xFF);
  ShowInsertMode(state.insert);
  return EditCommand::Char;
}

}  // namespace

EditSettings& TheEditSettings() { return g_settings; }
// Callers get the live table. Anyone adding entries should pass kEditKeyTableCapacity as the
// capacity, which keeps the extra byte at 0.
uint8_t* TheEditKeyTable() { return g_key_table.bytes; }

void StartEdit(EditState* state, const ShortString& initial, uint8_t maximum_length,
               uint8_t field_cells) {
  // The maximum and the cell count are set first because cutting the text, placing the cursor and
  // scrolling all depend on them.
  state->maximum = maximum_length > kEditMaximumLength ? kEditMaximumLength : maximum_length;
  state->cells = field_cells;
  state->first_shown = 1;
  state->original = initial;
  state->text = Truncated(initial, state->maximum);
  PlaceStart(state);
  state->insert = g_settings.StartInInsertMode;
  state->first = true;
  state->done = false;
  state->escaped = false;
  ScrollToCursor(state);
}

// The highest cursor position: for a maximum of 5 it is 6 with CursorPastEnd, else 5. A maximum of
// 0 gives 1, since positions start at 1.
uint8_t EditPositionLimit(const EditState& state) {
  if (g_settings.CursorPastEnd || state.maximum == 0) return uint8_t(state.maximum + 1);
  return state.maximum;
}

// A cell count of 0 asks for a field with one cell for each possible cursor position.
uint8_t EditFieldLength(const EditState& state) {
  return state.cells != 0 ? state.cells : EditPositionLimit(state);
}

void ApplyEditCommand(EditState* state, EditCommand command, uint8_t character) {
  // Only the very first command can replace the whole text. Typing x at once clears the old text,
  // but after a cursor move x is entered into it.
  if (state->first) {
    state->first = false;
    if (command == EditCommand::Char && g_settings.ReplaceOnFirstChar) {
      state->text.Clear();
      state->position = 1;
    }
  }
  if (command == EditCommand::Char) {
    EnterChar(state, character);
  } else if (command == EditCommand::ToggleInsert) {
    state->insert = !state->insert;
  } else if (!ApplyMoveCommand(state, command)) {
    ApplyDeleteCommand(state, command);
  }
  // The helpers may leave the position one too high, so it is limited here, before scrolling uses
  // it.
  uint8_t limit = EditPositionLimit(*state);
  if (state->position > limit) state->position = limit;
  ScrollToCursor(state);
}

// A text of blanks only moves first to length + 1, so the copy has length 0 and the result is
// empty. For "  ab " first is 3 and last is 4, which copies 2 characters.
ShortString TrimBlanks(const ShortString& text) {
  size_t first = 1;
  size_t last = text.Length();
  while (first <= last && text.At(first) == ' ') ++first;
  while (last >= first && text.At(last) == ' ') --last;
  return text.Copy(first, last + 1 - first);
}

}  // namespace kintu

namespace kintu {

void EditLine(const ShortString& prompt, uint8_t row, uint8_t column, uint8_t maximum_length,
              uint8_t prompt_attribute, uint8_t string_attribute, uint8_t control_attribute,
              bool* escaped, ShortString* text) {
  // The 0 gives the field its full length, so it does not scroll.
  EditLine(prompt, row, column, maximum_length, 0, prompt_attribute, string_attribute,
           control_attribute, escaped, text);
}

void EditLine(const ShortString& prompt, uint8_t row, uint8_t column, uint8_t maximum_length,
              uint8_t field_cells, uint8_t prompt_attribute, uint8_t string_attribute,
              uint8_t control_attribute, bool* escaped, ShortString* text) {
  const ShortString prompt_copy = prompt;
  // Cursor, break check and pointer are recorded before anything changes them, and put back after
  // the loop.
  const CursorState saved_cursor = SaveCursor();
  const bool saved_break_check = BreakCheck();
  const bool pointer_was_shown = PointerShown();
  SetBreakCheck(false);  // Ctrl-Break arrives as key code 0 and escapes
  *escaped = false;

  // The field starts right behind the prompt: column 10 and a prompt of 6 characters give 16. The
  // sum is taken as unsigned so that a large one is limited to 255 and does not wrap round to a
  // small column.
  FieldPlace place{row, ClampColumn(unsigned(column) + prompt_copy.Length()), string_attribute,
                   control_attribute};
  WithPointerHidden([&] {
    FieldPlace at_prompt{row, column, prompt_attribute, prompt_attribute};
    WriteField(at_prompt, prompt_copy, column, prompt_attribute);
  });

  EditState state;
  StartEdit(&state, *text, maximum_length, field_cells);
  ShowInsertMode(state.insert);
  while (!state.done) {
    DrawField(state, place);
    // The cursor's cell is counted from the first character shown: position 21 with first_shown 12
    // is 9 columns into the field.
    PlaceCursor(row, ClampColumn(unsigned(place.column) + state.position - state.first_shown));
    uint8_t character = 0;
    EditCommand command = ReadEditCommand(state, place, &character);
    bool was_insert = state.insert;
    ApplyEditCommand(&state, command, character);
    if (state.insert != was_insert) ShowInsertMode(state.insert);
  }
  // The loop draws before it reads a key, so the effect of the last command, such as the text put
  // back by Escape, appears only through this call. It shows the text before any trimming.
  DrawField(state, place);

  *text = g_settings.TrimResult ? TrimBlanks(state.text) : state.text;
  *escaped = state.escaped;
  SetBreakCheck(saved_break_check);
  RestoreCursor(saved_cursor);
  if (PointerShown() != pointer_was_shown) {
    if (pointer_was_shown) {
      ShowPointer();
    } else {
      HidePointer();
    }
  }
}

// A second call, or one without a mouse, changes nothing. The first replaces any ReadKey set
// earlier with a reader that also reports buttons, which the last three built-in bindings turn
// into Accept, Escape and Help.
void EnableEditMouse() {
  if (!MousePresent() || g_settings.MouseButtonsAsKeys) return;
  g_settings.ReadKey = GetKeyOrButton;
  EnableButtonEvents();
  g_settings.MouseButtonsAsKeys = true;
}

}  // namespace kintu
