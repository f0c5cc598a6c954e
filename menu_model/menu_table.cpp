#include "menu_model/menu_table.h"

#include <cstddef>

#include "base/format_number.h"
#include "base/parse_number.h"
#include "base/upper_case.h"
#include "textscreen/dos_files.h"
#include "textscreen/file_errors.h"
#include "textscreen/program_end.h"
#include "textscreen/text_file.h"

namespace kintu {
namespace {

MenuTable g_menu_table;
ShortString g_menu_prefix;
ShortString g_program_title;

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
    line = reader.ReadLine();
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

uint8_t MenuTable::EntryNumber(uint16_t index) const {
  uint8_t number = 0;
  ReadFarMemory(entries_.AddressOf(index, offsetof(MenuEntry, Number)), &number, 1);
  return number;
}

ShortString MenuTable::EntryTitle(uint16_t index) const {
  return ReadFarString(entries_.AddressOf(index, offsetof(MenuEntry, Title)));
}

ShortString MenuTable::EntryDetail(uint16_t index) const {
  return ReadFarString(entries_.AddressOf(index, offsetof(MenuEntry, Detail)));
}

void MenuTable::Reset() {
  Count = 0;
  MenuTitle = kDefaultTitle;
  MenuHeader = kDefaultHeader;
  const MenuEntry empty;
  for (uint16_t i = 0; i < entries_.Count(); ++i) entries_.Put(i, empty);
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
      if (table.EntryNumber(j + 1) < table.EntryNumber(j)) {
        MenuEntry swap = table.Entry(j);
        table.SetEntry(j, table.Entry(j + 1));
        table.SetEntry(j + 1, swap);
      }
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

}  // namespace kintu
