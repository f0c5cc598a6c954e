#include "posix/terminal_keys.h"

#include <curses.h>
#include <term.h>

#include <cstring>

#include "services/cp437.h"
#include "textscreen/key_codes.h"

namespace kintu {
namespace {

// Cursor and editing keys: plain, with Ctrl.
struct SymbolCode {
  uint16_t plain;
  uint16_t ctrl;
};

constexpr SymbolCode kSymbolCodes[] = {
    {kKeyUp, 0x8D00},       {kKeyDown, 0x9100},    {kKeyLeft, kKeyCtrlLeft},
    {kKeyRight, kKeyCtrlRight}, {kKeyHome, kKeyCtrlHome}, {kKeyEnd, kKeyCtrlEnd},
    {kKeyPageUp, 0x8400},   {kKeyPageDown, 0x7600}, {kKeyInsert, 0x9200},
    {kKeyDelete, 0x9300},   {kKeyEnter, 0x1C0A},   {kKeyEscape, kKeyEscape},
    {kKeyBackspace, kKeyBackspace}, {kKeyTab, kKeyTab}, {0x3920, 0x0300},
    {kNoKey, kNoKey},  // the keypad's middle key
};

// Scan codes of F1-F12: plain, with Shift, with Ctrl, with Alt.
constexpr uint8_t kFunctionScan[12][4] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

bool HasAlt(uint8_t modifiers) { return (modifiers & (kAlt | kMeta)) != 0; }

PcCodes One(uint16_t code) {
  PcCodes codes;
  if (code != kNoKey) {
    codes.count = 1;
    codes.code[0] = code;
  }
  return codes;
}

// The terminal's Alt is an Esc in front of the key: Esc typed just before
// another key, or twice, looks the same and is taken as such.
PcCodes WithAlt(uint16_t code, uint8_t modifiers) {
  if (!HasAlt(modifiers) || code == kNoKey) return One(code);
  PcCodes codes;
  codes.count = 2;
  codes.code[0] = kKeyEscape;
  codes.code[1] = code;
  return codes;
}

// Control characters past Ctrl-Z as a PC keyboard gives them.
uint16_t ControlPunctuationCode(uint32_t character) {
  switch (character) {
    case '\\': return kKeyCtrlBreak;
    case ']': return 0x1A1D;
    case '^': case '6': return 0x071E;
    case '_': case '-': return 0x0C1F;
    case '@': case '2': case ' ': return 0x0300;
    default: return kNoKey;
  }
}

// A control character as the key that types it.
uint16_t ControlByteCode(uint8_t byte) {
  switch (byte) {
    case 0x00: return 0x0300;
    case 0x08: case 0x7F: return kKeyBackspace;
    case 0x1C: return kKeyCtrlBreak;
    case 0x1D: return 0x1A1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: return KeyCodeOfCharacter(byte);
  }
}

uint16_t PlainCharacterCode(uint32_t character, bool cp437) {
  if (character < 0x20 || character == 0x7F) return ControlByteCode(static_cast<uint8_t>(character));
  if (character < 0x7F || (cp437 && character <= 0xFF)) {
    return KeyCodeOfCharacter(static_cast<uint8_t>(character));
  }
  int mapped = UnicodeToCp437(character);
  if (mapped < 0) mapped = TransliterationOf(character);  // Ł gives L
  return mapped < 0 ? kNoKey : KeyCodeOfCharacter(static_cast<uint8_t>(mapped));
}

bool IsLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

PcCodes SymbolCodes(KeySymbol symbol, uint8_t modifiers) {
  const SymbolCode& entry = kSymbolCodes[static_cast<int>(symbol)];
  if (symbol == KeySymbol::kTab && (modifiers & kShift) != 0) return WithAlt(0x0F00, modifiers);
  return WithAlt((modifiers & kCtrl) != 0 ? entry.ctrl : entry.plain, modifiers);
}

PcCodes FunctionCodes(int number, uint8_t modifiers) {
  int column = 0;
  if (number > 12) {
    int group = (number - 1) / 12;
    column = group == 1 ? 1 : group == 2 ? 2 : group == 4 ? 3 : -1;
    number = (number - 1) % 12 + 1;
  }
  if (number < 1 || column < 0) return PcCodes();
  if (modifiers & kShift) column = 1;
  if (modifiers & kCtrl) column = 2;
  if (HasAlt(modifiers)) column = 3;
  return One(static_cast<uint16_t>(kFunctionScan[number - 1][column] << 8));
}

PcCodes CharacterCodes(uint32_t character, uint8_t modifiers, bool cp437) {
  bool ctrl = (modifiers & kCtrl) != 0;
  if (HasAlt(modifiers) && !ctrl && IsLetter(character)) {
    // Alt with a letter gives the letter's scan code and no character.
    return One(static_cast<uint16_t>(ScanCodeOfCharacter(static_cast<uint8_t>(character)) << 8));
  }
  uint16_t code = kNoKey;
  if (ctrl && IsLetter(character)) {
    code = KeyCodeOfCharacter(static_cast<uint8_t>((character | 0x20) - 'a' + 1));
  } else if (ctrl) {
    code = ControlPunctuationCode(character);
  } else {
    code = PlainCharacterCode(character, cp437);
  }
  return WithAlt(code, modifiers);
}

// Keys of the vt220 form, Esc [ number ~.
PcCodes TildeKeyCodes(uint16_t number, uint8_t modifiers) {
  switch (number) {
    case 1: case 7: return SymbolCodes(KeySymbol::kHome, modifiers);
    case 2: return SymbolCodes(KeySymbol::kInsert, modifiers);
    case 3: return SymbolCodes(KeySymbol::kDelete, modifiers);
    case 4: case 8: return SymbolCodes(KeySymbol::kEnd, modifiers);
    case 5: return SymbolCodes(KeySymbol::kPageUp, modifiers);
    case 6: return SymbolCodes(KeySymbol::kPageDown, modifiers);
    default: break;
  }
  // F1-F20 with the gaps of the vt220's keyboard.
  static constexpr uint8_t kFunctionOf[35] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,
                                              2,  3,  4,  5,  0,  6,  7,  8,  9,  10, 0,  11,
                                              12, 13, 14, 0,  15, 16, 0,  17, 18, 19, 20};
  if (number >= sizeof kFunctionOf || kFunctionOf[number] == 0) return PcCodes();
  return FunctionCodes(kFunctionOf[number], modifiers);
}

// The final byte of a cursor or function key: Esc [ 1 ; mods X or Esc O X.
bool LetterKeyCodes(char final_byte, uint8_t modifiers, PcCodes* codes) {
  switch (final_byte) {
    case 'A': *codes = SymbolCodes(KeySymbol::kUp, modifiers); return true;
    case 'B': *codes = SymbolCodes(KeySymbol::kDown, modifiers); return true;
    case 'C': *codes = SymbolCodes(KeySymbol::kRight, modifiers); return true;
    case 'D': *codes = SymbolCodes(KeySymbol::kLeft, modifiers); return true;
    case 'H': *codes = SymbolCodes(KeySymbol::kHome, modifiers); return true;
    case 'F': *codes = SymbolCodes(KeySymbol::kEnd, modifiers); return true;
    case 'E': *codes = PcCodes(); return true;  // the keypad's middle key
    case 'P': case 'Q': case 'R': case 'S':
      *codes = FunctionCodes(final_byte - 'P' + 1, modifiers);
      return true;
    default: return false;
  }
}

// The keypad in application mode (Esc O p is 0 ...), as the characters.
int KeypadCharacter(char final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return '0' + (final_byte - 'p');
  static constexpr char kOthers[] = "*+,-./";
  if (final_byte >= 'j' && final_byte <= 'o') return kOthers[final_byte - 'j'];
  return final_byte == 'X' ? '=' : -1;
}

// The modifiers of a key sequence's parameter (1 + Shift 1, Alt 2, Ctrl 4,
// Meta 8; Caps Lock and Num Lock above are not modifiers of a PC key).
uint8_t ModifiersOf(uint16_t parameter) {
  return parameter >= 1 ? static_cast<uint8_t>((parameter - 1) & 0x0F) : 0;
}

namespace {

// The functional keys of the progressive keyboard protocol that a PC has.
PcCodes ProtocolFunctionalCodes(uint32_t code, uint8_t modifiers) {
  if (code >= 57399 && code <= 57408) return CharacterCodes('0' + (code - 57399), modifiers);
  if (code >= 57376 && code <= 57398) return FunctionCodes(static_cast<int>(code - 57376 + 13), modifiers);
  static constexpr char kKeypadText[] = "./*-+";
  if (code >= 57409 && code <= 57413) return CharacterCodes(static_cast<uint8_t>(kKeypadText[code - 57409]), modifiers);
  static constexpr KeySymbol kKeypadSymbols[] = {
      KeySymbol::kEnter, KeySymbol::kBegin /* = */, KeySymbol::kBegin /* separator */,
      KeySymbol::kLeft, KeySymbol::kRight, KeySymbol::kUp, KeySymbol::kDown, KeySymbol::kPageUp,
      KeySymbol::kPageDown, KeySymbol::kHome, KeySymbol::kEnd, KeySymbol::kInsert,
      KeySymbol::kDelete, KeySymbol::kBegin};
  if (code == 57415) return CharacterCodes('=', modifiers);
  if (code >= 57414 && code <= 57427) return SymbolCodes(kKeypadSymbols[code - 57414], modifiers);
  return PcCodes();  // media keys, modifier keys and the like
}

}  // namespace

// A key of the progressive keyboard protocol: Esc [ code ; modifiers u.
PcCodes ProtocolKeyCodes(uint32_t code, uint8_t modifiers) {
  switch (code) {
    case 27: return SymbolCodes(KeySymbol::kEscape, modifiers);
    case 13: return SymbolCodes(KeySymbol::kEnter, modifiers);
    case 9: return SymbolCodes(KeySymbol::kTab, modifiers);
    case 127: case 8: return SymbolCodes(KeySymbol::kBackspace, modifiers);
    case 32: return SymbolCodes(KeySymbol::kSpace, modifiers);
    default: break;
  }
  if (code >= 57344 && code <= 63743) return ProtocolFunctionalCodes(code, modifiers);
  // Shift with a letter, as a key of its own.
  if ((modifiers & kShift) != 0 && code >= 'a' && code <= 'z') code -= 0x20;
  return CharacterCodes(code, modifiers);
}

namespace {

void AddKeyString(KeyStrings* keys, const char* value, uint16_t code) {
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
  size_t length = std::strlen(value);
  bool sequence = value[0] == '\x1b' || static_cast<uint8_t>(value[0]) == 0x9B;
  if (!sequence || length < 2 || length > sizeof(KeyString::bytes)) return;
  if (keys->count == KeyStrings::kCapacity) return;
  KeyString& entry = keys->entries[keys->count++];
  entry.length = static_cast<uint8_t>(length);
  std::memcpy(entry.bytes, value, length);
  entry.code = code;
}

}  // namespace

void ReadTerminfoKeyStrings(KeyStrings* keys) {
  keys->count = 0;
  // The entry's strings are read in place (term.h's names index them):
  // looking each up by name costs more than the rest of the start.
  const struct {
    const char* value;
    uint16_t code;
  } standard[] = {
      {key_up, kKeyUp},       {key_down, kKeyDown},     {key_left, kKeyLeft},
      {key_right, kKeyRight}, {key_home, kKeyHome},     {key_end, kKeyEnd},
      {key_ppage, kKeyPageUp}, {key_npage, kKeyPageDown}, {key_ic, kKeyInsert},
      {key_dc, kKeyDelete},   {key_enter, kKeyEnter},   {key_btab, 0x0F00},
      {key_find, kKeyHome},   {key_select, kKeyEnd},    {key_beg, kNoKey},
  };
  for (const auto& key : standard) AddKeyString(keys, key.value, key.code);
  // F1-F12, then the shifted (F13-F24), Ctrl (F25-F36) and Alt (F49-F60) ones.
  const char* const functions[] = {key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10, key_f11, key_f12, key_f13, key_f14, key_f15, key_f16, key_f17, key_f18, key_f19, key_f20, key_f21, key_f22, key_f23, key_f24, key_f25, key_f26, key_f27, key_f28, key_f29, key_f30, key_f31, key_f32, key_f33, key_f34, key_f35, key_f36, key_f37, key_f38, key_f39, key_f40, key_f41, key_f42, key_f43, key_f44, key_f45, key_f46, key_f47, key_f48, key_f49, key_f50, key_f51, key_f52, key_f53, key_f54, key_f55, key_f56, key_f57, key_f58, key_f59, key_f60};
  for (int number = 1; number <= 60; ++number) {
    PcCodes codes = FunctionCodes(number, 0);
    if (codes.count == 1) AddKeyString(keys, functions[number - 1], codes.code[0]);
  }
  // Ctrl with the cursor and editing keys: names of xterm's extensions.
  static constexpr struct {
    const char* name;
    uint16_t code;
  } kExtended[] = {
      {"kUP5", 0x8D00}, {"kDN5", 0x9100}, {"kLFT5", kKeyCtrlLeft}, {"kRIT5", kKeyCtrlRight},
      {"kHOM5", kKeyCtrlHome}, {"kEND5", kKeyCtrlEnd}, {"kPRV5", 0x8400}, {"kNXT5", 0x7600},
      {"kIC5", 0x9200}, {"kDC5", 0x9300},
  };
  const TERMTYPE* entry = reinterpret_cast<const TERMTYPE*>(cur_term);
  if (entry == nullptr) return;
  int first = entry->num_Strings - entry->ext_Strings;
  for (int i = 0; i < entry->ext_Strings; ++i) {
    const char* name = entry->ext_Names[entry->ext_Booleans + entry->ext_Numbers + i];
    size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length < 4 || name[0] != 'k' || name[length - 1] != '5') continue;
    for (const auto& key : kExtended) {
      if (std::strcmp(name, key.name) == 0) AddKeyString(keys, entry->Strings[first + i], key.code);
    }
  }
}

}  // namespace kintu
