// A screen as text: 25 lines of its 80 characters as UTF-8 (the code page
// 437 glyphs, 00h as a blank), then 25 lines of its 80 attributes as two
// upper-case hexadecimal digits each. Every line ends with "\n".
#pragma once

#include <string>

#include "textscreen/screen.h"

namespace kintu {

std::string DumpScreen(const Screen& screen);
// The characters of one row (1 to 25) as they are, code page 437 bytes.
std::string ScreenRowText(const Screen& screen, int row);
// Reads a dump back; false when the text is no dump of a screen.
bool ParseScreenDump(const std::string& text, Screen* screen);

}  // namespace kintu
