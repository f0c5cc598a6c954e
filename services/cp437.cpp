#include "services/cp437.h"

namespace kintu {
namespace {

// The standard IBM437 glyphs, the display glyphs of 01h-1Fh and 7Fh
// included; 00h shows as a blank.
constexpr uint16_t kUnicodeOf[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The decoder's state: the code point gathered so far in bits 0-20, the
// continuation bytes still to come in bits 21-22, the sequence's length in
// bits 23-24 (for the overlong test).
constexpr uint32_t kCodeMask = 0x1FFFFF;
constexpr int kPendingShift = 21;
// Two bits cannot hold a length of 4, so it is stored as 0 and turned back into 4 on reading. A
// fresh state of 0 is not mistaken for it, because its pending count is 0 too.
constexpr int kLengthShift = 23;

// The code must fit bits 0-20. The longest sequence just does: 3 bits from the lead byte and 3
// times 6 from the rest make 21.
uint32_t PackState(uint32_t code, uint32_t pending, uint32_t length) {
  return code | pending << kPendingShift | length << kLengthShift;
}

// The smallest code point a sequence of that many bytes may carry.
uint32_t SmallestOf(uint32_t length) { return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000; }

// The letter without its accent of U+00C0 to U+017F; 0 for none (the
// ligatures, thorn, eng's kin without one).
constexpr char kLatinBase[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY\0saaaaaaaceeeeiiiidnooooo\0ouuuuy\0y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi\0\0JjKkkLlLlLlLlLlNnNnNn\0NnOoOo"
    "Oo\0\0RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// One entry for each code point plus the literal's closing zero: a letter lost or added would
// shift all entries behind it.
static_assert(sizeof kLatinBase == 0x180 - 0xC0 + 1);

}  // namespace

int TransliterationOf(uint32_t code_point) {
  // A '\0' entry goes on to the switch, which has no case in this range, and so ends as -1.
  if (code_point >= 0xC0 && code_point < 0x180 && kLatinBase[code_point - 0xC0] != '\0') {
    return static_cast<uint8_t>(kLatinBase[code_point - 0xC0]);
  }
  switch (code_point) {
    case 0x00A6: return '|';
    case 0x00A8: case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return '"';
    case 0x00AF: case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
    case 0x2212: return '-';
    case 0x00B4: case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return '\'';
    case 0x00B8: return ',';
    case 0x00B9: return '1';
    case 0x00B3: return '3';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x2044: case 0x2215: return '/';
    default: return -1;
  }
}

int16_t TextCharacterOf(uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int16_t>(code_point);
  int character = UnicodeToCp437(code_point);
  if (character < 0) character = TransliterationOf(code_point);
  // Catches both -1 and the glyphs of control codes: U+2665 is found at 03h but gives '?', while
  // U+0141 has come through the transliteration as 'L'.
  return character < 0x20 ? int16_t{'?'} : static_cast<int16_t>(character);
}

int16_t DecodeUtf8Step(const void* /*context*/, uint32_t* state, uint8_t byte) {
  uint32_t pending = *state >> kPendingShift & 3;
  // Nothing pending means this byte starts a character.
  if (pending == 0) {
    *state = 0;
    if (byte < 0x80) return byte;
    // C0h and C1h are refused at once, as they could begin only overlong forms; lead bytes above
    // F4h would pass 10FFFFh.
    if (byte >= 0xC2 && byte <= 0xDF) *state = PackState(byte & 0x1Fu, 1, 2);
    else if (byte >= 0xE0 && byte <= 0xEF) *state = PackState(byte & 0x0Fu, 2, 3);
    else if (byte >= 0xF0 && byte <= 0xF4) *state = PackState(byte & 0x07u, 3, 0);
    else return kUtf8Invalid;
    return kUtf8More;
  }
  uint32_t length = *state >> kLengthShift & 3;
  if (length == 0) length = 4;
  // The byte that breaks a sequence is used up with it and not tried as the start of a new one.
  if ((byte & 0xC0) != 0x80) {
    *state = 0;
    return kUtf8Invalid;
  }
  // Each continuation byte adds six bits below those gathered: E2h 82h A7h goes 2h, 82h, 20A7h,
  // which TextCharacterOf turns into 9Eh.
  uint32_t code = (*state & kCodeMask) << 6 | (byte & 0x3Fu);
  if (--pending > 0) {
    *state = PackState(code, pending, length & 3);
    return kUtf8More;
  }
  *state = 0;
  // The lead byte alone cannot rule these out: E0h 80h 80h passes every earlier test but gives 0,
  // below the 800h a three-byte form must reach.
  if (code < SmallestOf(length) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return kUtf8Invalid;
  }
  return TextCharacterOf(code);
}

size_t EncodeTextUtf8(uint8_t character, char* out) {
  if (character < 0x80) {
    out[0] = static_cast<char>(character);
    return 1;
  }
  return EncodeUtf8(character, out);
}

uint16_t Cp437ToUnicode(uint8_t character) { return kUnicodeOf[character]; }

// The search is linear, up to 255 compares, so ASCII is answered first. It starts at 1, so the
// blank at entry 0 is never given as a result; code point 0 gives -1.
int UnicodeToCp437(uint32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  for (int i = 1; i < 256; ++i) {
    if (kUnicodeOf[i] == code_point) return i;
  }
  return -1;
}

// Three bytes are enough because every table value is below 10000h: B0h is U+2591 and becomes E2h
// 96h 91h. The caller provides the room; no closing zero is written.
size_t EncodeUtf8(uint8_t character, char* out) {
  uint32_t c = kUnicodeOf[character];
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | c >> 12);
  out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace kintu
