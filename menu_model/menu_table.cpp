#include "menu_model/menu_table.h"

#include <cstddef>
#include <cstring>

#include "base/format_number.h"
#include "base/parse_number.h"
#include "base/upper_case.h"
#include "services/dos_files.h"
#include "services/file_errors.h"
#include "services/program_end.h"
#include "services/text_file.h"

namespace kintu {
namespace {

constinit MenuTable g_menu_table;
constinit ShortString g_menu_prefix;
constinit ShortString g_program_title;

constexpr size_t kValueLimit = 100;
constexpr size_t kTitleLimit = 100;

}  // namespace

// One or two characters before the dot are parsed whole; a longer name part
// gives its last two characters, or else its last one.
bool NumberFromName(const ShortString& name, uint8_t* number) {
  size_t dot = name.Pos('.');
  if (dot <= 1) return false;
  int32_t value = 0;
  bool parsed = dot <= 3 ? ParseNumber(name.Copy(1, dot - 1), &value)
                         : ParseNumber(name.Copy(dot - 2, 2), &value) ||
                               ParseNumber(name.Copy(dot - 1, 1), &value);
  *number = static_cast<uint8_t>(value);
  return parsed;
}

namespace {

// The value of a directive: the line from its fixed column, at most 100
// characters, with one blank appended.
ShortString DirectiveValue(const ShortString& line, size_t column) {
  ShortString value = line.Copy(column, kValueLimit);
  value.Append(' ');
  return value;
}

// "prefix nn": the prefix up to the first blank; the two characters behind
// it, when there are any, give the target number (0 when they are no number).
void SplitTarget(const ShortString& value, MenuEntry& entry) {
  size_t blank = value.Pos(' ');
  entry.TargetPrefix = value.Copy(1, blank - 1);
  if (blank != value.Length()) {
    int32_t number = 0;
    ParseNumber(value.Copy(blank + 1, 2), &number);
    entry.TargetNumber = static_cast<uint8_t>(number);
  }
}

void ApplyDirective(const ShortString& line, MenuEntry& entry) {
  if (line.StartsWith("REM[NOVELL")) {
    ShortString value = DirectiveValue(line, 13);
    entry.NovellFlag = true;
    entry.NovellText = value.Copy(1, value.Pos(' ') - 1);
  } else if (line.StartsWith("REM[SUBMENU")) {
    entry.SubmenuFlag = true;
    SplitTarget(DirectiveValue(line, 14), entry);
  } else if (line.StartsWith("REM[ESCAPE")) {
    entry.EscapeFlag = true;
    SplitTarget(DirectiveValue(line, 13), entry);
  }
}

// Upper-cases the parts of a header line that the keywords are matched in:
// its first three characters, and of a "REM[" line everything up to "]".
void UpperCaseKeywords(ShortString& line) {
  if (line.Length() > 3) {
    for (size_t i = 0; i < 3; ++i) line[i] = UpperCaseChar(line[i]);
  }
  if (line.StartsWith("REM[") && line.Length() > 5) {
    size_t bracket = line.Pos(']');
    for (size_t i = 5; bracket >= 5 && i <= bracket; ++i) line[i - 1] = UpperCaseChar(line[i - 1]);
  }
}

// Reads the header lines up to the title line; directives before it count.
void ReadHeader(InputFile& file, const ShortString& name, MenuEntry& entry) {
  TextReader reader(file, name);
  ShortString line;
  do {
    reader.ReadLine(line);
  } while (!TakeHeaderLine(line, entry) && !reader.AtEnd());
  ApplyTitleLine(line, entry);
}

void AddEntry(MenuTable& table, const ShortString& directory, const ShortString& name,
              uint8_t number) {
  MenuEntry entry;
  entry.Number = number;
  entry.Title = "<missing>";
  entry.Detail = "<detail not specified>";
  ++table.Count;
  ShortString path = directory + name;
  InputFile file;
  if (file.Open(path)) {  // not for a subdirectory, a locked or vanished file
    ReadHeader(file, path, entry);
    CloseOrFail(file, path);
  }
  table.SetEntry(table.Count, entry);
}

}  // namespace

bool TakeHeaderLine(ShortString& line, MenuEntry& entry) {
  UpperCaseKeywords(line);
  if (line.StartsWith("REM[") && line.Length() > 5) ApplyDirective(line, entry);
  return line.StartsWith("REM ");
}

void ApplyTitleLine(const ShortString& line, MenuEntry& entry) {
  if (!line.StartsWith("REM ") || line.Length() <= 4) return;
  ShortString rest = line.Copy(5, kTitleLimit);
  size_t blank = rest.Pos(' ');
  if (blank == 0) {
    entry.Title = rest;
  } else {
    entry.Title = rest.Copy(1, blank - 1);
    if (rest.Length() > blank) entry.Detail = rest.Copy(blank + 1, kTitleLimit);
  }
  for (size_t i = 0; i < entry.Title.Length(); ++i) {
    if (entry.Title[i] == '_') entry.Title[i] = ' ';
  }
}

namespace {

constexpr uint16_t kChunkBytes = 4096;
// Four strings of 255 characters and their length bytes.
constexpr uint16_t kMostStringBytes = 4 * (ShortString::kCapacity + 1);
constexpr uint8_t kEscapeBit = 1, kSubmenuBit = 2, kNovellBit = 4;

// The strings of an entry in the order they are kept.
ShortString MenuEntry::* const kStrings[4] = {&MenuEntry::Title, &MenuEntry::Detail, &MenuEntry::TargetPrefix,
                                              &MenuEntry::NovellText};

}  // namespace

FarAddress MenuTable::StringsAt(const Slot& slot) const { return chunks_[slot.chunk] + slot.offset; }

MenuEntry MenuTable::Entry(uint16_t index) const {
  MenuEntry entry;
  if (index > kMenuCapacity) return entry;
  const Slot& slot = slots_[index];
  entry.Number = slot.number;
  entry.TargetNumber = slot.target_number;
  entry.EscapeFlag = (slot.flags & kEscapeBit) != 0;
  entry.SubmenuFlag = (slot.flags & kSubmenuBit) != 0;
  entry.NovellFlag = (slot.flags & kNovellBit) != 0;
  if (slot.used == 0) return entry;
  uint8_t bytes[kMostStringBytes];
  ReadFarMemory(StringsAt(slot), bytes, slot.used);
  const uint8_t* at = bytes;
  for (ShortString MenuEntry::*text : kStrings) {
    entry.*text = ShortString(at + 1, at[0]);
    at += at[0] + 1;
  }
  return entry;
}

void MenuTable::SetEntry(uint16_t index, const MenuEntry& entry) {
  if (index > kMenuCapacity) return;
  Slot& slot = slots_[index];
  slot.number = entry.Number;
  slot.target_number = entry.TargetNumber;
  slot.flags = static_cast<uint8_t>((entry.EscapeFlag ? kEscapeBit : 0) | (entry.SubmenuFlag ? kSubmenuBit : 0) |
                                    (entry.NovellFlag ? kNovellBit : 0));
  uint8_t bytes[kMostStringBytes];
  uint16_t used = 0;
  for (ShortString MenuEntry::*text : kStrings) {
    const ShortString& part = entry.*text;
    bytes[used] = static_cast<uint8_t>(part.Length());
    std::memcpy(bytes + used + 1, part.Data(), part.Length());
    used = static_cast<uint16_t>(used + part.Length() + 1);
  }
  if (used == 4) used = 0;  // nothing to keep
  if (used > slot.capacity) Place(slot, used);
  slot.used = used;
  if (used != 0) WriteFarMemory(StringsAt(slot), bytes, used);
}

// New room for the slot's strings: behind the last strings placed, after
// the other entries' strings have been moved together when there is no
// room left, or in a new chunk.
void MenuTable::Place(Slot& slot, uint16_t bytes) {
  slot.capacity = 0;
  slot.used = 0;
  auto fits = [&] {
    while (fill_chunk_ < chunk_count_) {
      if (fill_offset_ + bytes <= kChunkBytes) return true;
      ++fill_chunk_;
      fill_offset_ = 0;
    }
    return false;
  };
  if (!fits()) {
    Compact();
    if (!fits()) {
      if (chunk_count_ == kMaxChunks) FatalError(kOutOfMemory, "far memory");
      ReserveFarTable(kChunkBytes, &chunks_[chunk_count_++]);
      fill_chunk_ = static_cast<uint8_t>(chunk_count_ - 1);
      fill_offset_ = 0;
    }
  }
  slot.chunk = fill_chunk_;
  slot.offset = fill_offset_;
  slot.capacity = bytes;
  fill_offset_ = static_cast<uint16_t>(fill_offset_ + bytes);
}

// Moves every slot's strings down to the start of the chunks, in the order
// they lie, each in one chunk, each with only the room it uses.
void MenuTable::Compact() {
  uint8_t chunk = 0;
  uint16_t offset = 0;
  uint32_t placed_below = 0;  // strings that lay below this place have moved
  uint8_t bytes[kMostStringBytes];
  for (;;) {
    Slot* next = nullptr;
    uint32_t lowest = 0xFFFFFFFFu;
    for (Slot& slot : slots_) {
      uint32_t place = static_cast<uint32_t>(slot.chunk) * kChunkBytes + slot.offset;
      if (slot.capacity != 0 && place >= placed_below && place < lowest) {
        lowest = place;
        next = &slot;
      }
    }
    if (next == nullptr) break;
    placed_below = lowest + 1;
    if (offset + next->used > kChunkBytes) {
      ++chunk;
      offset = 0;
    }
    if (next->used != 0) {
      ReadFarMemory(StringsAt(*next), bytes, next->used);
      WriteFarMemory(chunks_[chunk] + offset, bytes, next->used);
    }
    next->chunk = chunk;
    next->offset = offset;
    next->capacity = next->used;
    offset = static_cast<uint16_t>(offset + next->used);
  }
  fill_chunk_ = chunk;
  fill_offset_ = offset;
}

ShortString MenuTable::EntryTitle(uint16_t index) const {
  if (index > kMenuCapacity || slots_[index].used == 0) return ShortString();
  return ReadFarString(StringsAt(slots_[index]));
}

ShortString MenuTable::EntryDetail(uint16_t index) const {
  if (index > kMenuCapacity || slots_[index].used == 0) return ShortString();
  FarAddress at = StringsAt(slots_[index]);
  uint8_t title_length = 0;
  ReadFarMemory(at, &title_length, 1);
  return ReadFarString(at + 1 + title_length);
}

void MenuTable::SwapEntries(uint16_t a, uint16_t b) {
  Slot swap = slots_[a];
  slots_[a] = slots_[b];
  slots_[b] = swap;
}

void MenuTable::Reset() {
  Count = 0;
  MenuTitle = kDefaultTitle;
  MenuHeader = kDefaultHeader;
  std::memset(slots_, 0, sizeof slots_);  // every slot as a new one is
  fill_chunk_ = 0;
  fill_offset_ = 0;
}

MenuTable& TheMenuTable() { return g_menu_table; }
ShortString& TheMenuPrefix() { return g_menu_prefix; }
ShortString& TheProgramTitle() { return g_program_title; }

// Files beyond the 49th qualifying one have no slot and are left out.
void ScanMenu(MenuTable& table, const ShortString& menu_prefix) {
  table.Count = 0;
  ShortString directory = DirectoryPart(menu_prefix);
  DirectorySearch search;
  for (bool found = search.FindFirst(menu_prefix + kMenuFilePattern, kMenuFileAttributes);
       found && table.Count < kMenuCapacity; found = search.FindNext()) {
    uint8_t number = 0;
    if (NumberFromName(search.Name(), &number)) AddEntry(table, directory, search.Name(), number);
  }
}

void SortMenu(MenuTable& table) {
  if (table.Count <= 1) return;
  for (uint16_t i = table.Count - 1; i >= 1; --i) {
    for (uint16_t j = 1; j <= i; ++j) {
      if (table.EntryNumber(j + 1) < table.EntryNumber(j)) table.SwapEntries(j, j + 1);
    }
  }
}

ShortString MenuItemText(const MenuTable& table, uint16_t index) {
  if (index == 0 || index > table.Count) return ShortString();
  return table.EntryTitle(index);
}

ShortString TwoDigitNumber(uint8_t number) {
  ShortString text;
  AppendNumber(text, number, 2, '0');
  return text;
}

ShortString EntryBatchFileName(const MenuEntry& entry) {
  return TheMenuPrefix() + TwoDigitNumber(entry.Number) + ".BAT";
}

// Both "\" and "/" separate directories.
ShortString DirectoryPart(const ShortString& menu_prefix) {
  size_t end = menu_prefix.Length();
  while (end > 0 && menu_prefix[end - 1] != '\\' && menu_prefix[end - 1] != '/') --end;
  return menu_prefix.Copy(1, end);
}

ShortString MenuPrefixFromMdir(const ShortString& mdir, bool last_component_only) {
  size_t start = 1;
  if (last_component_only) {
    for (size_t i = mdir.Length(); i >= 1; --i) {
      if (mdir.At(i) == '\\' || mdir.At(i) == '/') {
        start = i + 1;
        break;
      }
    }
  }
  for (size_t i = start; i <= mdir.Length(); ++i) {
    if (mdir.At(i) == '.') return mdir.Copy(1, i - 1);
  }
  return mdir;
}

}  // namespace kintu
