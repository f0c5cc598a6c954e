#include "base/upper_case.h"

namespace kintu {
namespace {

// Upper-case forms of 81h to A7h; every other code above 7Fh stays.
constexpr uint8_t kAccentedUpper[0xA7 - 0x81 + 1] = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45,  // 81-8A
    0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99,  // 8B-94
    0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E,  // 95-9E
    0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,        // 9F-A7
};

}  // namespace

uint8_t UpperCaseChar(uint8_t character) {
  if (character >= 'a' && character <= 'z') return static_cast<uint8_t>(character - 32);
  if (character >= 0x81 && character <= 0xA7) return kAccentedUpper[character - 0x81];
  return character;
}

void UpperCaseText(ShortString& text) {
  for (size_t i = 0; i < text.Length(); ++i) text[i] = UpperCaseChar(text[i]);
}

ShortString UpperCased(ShortString text) {
  UpperCaseText(text);
  return text;
}

}  // namespace kintu
