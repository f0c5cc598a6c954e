// The colours of the menu's screens, named by what they paint: the high
// nibble is the background, the low one the text.
#pragma once

#include <cstdint>

namespace kintu {

constexpr uint8_t kTitleBarAttribute = 0x19;   // interior blanks, base window
constexpr uint8_t kTitleTextAttribute = 0x1F;  // border, title, date, time, Building notice
constexpr uint8_t kBackgroundAttribute = 0x10;
constexpr uint8_t kStatusLineAttribute = 0x5F;  // the bottom row, under every window
constexpr uint8_t kInfoWindowAttribute = 0x6F;
constexpr uint8_t kHelpAttribute = 0x2F;
constexpr uint8_t kDialogAttribute = 0x2F;  // the parameter dialogue
constexpr uint8_t kNoRoomAttribute = 0x4F;  // the message that a value did not fit
// The menu's pick list: interior, frame, header, bar, and two it leaves unused.
constexpr uint8_t kPickColours[6] = {0x17, 0x1F, 0x1E, 0x0E, 0x07, 0x0F};

}  // namespace kintu
