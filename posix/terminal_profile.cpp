#include "posix/terminal_profile.h"

#include <curses.h>
#include <iconv.h>
#include <langinfo.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

#include "textscreen/cp437.h"

namespace kintu {
namespace {

std::string Capability(const char* name, const char* fallback) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return fallback;
  return value;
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
    if (cp437 > 0) profile->typed_high_byte[byte - 0x80] = static_cast<uint8_t>(cp437);
  }
  if (to_local != reinterpret_cast<iconv_t>(-1)) iconv_close(to_local);
  if (from_local != reinterpret_cast<iconv_t>(-1)) iconv_close(from_local);
}

}  // namespace

void BuildGlyphTables(const char* codeset, TerminalProfile* profile) {
  profile->utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  if (profile->utf8) {
    for (int c = 0; c < 256; ++c) {
      char utf8[4];
      SetGlyph(profile, c, utf8, EncodeUtf8(static_cast<uint8_t>(c), utf8));
    }
    return;
  }
  BuildLegacyTables(codeset != nullptr ? codeset : "ANSI_X3.4-1968", profile);
}

bool LoadTerminalProfile(const char* term, TerminalProfile* profile) {
  int error = 0;
  bool known = setupterm(term, -1, &error) == OK;
  if (known) {
    if (tigetstr("cup") == nullptr || tigetstr("cup") == reinterpret_cast<char*>(-1)) return false;
    profile->last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    char* mouse = tigetstr("kmous");
    profile->has_mouse = mouse != nullptr && mouse != reinterpret_cast<char*>(-1) && *mouse != '\0';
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
  // Everything needed is copied: the loaded entry is not kept.
  if (known) del_curterm(cur_term);
  const char* no_color = std::getenv("NO_COLOR");
  profile->monochrome = no_color != nullptr && *no_color != '\0';
  BuildGlyphTables(nl_langinfo(CODESET), profile);
  return true;
}

std::string FormatControl(const std::string& control, int first, int second) {
  const char* formatted = tiparm(control.c_str(), first, second);
  return formatted != nullptr ? formatted : "";
}

}  // namespace kintu
