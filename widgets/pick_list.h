// The pick list: N numbered items in a multi-column list inside a window of
// its own, browsed with keys, letter search and the mouse. Keys become
// commands through the list's key table; item texts come from the caller.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "widgets/key_table.h"

namespace kintu {

// Command codes of the pick list's key table.
namespace PickCommand {
inline constexpr uint8_t kNone = 0;       // unbound, unprintable key: ignored
inline constexpr uint8_t kCharacter = 1;  // printable key: letter search
inline constexpr uint8_t kUp = 2;
inline constexpr uint8_t kDown = 3;
inline constexpr uint8_t kPageUp = 4;
inline constexpr uint8_t kPageDown = 5;
inline constexpr uint8_t kLeft = 6;
inline constexpr uint8_t kRight = 7;
inline constexpr uint8_t kExit = 8;    // ends the list
inline constexpr uint8_t kSelect = 9;  // ends the list
inline constexpr uint8_t kHelp = 10;
inline constexpr uint8_t kFirst = 11;
inline constexpr uint8_t kLast = 12;
inline constexpr uint8_t kMouseClick = 13;
inline constexpr uint8_t kUser1 = 14;  // 14 to 17 end the list; no default key
inline constexpr uint8_t kUser2 = 15;
inline constexpr uint8_t kUser3 = 16;
inline constexpr uint8_t kUser4 = 17;
}  // namespace PickCommand

using PickItemTextFunction = ShortString (*)(uint16_t item);
using PickHighlightFunction = void (*)(uint16_t item);
// The caller code is always 1.
using PickHelpFunction = void (*)(uint8_t caller, PickItemTextFunction item_text, uint16_t item);

// Set by a caller before PickFromList; they keep their values between calls.
struct PickSettings {
  uint16_t rows_at_least = 0;  // lower bound for rows per column and item lines
  uint16_t rows_at_most = 9999;  // upper bound for the item lines shown
  uint8_t columns = 1;           // 1 or more
  bool wrap_only_when_all_shown = true;  // false: moves past the ends always wrap
  bool show_more_hint = true;
  uint8_t search_mode = 0;  // 0 off; 1 grow, 2 grow and retry, 3 one letter, 4 select
  uint8_t search_from = 1;  // position in an item's text where the search compares
  bool show_search_text = true;
  bool hide_cursor = true;
  bool show_scroll_bar = true;  // with the mouse on, while rows are hidden
};
PickSettings& ThePickSettings();

// 102 bytes of storage; entries fill at most the first 101, so the last byte
// always stays 0 as the end mark.
inline constexpr uint16_t kPickKeyTableSize = 102;
inline constexpr uint16_t kPickKeyTableCapacity = 101;

// The list's key table, routines and the results of its last run.
struct PickList {
  uint8_t key_table[kPickKeyTableSize] = {};
  ReadKeyFunction read_key = nullptr;            // GetKeyCode at start-up
  PickHighlightFunction highlight_hook = nullptr;  // before every key is read
  PickHelpFunction help_hook = nullptr;            // for Help
  bool mouse_on = false;
  uint8_t last_command = 0;  // once the list has ended, the command that ended it
  // Character of the last key, or its scan code OR 80h when it has none.
  uint8_t last_char = 0;
};
PickList& ThePickList();

// Puts settings, key table, routines and results back to their start-up state.
void ResetPickList();

// Shows items 1 to item_count in the window (x_low, y_low)-(x_high, y_high),
// frame included when framed, shrunk to the rows needed; colours are the
// interior, frame, header and bar attributes (and two unused). *choice is the
// item highlighted first and, on return, the highlighted item. False, with
// screen, *choice and last_command untouched, when there is nothing to show
// or the window cannot be opened.
bool PickFromList(PickItemTextFunction item_text, uint16_t item_count, uint8_t x_low,
                  uint8_t y_low, uint8_t x_high, uint8_t y_high, bool framed,
                  const uint8_t colours[6], const ShortString& header, uint16_t* choice);

// Binds a key or two-key sequence in the list's key table (command 0 disables).
bool AddPickKey(uint8_t command, uint8_t key_count, uint16_t key1, uint16_t key2 = 0);

// With a mouse driver: keys and buttons from GetKeyOrButton, button events on,
// and the list reacts to the mouse. Without one nothing changes.
void EnablePickMouse();

}  // namespace kintu
