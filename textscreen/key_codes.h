// PC key codes as a US keyboard BIOS gives them: scan code in the high byte,
// character in the low byte (0 for cursor and function keys).
#pragma once

#include <cstdint>

namespace kintu {

constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyPageUp = 0x4900;
constexpr uint16_t kKeyPageDown = 0x5100;
constexpr uint16_t kKeyInsert = 0x5200;
constexpr uint16_t kKeyDelete = 0x5300;
constexpr uint16_t kKeyCtrlLeft = 0x7300;
constexpr uint16_t kKeyCtrlRight = 0x7400;
constexpr uint16_t kKeyCtrlEnd = 0x7500;
constexpr uint16_t kKeyCtrlHome = 0x7700;
constexpr uint16_t kKeyF1 = 0x3B00;
constexpr uint16_t kKeyF2 = 0x3C00;
constexpr uint16_t kKeyF3 = 0x3D00;
constexpr uint16_t kKeyF4 = 0x3E00;
constexpr uint16_t kKeyF5 = 0x3F00;
constexpr uint16_t kKeyF6 = 0x4000;
constexpr uint16_t kKeyF7 = 0x4100;
constexpr uint16_t kKeyF8 = 0x4200;
constexpr uint16_t kKeyF9 = 0x4300;
constexpr uint16_t kKeyF10 = 0x4400;
constexpr uint16_t kKeyF11 = 0x8500;
constexpr uint16_t kKeyF12 = 0x8600;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyEscape = 0x011B;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyCtrlBreak = 0x0000;

// Pseudo keys of mouse button combinations (character 0).
constexpr uint16_t kMouseLeft = 0xEF00;
constexpr uint16_t kMouseRight = 0xEE00;
constexpr uint16_t kMouseLeftRight = 0xED00;
constexpr uint16_t kMouseMiddle = 0xEC00;
constexpr uint16_t kMouseLeftMiddle = 0xEB00;
constexpr uint16_t kMouseRightMiddle = 0xEA00;
constexpr uint16_t kMouseAll = 0xE900;

// US scan codes of the printable characters and control letters.
uint8_t ScanCodeOfCharacter(uint8_t character);
// The key code a US keyboard gives for a character (Ctrl-A..Z included).
uint16_t KeyCodeOfCharacter(uint8_t character);

}  // namespace kintu
