#include "menu_ui/help_viewer.h"

#include <cstddef>
#include <cstdint>

#include "base/upper_case.h"
#include "menu_model/batch_lines.h"
#include "menu_model/menu_table.h"
#include "menu_ui/palette.h"
#include "services/dos_files.h"
#include "services/file_errors.h"
#include "services/program_end.h"
#include "services/text_file.h"
#include "textscreen/cell_buffer.h"
#include "textscreen/glyphs.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

constexpr uint16_t kPageRows = 60;
constexpr uint16_t kPageColumns = 120;
constexpr int16_t kMostPageLines = 39;
constexpr int16_t kViewRows = 14;
constexpr int16_t kViewColumns = 69;
constexpr int16_t kPageStep = 12;  // two rows of the fourteen stay in view
constexpr size_t kListTextLength = 68;
constexpr uint8_t kIndicatorRow = 22;
constexpr uint8_t kIndicatorColumn = 7;

struct ScrollState {
  int16_t lines = 0;    // help lines on the page
  int16_t longest = 0;  // longest help text on the page
  int16_t top = 1;      // page row and column at the interior's top left
  int16_t left = 1;
  int16_t last_top = 0;  // largest top and left that still show the end
  int16_t last_left = 0;
};

void ShowEscapeHint() {
  ShortString text(" <Esc>-Return to Menu  ");
  while (text.Length() < kScreenColumns) text.Append(' ');
  ScreenWrite(text, kScreenRows, 1, kStatusLineAttribute);
}

void CollectHelp(TextReader& reader, CellBuffer& page, ScrollState& state) {
  while (state.lines < kMostPageLines && !reader.AtEnd()) {
    ShortString line = reader.ReadLine();
    if (!IsHelpLine(line)) continue;
    ShortString text = line.Copy(9, kPageColumns);
    if (static_cast<int16_t>(text.Length()) > state.longest) {
      state.longest = static_cast<int16_t>(text.Length());
    }
    ++state.lines;
    WriteCellBuffer(page, text, static_cast<uint16_t>(state.lines), 1, kHelpAttribute);
  }
  state.last_top = static_cast<int16_t>(state.lines - (kViewRows - 1));
  state.last_left = static_cast<int16_t>(state.longest - (kViewColumns - 1));
}

// Six characters over the bottom border: a gap when rows are hidden, blanks
// when columns are, and an arrow for each direction that can still move.
ShortString Indicator(const ScrollState& state) {
  const uint8_t line = kGlyphFrameHorizontal;
  ShortString text;
  if (state.longest >= kViewColumns) {
    text = "      ";
  } else if (state.lines <= kViewRows - 2) {
    for (int i = 0; i < 6; ++i) text.Append(line);
  } else {
    text.Append(line).Append("    ").Append(line);
  }
  if (state.left > 1) text[1] = kGlyphArrowLeft;
  if (state.top > 1) text[2] = kGlyphArrowUp;
  if (state.top < state.last_top) text[3] = kGlyphArrowDown;
  if (state.left < state.last_left) text[4] = kGlyphArrowRight;
  return text;
}

int16_t AtLeastOne(int16_t value) { return value < 1 ? 1 : value; }

void Scroll(uint8_t scan_code, ScrollState& s) {
  switch (scan_code) {
    case ScanCodeOf(kKeyHome): s.top = 1; s.left = 1; break;
    case ScanCodeOf(kKeyUp): if (s.top > 1) --s.top; break;
    case ScanCodeOf(kKeyPageUp): s.top = s.top > kPageStep ? s.top - kPageStep : 1; break;
    case ScanCodeOf(kKeyLeft): if (s.left > 1) --s.left; break;
    case ScanCodeOf(kKeyRight): if (s.left < s.last_left) ++s.left; break;
    case ScanCodeOf(kKeyEnd): s.left = 1; s.top = AtLeastOne(s.last_top); break;
    case ScanCodeOf(kKeyDown): if (s.top < s.last_top) ++s.top; break;
    case ScanCodeOf(kKeyPageDown):
      s.top = s.top < s.last_top - kPageStep ? static_cast<int16_t>(s.top + kPageStep)
                                             : AtLeastOne(s.last_top);
      break;
    default: break;
  }
}

// Keys until Esc. A code already waiting behind the one just read is taken
// as a scan code, so Esc closes only when nothing follows it at once.
void ScrollPage(const CellBuffer& page, ScrollState& state) {
  for (;;) {
    HidePointer();
    ShowCellBuffer(page, static_cast<uint16_t>(state.top), static_cast<uint16_t>(state.left));
    WriteChars(Indicator(state), kIndicatorRow, kIndicatorColumn);
    ShowPointer();
    uint8_t code = GetKey();
    if (KeyWaiting()) {
      Scroll(GetKey(), state);
      code = 0;
    }
    if (code == CharacterOf(kKeyEscape)) return;
  }
}

void ScrollMode(InputFile& file, TextReader& reader, const ShortString& name, CellBuffer& page) {
  ClearCellBuffer(page, kHelpAttribute, ' ');
  ScrollState state;
  CollectHelp(reader, page, state);
  CloseOrFail(file, name);
  ScrollPage(page, state);
  FreeCellBuffer(page);
}

// Without a page every help line goes into the window as a line of output,
// which scrolls the interior once it is full. Any key but F1 closes.
void ListMode(InputFile& file, TextReader& reader, const ShortString& name) {
  while (!reader.AtEnd()) {
    ShortString line = reader.ReadLine();
    if (IsHelpLine(line)) WriteLine(line.Copy(9, kListTextLength));
  }
  CloseOrFail(file, name);
  while (KeyWaiting()) GetKey();
  uint8_t second = 0;
  do {
    second = 0;
    GetKey();
    if (KeyWaiting()) second = GetKey();
  } while (second == ScanCodeOf(kKeyF1));
}

}  // namespace

void ShowEntryHelp(const MenuTable& table, uint16_t index) {
  if (index < 1 || index > kMenuCapacity) return;
  const MenuEntry entry = table.Entry(index);
  HidePointer();
  ShortString header = ShortString(" HELP : ") + entry.Detail + ShortString(" ");
  if (!OpenWindow(5, 7, 75, 22, true, true, kHelpAttribute, kHelpAttribute, kHelpAttribute,
                  header)) {
    EndProgram(0);
  }
  ShortString name = EntryBatchFileName(entry);
  InputFile file;
  if (file.Open(name)) {
    TextReader reader(file, name);
    ShowEscapeHint();
    CellBuffer page;
    if (CreateCellBuffer(kPageRows, kPageColumns, &page)) {
      ScrollMode(file, reader, name, page);
    } else {
      ListMode(file, reader, name);
    }
  }
  HidePointer();
  CloseWindow();
  ShowPointer();
}

}  // namespace kintu
