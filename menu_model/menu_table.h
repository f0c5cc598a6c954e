// The current menu: its entries as the batch-file scan or the shortcut file
// gave them, its title and header, and the prefix of its files.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "services/far_memory.h"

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

  // Every field as a new entry has it, without writing the strings' unused room.
  void Clear() {
    TargetNumber = 0;
    Number = 0;
    Title.Clear();
    Detail.Clear();
    EscapeFlag = SubmenuFlag = NovellFlag = false;
    TargetPrefix.Clear();
    NovellText.Clear();
  }
};

constexpr uint16_t kMenuCapacity = 49;

// The entries' numbers and flags stay near, in slots 1 to 49 (slot 0 is
// unused and reads as an empty entry); each entry's four strings are kept
// packed, only the characters they hold, in chunks of far memory taken as
// the menu needs them. Count, title and header stay near.
class MenuTable {
 public:
  MenuTable() = default;
  MenuTable(const MenuTable&) = delete;
  MenuTable& operator=(const MenuTable&) = delete;

  MenuEntry Entry(uint16_t index) const;
  void SetEntry(uint16_t index, const MenuEntry& entry);
  // Single fields, read without copying the whole entry.
  uint8_t EntryNumber(uint16_t index) const { return index <= kMenuCapacity ? slots_[index].number : 0; }
  ShortString EntryTitle(uint16_t index) const;
  ShortString EntryDetail(uint16_t index) const;
  // Both at most kMenuCapacity.
  void SwapEntries(uint16_t a, uint16_t b);
  // As at program start: no entries, the built-in title and header.
  void Reset();

  uint16_t Count = 0;
  ShortString MenuTitle{kDefaultTitle};
  ShortString MenuHeader{kDefaultHeader};

 private:
  static constexpr const char* kDefaultTitle = " KINTU Menu System V2.1 ";
  static constexpr const char* kDefaultHeader = " Menu Options ";
  static constexpr uint8_t kMaxChunks = 20;

  // An entry's strings: title, detail, target prefix and NetWare text, each
  // a length byte and its characters, used bytes at offset of a chunk.
  // used 0: all four are empty. capacity: the room it has there.
  struct Slot {
    uint8_t number = 0;
    uint8_t target_number = 0;
    uint8_t flags = 0;
    uint8_t chunk = 0;
    uint16_t offset = 0;
    uint16_t used = 0;
    uint16_t capacity = 0;
  };

  FarAddress StringsAt(const Slot& slot) const;
  void Place(Slot& slot, uint16_t bytes);
  void Compact();

  Slot slots_[kMenuCapacity + 1];
  FarAddress chunks_[kMaxChunks] = {};
  uint8_t chunk_count_ = 0;
  uint8_t fill_chunk_ = 0;     // where the next new strings go
  uint16_t fill_offset_ = 0;
};

// The program-wide menu table and the prefix of the current menu's files.
// MDIR's value up to its first "." (D:\MENU\MAIN.BAT gives D:\MENU\MAIN);
// with last_component_only, the first "." behind the last "\" or "/"
// (/srv/my.menus/MAIN stays as it is).
ShortString MenuPrefixFromMdir(const ShortString& mdir, bool last_component_only);

MenuTable& TheMenuTable();
ShortString& TheMenuPrefix();
// The built-in title, copied once at start-up; heads the information window.
ShortString& TheProgramTitle();

// The directory search that finds a menu's batch files: MenuPrefix and this
// pattern, every kind of entry.
inline constexpr char kMenuFilePattern[] = "??.bat";
constexpr uint8_t kMenuFileAttributes = 255;
// The entry's number from a name the search found; false when it gives none.
bool NumberFromName(const ShortString& name, uint8_t* number);
// One line of a batch file's header as the scan takes it: its keywords
// upper-cased in place and a directive applied to the entry. True when it
// is the title line, which ends the header.
bool TakeHeaderLine(ShortString& line, MenuEntry& entry);
// The title and detail of the title line ("REM Title detail").
void ApplyTitleLine(const ShortString& line, MenuEntry& entry);

// Fills the table from the batch files MenuPrefix + "??.BAT".
void ScanMenu(MenuTable& table, const ShortString& menu_prefix);
// Orders slots 1 to Count by Number, keeping the order of equal numbers.
void SortMenu(MenuTable& table);
// The Title of entry index: the pick list's item text.
ShortString MenuItemText(const MenuTable& table, uint16_t index);

// The number in at least two digits, "0" in front below 10 (05, 42, 255).
ShortString TwoDigitNumber(uint8_t number);
// MenuPrefix + the entry's number in two digits + ".BAT".
ShortString EntryBatchFileName(const MenuEntry& entry);
// MenuPrefix up to and including its last directory separator.
ShortString DirectoryPart(const ShortString& menu_prefix);

}  // namespace kintu
