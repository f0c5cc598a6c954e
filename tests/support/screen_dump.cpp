/*
 * Turns a screen into text and back, so that it can be kept in a file and compared. All character
 * lines come before the first attribute line, and the parser fills the same cells in two passes in
 * that order. It is strict: a wrong length, an unknown character or a line too many makes it fail.
 */
#include "tests/support/screen_dump.h"

#include <sstream>

#include "services/cp437.h"

namespace kintu {
namespace {

// Decodes one UTF-8 sequence at text[*at]; false when it is broken.
bool DecodeUtf8(const std::string& text, size_t* at, uint32_t* code_point) {
  unsigned char lead = static_cast<unsigned char>(text[*at]);
  // Three bytes are enough, as every code page 437 glyph lies below U+10000. Longer sequences and
  // stray continuation bytes give -1.
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
  if (extra < 0 || *at + extra >= text.size()) return false;
  uint32_t value = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : (lead & 0x0F);
  for (int i = 1; i <= extra; ++i) {
    unsigned char next = static_cast<unsigned char>(text[*at + i]);
    if ((next & 0xC0) != 0x80) return false;
    // E2 95 94 grows from 2h to 95h to 2554h.
    value = value << 6 | (next & 0x3F);
  }
  *at += extra + 1;
  *code_point = value;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseCharacterLine(const std::string& line, Cell* row) {
  size_t at = 0;
  for (int column = 0; column < kScreenColumns; ++column) {
    uint32_t code_point = 0;
    if (at >= line.size() || !DecodeUtf8(line, &at, &code_point)) return false;
    // A blank is 20h outright, so a 00h that was dumped as a blank reads back as 20h.
    int character = code_point == 0x20 ? 0x20 : UnicodeToCp437(code_point);
    if (character < 0) return false;
    row[column].character = static_cast<uint8_t>(character);
  }
  // Anything after the 80th character makes the line invalid.
  return at == line.size();
}

bool ParseAttributeLine(const std::string& line, Cell* row) {
  if (line.size() != 2u * kScreenColumns) return false;
  for (int column = 0; column < kScreenColumns; ++column) {
    int high = HexDigit(line[2 * column]);
    int low = HexDigit(line[2 * column + 1]);
    if (high < 0 || low < 0) return false;
    // The digits "1F" give 1 << 4 | 15, which is 1Fh.
    row[column].attribute = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace

std::string ScreenRowText(const Screen& screen, int row) {
  std::string text;
  for (uint8_t column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(screen.At(static_cast<uint8_t>(row), column).character);
  }
  return text;
}

std::string DumpScreen(const Screen& screen) {
  std::string out;
  char glyph[4];
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      out.append(glyph, EncodeUtf8(screen.cells[row][column].character, glyph));
    }
    out += '\n';
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      uint8_t attribute = screen.cells[row][column].attribute;
      out += kHex[attribute >> 4];
      out += kHex[attribute & 0x0F];
    }
    out += '\n';
  }
  return out;
}

namespace {

// A line without its end, which a checkout may have turned into CR LF.
bool NextLine(std::istringstream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

// Writes straight into *screen, so after a false result it may hold part of the dump.
bool ParseScreenDump(const std::string& text, Screen* screen) {
  std::istringstream in(text);
  std::string line;
  for (int row = 0; row < kScreenRows; ++row) {
    if (!NextLine(in, &line) || !ParseCharacterLine(line, screen->cells[row])) return false;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    if (!NextLine(in, &line) || !ParseAttributeLine(line, screen->cells[row])) return false;
  }
  // The final line end starts no new line for getline, but even an empty 51st line fails here.
  return !NextLine(in, &line);
}

}  // namespace kintu
