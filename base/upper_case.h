// Upper-casing of code page 437 text.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace kintu {

uint8_t UpperCaseChar(uint8_t character);
void UpperCaseText(ShortString& text);
ShortString UpperCased(ShortString text);

}  // namespace kintu
