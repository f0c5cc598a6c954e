// Short strings to and from std::string, for the tests' expectations.
#pragma once

#include <string>

#include "base/short_string.h"

namespace kintu {

// The first 255 characters of text.
ShortString Short(const std::string& text);
std::string Text(const ShortString& text);

}  // namespace kintu
