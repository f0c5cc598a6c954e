// kintu-env's text for sh: quoted values that sh reads back byte for byte,
// the names it exports, and bytes shown safely on a terminal.
#include "kintu_env/shell_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kintu {
namespace {

// What sh makes of the quoted text as the argument of printf %s.
std::string ReadBackBySh(const std::string& quoted) {
  // Two shells read this text. popen's shell undoes the outer quoting and passes the command to a
  // second sh, which undoes the quoting under test, so ShellQuote has to hold at both levels.
  std::string command = "printf %s " + quoted;
  std::string script = "sh -c " + ShellQuote(command);
  FILE* pipe = popen(script.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = pclose(pipe);
  // The marker equals no value in the table, so a failing shell shows up as a mismatch.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<sh failed>";
  return out;
}

TEST(ShellTextTest, QuotedValuesComeBackFromShUnchanged) {
  struct Case {
    std::string value;
    std::string quoted;
  };
  // Inside single quotes sh takes every byte literally except the quote itself. That one is
  // written by closing the quotes, adding an escaped quote and opening them again: it's becomes
  // 'it'\''s'. The empty value still needs '' or the argument would vanish.
  const Case cases[] = {
      {"", "''"},
      {"plain", "'plain'"},
      {"two words", "'two words'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"''", "''\\'''\\'''"},
      {"$HOME `id` $(id) ${X}", "'$HOME `id` $(id) ${X}'"},
      {"a\\b \\' \\n", "'a\\b \\'\\'' \\n'"},
      {"; rm -rf x & | > < * ? [a] ~ # !", "'; rm -rf x & | > < * ? [a] ~ # !'"},
      {"line\nbreak\ttab\r", "'line\nbreak\ttab\r'"},
      {"-n", "'-n'"},
      {"\xC3\xA9\x01\x7F\xFF", "'\xC3\xA9\x01\x7F\xFF'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ShellQuote(c.value), c.quoted);
    EXPECT_EQ(ReadBackBySh(ShellQuote(c.value)), c.value);
  }
}

TEST(ShellTextTest, NamesShCanExport) {
  struct Case {
    const char* name;
    bool accepted;
  };
  // A name takes ASCII letters, digits and underscores and may not start with a digit, so the two
  // UTF-8 bytes C3 84 are refused.
  const Case cases[] = {
      {"PATH", true},  {"_", true},     {"a1_B2", true},  {"_9", true},
      {"", false},     {"9A", false},   {"A-B", false},   {"A.B", false},
      {"A B", false},  {"A=B", false},  {"\xC3\x84", false}, {"$A", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShellName(c.name), c.accepted) << c.name;
}

TEST(ShellTextTest, VisibleEscapesAllButPrintableAscii) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The backslash is doubled so that a literal one can't be mistaken for the start of an escape.
  // The explicit length 6 keeps the leading zero byte, at which a plain C string would end. Bytes
  // are escaped one by one, so a two-byte UTF-8 character gives two escapes.
  const Case cases[] = {
      {"NAME=value ~!", "NAME=value ~!"},
      {"a\\b", "a\\\\b"},
      {std::string("\0\x01\x1B[2J", 6), "\\x00\\x01\\x1B[2J"},
      {"\x7F\xC3\xA9", "\\x7F\\xC3\\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Visible(c.text), c.shown);
}

}  // namespace
}  // namespace kintu
