#include "menu_model/shortcut_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/parse_number.h"
#include "base/upper_case.h"
#include "menu_model/menu_table.h"
#include "services/dos_files.h"
#include "services/file_errors.h"
#include "services/program_end.h"
#include "services/text_file.h"

namespace kintu {
namespace {

constexpr size_t kFlagValueColumn = 6;  // behind "TRUE "
constexpr size_t kNovellTextLimit = 100;

// A flag line counts as set when it begins with "T" in either case.
bool FlagSet(const ShortString& line) {
  return !line.Empty() && UpperCaseChar(line[0]) == 'T';
}

// The number behind the blank: two characters as written below 100; the
// writer puts three digits from 100 on, so those are tried first.
uint8_t TargetNumberBehind(const ShortString& value, size_t blank) {
  int32_t number = 0;
  if (!ParseNumber(value.Copy(blank + 1, 3), &number)) {
    ParseNumber(value.Copy(blank + 1, 2), &number);
  }
  return static_cast<uint8_t>(number);
}

// "TRUE prefix nn": the prefix up to the first blank, the number behind it.
// A line without a blank is all prefix, as a directive without a number is.
void ReadTarget(const ShortString& line, MenuEntry& entry) {
  ShortString value = line.Copy(kFlagValueColumn, ShortString::kCapacity);
  size_t blank = value.Pos(' ');
  if (blank == 0) {
    entry.TargetPrefix = value;
    return;
  }
  if (blank < value.Length()) entry.TargetNumber = TargetNumberBehind(value, blank);
  entry.TargetPrefix = value.Copy(1, blank - 1);
}

// The five lines of one entry. The slot starts from its defaults, so a field
// the lines do not give never keeps a value of an earlier menu.
void ReadEntry(TextReader& reader, MenuEntry& entry) {
  entry.Clear();
  entry.Number = static_cast<uint8_t>(reader.ReadNumber());
  reader.ReadChar();  // the separator blank
  reader.ReadLine(entry.Title);
  reader.ReadLine(entry.Detail);
  ShortString line;
  reader.ReadLine(line);
  entry.NovellFlag = FlagSet(line);
  if (entry.NovellFlag) entry.NovellText = line.Copy(kFlagValueColumn, kNovellTextLimit);
  reader.ReadLine(line);
  entry.SubmenuFlag = FlagSet(line);
  if (entry.SubmenuFlag) ReadTarget(line, entry);
  reader.ReadLine(line);
  entry.EscapeFlag = FlagSet(line);
  if (entry.EscapeFlag) ReadTarget(line, entry);
}

// The file holds the menu's own code page 437 text. Only a decoder that
// refuses a byte beyond ASCII standing alone (UTF-8's) can tell a line of
// other text from it, which then stays code page 437; one that takes such a
// byte (a single-byte set's) would take every byte for a character of its
// own, so with one of those the file is read as it is.
class ShortcutFileText {
 public:
  ShortcutFileText() : step_(TheTextDecoder()), context_(TheTextDecoderContext()) {
    uint32_t state = 0;
    if (step_ != nullptr && step_(context_, &state, 0x82) != kTextInvalid) SetTextDecoder(nullptr);
  }
  ~ShortcutFileText() { SetTextDecoder(step_, context_); }
  ShortcutFileText(const ShortcutFileText&) = delete;
  ShortcutFileText& operator=(const ShortcutFileText&) = delete;

 private:
  TextDecodeStep step_;
  const void* context_;
};

// Entries beyond the table's room are read and dropped, so that a malformed
// number among them is still found; past the end of the file they give nothing.
void SkipEntries(TextReader& reader, uint16_t count) {
  MenuEntry dropped;
  for (uint16_t i = 0; i < count && !reader.AtEnd(); ++i) ReadEntry(reader, dropped);
}

// Collects the small writes of the lines and hands the file a buffer at a
// time. A failed write abandons the new file at once: the fatal end that
// follows leaves neither a half-written shortcut file nor a temporary one.
class RebuildSink : public ByteSink {
 public:
  explicit RebuildSink(OutputFile& file) : file_(file) {}
  // The writer's pieces are at most a line of 255 characters.
  uint16_t Write(const uint8_t* data, size_t count) override {
    if (held_ + count > sizeof buffer_) {
      uint16_t error = Flush();
      if (error != 0 || count > sizeof buffer_) return error != 0 ? error : Pass(data, count);
    }
    std::memcpy(buffer_ + held_, data, count);
    held_ += count;
    return 0;
  }
  uint16_t Flush() {
    uint16_t error = Pass(buffer_, held_);
    held_ = 0;
    return error;
  }

 private:
  uint16_t Pass(const uint8_t* data, size_t count) {
    uint16_t error = count == 0 ? 0 : file_.Write(data, count);
    if (error != 0) file_.Abandon();
    return error;
  }

  OutputFile& file_;
  uint8_t buffer_[512];
  size_t held_ = 0;
};

void WriteFlagLine(TextWriter& writer, bool flag, const ShortString& text) {
  writer.WriteBoolean(flag);
  writer.Write(" ");
  if (flag) writer.Write(text);
  writer.EndLine();
}

void WriteTargetLine(TextWriter& writer, bool flag, const MenuEntry& entry) {
  writer.WriteBoolean(flag);
  writer.Write(" ");
  if (flag) {
    writer.Write(entry.TargetPrefix);
    writer.Write(" ");
    writer.WriteNumber(entry.TargetNumber, 2);
  }
  writer.EndLine();
}

void WriteEntry(TextWriter& writer, const MenuEntry& entry) {
  writer.WriteNumber(entry.Number);
  writer.Write(" ");
  writer.WriteLine(entry.Title);
  writer.WriteLine(entry.Detail);
  WriteFlagLine(writer, entry.NovellFlag, entry.NovellText);
  WriteTargetLine(writer, entry.SubmenuFlag, entry);
  WriteTargetLine(writer, entry.EscapeFlag, entry);
}

// Lines 1 and 2: the menu's title and header.
void ReadTitleLines(TextReader& reader, MenuTable& table) {
  reader.ReadLine(table.MenuTitle);
  reader.ReadLine(table.MenuHeader);
}

}  // namespace

ShortString ShortcutFileName(const ShortString& menu_prefix) {
  return menu_prefix + ShortString("K.CFG");
}

void ReadShortcutTitles(MenuTable& table, const ShortString& menu_prefix) {
  ShortString name = ShortcutFileName(menu_prefix);
  InputFile file;
  // One that another user may have planted is passed over: the menu is
  // scanned from its batch files instead.
  if (!file.Open(name) || file.PlantedByOther()) return;
  ShortcutFileText text;
  TextReader reader(file, name);
  ReadTitleLines(reader, table);
  CloseOrFail(file, name);
}

void ReadShortcutFile(MenuTable& table, const ShortString& menu_prefix) {
  ShortString name = ShortcutFileName(menu_prefix);
  InputFile file;
  // Passed over as above when planted.
  if (!file.Open(name) || file.PlantedByOther()) return;
  ShortcutFileText text;
  TextReader reader(file, name);
  ReadTitleLines(reader, table);
  uint16_t count = static_cast<uint16_t>(reader.ReadNumber());
  reader.SkipLine();
  uint16_t kept = count < kMenuCapacity ? count : kMenuCapacity;
  table.Count = 0;
  for (uint16_t i = 1; i <= kept; ++i) {
    MenuEntry entry;
    ReadEntry(reader, entry);
    table.SetEntry(i, entry);
  }
  table.Count = kept;
  SkipEntries(reader, static_cast<uint16_t>(count - kept));
  CloseOrFail(file, name);
}

void WriteShortcutFile(const MenuTable& table, const ShortString& menu_prefix) {
  ShortString name = ShortcutFileName(menu_prefix);
  OutputFile file;
  uint16_t error = file.Create(name);
  if (error != 0) FatalError(error, name);
  RebuildSink sink(file);
  TextWriter writer(sink, name);
  writer.WriteLine(table.MenuTitle);
  writer.WriteLine(table.MenuHeader);
  writer.WriteNumber(table.Count);
  writer.EndLine();
  for (uint16_t i = 1; i <= table.Count && i <= kMenuCapacity; ++i) {
    WriteEntry(writer, table.Entry(i));
  }
  error = sink.Flush();
  if (error != 0) FatalError(error, name);
  error = file.Commit();
  if (error != 0) {
    file.Abandon();
    FatalError(error, name);
  }
}

}  // namespace kintu
