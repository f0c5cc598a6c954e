// The figures of KINTU.EXE for BENCHMARKS.md: its sizes, the conventional
// memory in use while the menu is shown and after F1, and the time from
// EXEC to the first picture in DOSBox (fixed cycles), side by side with
// PICTURE.EXE, which only shows the same picture. Three menus: the example
// menu (6 entries, its shortcut file present), 49 entries from their
// shortcut file, and the same 49 scanned. Times are DOSBox's emulated time,
// read from the BIOS tick count and timer 0 by TESTSHEL.COM; at
// cycles=fixed 20000 DOSBox runs 20,000 cycles a millisecond.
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
constexpr double kCyclesPerMillisecond = 20000;

struct Measure {
  double milliseconds = 0;
  long memory_shown = 0;  // in use at the first picture
  long memory_most = 0;   // in use at the fullest wait for a key (after F1)
};

uint32_t Little(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

bool Parse(const HostRun& run, Measure* measure) {
  auto found = run.files.find("TIME.BIN");
  if (!run.finished || found == run.files.end() || found->second.size() != 18) return false;
  const std::string& t = found->second;
  // Ticks, then the timer's input clocks within the tick.
  auto clocks = [&](size_t at) { return static_cast<double>(Little(t, at, 4)) * 65536.0 + Little(t, at + 4, 2); };
  double elapsed = clocks(6) - clocks(0);
  if (elapsed < 0) return false;
  measure->milliseconds = elapsed * 1000.0 / kTimerHertz;
  long at_exec = Little(t, 12, 2), at_picture = Little(t, 14, 2), lowest = Little(t, 16, 2);
  measure->memory_shown = (at_exec - at_picture) * 16;
  measure->memory_most = (at_exec - std::min(lowest, at_picture)) * 16;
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

std::string TwoDigits(int number) { return std::string{static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)}; }

// M01.BAT to M49.BAT, as the POSIX benchmarks make them.
std::map<std::string, std::string> FortyNineFiles() {
  std::map<std::string, std::string> files;
  for (int number = 1; number <= 49; ++number) {
    std::string digits = TwoDigits(number);
    files["M" + digits + ".BAT"] = "@echo off\r\nREM Program_" + digits + " Starts program " + digits +
                                   " with its usual settings\r\nREM HELP Program " + digits +
                                   " runs from the menu.\r\nREM HELP It needs nothing else.\r\necho " +
                                   digits + "\r\n";
  }
  return files;
}

struct Scenario {
  std::string label;
  DosCase menu;
  double target;  // at most this many times PICTURE.EXE's cycles
  Picture picture;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (runs < 1) runs = 1;
  std::vector<Scenario> scenarios(3);
  scenarios[0].label = "example menu (6 entries, shortcut file)";
  scenarios[0].menu.environment = {"MDIR=MAIN"};
  scenarios[0].menu.files = ExampleMenu();
  scenarios[0].target = 2;
  DosCase build;
  build.environment = {"MDIR=M"};
  build.files = FortyNineFiles();
  build.tail = " build";
  build.keys = {kKeyEscape};
  HostRun built = RunOnPosix(build);
  if (!built.files.count("MK.CFG")) return std::fputs("the POSIX build wrote no MK.CFG\n", stderr), 1;
  scenarios[1].label = "49 entries from the shortcut file";
  scenarios[1].menu.environment = {"MDIR=M"};
  scenarios[1].menu.files = FortyNineFiles();
  scenarios[1].menu.files["MK.CFG"] = built.files["MK.CFG"];
  scenarios[1].target = 3;
  scenarios[2].label = "49 entries scanned";
  scenarios[2].menu.environment = {"MDIR=M"};
  scenarios[2].menu.files = FortyNineFiles();
  scenarios[2].target = 6;
  for (Scenario& s : scenarios) {
    DosCase posix = s.menu;
    posix.keys = {kSnapshot, kKeyEscape};
    HostRun run = RunOnPosix(posix);
    if (run.snapshots.empty()) return std::fprintf(stderr, "%s: no picture from the POSIX run\n", s.label.c_str()), 1;
    s.picture = run.snapshots[0];
  }
  // The runs alternate: each scenario's KINTU.EXE, then PICTURE.EXE with its picture.
  std::vector<DosCase> cases;
  for (int i = 0; i < runs; ++i) {
    for (size_t n = 0; n < scenarios.size(); ++n) {
      DosCase kintu = scenarios[n].menu;
      kintu.name = "K" + std::to_string(n) + "R" + std::to_string(i);
      kintu.keys = {kKeyF1, kKeyEscape, kKeyEscape};  // the help page too, for the memory
      cases.push_back(kintu);
      DosCase picture;
      picture.name = "P" + std::to_string(n) + "R" + std::to_string(i);
      picture.program = "C:\\PICTURE.EXE";
      picture.files = {{"PICTURE.BIN", PictureFile(scenarios[n].picture)}};
      cases.push_back(picture);
    }
  }
  std::map<std::string, std::string> shell;
  std::string failure;
  std::vector<HostRun> results = RunInDosBox(cases, {}, "", &shell, &failure);
  if (results.size() != cases.size()) return std::fprintf(stderr, "%s\n", failure.c_str()), 1;
  std::vector<std::vector<double>> kintu(scenarios.size()), picture(scenarios.size());
  std::vector<Measure> last_kintu(scenarios.size()), last_picture(scenarios.size());
  for (size_t i = 0; i < results.size(); ++i) {
    Measure m;
    if (!Parse(results[i], &m)) return std::fprintf(stderr, "%s: no times\n", cases[i].name.c_str()), 1;
    if (results[i].exit_code != 0) {
      return std::fprintf(stderr, "%s: exit code %d\n", cases[i].name.c_str(), results[i].exit_code), 1;
    }
    size_t n = static_cast<size_t>(cases[i].name[1] - '0');
    (cases[i].name[0] == 'K' ? kintu : picture)[n].push_back(m.milliseconds);
    (cases[i].name[0] == 'K' ? last_kintu : last_picture)[n] = m;
  }
  std::printf("EXEC to the first picture, DOSBox cycles (medians of %d runs; %.0f cycles a millisecond)\n\n",
              runs, kCyclesPerMillisecond);
  std::printf("| menu | KINTU.EXE cycles | ms | PICTURE.EXE cycles | ms | ratio | target |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool all_met = true;
  for (size_t n = 0; n < scenarios.size(); ++n) {
    double k = Median(kintu[n]), p = Median(picture[n]);
    double ratio = k / p;
    bool met = ratio <= scenarios[n].target;
    all_met = all_met && met;
    std::printf("| %s | %.0f | %.2f | %.0f | %.2f | %.2fx | at most %.0fx: %s |\n", scenarios[n].label.c_str(),
                k * kCyclesPerMillisecond, k, p * kCyclesPerMillisecond, p, ratio, scenarios[n].target,
                met ? "holds" : "missed");
  }
  std::printf("\nruns (ms):\n");
  for (size_t n = 0; n < scenarios.size(); ++n) {
    std::printf("  %s\n    KINTU.EXE  ", scenarios[n].label.c_str());
    for (double v : kintu[n]) std::printf(" %.3f", v);
    std::printf("\n    PICTURE.EXE");
    for (double v : picture[n]) std::printf(" %.3f", v);
    std::printf("\n");
  }
  std::printf("\nconventional memory in use (bytes): while the menu shows, after F1\n");
  for (size_t n = 0; n < scenarios.size(); ++n) {
    std::printf("  %-42s KINTU.EXE %ld, %ld; PICTURE.EXE %ld\n", scenarios[n].label.c_str(),
                last_kintu[n].memory_shown, last_kintu[n].memory_most, last_picture[n].memory_shown);
  }
  std::string sizes = ReadFile(std::string(KINTU_DOS_DIR) + "/SIZES.TXT");
  std::printf("\nKINTU.EXE sizes (bytes):\n%s", sizes.c_str());
  return all_met ? 0 : 2;
}
