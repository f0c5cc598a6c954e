// The rules DOS file names follow on every host: letter case ignored in
// ASCII, the wildcards "?" and "*" of a directory search, and the order in
// which a search hands its names out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kintu {

// ASCII upper case: bytes above 7Fh stay as they are, since on a host's
// disk they are usually parts of UTF-8 names.
inline char UpperNameChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Whether two names are the same but for their letter case.
bool SameNameIgnoringCase(const char* a, size_t a_length, const char* b, size_t b_length);

// Whether name matches the search pattern: both split at their first dot
// into name and extension, as an 8.3 name; within a part "?" is any one
// character, or nothing once the part has ended, and "*" the rest of it.
// Letter case is ignored.
bool MatchesDosPattern(const char* pattern, size_t pattern_length, const char* name, size_t name_length);

// The order of the names a search gives: ascending by their bytes, taken
// unsigned; a name before every longer name it begins. Both end in a zero.
// Inline: a DOS host sorts in a loop of its own, where a call would cost.
inline int CompareNames(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace kintu
