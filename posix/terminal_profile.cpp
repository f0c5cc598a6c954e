#include "posix/terminal_profile.h"

#include <curses.h>
#include <iconv.h>
#include <langinfo.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

#include "services/cp437.h"

namespace kintu {
namespace {

bool Present(const char* value) { return value != nullptr && value != reinterpret_cast<const char*>(-1); }

std::string Capability(const char* name, const char* fallback) {
  char* value = tigetstr(name);
  if (!Present(value)) return fallback;
  return WithoutPadding(value);
}

// The padding at the start of the text ("$<" digits, a point, "*" or "/",
// ">"); 0 when there is none.
size_t PaddingLength(const std::string& text, size_t at) {
  if (text.compare(at, 2, "$<") != 0) return 0;
  size_t end = at + 2;
  bool digits = false;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) {
    digits = digits || text[end] != '.';
    ++end;
  }
  while (end < text.size() && (text[end] == '*' || text[end] == '/')) ++end;
  if (!digits || end >= text.size() || text[end] != '>') return 0;
  return end + 1 - at;
}

// The code of the terminal's alternate character set (as acsc names it)
// that draws a code page 437 glyph; 0 for none.
char LineDrawingCode(uint8_t c) {
  // B3h-DAh, the frames: each as the single line that joins the same sides
  // (the alternate set has no double lines).
  static constexpr char kFrames[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  static_assert(sizeof kFrames == 0xDA - 0xB3 + 2);
  if (c >= 0xB3 && c <= 0xDA) return kFrames[c - 0xB3];
  switch (c) {
    case 0xB0: case 0xB1: case 0xB2: return 'a';  // shades: the checkerboard
    case 0xDB: case 0xFE: return '0';             // solid block
    case 0x04: return '`';                        // diamond
    case 0xF8: return 'f';                        // degree
    case 0xF1: return 'g';                        // plus-minus
    case 0x07: case 0xF9: case 0xFA: return '~';  // bullet
    case 0x10: case 0x1A: return '+';             // right arrow
    case 0x11: case 0x1B: return ',';             // left arrow
    case 0x18: case 0x1E: return '-';             // up arrow
    case 0x19: case 0x1F: return '.';             // down arrow
    case 0xF3: return 'y';                        // less or equal
    case 0xF2: return 'z';                        // greater or equal
    case 0xE3: return '{';                        // pi
    case 0x9C: return '}';                        // pound sterling
    default: return 0;
  }
}

// ASCII look-alikes for the graphics of code page 437.
char AsciiLookAlike(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c == 0x00 || c == 0xFF) return ' ';
  if (c == 0xB3 || c == 0xBA) return '|';
  if (c == 0xC4) return '-';
  if (c == 0xCD) return '=';
  if ((c >= 0xB4 && c <= 0xDA && c != 0xB3 && c != 0xBA && c != 0xC4 && c != 0xCD)) return '+';
  if ((c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF) || c == 0xFE) return '#';
  switch (c) {
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x12: case 0x17: case 0x1D: return '|';
    case 0x07: case 0x09: case 0xF9: case 0xFA: return '.';
    case 0x1C: return 'L';
    case 0x7F: return '^';
    default: return '?';
  }
}

void SetGlyph(TerminalProfile* profile, int c, const char* bytes, size_t length) {
  std::memcpy(profile->glyph[c], bytes, length);
  profile->glyph_length[c] = static_cast<uint8_t>(length);
}

// Converts with iconv; false when the character set lacks the character.
bool Convert(iconv_t cd, const char* in, size_t in_length, char* out, size_t* out_length) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* source = const_cast<char*>(in);
  char* target = out;
  size_t target_left = *out_length;
  if (iconv(cd, &source, &in_length, &target, &target_left) == static_cast<size_t>(-1)) return false;
  *out_length = *out_length - target_left;
  return in_length == 0;
}

void BuildLegacyTables(const char* codeset, TerminalProfile* profile) {
  iconv_t to_local = iconv_open(codeset, "UTF-8");
  iconv_t from_local = iconv_open("UTF-8", codeset);
  for (int c = 0; c < 256; ++c) {
    char utf8[4];
    size_t utf8_length = EncodeUtf8(static_cast<uint8_t>(c), utf8);
    char local[4];
    size_t local_length = sizeof local;
    bool printable = c >= 0x20 && c < 0x7F;
    if (!printable && c != 0 && to_local != reinterpret_cast<iconv_t>(-1) &&
        Convert(to_local, utf8, utf8_length, local, &local_length) && local_length == 1 &&
        static_cast<uint8_t>(local[0]) >= 0x80) {
      SetGlyph(profile, c, local, 1);
    } else {
      char look_alike = AsciiLookAlike(static_cast<uint8_t>(c));
      SetGlyph(profile, c, &look_alike, 1);
    }
  }
  for (int byte = 0x80; byte < 0x100; ++byte) {
    profile->typed_high_byte[byte - 0x80] = 0;
    if (from_local == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(byte);
    unsigned char out[4];
    size_t out_length = sizeof out;
    if (!Convert(from_local, &in, 1, reinterpret_cast<char*>(out), &out_length)) continue;
    uint32_t code_point = out[0];
    if (out_length == 2) code_point = (out[0] & 0x1Fu) << 6 | (out[1] & 0x3Fu);
    if (out_length == 3) code_point = (out[0] & 0x0Fu) << 12 | (out[1] & 0x3Fu) << 6 | (out[2] & 0x3Fu);
    int cp437 = code_point >= 0x80 ? UnicodeToCp437(code_point) : -1;
    if (cp437 < 0 && code_point >= 0x80) cp437 = TransliterationOf(code_point);  // Ł typed gives L
    if (cp437 > 0) profile->typed_high_byte[byte - 0x80] = static_cast<uint8_t>(cp437);
  }
  if (to_local != reinterpret_cast<iconv_t>(-1)) iconv_close(to_local);
  if (from_local != reinterpret_cast<iconv_t>(-1)) iconv_close(from_local);
}

// A glyph for which the character set has no byte of its own is drawn
// with the terminal's line drawing where it has the piece.
void ApplyLineDrawing(TerminalProfile* profile) {
  if (profile->alternate_on.empty() || profile->alternate_off.empty()) return;
  char drawn_as[128] = {};
  const std::string& pairs = profile->line_drawing;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    auto code = static_cast<unsigned char>(pairs[i]);
    if (code < 128) drawn_as[code] = pairs[i + 1];
  }
  for (int c = 0; c < 256; ++c) {
    bool own_byte = static_cast<uint8_t>(profile->glyph[c][0]) >= 0x80;
    char code = LineDrawingCode(static_cast<uint8_t>(c));
    if ((c >= 0x20 && c < 0x7F) || own_byte || code == 0 || drawn_as[static_cast<int>(code)] == 0) continue;
    SetGlyph(profile, c, &drawn_as[static_cast<int>(code)], 1);
    profile->glyph_alternate[c] = true;
    profile->uses_alternate = true;
  }
  const std::string& off = profile->alternate_off;
  profile->reset_ends_alternate = profile->reset_attributes.find(off) != std::string::npos;
  if (profile->uses_alternate && !profile->reset_ends_alternate) {
    // The reset at the end never leaves the terminal drawing lines.
    profile->reset_attributes += off;
    profile->reset_ends_alternate = true;
  }
}

// The palette colours terminfo offers the picture; 0: monochrome.
int PaletteColours() {
  if (!Present(tigetstr("setaf")) || !Present(tigetstr("setab"))) return 0;
  int colours = tigetnum("colors");
  // With direct colour (RGB) only the numbers 0-7 are palette colours.
  if (colours >= 16 && tigetflag("RGB") <= 0) return 16;
  return colours >= 8 ? 8 : 0;
}

std::string AnsiSgr(int code) { return "\x1b[" + std::to_string(code) + "m"; }

// setaf and setab as nearly every terminfo entry has them, and the colours
// (from 0 on) for which each gives the ANSI SGR codes, as tiparm makes them.
struct ColourForm {
  bool foreground;
  const char* form;
  int ansi_colours;
};
constexpr ColourForm kColourForms[] = {
    // xterm-256color and the like
    {true, "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 16},
    {false, "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m", 8},
    // xterm, linux, screen: eight colours
    {true, "\x1b[3%p1%dm", 8},
    {false, "\x1b[4%p1%dm", 8},
    // what an unknown terminal type is given
    {true, "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m", 16},
};

// setaf (foreground) or setab gives the ANSI SGR codes for the first
// `colours` colours. A known form is taken as it is; another is formatted
// for each colour (tiparm costs a few thousand instructions a call).
bool AnsiColours(const std::string& form, bool foreground, int colours) {
  for (const ColourForm& known : kColourForms) {
    if (known.foreground == foreground && known.ansi_colours >= colours && form == known.form) return true;
  }
  for (int n = 0; n < colours; ++n) {
    int code = foreground ? (n < 8 ? 30 + n : 90 + n - 8) : 40 + n;
    if (FormatControl(form, n) != AnsiSgr(code)) return false;
  }
  return true;
}

// The strings the picture needs are the ANSI SGR codes.
bool AnsiAttributes(const TerminalProfile& profile) {
  if (profile.blink != AnsiSgr(5)) return false;
  if (profile.colours == 0) return profile.reverse == AnsiSgr(7) && profile.bold == AnsiSgr(1);
  if (profile.colours == 8 && profile.bold != AnsiSgr(1)) return false;
  return AnsiColours(profile.foreground_colour, true, profile.colours) &&
         AnsiColours(profile.background_colour, false, 8);
}

// Colours and attributes from terminfo, as the picture uses them.
void LoadAttributes(TerminalProfile* profile) {
  profile->colours = PaletteColours();
  profile->foreground_colour = Capability("setaf", "");
  profile->background_colour = Capability("setab", "");
  profile->bold = Capability("bold", "");
  profile->reverse = Capability("rev", "");
  profile->blink = Capability("blink", "");
  bool drawing = Present(tigetstr("acsc")) && Present(tigetstr("smacs")) && Present(tigetstr("rmacs"));
  profile->line_drawing = drawing ? Capability("acsc", "") : "";
  profile->alternate_on = drawing ? Capability("smacs", "") : "";
  profile->alternate_off = drawing ? Capability("rmacs", "") : "";
  profile->alternate_enable = drawing ? Capability("enacs", "") : "";
}

// What nearly every terminal understands.
void LoadAnsiAttributes(TerminalProfile* profile) {
  profile->colours = 16;
  profile->foreground_colour = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
  profile->background_colour = "\x1b[4%p1%dm";
  profile->bold = AnsiSgr(1);
  profile->reverse = AnsiSgr(7);
  profile->blink = AnsiSgr(5);
  profile->line_drawing.clear();
  profile->alternate_on.clear();
  profile->alternate_off.clear();
  profile->alternate_enable.clear();
}

}  // namespace

void BuildGlyphTables(const char* codeset, TerminalProfile* profile) {
  profile->utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::memset(profile->glyph_alternate, 0, sizeof profile->glyph_alternate);
  profile->uses_alternate = false;
  if (profile->utf8) {
    for (int c = 0; c < 256; ++c) {
      char utf8[4];
      SetGlyph(profile, c, utf8, EncodeUtf8(static_cast<uint8_t>(c), utf8));
    }
    return;
  }
  BuildLegacyTables(codeset != nullptr ? codeset : "ANSI_X3.4-1968", profile);
  ApplyLineDrawing(profile);
}

bool LoadTerminalProfile(const char* term, TerminalProfile* profile) {
  int error = 0;
  bool known = setupterm(term, -1, &error) == OK;
  if (known) {
    if (!Present(tigetstr("cup"))) {
      del_curterm(cur_term);
      return false;
    }
    profile->last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    const char* mouse = key_mouse;  // read in place: a lookup by name costs a search
    profile->has_mouse = mouse != nullptr && mouse != reinterpret_cast<char*>(-1) && *mouse != '\0';
    ReadTerminfoKeyStrings(&profile->key_strings);
  }
  // An unknown terminal type: the ANSI sequences that nearly every terminal understands.
  profile->move_cursor = known ? Capability("cup", "") : "\x1b[%i%p1%d;%p2%dH";
  profile->clear_all = known ? Capability("clear", "\x1b[H\x1b[2J") : "\x1b[H\x1b[2J";
  profile->hide_cursor = known ? Capability("civis", "") : "\x1b[?25l";
  profile->show_cursor = known ? Capability("cnorm", "") : "\x1b[?25h";
  profile->reset_attributes = known ? Capability("sgr0", "\x1b[m") : "\x1b[m";
  profile->set_cursor_style = known ? Capability("Ss", "") : "";
  profile->reset_cursor_style = known ? Capability("Se", "") : "";
  profile->keypad_on = known ? Capability("smkx", "") : "";
  profile->keypad_off = known ? Capability("rmkx", "") : "";
  profile->wrap_off = known ? Capability("rmam", "") : "";
  profile->wrap_on = known ? Capability("smam", "") : "";
  if (known) {
    LoadAttributes(profile);
  } else {
    LoadAnsiAttributes(profile);
  }
  // Everything needed is copied: the loaded entry is not kept.
  if (known) del_curterm(cur_term);
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') profile->colours = 0;
  profile->ansi_attributes = AnsiAttributes(*profile);
  BuildGlyphTables(nl_langinfo(CODESET), profile);
  return true;
}

std::string WithoutPadding(const std::string& control) {
  std::string plain;
  plain.reserve(control.size());
  for (size_t at = 0; at < control.size();) {
    size_t padding = PaddingLength(control, at);
    if (padding > 0) {
      at += padding;
    } else {
      plain += control[at++];
    }
  }
  return plain;
}

std::string FormatControl(const std::string& control, int first, int second) {
  if (control.empty()) return "";
  const char* formatted = tiparm(control.c_str(), first, second);
  return formatted != nullptr ? WithoutPadding(formatted) : "";
}

}  // namespace kintu
