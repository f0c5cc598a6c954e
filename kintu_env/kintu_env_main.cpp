// kintu-env: makes, shows and exports the memory image files through which
// kintu hands its variables to the shell that started it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/short_string.h"
#include "kintu_env/environment_image.h"
#include "kintu_env/menu_folder.h"
#include "kintu_env/shell_text.h"
#include "kintu_version.h"
#include "menu_model/master_environment.h"
#include "menu_model/batch_lines.h"
#include "posix/locale_text.h"
#include "posix/memory_image.h"
#include "services/cp437.h"
#include "services/program_end.h"
#include "services/text_file.h"

extern char** environ;

namespace kintu {
namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

const char kUsage[] =
    "usage: kintu-env create FILE [--size BYTES | --room BYTES] [--from-environment]\n"
    "                        [NAME=VALUE ...]\n"
    "       kintu-env export FILE\n"
    "       kintu-env show FILE\n"
    "       kintu-env blind BATCHFILE [--remove-from FILE]\n"
    "       kintu-env build PREFIX\n"
    "       kintu-env check PREFIX\n"
    "       kintu-env [COMMAND] --help\n"
    "       kintu-env --version\n";

const char kHelp[] =
    "kintu-env makes and reads memory image files: the conventional memory in which\n"
    "kintu finds the command interpreter's master environment (KINTU_MEMORY names\n"
    "the file) and leaves its variables for the shell that started it.\n"
    "\n"
    "Commands:\n"
    "  create   make a new image holding variables\n"
    "  export   print sh statements that bring an image's variables into the caller\n"
    "  show     list an image's variables and its used and free bytes\n"
    "  blind    list the blind parameters of a menu batch file, and forget them\n"
    "  build    write a menu's shortcut file as 'kintu build' does, without a terminal\n"
    "  check    list what is wrong with a menu's batch files and shortcut file\n"
    "\n"
    "Run 'kintu-env COMMAND --help' for the details of a command.\n"
    "Exit codes: 0 done, 1 the image could not be made or read, 2 bad arguments;\n"
    "build and check tell theirs in their --help. Examples:\n"
    "\n"
    "  kintu-env build examples/MAIN     # writes examples/MAINK.CFG\n"
    "  kintu-env check examples/MAIN     # one FILE:LINE: line per finding\n";

const char kCreateHelp[] =
    "usage: kintu-env create FILE [--size BYTES | --room BYTES] [--from-environment]\n"
    "                        [NAME=VALUE ...]\n"
    "\n"
    "Makes FILE a new image whose master environment holds, in this order, the\n"
    "caller's environment (with --from-environment) and then the given variables.\n"
    "\n"
    "  --size BYTES        size of the environment, 16 to 32768 bytes (default 1024);\n"
    "                      a size that is no multiple of 16 is rounded up to whole\n"
    "                      paragraphs, as a DOS command interpreter does\n"
    "  --room BYTES        size the environment to what the variables take plus\n"
    "                      BYTES free, in whole paragraphs, at most 32768 bytes\n"
    "  --from-environment  copy every variable of the caller as it stands, names in\n"
    "                      their own case, values in full\n"
    "  NAME=VALUE          store a variable as kintu stores one: the name upper-cased,\n"
    "                      an existing variable replaced; an empty VALUE removes it;\n"
    "                      names and values of up to 255 characters\n"
    "  --                  everything behind it is NAME=VALUE\n"
    "\n"
    "When the variables do not fit, nothing is written. FILE must not exist, or be\n"
    "an empty file of yours (as mktemp leaves one); it is made readable and\n"
    "writable by you only, since images hold parameter values such as passwords.\n"
    "A caller that will evaluate 'kintu-env export' should use --from-environment:\n"
    "export unsets the caller's variables that the image does not hold.\n";

const char kExportHelp[] =
    "usage: kintu-env export FILE\n"
    "\n"
    "Prints sh statements that make the caller's environment agree with the image:\n"
    "  export NAME='VALUE'   for each variable that is new or has another value\n"
    "  unset NAME            for each variable of the caller that the image lacks\n"
    "In a UTF-8 locale a value that differs from the caller's is taken as code page\n"
    "437, as kintu stores it, and converted to UTF-8; one the caller holds already\n"
    "in that form is left alone. A caller's own value comes back untouched.\n"
    "Use it as: eval \"$(kintu-env export FILE)\". Values are single-quoted, so\n"
    "every byte comes through as it is and nothing in them is ever run. Names that\n"
    "are no sh variable name are skipped with a warning on standard error. The\n"
    "variables the shell keeps itself (_, PWD, OLDPWD, SHLVL, PPID, UID, EUID,\n"
    "SHELLOPTS, BASHOPTS) and KINTU_MEMORY, which names the image, are left alone.\n";

const char kShowHelp[] =
    "usage: kintu-env show FILE\n"
    "\n"
    "Lists the variables of the image's master environment in their stored order,\n"
    "then the used and free bytes. Bytes outside printable ASCII are shown as \\xHH\n"
    "and a backslash as \\\\.\n";

void Error(const std::string& message) {
  std::fprintf(stderr, "kintu-env: %s\n", message.c_str());
}

int BadArguments(const std::string& message) {
  Error(message);
  std::fputs(kUsage, stderr);
  return kBadArguments;
}

// Variables that the shell maintains itself or that point at the image.
bool LeftAlone(const std::string& name) {
  static const char* const kNames[] = {"_",   "PWD", "OLDPWD",    "SHLVL",    "PPID",
                                       "UID", "EUID", "SHELLOPTS", "BASHOPTS", "KINTU_MEMORY"};
  for (const char* kept : kNames) {
    if (name == kept) return true;
  }
  return false;
}

// NAME and VALUE of "NAME=VALUE"; false without "=".
bool SplitEntry(const std::string& entry, std::string* name, std::string* value) {
  size_t equals = entry.find('=');
  if (equals == std::string::npos) return false;
  *name = entry.substr(0, equals);
  *value = entry.substr(equals + 1);
  return true;
}

bool WantsHelp(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

int Finish() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Error(std::string("cannot write the output: ") + std::strerror(errno));
    return kFailed;
  }
  return 0;
}

// ---- create ----

struct CreateOptions {
  std::string path;
  uint32_t size = kDefaultEnvironmentBytes;
  bool size_given = false;
  bool room_given = false;
  uint32_t room = 0;  // with --room: the free bytes wanted
  bool from_environment = false;
  std::vector<std::string> variables;
};

uint32_t WholeParagraphs(uint32_t bytes) { return (bytes + 15) / 16 * 16; }

// A number of bytes from 0 to kMaxEnvironmentBytes; false otherwise.
bool ParseBytes(const std::string& text, uint32_t* bytes) {
  if (text.empty() || text.size() > 6) return false;
  uint32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (number > kMaxEnvironmentBytes) return false;
  *bytes = number;
  return true;
}

// A size in bytes, rounded up to whole paragraphs; false when out of range.
bool ParseSize(const std::string& text, uint32_t* size) {
  uint32_t bytes = 0;
  if (!ParseBytes(text, &bytes) || bytes == 0) return false;
  *size = WholeParagraphs(bytes);
  return true;
}

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool IsOption(const std::string& arg, const std::string& name) {
  return arg == name || arg.rfind(name + "=", 0) == 0;
}
std::string OptionValue(int argc, char** argv, int* i, const std::string& name) {
  std::string arg = argv[*i];
  if (arg != name) return arg.substr(name.size() + 1);
  return *i + 1 < argc ? argv[++*i] : "";
}

int ParseCreate(int argc, char** argv, CreateOptions* options) {
  bool options_done = false;
  bool have_path = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && IsOption(arg, "--size")) {
      std::string value = OptionValue(argc, argv, &i, "--size");
      if (!ParseSize(value, &options->size)) {
        return BadArguments("--size takes a number of bytes from 16 to 32768, not '" +
                            Visible(value) + "'");
      }
      options->size_given = true;
    } else if (!options_done && IsOption(arg, "--room")) {
      std::string value = OptionValue(argc, argv, &i, "--room");
      if (!ParseBytes(value, &options->room)) {
        return BadArguments("--room takes a number of bytes from 0 to 32768, not '" +
                            Visible(value) + "'");
      }
      options->room_given = true;
    } else if (!options_done && arg == "--from-environment") {
      options->from_environment = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return BadArguments("unknown option '" + Visible(arg) + "'");
    } else if (!have_path) {
      options->path = arg;
      have_path = true;
    } else {
      std::string name, value;
      if (!SplitEntry(arg, &name, &value) || name.empty()) {
        return BadArguments("expected NAME=VALUE, not '" + Visible(arg) + "'");
      }
      if (name.size() + 1 > ShortString::kCapacity || value.size() > ShortString::kCapacity) {
        return BadArguments("'" + Visible(name) + "': names and values hold at most 255 characters");
      }
      options->variables.push_back(arg);
    }
  }
  if (!have_path || options->path.empty()) return BadArguments("create needs a FILE");
  if (options->size_given && options->room_given) {
    return BadArguments("--size and --room cannot be given together");
  }
  return 0;
}

// The caller's variables as --from-environment copies them; entries without
// a name are no variables and are left out.
std::vector<std::string> CallerVariables() {
  std::vector<std::string> copied;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (text.empty() || text[0] == '=' || text.find('=') == std::string::npos) continue;
    copied.push_back(text);
  }
  return copied;
}

// Bytes the entries take in a block, with their zeros and the end marker.
uint32_t BytesNeeded(const std::vector<std::string>& entries) {
  uint32_t needed = 1;
  for (const std::string& text : entries) needed += static_cast<uint32_t>(text.size()) + 1;
  return needed;
}

// With --room: the size that holds what is to be stored and the room, at most
// the largest block. The largest block when even that is too small, so that
// the fill says what does not fit.
void SizeByRoom(CreateOptions* options) {
  std::vector<std::string> entries = options->variables;
  if (options->from_environment) {
    std::vector<std::string> caller = CallerVariables();
    entries.insert(entries.end(), caller.begin(), caller.end());
  }
  uint32_t wanted = WholeParagraphs(BytesNeeded(entries) + options->room);
  options->size = wanted < kMaxEnvironmentBytes ? wanted : kMaxEnvironmentBytes;
}

std::string LargerSizeAdvice(const CreateOptions& options) {
  if (options.size >= kMaxEnvironmentBytes) {
    return ", the most an environment block can hold; leave variables out";
  }
  return "; give a larger --size";
}

// Fills the new image's environment; false, with a message, when it does not fit.
bool FillEnvironment(const CreateOptions& options, const MasterEnvironment& environment) {
  if (options.from_environment) {
    const std::vector<std::string> copied = CallerVariables();
    for (const std::string& text : copied) {
      if (!AppendEnvironmentEntry(environment, text)) {
        Error("the caller's environment needs " + std::to_string(BytesNeeded(copied)) +
              " bytes, more than the " + std::to_string(options.size) + " of the image" +
              LargerSizeAdvice(options));
        return false;
      }
    }
  }
  for (const std::string& variable : options.variables) {
    std::string name, value;
    SplitEntry(variable, &name, &value);
    if (!SetEnvironmentValue(environment, ShortString(name.data(), name.size()),
                             ShortString(value.data(), value.size()))) {
      Error("'" + Visible(name) + "' does not fit into the environment of " +
            std::to_string(options.size) + " bytes" + LargerSizeAdvice(options));
      return false;
    }
  }
  return true;
}

int Create(int argc, char** argv) {
  CreateOptions options;
  if (int status = ParseCreate(argc, argv, &options); status != 0) return status;
  if (options.room_given) SizeByRoom(&options);

  MemoryImage memory(NewEnvironmentImage(options.size));
  InstallRealModeMemory(&memory);
  MasterEnvironment environment = FindMasterEnvironment();
  bool filled = environment.segment != 0 && FillEnvironment(options, environment);
  InstallRealModeMemory(nullptr);
  if (!filled) return kFailed;

  std::string error;
  if (!WriteNewImageFile(options.path, memory.Bytes(), &error)) {
    Error(error);
    return kFailed;
  }
  return 0;
}

// ---- export and show ----

// Opens the image named by the command's one argument and reads its entries.
int OpenImage(int argc, char** argv, FileMemoryImage* image,
              MasterEnvironment* environment, EnvironmentEntries* entries) {
  if (argc != 3 || (argv[2][0] == '-' && argv[2][1] != '\0')) {
    return BadArguments(std::string(argv[1]) + " takes exactly one FILE");
  }
  const std::string path = argv[2];
  if (!image->Open(path, false)) {
    Error(path + ": " + std::strerror(errno));
    return kFailed;
  }
  InstallRealModeMemory(image);
  *environment = FindMasterEnvironment();
  if (environment->segment == 0 || !ReadEnvironmentEntries(*environment, entries)) {
    Error(path + ": no master environment found in this image");
    return kFailed;
  }
  return 0;
}

// NAME to VALUE of entries; the first entry of a name counts, as in a lookup.
std::map<std::string, std::string> FirstValues(const std::vector<std::string>& entries) {
  std::map<std::string, std::string> values;
  for (const std::string& entry : entries) {
    std::string name, value;
    if (SplitEntry(entry, &name, &value)) values.emplace(name, value);
  }
  return values;
}

// A name that an action needs; false, with a warning, when sh cannot take it.
bool Actionable(const std::string& name) {
  if (IsShellName(name)) return true;
  Error("skipping '" + Visible(name) + "': not a sh variable name");
  return false;
}

// A value as the shell is to get it. A value equal byte for byte to the
// caller's is the caller's own, untouched; any other came from the menu and
// is code page 437, which goes out in the locale's character set (UTF-8,
// ISO-8859-1, ...; the C locale takes the bytes as they are).
std::string ShellValue(const std::string& value, const LocaleText& text) {
  if (text.Charset() == LocaleCharset::kBytes) return value;
  std::string out;
  for (unsigned char c : value) {
    char encoded[LocaleText::kMaxEncoded];
    out.append(encoded, text.Encode(c, encoded));
  }
  return out;
}

// The statements that make the caller's environment agree with the image:
// exports in the image's order, then unsets. A value whose shell form the
// caller holds already is left alone: so a value the menu stored in one
// round, and that the image keeps in code page 437, is exported once only.
std::string ExportStatements(const std::vector<std::string>& image_entries) {
  LocaleText text;
  text.LoadFromEnvironment();
  const std::map<std::string, std::string> held = FirstValues(image_entries);
  std::vector<std::string> caller_entries;
  for (char** entry = environ; *entry != nullptr; ++entry) caller_entries.push_back(*entry);
  const std::map<std::string, std::string> caller = FirstValues(caller_entries);

  std::string out;
  std::set<std::string> done;
  for (const std::string& entry : image_entries) {
    std::string name, value;
    if (!SplitEntry(entry, &name, &value) || !done.insert(name).second) continue;
    auto mine = caller.find(name);
    if (LeftAlone(name) || (mine != caller.end() && mine->second == value)) continue;
    const std::string shell_value = ShellValue(value, text);
    if (mine != caller.end() && mine->second == shell_value) continue;
    if (Actionable(name)) out += "export " + name + "=" + ShellQuote(shell_value) + "\n";
  }
  for (const auto& [name, value] : caller) {
    if (held.count(name) != 0 || LeftAlone(name)) continue;
    if (Actionable(name)) out += "unset " + name + "\n";
  }
  return out;
}

int Export(int argc, char** argv) {
  FileMemoryImage image;
  MasterEnvironment environment;
  EnvironmentEntries entries;
  if (int status = OpenImage(argc, argv, &image, &environment, &entries)) {
    return status;
  }
  // A block without its end marker is damaged; acting on part of it could
  // unset variables that are only cut off.
  if (!entries.terminated) {
    Error(std::string(argv[2]) + ": the environment has no end marker; nothing exported");
    return kFailed;
  }

  std::fputs(ExportStatements(entries.entries).c_str(), stdout);
  return Finish();
}

int Show(int argc, char** argv) {
  FileMemoryImage image;
  MasterEnvironment environment;
  EnvironmentEntries entries;
  if (int status = OpenImage(argc, argv, &image, &environment, &entries)) {
    return status;
  }
  for (const std::string& entry : entries.entries) std::printf("%s\n", Visible(entry).c_str());
  std::printf("%zu variables in %u bytes at segment %04X: %u used, %u free\n",
              entries.entries.size(), unsigned{environment.size},
              unsigned{environment.segment}, unsigned{EnvironmentUsed(environment)},
              unsigned{EnvironmentFree(environment)});
  if (!entries.terminated) std::printf("damaged: the entries run to the end of the block\n");
  return Finish();
}

// ---- blind ----

const char kBlindHelp[] =
    "usage: kintu-env blind BATCHFILE [--remove-from FILE]\n"
    "\n"
    "Lists, one a line and upper-cased as kintu stores them, the names of the\n"
    "parameters that kintu asks for blind when the menu batch file is chosen\n"
    "(those marked noecho; the scan is kintu's own, in this locale). With\n"
    "--remove-from, they are also removed from the image FILE, under the\n"
    "spelling kintu stored them in, their bytes overwritten, so that a\n"
    "blind value lives only for the entry that asked for it. BATCHFILE must be\n"
    "a regular file: a pipe or a device is never read.\n";

// A batch file opened as kintu opens one: a regular file only, and a named
// pipe cannot hang the open.
class BatchFileSource final : public ByteSource {
 public:
  ~BatchFileSource() {
    if (fd_ >= 0) close(fd_);
  }
  bool Open(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return false;
    struct stat info;
    if (fstat(fd_, &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
      errno = EINVAL;
      return false;
    }
    return fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK) == 0;
  }
  int32_t Read(uint8_t* buffer, size_t count) override {
    for (;;) {
      ssize_t got = read(fd_, buffer, count);
      if (got >= 0) return static_cast<int32_t>(got);
      if (errno != EINTR) return -static_cast<int32_t>(kDiskReadError);
    }
  }

 private:
  int fd_ = -1;
};

// A read error in the middle of the file ends kintu-env with its message.
ProgramEndHooks ErrorOutputHooks() {
  ProgramEndHooks hooks;
  hooks.write_text = [](void*, const uint8_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      if (text[i] != '\r') std::fputc(text[i], stderr);
    }
  };
  hooks.end_program = [](void*, uint8_t) { std::exit(kFailed); };
  return hooks;
}

// Removes the variables from the image in place; false, with a message, when
// the image cannot be changed.
bool RemoveFromImage(const std::string& path, const ParameterList& list) {
  FileMemoryImage image;
  if (!image.Open(path, true)) {
    Error(path + ": " + std::strerror(errno));
    return false;
  }
  InstallRealModeMemory(&image);
  MasterEnvironment environment = FindMasterEnvironment();
  bool removed = environment.segment != 0;
  for (uint8_t i = 1; removed && i <= list.count; ++i) {
    const RequestedParameter& parameter = list.items[i];
    if (parameter.echoed || parameter.name.Empty()) continue;
    removed = SetEnvironmentValue(environment, parameter.name, ShortString());
  }
  InstallRealModeMemory(nullptr);
  if (!removed) Error(path + ": the blind parameters could not be removed from this image");
  return removed;
}

// A name as the list shows it: in the locale's character set (UTF-8,
// ISO-8859-1, ...), in the C locale its bytes; control characters, "\" and
// (in the C locale) bytes from 7Fh up as \xNN.
std::string ListedName(const std::string& name, const LocaleText& text) {
  if (text.Charset() == LocaleCharset::kBytes) return Visible(name);
  std::string out;
  for (unsigned char c : ShellValue(name, text)) {
    if (c >= 0x80) {
      out += static_cast<char>(c);
    } else {
      out += Visible(std::string(1, static_cast<char>(c)));
    }
  }
  return out;
}

int Blind(int argc, char** argv) {
  std::string batch_file, image;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (IsOption(arg, "--remove-from")) {
      image = OptionValue(argc, argv, &i, "--remove-from");
      if (image.empty()) return BadArguments("--remove-from needs a FILE");
    } else if (batch_file.empty() && !arg.empty() && arg[0] != '-') {
      batch_file = arg;
    } else {
      return BadArguments("unexpected argument '" + Visible(arg) + "'");
    }
  }
  if (batch_file.empty()) return BadArguments("blind needs a BATCHFILE");

  BatchFileSource source;
  if (!source.Open(batch_file)) {
    Error(batch_file + ": " +
          (errno == EINVAL ? std::string("not a regular file; not read") : std::strerror(errno)));
    return kFailed;
  }
  InstallProgramEndHooks(ErrorOutputHooks());
  // The file's text read as kintu reads it in this locale, so that each name
  // has the spelling kintu stored it under (PÄSS is P, 8Eh, S, S there).
  LocaleText text;
  text.LoadFromEnvironment();
  text.Install();
  ParameterList list;
  TextReader reader(source, ShortString(batch_file.data(), batch_file.size()));
  CollectParameterNames(reader, &list);

  bool removed = image.empty() || RemoveFromImage(image, list);
  for (uint8_t i = 1; i <= list.count; ++i) {
    const RequestedParameter& parameter = list.items[i];
    if (parameter.echoed || parameter.name.Empty()) continue;
    std::string name(reinterpret_cast<const char*>(parameter.name.Data()), parameter.name.Length());
    std::printf("%s\n", ListedName(name, text).c_str());
  }
  int status = Finish();
  return removed ? status : kFailed;
}

}  // namespace
}  // namespace kintu

int main(int argc, char** argv) {
  using namespace kintu;
  if (argc < 2) return BadArguments("a command is missing");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    std::fputs("\n", stdout);
    std::fputs(kUsage, stdout);
    return Finish();
  }
  struct Command {
    const char* name;
    const char* help;
    int (*run)(int, char**);
  };
  static constexpr Command kCommands[] = {{"create", kCreateHelp, Create},
                                          {"export", kExportHelp, Export},
                                          {"show", kShowHelp, Show},
                                          {"blind", kBlindHelp, Blind},
                                          {"build", kBuildHelp, BuildMenuFolder},
                                          {"check", kCheckHelp, CheckMenuFolder}};
  for (const Command& each : kCommands) {
    if (command != each.name) continue;
    if (WantsHelp(argc, argv, 2)) {
      std::fputs(each.help, stdout);
      return Finish();
    }
    return each.run(argc, argv);
  }
  if (command == "--version") {
    std::fputs("kintu-env " KINTU_VERSION "\n", stdout);
    return Finish();
  }
  return BadArguments("unknown command '" + Visible(command) + "'");
}
