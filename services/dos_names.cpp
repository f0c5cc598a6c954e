/*
 * Compares file names and matches them against DOS wildcards. MatchesDosPattern cuts both texts at
 * their first dot and has MatchPart judge the two halves separately.
 */
#include "services/dos_names.h"

namespace kintu {
namespace {

bool MatchPart(const char* pattern, size_t pattern_length, const char* name, size_t name_length) {
  size_t at = 0;
  for (size_t i = 0; i < pattern_length; ++i) {
    char p = pattern[i];
    // Pattern characters behind a '*' in the same part are not looked at.
    if (p == '*') return true;
    if (p == '?') {
      if (at < name_length) ++at;
      continue;
    }
    if (at >= name_length || UpperNameChar(p) != UpperNameChar(name[at])) return false;
    ++at;
  }
  return at == name_length;
}

size_t FirstDot(const char* text, size_t length) {
  size_t dot = 0;
  while (dot < length && text[dot] != '.') ++dot;
  return dot;
}

}  // namespace

bool SameNameIgnoringCase(const char* a, size_t a_length, const char* b, size_t b_length) {
  if (a_length != b_length) return false;
  for (size_t i = 0; i < a_length; ++i) {
    if (UpperNameChar(a[i]) != UpperNameChar(b[i])) return false;
  }
  return true;
}

bool MatchesDosPattern(const char* pattern, size_t pattern_length, const char* name, size_t name_length) {
  size_t pattern_dot = FirstDot(pattern, pattern_length);
  size_t name_dot = FirstDot(name, name_length);
  // The extension starts after the dot; none where there is no dot.
  size_t pattern_ext = pattern_dot < pattern_length ? pattern_dot + 1 : pattern_length;
  // Without a dot the extension is empty, which '*' accepts: "*.*" matches "README". Later dots
  // stay in the extension, so "*.gz" does not match "a.tar.gz".
  size_t name_ext = name_dot < name_length ? name_dot + 1 : name_length;
  return MatchPart(pattern, pattern_dot, name, name_dot) &&
         MatchPart(pattern + pattern_ext, pattern_length - pattern_ext, name + name_ext, name_length - name_ext);
}

}  // namespace kintu
