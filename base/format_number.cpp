/*
 * Digits are split off from the lowest up into a buffer and appended in reverse, behind the fill.
 */
#include "base/format_number.h"

namespace kintu {

void AppendNumber(ShortString& text, uint32_t value, uint8_t width, uint8_t fill) {
  // Ten digits hold the largest value, 4294967295.
  uint8_t digits[10];
  uint8_t count = 0;
  do {
    digits[count++] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (uint8_t i = count; i < width; ++i) text.Append(fill);
  while (count > 0) text.Append(digits[--count]);
}

ShortString Decimal(uint32_t value) {
  ShortString text;
  AppendNumber(text, value);
  return text;
}

}  // namespace kintu
