// kintu-env check: a menu folder's faults, found with the menu's own code.
// The batch files are found by the menu's directory search and numbered by
// its name rule, their headers read line by line with the scan's own step,
// the placeholders found by the parameter dialogue's scan, the shortcut
// file read by the menu's reader and compared with the scan.
#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/short_string.h"
#include "base/upper_case.h"
#include "kintu_env/menu_folder.h"
#include "kintu_env/menu_folder_prefix.h"
#include "menu_model/menu_table.h"
#include "menu_model/shortcut_file.h"
#include "menu_model/batch_lines.h"
#include "posix/host_file_name.h"
#include "services/cp437.h"
#include "services/dos_files.h"
#include "services/file_errors.h"
#include "services/program_end.h"
#include "services/text_file.h"

namespace kintu {

const char kCheckHelp[] =
    "usage: kintu-env check PREFIX\n"
    "\n"
    "Checks the menu PREFIX (its batch files PREFIXnn.BAT and its shortcut file\n"
    "PREFIXK.CFG) and prints one line per finding, FILE:LINE: message:\n"
    "  - two batch files with one number, and a number not written in two digits\n"
    "    (the entry runs PREFIXnn.BAT, not the file);\n"
    "  - batch files past the 49 that a menu shows;\n"
    "  - a batch file that cannot be read, or that has no title line;\n"
    "  - a shortcut file older than a batch file, or that lists other entries\n"
    "    than a scan of the batch files gives (the menu reads only the shortcut\n"
    "    file: rebuild it with 'kintu-env build PREFIX');\n"
    "  - a SUBMENU or ESCAPE target that names no menu, or no entry of it;\n"
    "  - a pair of % that the parameter dialogue takes for a placeholder whose\n"
    "    name is no variable name (printf '%s %s' asks for a parameter 's ');\n"
    "  - text the menu shows (titles, details, help, the shortcut file) with a\n"
    "    character that has no code page 437 glyph: it shows as '?' (the text\n"
    "    read in the locale's character set; in the C locale every byte is one);\n"
    "  - a malformed number in a shortcut file, which stops the menu.\n"
    "The menu's own code reads the files. Targets are looked up as the menu looks\n"
    "them up, from the current directory: run check where the menu runs. Example:\n"
    "\n"
    "  kintu-env check examples/MAIN && kintu-env check examples/TOOLS\n"
    "\n"
    "Exit codes: 0 no finding, 1 findings, 2 bad arguments.\n";

namespace {

// A fatal error of the menu's file code: what the menu would say, and where.
struct FatalStop {
  std::string message;
};

struct Checker {
  ShortString prefix;
  std::string fatal_message;  // the text of a fatal error on its way
  int findings = 0;
  // The menu as its shortcut file and as a scan give it, and a target menu.
  MenuTable cached;
  MenuTable scanned;
  MenuTable target;
};

// The menu's fatal errors become findings: their text is kept and the
// check of that file is abandoned.
ProgramEndHooks FatalErrorsCaught(Checker* checker) {
  ProgramEndHooks hooks;
  hooks.context = checker;
  hooks.write_text = [](void* context, const uint8_t* text, size_t length) {
    std::string& message = static_cast<Checker*>(context)->fatal_message;
    for (size_t i = 0; i < length; ++i) {
      if (text[i] != '\r' && text[i] != '\n') message.push_back(static_cast<char>(text[i]));
    }
  };
  hooks.end_program = [](void* context, uint8_t) {
    std::string message;
    message.swap(static_cast<Checker*>(context)->fatal_message);
    throw FatalStop{message};
  };
  return hooks;
}

// The name as the system has it, for the reader of the findings.
std::string ShownName(const ShortString& name) {
  std::string path;
  return HostFileName(name, &path) ? path : PrefixText(name);
}

std::string Quoted(const ShortString& text) { return "\"" + PrefixText(text) + "\""; }

void Report(Checker& checker, const ShortString& file, uint32_t line, const std::string& message) {
  std::printf("%s:%u: %s\n", ShownName(file).c_str(), static_cast<unsigned>(line), message.c_str());
  ++checker.findings;
}

// "Runtime error NNN at NAME line N." gives N; 1 without a line.
uint32_t FatalLine(const std::string& message) {
  size_t at = message.rfind(" line ");
  return at == std::string::npos ? 1 : static_cast<uint32_t>(std::strtoul(message.c_str() + at + 6, nullptr, 10));
}

void ReportFatal(Checker& checker, const ShortString& file, const FatalStop& stop) {
  Report(checker, file, FatalLine(stop.message), "the menu stops here: \"" + stop.message + "\"");
}

// The first character of a line that code page 437 cannot show, and what
// the menu shows instead ('?' or a transliteration), as the menu reads the
// line with the locale's decoder step: in UTF-8 as U+XXXX; in another
// character set the character itself, as the file spells it; empty when
// there is none, in the C locale (its bytes are code page 437 glyphs), and
// for a line that is no UTF-8 (the menu then shows its bytes as code page
// 437 glyphs). A character of several bytes, or of a byte from 80h up, that
// gives a byte below 80h has no glyph of its own.
std::string MissingGlyph(const ShortString& line, TextDecodeStep step, const void* context) {
  if (step == nullptr) return "";
  const bool utf8 = step == DecodeUtf8Step;
  uint32_t state = 0;
  size_t start = 0;
  std::string missing;
  for (size_t i = 0; i < line.Length(); ++i) {
    if (state == 0) start = i;
    int16_t got = step(context, &state, line[i]);
    if (got == kTextInvalid) {
      if (utf8) return "";
      state = 0;
      continue;
    }
    if (got < 0 || got >= 0x80 || !missing.empty()) continue;
    if (utf8 && i > start) {
      // The code point of the bytes start..i.
      uint32_t code = line[start] & (i - start == 1 ? 0x1Fu : i - start == 2 ? 0x0Fu : 0x07u);
      for (size_t j = start + 1; j <= i; ++j) code = code << 6 | (line[j] & 0x3Fu);
      char text[16];
      std::snprintf(text, sizeof text, "U+%04X '%c'", static_cast<unsigned>(code), static_cast<char>(got));
      missing = text;
    } else if (!utf8 && (i > start || line[i] >= 0x80)) {
      missing = "\"";
      for (size_t j = start; j <= i; ++j) missing += static_cast<char>(line[j]);
      missing += "\" '";
      missing += static_cast<char>(got);
      missing += "'";
    }
  }
  return state == 0 ? missing : "";
}

// The raw lines of a file as the menu splits them, and their number.
class RawLines {
 public:
  RawLines(InputFile& file, const ShortString& name)
      : step_(TheTextDecoder()), context_(TheTextDecoderContext()), off_(), reader_(file, name) {}
  ~RawLines() { SetTextDecoder(step_, context_); }
  bool Next(ShortString* line) {
    if (reader_.AtEnd()) return false;
    *line = reader_.ReadLine();
    ++number_;
    return true;
  }
  uint32_t Number() const { return number_; }
  // The line as the menu takes it: decoded where the locale's text needs it.
  ShortString MenuText(const ShortString& line) const {
    SetTextDecoder(step_, context_);
    TextDecoding text;
    text.Feed(line.Data(), line.Length());
    ShortString taken = text.Text();
    SetTextDecoder(nullptr);
    return taken;
  }
  // The first character of the line that the menu, reading it in this
  // locale, cannot show (see MissingGlyph).
  std::string Missing(const ShortString& line) const { return MissingGlyph(line, step_, context_); }
  // Menu text quoted for a finding, in the locale's character set (the
  // decoder is off while lines are read, which would pass its bytes on).
  std::string ShownQuoted(const ShortString& text) const {
    SetTextDecoder(step_, context_);
    std::string shown = Quoted(text);
    SetTextDecoder(nullptr);
    return shown;
  }

 private:
  struct DecoderOff {
    DecoderOff() { SetTextDecoder(nullptr); }
  };
  TextDecodeStep step_;
  const void* context_;
  DecoderOff off_;
  TextReader reader_;
  uint32_t number_ = 0;
};

void CheckGlyphs(Checker& checker, const ShortString& file, uint32_t line_number, const RawLines& lines,
                 const ShortString& line) {
  std::string missing = lines.Missing(line);
  if (!missing.empty()) {
    Report(checker, file, line_number,
           missing.substr(0, missing.find(' ')) +
               " has no code page 437 glyph that text can show: the menu shows it as " +
               missing.substr(missing.find(' ') + 1));
  }
}

// A name a batch file can use: letters, digits and underscores.
bool IsVariableName(const ShortString& name) {
  if (name.Empty()) return false;
  for (size_t i = 0; i < name.Length(); ++i) {
    uint8_t c = name[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// One line's text as a file, for the dialogue's scan of a single line.
class LineSource final : public ByteSource {
 public:
  explicit LineSource(const ShortString& line) : line_(line) {}
  int32_t Read(uint8_t* buffer, size_t count) override {
    size_t left = line_.Length() - done_;
    if (count > left) count = left;
    std::memcpy(buffer, line_.Data() + done_, count);
    done_ += count;
    return static_cast<int32_t>(count);
  }

 private:
  const ShortString& line_;
  size_t done_ = 0;
};

ParameterList LineParameters(const ShortString& line) {
  ParameterList list;
  LineSource source(line);
  TextReader reader(source, ShortString());
  CollectParameterNames(reader, &list);
  return list;
}

bool Holds(const ParameterList& list, const ShortString& name) {
  for (uint8_t i = 1; i <= list.count; ++i) {
    if (list.items[i].name == name) return true;
  }
  return false;
}

// The names the dialogue asks for when the file is chosen.
ParameterList FileParameters(const ShortString& name) {
  ParameterList list;
  InputFile file;
  if (!file.Open(name)) return list;
  TextReader reader(file, name);
  CollectParameterNames(reader, &list);
  CloseOrFail(file, name);
  return list;
}

// A batch file as the scan found it.
struct MenuFile {
  ShortString name;  // directory part and the name as the search gave it
  uint8_t number = 0;
  MenuEntry entry;
  uint32_t target_line = 0;  // the directive that gave the target
  const char* target_keyword = "";
  bool readable = false;
};

// The header as the scan reads it, line by line, noting the directive that
// sets the target; then the help lines and the placeholders of the rest.
void ReadBatchFile(Checker& checker, MenuFile& menu_file) {
  InputFile file;
  if (!file.Open(menu_file.name)) return;
  menu_file.readable = true;
  const ParameterList asked = FileParameters(menu_file.name);
  ParameterList reported;
  RawLines lines(file, menu_file.name);
  bool in_header = true;
  ShortString raw;
  while (lines.Next(&raw)) {
    ShortString line = lines.MenuText(raw);
    if (in_header) {
      const MenuEntry before = menu_file.entry;
      ShortString taken = line;
      in_header = !TakeHeaderLine(taken, menu_file.entry);
      if (!in_header) ApplyTitleLine(taken, menu_file.entry);
      const MenuEntry& after = menu_file.entry;
      if (before.SubmenuFlag != after.SubmenuFlag || before.EscapeFlag != after.EscapeFlag ||
          before.TargetPrefix != after.TargetPrefix || before.TargetNumber != after.TargetNumber ||
          taken.StartsWith("REM[ESCAPE") || taken.StartsWith("REM[SUBMENU")) {
        menu_file.target_line = lines.Number();
        menu_file.target_keyword = taken.StartsWith("REM[ESCAPE") ? "ESCAPE" : "SUBMENU";
      }
      CheckGlyphs(checker, menu_file.name, lines.Number(), lines, raw);
    } else {
      ShortString help = line;
      if (IsHelpLine(help)) CheckGlyphs(checker, menu_file.name, lines.Number(), lines, raw);
    }
    ParameterList found = LineParameters(line);
    for (uint8_t i = 1; i <= found.count; ++i) {
      const ShortString& name = found.items[i].name;
      if (!Holds(asked, name) || Holds(reported, name) || reported.count == kMaxParameters) continue;
      reported.items[++reported.count].name = name;
      if (IsVariableName(name)) continue;
      Report(checker, menu_file.name, lines.Number(),
             "the parameter dialogue asks for a parameter named " + lines.ShownQuoted(name) +
                 " here: each pair of % on a line is a placeholder");
    }
  }
  CloseOrFail(file, menu_file.name);
  if (menu_file.entry.Title == ShortString("<missing>")) {
    Report(checker, menu_file.name, 1,
           "no title line (\"REM Title detail\" before other REM lines): the menu shows <missing>");
  }
}

std::string WhyUnreadable(const ShortString& name) {
  std::string path;
  if (!HostFileName(name, &path)) return "it is gone";
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "a read failed";
}

// Two names of one file as the menu's file code finds them: letter case
// and the kind of directory separator do not count.
bool SameFileName(ShortString a, ShortString b) {
  UpperCaseText(a);
  UpperCaseText(b);
  for (ShortString* text : {&a, &b}) {
    for (size_t i = 0; i < text->Length(); ++i) {
      if ((*text)[i] == '\\') (*text)[i] = '/';
    }
  }
  return a == b;
}

// The batch files in the order the scan meets them, with what each file alone shows.
std::vector<MenuFile> CheckBatchFiles(Checker& checker) {
  std::vector<MenuFile> files;
  const ShortString directory = DirectoryPart(checker.prefix);
  DirectorySearch search;
  for (bool found = search.FindFirst(checker.prefix + kMenuFilePattern, kMenuFileAttributes); found;
       found = search.FindNext()) {
    MenuFile file;
    if (!NumberFromName(search.Name(), &file.number)) continue;
    file.name = directory + search.Name();
    if (files.size() >= kMenuCapacity) {
      Report(checker, file.name, 1, "left out: a menu shows its first 49 batch files");
      continue;
    }
    for (const MenuFile& earlier : files) {
      if (earlier.number != file.number) continue;
      Report(checker, file.name, 1,
             "entry number " + std::to_string(file.number) + " again (also " +
                 ShownName(earlier.name) + "): both run the same file");
      break;
    }
    ShortString runs = checker.prefix + TwoDigitNumber(file.number) + ".BAT";
    if (!SameFileName(runs, file.name)) {
      Report(checker, file.name, 1,
             "the entry numbered " + std::to_string(file.number) + " runs " + PrefixText(runs) +
                 " and takes its help and parameters from there, not from this file");
    }
    file.entry.Number = file.number;
    file.entry.Title = "<missing>";
    file.entry.Detail = "<detail not specified>";
    try {
      ReadBatchFile(checker, file);
    } catch (const FatalStop& stop) {
      ReportFatal(checker, file.name, stop);
    }
    if (!file.readable) {
      Report(checker, file.name, 1,
             "cannot be read (" + WhyUnreadable(file.name) + "): the menu lists it as <missing>");
    }
    files.push_back(file);
  }
  return files;
}

bool ModifiedTime(const ShortString& name, struct timespec* time) {
  std::string path;
  struct stat info;
  if (!HostFileName(name, &path) || stat(path.c_str(), &info) != 0) return false;
  *time = info.st_mtim;
  return true;
}

bool Earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Written more than two seconds before: files copied together (a checkout,
// a DOS disk, whose times have two seconds' grain) are not taken as stale.
bool Stale(const struct timespec& shortcut, const struct timespec& batch) {
  struct timespec later = shortcut;
  later.tv_sec += 2;
  return Earlier(later, batch);
}

// The first field of two entries that differs, as the shortcut file holds
// them: its line within the entry's five and its name; -1 when none does.
int DifferingField(const MenuEntry& a, const MenuEntry& b, const char** field) {
  auto target = [](const MenuEntry& e, bool flag) {
    return flag ? e.TargetPrefix + " " + TwoDigitNumber(e.TargetNumber) : ShortString();
  };
  if (a.Number != b.Number) return *field = "number", 0;
  if (a.Title != b.Title) return *field = "title", 0;
  if (a.Detail != b.Detail) return *field = "detail", 1;
  if (a.NovellFlag != b.NovellFlag || (a.NovellFlag && a.NovellText != b.NovellText)) {
    return *field = "NOVELL line", 2;
  }
  if (a.SubmenuFlag != b.SubmenuFlag || target(a, a.SubmenuFlag) != target(b, b.SubmenuFlag)) {
    return *field = "SUBMENU line", 3;
  }
  if (a.EscapeFlag != b.EscapeFlag || target(a, a.EscapeFlag) != target(b, b.EscapeFlag)) {
    return *field = "ESCAPE line", 4;
  }
  return -1;
}

std::string Rebuild(const Checker& checker) {
  return "rebuild it (kintu-env build " + PrefixText(checker.prefix) + ")";
}

// "1 entry", "2 entries", "3 other batch files".
std::string Count(int count, const std::string& noun) {
  std::string text = std::to_string(count) + " " + noun;
  if (count == 1) return text;
  if (noun.back() == 'y') return text.substr(0, text.size() - 1) + "ies";
  return text + "s";
}

// The shortcut file against the batch files: its age, then its entries
// against a scan, both read by the menu's own code.
void CheckShortcutFile(Checker& checker, const std::vector<MenuFile>& files) {
  const ShortString name = ShortcutFileName(checker.prefix);
  {
    InputFile file;
    if (!file.Open(name)) return;
    RawLines lines(file, name);
    ShortString raw;
    while (lines.Next(&raw)) CheckGlyphs(checker, name, lines.Number(), lines, raw);
  }
  // The newest batch file that changed after the shortcut file was written.
  struct timespec shortcut_time, newest = {};
  const MenuFile* newer = nullptr;
  int newer_count = 0;
  for (const MenuFile& file : files) {
    struct timespec time;
    if (!ModifiedTime(name, &shortcut_time) || !ModifiedTime(file.name, &time) ||
        !Stale(shortcut_time, time)) {
      continue;
    }
    ++newer_count;
    if (newer == nullptr || Earlier(newest, time)) newer = &file, newest = time;
  }
  if (newer != nullptr) {
    std::string others = newer_count > 1 ? " and " + Count(newer_count - 1, "other batch file") : "";
    Report(checker, name, 1,
           "older than " + ShownName(newer->name) + others +
               ": the menu reads this file, not the batch files; " + Rebuild(checker));
  }
  MenuTable& cached = checker.cached;
  MenuTable& scanned = checker.scanned;
  cached.Count = 0;
  try {
    ReadShortcutFile(cached, checker.prefix);
  } catch (const FatalStop& stop) {
    ReportFatal(checker, name, stop);
    return;
  }
  if (cached.Count == 0) return;  // the menu scans the batch files then
  try {
    ScanMenu(scanned, checker.prefix);
    SortMenu(scanned);
  } catch (const FatalStop&) {
    return;  // said for the batch file already
  }
  if (cached.Count != scanned.Count) {
    Report(checker, name, 3,
           "lists " + Count(cached.Count, "entry") + ", the batch files give " +
               std::to_string(scanned.Count) + "; " + Rebuild(checker));
    return;
  }
  for (uint16_t i = 1; i <= cached.Count; ++i) {
    const char* field = "";
    int line = DifferingField(cached.Entry(i), scanned.Entry(i), &field);
    if (line < 0) continue;
    Report(checker, name, 4 + 5u * (i - 1) + static_cast<uint32_t>(line),
           "entry " + std::to_string(i) + "'s " + field + " is not what its batch file gives; " + Rebuild(checker));
  }
}

// A SUBMENU or ESCAPE target loaded as the menu loads a menu: the shortcut
// file, else a scan.
void CheckTarget(Checker& checker, const MenuFile& file) {
  const MenuEntry& entry = file.entry;
  const std::string where = std::string(file.target_keyword) + " target " + Quoted(entry.TargetPrefix);
  MenuTable& target = checker.target;
  target.Count = 0;
  try {
    ReadShortcutFile(target, entry.TargetPrefix);
    if (target.Count == 0) {
      ScanMenu(target, entry.TargetPrefix);
      SortMenu(target);
    }
  } catch (const FatalStop& stop) {
    Report(checker, file.name, file.target_line, where + ": the menu stops there: \"" + stop.message + "\"");
    return;
  }
  if (target.Count == 0) {
    Report(checker, file.name, file.target_line,
           where + " names no menu (no batch file, no shortcut file)");
    return;
  }
  if (entry.TargetNumber == 0) return;  // a switch to entry 00 ends the menu
  for (uint16_t i = 1; i <= target.Count; ++i) {
    if (target.EntryNumber(i) == entry.TargetNumber) return;
  }
  Report(checker, file.name, file.target_line,
         where + " has no entry " + PrefixText(TwoDigitNumber(entry.TargetNumber)));
}

}  // namespace

int CheckMenuFolder(int argc, char** argv) {
  LocaleText locale;
  Checker checker;
  if (int status = MenuFolderPrefix(argc, argv, "check", &locale, &checker.prefix)) return status;
  InstallProgramEndHooks(FatalErrorsCaught(&checker));
  const std::vector<MenuFile> files = CheckBatchFiles(checker);
  CheckShortcutFile(checker, files);
  for (const MenuFile& file : files) {
    if (file.entry.SubmenuFlag || file.entry.EscapeFlag) CheckTarget(checker, file);
  }
  InstallProgramEndHooks(FatalErrorsToStandardError());
  if (std::fflush(stdout) != 0) return 1;
  return checker.findings == 0 ? 0 : 1;
}

}  // namespace kintu
