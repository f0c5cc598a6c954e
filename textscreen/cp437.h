// Code page 437 and Unicode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kintu {

uint16_t Cp437ToUnicode(uint8_t character);
// The code page 437 byte of a code point, -1 when the code page has none.
// Printable ASCII maps to itself; 01h-1Fh and 7Fh only through their glyphs.
int UnicodeToCp437(uint32_t code_point);
// Writes the character's UTF-8 form (1 to 3 bytes) and gives its length.
size_t EncodeUtf8(uint8_t character, char* out);

}  // namespace kintu
