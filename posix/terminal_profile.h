// What the program needs to know about its terminal: the control strings
// from terminfo and the character set of the locale.
//
// A UTF-8 terminal shows code page 437 characters as their Unicode glyphs.
// Another locale gets its own byte for the glyph where its character set has
// one, else an ASCII look-alike ('+', '-', '|', '=' for frames, '#' for
// shades and blocks, arrows as '^' 'v' '<' '>') or '?'.
#pragma once

#include <cstdint>
#include <string>

namespace kintu {

struct TerminalProfile {
  // terminfo strings; move_cursor and set_cursor_style take parameters.
  std::string move_cursor;  // cup
  std::string clear_all;    // clear
  std::string hide_cursor;
  std::string show_cursor;
  std::string reset_attributes;  // sgr0
  std::string set_cursor_style;        // Ss (DECSCUSR), empty when unknown
  std::string reset_cursor_style;  // Se
  std::string keypad_on;         // smkx, as termkey sends it at its start
  std::string keypad_off;        // rmkx, sent when the program ends
  std::string wrap_off;    // rmam
  std::string wrap_on;     // smam
  // Writing the bottom-right cell scrolls the screen (auto margins without
  // the deferred wrap of xterm-like terminals).
  bool last_cell_scrolls = false;
  bool has_mouse = false;  // kmous
  bool utf8 = true;
  bool monochrome = false;
  // What the terminal gets for each code page 437 character.
  char glyph[256][4] = {};
  uint8_t glyph_length[256] = {};
  // Code page 437 byte of each byte 80h-FFh typed on a terminal that is not
  // UTF-8; 0 when the code page has no such character.
  uint8_t typed_high_byte[128] = {};
};

// Reads the capabilities of the terminal type (nullptr: $TERM) from
// terminfo, the character set from the current locale (LC_CTYPE must be set
// from the environment before) and NO_COLOR. False when terminfo knows the
// type but it cannot address the cursor; an unknown type is taken as an
// ANSI terminal.
bool LoadTerminalProfile(const char* term, TerminalProfile* profile);

// Fills the glyph tables for a character set name as nl_langinfo gives it.
void BuildGlyphTables(const char* codeset, TerminalProfile* profile);

// Reads the capabilities of the terminal type (nullptr: $TERM) from
// terminfo, the character set from the current locale (LC_CTYPE must be set
// from the environment before) and NO_COLOR. False when terminfo knows the
// type but it cannot address the cursor; an unknown type is taken as an
// ANSI terminal.
bool LoadTerminalProfile(const char* term, TerminalProfile* profile);

// Fills the glyph tables for a character set name as nl_langinfo gives it.
void BuildGlyphTables(const char* codeset, TerminalProfile* profile);

// A parameterised control string with its parameters filled in.
std::string FormatControl(const std::string& control, int first, int second = 0);

}  // namespace kintu
