// The code page 437 glyphs the screens draw, by name.
#pragma once

#include <cstdint>

namespace kintu {

constexpr uint8_t kGlyphArrowUp = 0x18;
constexpr uint8_t kGlyphArrowDown = 0x19;
constexpr uint8_t kGlyphArrowRight = 0x1A;
constexpr uint8_t kGlyphArrowLeft = 0x1B;
constexpr uint8_t kGlyphMediumShade = 0xB1;  // the menu's background
constexpr uint8_t kGlyphDarkShade = 0xB2;    // the scroll bar's slider
// A window frame: double lines across, single lines down.
constexpr uint8_t kGlyphFrameHorizontal = 0xCD;
constexpr uint8_t kGlyphFrameVertical = 0xB3;
constexpr uint8_t kGlyphFrameTopLeft = 0xD5;
constexpr uint8_t kGlyphFrameTopRight = 0xB8;
constexpr uint8_t kGlyphFrameBottomLeft = 0xD4;
constexpr uint8_t kGlyphFrameBottomRight = 0xBE;

}  // namespace kintu
