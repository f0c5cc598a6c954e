// Terminal keys as PC key codes: the keys a terminal names (cursor, editing
// and function keys, characters) with the modifiers it reports, turned into
// the codes a PC BIOS gives for a US keyboard; and the key strings of the
// terminal's terminfo entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kintu {

// The key code of a key a PC keyboard has no code for: it is dropped.
constexpr uint16_t kNoKey = 0xFFFF;

// Modifiers as xterm numbers them in a sequence's parameter, less one.
constexpr uint8_t kShift = 1;
constexpr uint8_t kAlt = 2;
constexpr uint8_t kCtrl = 4;
constexpr uint8_t kMeta = 8;  // taken as Alt

enum class KeySymbol : uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kEnter, kEscape, kBackspace, kTab, kSpace, kBegin,
};

// Up to two codes for a key: Alt with anything but a letter or a function
// key is the Esc the terminal sends in front of the key, then the key.
struct PcCodes {
  uint8_t count = 0;
  uint16_t code[2] = {};
};

PcCodes SymbolCodes(KeySymbol symbol, uint8_t modifiers);
// F1 to F12; xterm's F13 and up are the shifted, Ctrl and Alt ones.
PcCodes FunctionCodes(int number, uint8_t modifiers);
// A character (Unicode code point, or a code page 437 byte when cp437 is
// true) with modifiers; control characters as the keys that type them.
PcCodes CharacterCodes(uint32_t character, uint8_t modifiers, bool cp437 = false);

// The keys of control sequences. Esc [ number ; modifiers ~ (the vt220's
// editing and function keys):
PcCodes TildeKeyCodes(uint16_t number, uint8_t modifiers);
// The final byte of Esc [ 1 ; modifiers X or Esc O X (cursor keys, Home,
// End, F1-F4); false for another byte.
bool LetterKeyCodes(char final_byte, uint8_t modifiers, PcCodes* codes);
// The keypad in application mode (Esc O p is 0 ...): the character, or -1.
int KeypadCharacter(char final_byte);
// The modifiers of a sequence's parameter (1 + Shift 1, Alt 2, Ctrl 4,
// Meta 8; Caps Lock and Num Lock above are no modifiers of a PC key).
uint8_t ModifiersOf(uint16_t parameter);
// A key of the progressive keyboard protocol: its code (Unicode, or one of
// the protocol's functional keys) with modifiers.
PcCodes ProtocolKeyCodes(uint32_t code, uint8_t modifiers);

// One key string of the terminfo entry and the PC code it gives.
struct KeyString {
  uint8_t length = 0;
  char bytes[15] = {};
  uint16_t code = kNoKey;
};

struct KeyStrings {
  static constexpr size_t kCapacity = 72;
  KeyString entries[kCapacity];
  uint8_t count = 0;
};

// Reads the key strings of the terminfo entry loaded by setupterm (the
// sequences that begin with Esc or CSI; a single byte decodes as itself).
void ReadTerminfoKeyStrings(KeyStrings* keys);

}  // namespace kintu
