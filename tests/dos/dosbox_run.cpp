// DOSBox runs of the DOS tests: drive C: in a temporary directory, one
// directory per case with TESTSHEL.COM's input files, one DOSBox start for
// all of them (headless, fixed cycles, killed after a time limit).
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/dos/host_runs.h"

namespace kintu::dostest {
namespace {

// Fixed cycles keep emulated time independent of the host's speed. The start benchmark converts
// milliseconds with the same 20000, so the two must change together. The autoexec section stays
// empty because RunDosBox passes the commands as -c options.
constexpr const char* kDosBoxConfig =
    "[sdl]\noutput=surface\n"
    "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 20000\n"
    "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n"
    "[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
    "[dos]\nxms=false\nems=false\numb=false\n[autoexec]\n";
constexpr int kTimeLimitSeconds = 240;
// One picture as TESTSHEL.COM stores it: 80 x 25 cells of 2 bytes make 4000, then 4 bytes for the
// cursor and 1 for the keyboard status.
constexpr size_t kPictureBytes = 4005;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

// A directory that cannot be opened gives an empty map. stat follows links, so a link to a regular
// file is read as well.
std::map<std::string, std::string> ReadDirectory(const std::string& directory) {
  std::map<std::string, std::string> files;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return files;
  while (dirent* entry = readdir(dir)) {
    std::string path = directory + "/" + entry->d_name;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) files[entry->d_name] = ReadFile(path);
  }
  closedir(dir);
  return files;
}

namespace {

// lstat does not follow a link, so the link is deleted and not what it points at. The entries go
// first because rmdir removes only an empty directory.
void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
          RemoveTree(path + "/" + entry->d_name);
        }
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string Word(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// CMD.BIN: the program's path in 80 bytes, then the command tail as DOS
// keeps it in 128: its length, its characters, a CR.
std::string CommandFile(const std::string& path, const std::string& tail) {
  std::string program = path;
  program.resize(80, '\0');
  // The tail " build" gives the byte 6, its six characters and a CR, and zeros fill up to 128. A
  // tail may have at most 126 characters, or the resize would cut off its CR.
  std::string bytes = std::string(1, static_cast<char>(tail.size())) + tail + "\r";
  bytes.resize(128, '\0');
  return program + bytes;
}

// The block size comes first, low byte first, then the entries, each ended by a NUL, and one more
// NUL that ends the list. MDIR=M in 1024 bytes is written as 00 04, MDIR=M, 00, 00.
std::string EnvironmentFile(const DosCase& run) {
  std::string block;
  for (const std::string& entry : run.environment) block += entry + '\0';
  block += '\0';
  return Word(run.environment_size) + block;
}

void WriteCase(const std::string& drive, const DosCase& run) {
  std::string directory = drive + "/" + run.name;
  mkdir(directory.c_str(), 0755);
  for (const std::string& name : run.directories) mkdir((directory + "/" + name).c_str(), 0755);
  // Written after the directories, so that a name may lie inside one of them, and before the input
  // files below, which replace a case file of the same name.
  for (const auto& [name, bytes] : run.files) WriteFile(directory + "/" + name, bytes);
  WriteFile(directory + "/CMD.BIN", CommandFile(run.program, run.tail));
  WriteFile(directory + "/ENV.BIN", EnvironmentFile(run));
  std::string keys;
  for (uint16_t key : run.keys) keys += Word(key);
  WriteFile(directory + "/KEYS.BIN", keys);
}

Picture ParsePicture(const std::string& bytes, size_t at) {
  Picture picture;
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    picture.screen.cells[i / kScreenColumns][i % kScreenColumns] = {
        static_cast<uint8_t>(bytes[at + 2 * i]), static_cast<uint8_t>(bytes[at + 2 * i + 1])};
  }
  picture.cursor_column = static_cast<uint8_t>(bytes[at + 4000] + 1);
  picture.cursor_row = static_cast<uint8_t>(bytes[at + 4001] + 1);
  uint8_t start = static_cast<uint8_t>(bytes[at + 4002]), end = static_cast<uint8_t>(bytes[at + 4003]);
  // Bit 5 of the start line is how the BIOS hides the cursor. It is tested before the shapes, so a
  // start of 0x20 is invisible whatever the end line.
  picture.cursor_visible = (start & 0x20) == 0;
  // The scan lines of the shapes on a colour screen.
  picture.cursor_shape = !picture.cursor_visible          ? CursorShape::kInvisible
                         : start == 5 && end == 7         ? CursorShape::kFat
                         : start == 0 && end == 7         ? CursorShape::kBlock
                                                          : CursorShape::kNormal;
  picture.insert = (static_cast<uint8_t>(bytes[at + 4004]) & 0x80) != 0;
  return picture;
}

// Without an EXIT.BIN and a SCREEN.BIN of the right size the run counts as not finished, and only
// the files of its directory are returned.
HostRun ReadCase(const std::string& drive, const DosCase& run) {
  HostRun result;
  result.files = ReadDirectory(drive + "/" + run.name);
  auto file = [&](const char* name) { return result.files.count(name) ? result.files[name] : ""; };
  std::string exit = file("EXIT.BIN");
  std::string screen = file("SCREEN.BIN");
  if (exit.size() != 3 || screen.size() != kPictureBytes) return result;
  result.finished = true;
  result.exit_code = static_cast<uint8_t>(exit[0]);
  result.stuck = exit[2] != 0;
  result.last = ParsePicture(screen, 0);
  std::string snapshots = file("SNAPS.BIN");
  // An incomplete picture at the end is skipped: 8010 bytes give two pictures, 8009 give one.
  for (size_t at = 0; at + kPictureBytes <= snapshots.size(); at += kPictureBytes) {
    result.snapshots.push_back(ParsePicture(snapshots, at));
  }
  std::string environment = file("ENVOUT.BIN");
  result.environment.assign(environment.begin(), environment.end());
  result.standard_output = file("STDOUT.TXT");
  return result;
}

bool RunDosBox(const std::string& root, const std::string& drive, std::string* failure) {
  std::string config = root + "/dosbox.conf";
  WriteFile(config, kDosBoxConfig);
  std::string log = root + "/dosbox.log";
  std::string limit = std::to_string(kTimeLimitSeconds);
  std::string mount = "mount c " + drive;
  pid_t child = fork();
  if (child == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", root.c_str(), 1);  // DOSBox writes its own settings there
    // timeout kills a DOSBox that hangs, which would otherwise hold up waitpid for good. RUN.BAT
    // is started with call so that control comes back for the exit, which closes DOSBox.
    execlp("timeout", "timeout", "-s", "KILL", limit.c_str(), KINTU_DOSBOX, "-conf", config.c_str(),
           "-c", mount.c_str(), "-c", "c:", "-c", "call RUN.BAT", "-c", "exit", nullptr);
    // Reached only if timeout could not be started. _exit keeps the child from running the
    // parent's exit handlers, and 127 makes the parent report a failure.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *failure = "DOSBox did not end by itself (status " + std::to_string(status) + "): " + ReadFile(log);
  return false;
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> ExampleMenu() {
  return ReadDirectory(std::string(KINTU_SOURCE_DIR) + "/examples/dos");
}

// Results stand in the order of the cases. If DOSBox fails, the vector is empty, failure holds the
// log and shell_results is left alone, so callers compare the two sizes.
std::vector<HostRun> RunInDosBox(const std::vector<DosCase>& cases,
                                 const std::map<std::string, std::string>& shell_files,
                                 const std::string& shell_commands,
                                 std::map<std::string, std::string>* shell_results,
                                 std::string* failure) {
  char root_template[] = "/tmp/kintu-dosbox-XXXXXX";
  std::string root = mkdtemp(root_template);
  std::string drive = root + "/c";
  mkdir(drive.c_str(), 0755);
  WriteFile(drive + "/KINTU.EXE", ReadFile(std::string(KINTU_DOS_DIR) + "/KINTU.EXE"));
  WriteFile(drive + "/TESTSHEL.COM", ReadFile(std::string(KINTU_DOS_DIR) + "/TESTSHEL.COM"));
  WriteFile(drive + "/PICTURE.EXE", ReadFile(std::string(KINTU_DOS_DIR) + "/PICTURE.EXE"));
  WriteFile(drive + "/OVERFLOW.EXE", ReadFile(std::string(KINTU_DOS_DIR) + "/OVERFLOW.EXE"));
  std::string batch;
  for (const DosCase& run : cases) {
    WriteCase(drive, run);
    batch += "CD \\" + run.name + "\r\n\\TESTSHEL.COM\r\n";
  }
  mkdir((drive + "/SHELL").c_str(), 0755);
  for (const auto& [name, bytes] : shell_files) WriteFile(drive + "/SHELL/" + name, bytes);
  // shell_commands must end with its own line break, since the next CD follows it directly.
  batch += "CD \\SHELL\r\n" + shell_commands + "CD \\\r\n";
  WriteFile(drive + "/RUN.BAT", batch);
  std::vector<HostRun> results;
  if (RunDosBox(root, drive, failure)) {
    for (const DosCase& run : cases) results.push_back(ReadCase(drive, run));
    *shell_results = ReadDirectory(drive + "/SHELL");
  }
  RemoveTree(root);
  return results;
}

}  // namespace kintu::dostest
