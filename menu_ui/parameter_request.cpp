#include "menu_ui/parameter_request.h"

#include "base/upper_case.h"
#include "menu_model/menu_table.h"
#include "menu_ui/palette.h"
#include "services/dos_files.h"
#include "services/file_errors.h"
#include "services/program_end.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/windows.h"
#include "widgets/line_editor.h"

namespace kintu {
namespace {

constexpr uint8_t kDialogLeft = 15;
constexpr uint8_t kDialogRight = 65;
// Interior columns of the dialog window (15 to 65 less the frame).
constexpr uint8_t kDialogWidth = kDialogRight - kDialogLeft - 1;
// Prompt and field of an echoed parameter end at the last interior column.
constexpr uint8_t kFieldRoom = 45;
// The window that says a value did not fit, rows 12 to 14.
constexpr uint8_t kNoRoomTop = 12;

// The parameters of the one dialogue there is at a time: too big for the
// stack of a small machine. Wiped after every request.
ParameterList g_parameters;

// The prompt text as it fits before the field's last cell.
ShortString PromptOf(const RequestedParameter& parameter) {
  ShortString prompt = parameter.name + " = ";
  if (prompt.Length() > kDialogWidth - 1) prompt.SetLength(kDialogWidth - 1);
  return prompt;
}

// Text from column 1 of an interior row, the cursor left behind it. The
// characters are written as they are: a control character in a name or
// value shows as its glyph and cannot move the cursor or scroll the window.
void WriteRow(uint8_t row, const ShortString& text) {
  WindowHandle window = CurrentWindow();
  WriteInWindow(window, text, row, 1, WindowAttribute(window));
  MoveCursorInWindow(row, uint8_t(text.Length() + 1));
}

bool OpenDialog(const ParameterList& list, const ShortString& title) {
  if (list.count == 1) {
    ShortString header = ShortString(" Parameter Requested for ") + title + " ";
    return OpenWindow(kDialogLeft, 17, kDialogRight, 19, true, true, kDialogAttribute,
                      kDialogAttribute, kDialogAttribute, header);
  }
  ShortString header = ShortString(" Parameters Requested for ") + title + " ";
  return OpenWindow(kDialogLeft, uint8_t(19 - list.count), kDialogRight, 20, true, true,
                    kDialogAttribute, kDialogAttribute, kDialogAttribute, header);
}

// Names with their current values; a blind value is never shown. The text
// stays within its row so that the window never wraps or scrolls.
void ListParameters(const ParameterList& list) {
  for (uint8_t i = 1; i <= list.count; ++i) {
    const RequestedParameter& parameter = list.items[i];
    ShortString line = parameter.name + " = ";
    if (parameter.echoed) line.Append(parameter.value);
    if (line.Length() > kDialogWidth - 1) line.SetLength(kDialogWidth - 1);
    WriteRow(i, line);
  }
}

// The value as the field shows it at first, as the editor would return it
// unedited.
ShortString UneditedResult(const ShortString& value) {
  return TrimBlanks(value.Length() > kEditMaximumLength ? value.Copy(1, kEditMaximumLength)
                                                        : value);
}

// Edits the value in its field; true when the variable is to stay as it was.
// A value that fits the field and is the variable's own bytes is edited and
// stored as it always was. A longer one is edited whole in a field that
// scrolls sideways; it, and a value decoded for showing, is left in place
// unless the user changed it, so that nothing the user did not touch is cut
// or converted.
bool AskEchoed(RequestedParameter* parameter, uint8_t row, bool* escaped) {
  size_t length = parameter->name.Length();
  uint8_t maximum = length < kFieldRoom ? uint8_t(kFieldRoom - length) : 0;
  const bool scrolls = parameter->value.Length() > maximum;
  if (parameter->exact && !scrolls) {
    EditLine(PromptOf(*parameter), row, 1, maximum, kDialogAttribute, kDialogAttribute,
             kDialogAttribute, escaped, &parameter->value);
    return false;
  }
  const ShortString unedited = UneditedResult(parameter->value);
  if (scrolls) {
    EditLine(PromptOf(*parameter), row, 1, kEditMaximumLength, uint8_t(maximum + 1),
             kDialogAttribute, kDialogAttribute, kDialogAttribute, escaped, &parameter->value);
  } else {
    EditLine(PromptOf(*parameter), row, 1, maximum, kDialogAttribute, kDialogAttribute,
             kDialogAttribute, escaped, &parameter->value);
  }
  return *escaped || parameter->value == unedited;
}

// A key's character for blind input. Keys without a character (cursor and
// function keys) are skipped whole: their zero would cut the value.
uint8_t ReadBlindKey() {
  uint8_t key = GetKey();
  while (key == 0) {
    (void)GetKey();  // the scan code that follows
    key = GetKey();
  }
  return key;
}

// One star for each character typed, behind the prompt, as many as its row
// holds (the last cell stays for the cursor); the cursor behind them.
void ShowStars(uint8_t row, size_t prompt_length, size_t count) {
  const size_t room = kDialogWidth - prompt_length;
  const size_t shown = count < room ? count : room - 1;
  ShortString stars;
  for (size_t i = 0; i < room; ++i) stars.Append(i < shown ? '*' : ' ');
  WindowHandle window = CurrentWindow();
  WriteInWindow(window, stars, row, uint8_t(prompt_length + 1), WindowAttribute(window));
  MoveCursorInWindow(row, uint8_t(prompt_length + 1 + shown));
}

// Each key shows as "*"; Backspace takes back the last character typed;
// Esc as the first key keeps the current value. True when the variable is
// to stay as it was: Esc first on a value that is not the variable's own
// bytes.
bool AskBlind(RequestedParameter* parameter, uint8_t row, bool* escaped) {
  const ShortString prompt = PromptOf(*parameter);
  WriteRow(row, prompt);
  volatile uint8_t key = ReadBlindKey();
  *escaped = key == CharacterOf(kKeyEscape);
  const bool kept = *escaped && !parameter->exact;
  if (!*escaped) {
    parameter->value.Wipe();
    while (key != CharacterOf(kKeyEnter) && key != CharacterOf(kKeyEscape)) {
      if (key == CharacterOf(kKeyBackspace)) {
        if (!parameter->value.Empty()) {
          const size_t last = parameter->value.Length() - 1;
          parameter->value[last] = 0;
          parameter->value.SetLength(last);
        }
      } else {
        parameter->value.Append(key);
      }
      ShowStars(row, prompt.Length(), parameter->value.Length());
      key = ReadBlindKey();
      if (key == CharacterOf(kKeyEscape)) *escaped = true;
    }
  }
  key = 0;
  return kept;
}

// A value that did not fit is said in a small framed window over the
// middle of the screen, which stays until a key; the key is taken whole.
void ShowNoRoom(ParameterList* list) {
  const ShortString message(" Insufficient environment space ");
  const uint8_t width = uint8_t(message.Length() + 2);
  const uint8_t left = uint8_t((kScreenColumns - width) / 2 + 1);
  if (!OpenWindow(left, kNoRoomTop, uint8_t(left + width - 1), kNoRoomTop + 2, true, true,
                  kNoRoomAttribute, kNoRoomAttribute, kNoRoomAttribute, ShortString())) {
    WipeParameters(list);
    EndProgram(0);
  }
  const CursorState cursor = SaveCursor();
  SetCursorShape(CursorShape::kInvisible);
  WriteInWindow(CurrentWindow(), message, 1, 1, kNoRoomAttribute);
  (void)GetKeyCode();
  CloseWindow();
  RestoreCursor(cursor);
}

// A dialogue left with Esc leads to no entry: the blind values of the
// parameters asked so far are removed, not put back, so that no secret
// reaches a later entry.
void ForgetBlindValues(ParameterList* list, uint8_t asked) {
  for (uint8_t i = 1; i <= asked; ++i) {
    const RequestedParameter& parameter = list->items[i];
    if (!parameter.echoed) (void)SetEnvironmentValue(list->environment, parameter.name, "");
  }
}

// A window over the list says that the entry's file is not trusted, until
// a key or a mouse button is pressed.
void ShowPlanted() {
  WindowHandle window = nullptr;
  if (!OpenWindow(kDialogLeft, 11, kDialogRight, 16, true, true, kNoRoomAttribute,
                  kNoRoomAttribute, kNoRoomAttribute, " Not Trusted ", &window)) {
    EndProgram(0);
  }
  WriteInWindow(window, "This entry's file belongs to another user, in a", 1, 2, kNoRoomAttribute);
  WriteInWindow(window, "folder that anyone can write: it is not run.", 2, 2, kNoRoomAttribute);
  WriteInWindow(window, "Press a key to go back.", 4, 2, kNoRoomAttribute);
  const CursorState cursor = SaveCursor();
  SetCursorShape(CursorShape::kInvisible);
  (void)GetKeyCode();
  CloseWindow();
  RestoreCursor(cursor);
}

// Asks for each value in turn and stores it; true when the user escaped,
// which ends the dialogue after that parameter has been stored.
bool AskAndStore(ParameterList* list) {
  bool escaped = false;
  uint8_t i = 1;
  for (; i <= list->count && !escaped; ++i) {
    RequestedParameter& parameter = list->items[i];
    TheEditSettings().WindowCoordinates = true;
    const bool kept = parameter.echoed ? AskEchoed(&parameter, i, &escaped)
                                       : AskBlind(&parameter, i, &escaped);
    if (kept) continue;
    if (!SetEnvironmentValue(list->environment, parameter.name, parameter.value)) {
      ShowNoRoom(list);
    }
  }
  if (escaped) ForgetBlindValues(list, uint8_t(i - 1));
  return escaped;
}

}  // namespace

void RequestParameters(uint16_t entry_index, bool* escaped, bool* refused) {
  *escaped = false;
  if (refused != nullptr) *refused = false;
  MenuTable& table = TheMenuTable();
  if (entry_index == 0 || entry_index > table.Count) return;
  const MenuEntry entry = table.Entry(entry_index);

  ShortString file_name = EntryBatchFileName(entry);
  InputFile file;
  if (!file.Open(file_name)) return;
  if (file.PlantedByOther()) {
    ShowPlanted();
    *escaped = true;
    if (refused != nullptr) *refused = true;
    return;
  }
  ParameterList& list = g_parameters;
  WipeParameters(&list);
  TextReader reader(file, file_name);
  CollectParameters(reader, &list);
  if (list.count > 0) {
    if (!OpenDialog(list, entry.Title)) {
      WipeParameters(&list);
      EndProgram(0);
    }
    ListParameters(list);
    *escaped = AskAndStore(&list);
    CloseWindow();
  }
  WipeParameters(&list);
  CloseOrFail(file, file_name);
}

}  // namespace kintu
