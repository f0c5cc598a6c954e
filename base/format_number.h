// Numbers as decimal text.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace kintu {

// The digits right-aligned in width characters, filled on the left.
void AppendNumber(ShortString& text, uint32_t value, uint8_t width = 0, uint8_t fill = ' ');
ShortString Decimal(uint32_t value);

}  // namespace kintu
