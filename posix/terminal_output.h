// The display on a real terminal: the 80 x 25 screen drawn at the terminal's
// top left, sending only the cells that changed since the last picture.
// A terminal of exactly 24 rows, the size most terminals open with, shows
// rows 1 to 23 and then row 25, the status line, on its last row: row 24 is
// shade on every screen of the menu (every window ends by row 22, its shadow
// on row 23). A smaller terminal shows what fits.
//
// Colours are the profile's palette: with 16 colours the 16-colour SGR
// codes, with 8 the eight and bold for an intense foreground (8-15). With
// NO_COLOR set, or on a terminal of fewer than 8 colours, the picture is
// monochrome: a cell with a background other than black is shown in reverse
// video, an intense foreground in bold, and a cell whose foreground and
// background are the same colour as a blank, as it looks in colour. Blink
// is blink. Where terminfo's strings for these are the ANSI SGR codes one
// combined sequence sets an attribute, else terminfo's strings are sent.
// Characters go out as the profile's glyphs, line-drawing ones in the
// terminal's alternate character set.
#pragma once

#include <cstdint>
#include <string>

#include "posix/terminal_profile.h"
#include "textscreen/backend.h"

namespace kintu {

// The SGR sequence that shows a DOS attribute with 16, 8 or 0 (monochrome)
// colours, e.g. "\x1b[0;97;44m" for 1Fh with 16.
std::string AttributeSgr(uint8_t attribute, int colours);
// The same from the profile's terminfo strings.
std::string AttributeControl(uint8_t attribute, const TerminalProfile& profile);
// The terminal row that shows a screen row on a terminal of that many rows;
// 0 when it is not shown.
int TerminalRowOf(int screen_row, int terminal_rows);
// The screen row that a terminal row shows (for mouse reports): on a
// terminal of 24 rows its last row is the screen's row 25.
int ScreenRowOf(int terminal_row, int terminal_rows);
// The DOS attribute of the cell under a shown mouse pointer.
uint8_t PointerAttribute(uint8_t attribute);

class TerminalOutput final : public Display {
 public:
  TerminalOutput(int fd, const TerminalProfile& profile, int columns, int rows);

  void Present(const Screen& screen, const CursorState& cursor,
               const PointerState& pointer) override;
  // The terminal's new size: the next picture clears it and sends every
  // cell that fits.
  void Resize(int columns, int rows);
  // A write failed for good (the terminal is gone); nothing is sent any more.
  bool Failed() const { return failed_; }

 private:
  void DrawCells(const Screen& shown);
  void PlaceCursor(const CursorState& cursor);
  void MoveTo(int row, int column);
  void SetAttribute(uint8_t attribute);
  void PutCharacter(int row, int column, const Cell& cell);
  void SetAlternate(bool on);
  void Flush();

  int fd_;
  const TerminalProfile& profile_;
  int columns_;
  int rows_;
  // The profile's cup is the ANSI one: moves are formatted here, not by
  // terminfo (as the profile's cup was when the display was made).
  bool ansi_moves_;
  bool repaint_ = true;  // the terminal's cells are unknown
  bool failed_ = false;
  Screen sent_{};
  int pen_row_ = 0;  // where the terminal's cursor stands; 0 unknown
  int pen_column_ = 0;
  int attribute_ = -1;  // the attribute last sent; -1 unknown
  int alternate_ = -1;  // the alternate character set is on (1), off (0), unknown (-1)
  std::string attribute_controls_[256];  // made when first needed
  bool cursor_visible_ = true;
  bool cursor_visibility_known_ = false;
  int cursor_style_ = -1;  // DECSCUSR number last sent
  std::string out_;
};

}  // namespace kintu
