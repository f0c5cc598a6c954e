// The figures of KINTU.EXE for BENCHMARKS.md: its sizes, the conventional
// memory in use while the menu is shown, and the time from EXEC to the
// first picture in DOSBox (fixed cycles), side by side with PICTURE.EXE,
// which only shows the same picture. Times are DOSBox's emulated time, read
// from the BIOS tick count and timer 0 by TESTSHEL.COM.
//
//   build/tests/dos/dos_start_bench [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/dos/host_runs.h"
#include "textscreen/key_codes.h"

namespace {

using namespace kintu;
using namespace kintu::dostest;

constexpr double kTimerHertz = 1193181.7;

struct Measure {
  bool corrected = false;
  double milliseconds = 0;
  long memory_bytes = 0;
};

uint32_t Little(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

bool Parse(const HostRun& run, Measure* measure) {
  auto found = run.files.find("TIME.BIN");
  if (!run.finished || found == run.files.end() || found->second.size() != 16) return false;
  const std::string& t = found->second;
  // The timer counts down from 65536 within each tick.
  auto units = [&](size_t at) {
    uint32_t count = Little(t, at + 4, 2);
    return static_cast<double>(Little(t, at, 4)) * 65536.0 + (65536.0 - (count == 0 ? 65536 : count));
  };
  double elapsed = units(6) - units(0);
  // DOSBox at times counts a tick late in the BIOS data area while timer 0
  // has started again: the difference then comes out one tick short. The
  // times measured here are below one tick, so a negative one is that case.
  if (elapsed < 0) {
    elapsed += 65536.0;
    measure->corrected = true;
  }
  measure->milliseconds = elapsed * 1000.0 / kTimerHertz;
  measure->memory_bytes = (static_cast<long>(Little(t, 12, 2)) - static_cast<long>(Little(t, 14, 2))) * 16;
  return true;
}

std::string PictureFile(const Picture& picture) {
  std::string bytes;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      bytes += static_cast<char>(picture.screen.cells[row][column].character);
      bytes += static_cast<char>(picture.screen.cells[row][column].attribute);
    }
  }
  return bytes + std::string(4, '\0');
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  DosCase menu;
  menu.environment = {"MDIR=MAIN"};
  menu.files = ExampleMenu();
  menu.keys = {kSnapshot, kKeyEscape};
  HostRun posix = RunOnPosix(menu);
  if (posix.snapshots.empty()) return std::fputs("no picture from the POSIX run\n", stderr), 1;
  std::vector<DosCase> cases;
  for (int i = 0; i < runs; ++i) {
    DosCase kintu = menu;
    kintu.name = "K" + std::to_string(i);
    kintu.keys = {kKeyEscape};
    cases.push_back(kintu);
    DosCase picture;
    picture.name = "P" + std::to_string(i);
    picture.program = "C:\\PICTURE.EXE";
    picture.files = {{"PICTURE.BIN", PictureFile(posix.snapshots[0])}};
    cases.push_back(picture);
  }
  std::map<std::string, std::string> shell;
  std::string failure;
  std::vector<HostRun> results = RunInDosBox(cases, {}, "", &shell, &failure);
  if (results.size() != cases.size()) return std::fprintf(stderr, "%s\n", failure.c_str()), 1;
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, long> memory;
  for (size_t i = 0; i < results.size(); ++i) {
    Measure m;
    if (!Parse(results[i], &m)) return std::fprintf(stderr, "%s: no times\n", cases[i].name.c_str()), 1;
    std::string program = cases[i].program.substr(3);
    times[program].push_back(m.milliseconds);
    if (m.corrected) std::printf("%s %s: a late tick corrected\n", program.c_str(), cases[i].name.c_str());
    memory[program] = m.memory_bytes;
  }
  std::printf("%-12s %22s %18s   runs (ms)\n", "program", "EXEC to picture (ms)", "memory in use (B)");
  for (auto& [program, values] : times) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-12s %22.2f %18ld  ", program.c_str(), sorted[sorted.size() / 2], memory[program]);
    for (double v : values) std::printf(" %.2f", v);
    std::printf("\n");
  }
  std::string sizes = ReadFile(std::string(KINTU_DOS_DIR) + "/SIZES.TXT");
  std::printf("\nKINTU.EXE sizes (bytes):\n%s", sizes.c_str());
  return 0;
}
