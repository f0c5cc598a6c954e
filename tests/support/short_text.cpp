/*
 * Both directions pass a pointer and a length, so neither relies on a terminating zero.
 */
#include "tests/support/short_text.h"

namespace kintu {

ShortString Short(const std::string& text) { return ShortString(text.data(), text.size()); }

std::string Text(const ShortString& text) {
  return std::string(reinterpret_cast<const char*>(text.Data()), text.Length());
}

}  // namespace kintu
