/*
 * One pass from left to right skips blanks, notes the sign and gathers an unsigned magnitude,
 * which is signed at the end. The result is stored only after the last character has passed.
 */
#include "base/parse_number.h"

namespace kintu {
namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ParseNumber(const ShortString& text, int32_t* value) {
  *value = 0;
  size_t i = 0;
  const size_t n = text.Length();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == n) return false;
  uint32_t magnitude = 0;
  if (text[i] == '$') {
    ++i;
    if (i == n) return false;
    for (size_t digits = 0; i < n; ++i, ++digits) {
      int d = HexDigit(text[i]);
      if (d < 0 || digits == 8) return false;  // at most 32 bits
      magnitude = magnitude << 4 | static_cast<uint32_t>(d);
    }
  } else {
    for (; i < n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      uint32_t next = magnitude * 10 + (text[i] - '0');
      // The first test catches a product that would wrap before it can mislead the second. So
      // 2147483647 passes and 2147483648 fails, even behind a minus, while $80000000 gives
      // -2147483648.
      if (magnitude > 214748364 || next >= 0x80000000u) return false;  // below 2^31
      magnitude = next;
    }
  }
  // Hexadecimal values use all 32 bits; negation wraps as a 32-bit register does.
  uint32_t bits = negative ? 0u - magnitude : magnitude;
  *value = static_cast<int32_t>(bits);
  return true;
}

}  // namespace kintu
