// The menu's files: the scan of 49 batch files, alone and among 100,000
// other files of the directory, and the shortcut file read and written.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "menu_model/menu_table.h"
#include "menu_model/shortcut_file.h"

namespace kintu {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

std::string TwoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// A directory holding a 49-entry menu M01.BAT to M49.BAT and, when asked,
// other files that the scan's pattern does not match. Kept for the whole run.
class MenuDirectory {
 public:
  explicit MenuDirectory(int other_files) {
    std::string pattern = (fs::temp_directory_path() / "kintu-micro-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    for (int number = 1; number <= 49; ++number) {
      std::string digits = TwoDigits(number);
      WriteBytes(path_ + "/M" + digits + ".BAT",
                 "@echo off\r\nREM Program_" + digits + " Starts program " + digits +
                     " with its usual settings\r\nREM HELP Program " + digits +
                     " runs from the menu.\r\necho " + digits + "\r\n");
    }
    char name[32];
    for (int i = 0; i < other_files; ++i) {
      std::snprintf(name, sizeof name, "/DATA%06d.TXT", i);
      WriteBytes(path_ + name, "");
    }
  }
  ~MenuDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ShortString Prefix() const { return ShortString((path_ + "/M").c_str()); }

 private:
  std::string path_;
};

const MenuDirectory& Menu49() {
  static MenuDirectory directory(0);
  return directory;
}

const MenuDirectory& Menu49Among100000() {
  static MenuDirectory directory(100000);
  return directory;
}

void ScanBenchmark(benchmark::State& state, const MenuDirectory& directory) {
  ShortString prefix = directory.Prefix();
  for (auto _ : state) {
    ScanMenu(prefix);
    SortMenu();
    benchmark::DoNotOptimize(TheMenuTable().Count);
  }
  if (TheMenuTable().Count != 49) state.SkipWithError("the scan did not find 49 entries");
}

void BM_ScanMenu49Files(benchmark::State& state) { ScanBenchmark(state, Menu49()); }
BENCHMARK(BM_ScanMenu49Files)->Unit(benchmark::kMicrosecond);

void BM_ScanMenu49FilesAmong100000(benchmark::State& state) { ScanBenchmark(state, Menu49Among100000()); }
BENCHMARK(BM_ScanMenu49FilesAmong100000)->Unit(benchmark::kMillisecond);

// The table of a scan, and its shortcut file written once.
void PrepareShortcutFile() {
  TheMenuPrefix() = Menu49().Prefix();
  ScanMenu(TheMenuPrefix());
  SortMenu();
  WriteShortcutFile();
}

void BM_ReadShortcutFile(benchmark::State& state) {
  PrepareShortcutFile();
  for (auto _ : state) {
    TheMenuTable().Count = 0;
    ReadShortcutFile();
    benchmark::DoNotOptimize(TheMenuTable().Count);
  }
  if (TheMenuTable().Count != 49) state.SkipWithError("the shortcut file did not give 49 entries");
}
BENCHMARK(BM_ReadShortcutFile)->Unit(benchmark::kMicrosecond);

// A rebuild: written beside the old file and renamed over it.
void BM_WriteShortcutFile(benchmark::State& state) {
  PrepareShortcutFile();
  for (auto _ : state) WriteShortcutFile();
}
BENCHMARK(BM_WriteShortcutFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kintu
