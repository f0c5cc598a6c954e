/*
 * Independent string functions without shared state that quote a value for sh, test a variable
 * name and make bytes visible.
 */
#include "kintu_env/shell_text.h"

#include <cstdio>

namespace kintu {

std::string ShellQuote(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's gives 'it'\''s'.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool IsShellName(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

std::string Visible(const std::string& text) {
  std::string out;
  // Taken as unsigned, so that byte E9h gives \xE9, four characters that fit hex with the
  // terminating zero.
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace kintu
