// Code page 437 and Unicode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kintu {

uint16_t Cp437ToUnicode(uint8_t character);
// The code page 437 byte of a code point, -1 when the code page has none.
// Printable ASCII maps to itself; 01h-1Fh and 7Fh only through their glyphs.
int UnicodeToCp437(uint32_t code_point);
// The printable ASCII character that stands in for a code point without a
// glyph of its own (the letter without its accent: U+0141 gives "L"; plain
// quotes and dashes for the typographic ones); -1 when there is none.
int TransliterationOf(uint32_t code_point);
// The code page 437 byte that text read takes for a code point: its glyph's
// byte, else its transliteration, else "?" (also for a glyph that stands on
// a control code, which a file or a value would take as a line end or the
// end of the file).
int16_t TextCharacterOf(uint32_t code_point);
// Writes the character's UTF-8 form (1 to 3 bytes) and gives its length.
size_t EncodeUtf8(uint8_t character, char* out);

// Text that crosses the program's edge where the host's text is UTF-8.
// DecodeUtf8Step takes UTF-8 one byte at a time (the context is not used);
// *state starts at 0 and is 0 again after each whole character. It gives
// TextCharacterOf the character the byte completes, kUtf8More while the
// character is incomplete, kUtf8Invalid for a byte that cannot stand there
// (the state is then 0 again). Overlong forms, surrogates and code points
// past 10FFFFh are invalid.
constexpr int16_t kUtf8More = -1;
constexpr int16_t kUtf8Invalid = -2;
int16_t DecodeUtf8Step(const void* context, uint32_t* state, uint8_t byte);
// The character as text that leaves the program: ASCII and the control codes
// as they are (a value's Backspace stays one), every other code as the UTF-8
// form of its glyph. Gives the length, 1 to 3.
size_t EncodeTextUtf8(uint8_t character, char* out);

}  // namespace kintu
