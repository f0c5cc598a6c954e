// Whole numbers as the program reads them from arguments, file names and
// files: optional blanks, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing behind.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace kintu {

// True and the value on success; false with *value = 0 on failure.
bool ParseNumber(const ShortString& text, int32_t* value);

}  // namespace kintu
