// What the program needs to know about its terminal: the control strings
// from terminfo and the character set of the locale.
//
// A UTF-8 terminal shows code page 437 characters as their Unicode glyphs.
// Another locale gets its own byte for the glyph where its character set has
// one, else the terminal's line-drawing character (terminfo's acsc) where it
// has one for the glyph, else an ASCII look-alike ('+', '-', '|', '=' for
// frames, '#' for shades and blocks, arrows as '^' 'v' '<' '>') or '?'.
//
// terminfo's padding ($<5>) is dropped from every string: the terminals of
// today need no delays, and the program runs the line without flow control.
#pragma once

#include <cstdint>
#include <string>

#include "posix/terminal_keys.h"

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
  std::string keypad_on;         // smkx, sent when input starts
  std::string keypad_off;        // rmkx, sent when the program ends
  std::string wrap_off;    // rmam
  std::string wrap_on;     // smam
  // Writing the bottom-right cell scrolls the screen (auto margins without
  // the deferred wrap of xterm-like terminals).
  bool last_cell_scrolls = false;
  bool has_mouse = false;  // kmous
  bool utf8 = true;
  // Palette colours the picture uses: 16, 8 (intensity shown as bold) or
  // 0, monochrome (NO_COLOR, fewer than 8 colours, no setaf and setab).
  int colours = 16;
  // setaf, setab, bold, rev and blink are the ANSI SGR codes: one combined
  // SGR sequence sets an attribute. Else they are sent one after another.
  bool ansi_attributes = true;
  std::string foreground_colour;  // setaf
  std::string background_colour;  // setab
  std::string bold;
  std::string reverse;  // rev
  std::string blink;
  // Line drawing: acsc pairs, the switches into and out of the alternate
  // set (smacs, rmacs) and what makes it ready (enacs).
  std::string line_drawing;
  std::string alternate_on;
  std::string alternate_off;
  std::string alternate_enable;
  // reset_attributes leaves the alternate set as well.
  bool reset_ends_alternate = false;
  // What the terminal gets for each code page 437 character; glyph_alternate
  // marks a glyph that is a line-drawing character of the alternate set.
  char glyph[256][4] = {};
  uint8_t glyph_length[256] = {};
  bool glyph_alternate[256] = {};
  bool uses_alternate = false;  // some glyph is one
  // Code page 437 byte of each byte 80h-FFh typed on a terminal that is not
  // UTF-8 (a transliteration where the code page lacks the character: Ł
  // gives L); 0 when there is neither.
  uint8_t typed_high_byte[128] = {};
  // The key strings of the terminfo entry (none for an unknown type).
  KeyStrings key_strings;
};

// Reads the capabilities of the terminal type (nullptr: $TERM) from
// terminfo, the character set from the current locale (LC_CTYPE must be set
// from the environment before) and NO_COLOR. False when terminfo knows the
// type but it cannot address the cursor; an unknown type is taken as an
// ANSI terminal with 16 colours.
bool LoadTerminalProfile(const char* term, TerminalProfile* profile);

// Fills the glyph tables for a character set name as nl_langinfo gives it,
// with the profile's line drawing where the character set is not UTF-8.
void BuildGlyphTables(const char* codeset, TerminalProfile* profile);

// The control string without terminfo's padding ($<5>, $<2*/>).
std::string WithoutPadding(const std::string& control);

// A parameterised control string with its parameters filled in, without
// padding.
std::string FormatControl(const std::string& control, int first, int second = 0);

}  // namespace kintu
