// The current menu: its entries as the batch-file scan or the shortcut file
// gave them, its title and header, and the prefix of its files.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace kintu {

struct MenuEntry {
  uint8_t TargetNumber = 0;
  uint8_t Number = 0;
  ShortString Title;
  ShortString Detail;
  bool EscapeFlag = false;
  bool SubmenuFlag = false;
  bool NovellFlag = false;
  ShortString TargetPrefix;
  ShortString NovellText;
};

constexpr uint16_t kMenuCapacity = 49;

struct MenuTable {
  MenuEntry entries[kMenuCapacity + 1];  // slots 1 to 49; slot 0 is unused
  uint16_t Count = 0;
  ShortString MenuTitle{" KINTU Menu System V2.1 "};
  ShortString MenuHeader{" Menu Options "};
};

// The program-wide menu table and the prefix of the current menu's files.
MenuTable& TheMenuTable();
ShortString& TheMenuPrefix();
// The built-in title, copied once at start-up; heads the information window.
ShortString& TheProgramTitle();

// Fills the table from the batch files MenuPrefix + "??.BAT".
void ScanMenu(const ShortString& menu_prefix);
// Orders slots 1 to Count by Number, keeping the order of equal numbers.
void SortMenu();
// The Title of entry index: the pick list's item text.
ShortString MenuItemText(uint16_t index);

// The number in at least two digits, "0" in front below 10 (05, 42, 255).
ShortString TwoDigitNumber(uint8_t number);
// MenuPrefix + the entry's number in two digits + ".BAT".
ShortString EntryBatchFileName(const MenuEntry& entry);
// MenuPrefix up to and including its last directory separator.
ShortString DirectoryPart(const ShortString& menu_prefix);

}  // namespace kintu
