/*
 * Reduces the raw samples of each program to single figures and writes them as Markdown tables.
 * FormatReport looks up the programs, runs each through one list of Figure entries, and then has
 * AppendStartsOnly and AppendTargets add the smaller table and the verdicts. A figure that could
 * not be measured travels through all of this as NaN and is printed as a dash. DescribeMachine and
 * LoadAverage stand apart: they supply text about the host for the report's conditions.
 */
#include "bench/peer_report.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace kintu::bench {
namespace {

// NaN survives division and subtraction, and every < or <= against it is false, so a target whose
// figure is missing reads as missed and not as held.
constexpr double kNone = NAN;

std::string Fixed(double value, int digits) {
  if (std::isnan(value)) return "—";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Below 1 means that KINTU has the smaller figure: 3 against 4 gives 0.75×. A peer figure of zero
// gives a dash in place of an infinite ratio.
std::string Ratio(double kintu, double peer) {
  if (std::isnan(kintu) || std::isnan(peer) || peer == 0) return "—";
  return Fixed(kintu / peer, 2) + "×";
}

template <typename T, typename F>
double MedianOf(const std::vector<T>& items, F value) {
  std::vector<double> values;
  for (const T& item : items) values.push_back(value(item));
  return Median(values);
}

// Failed runs are left out, as their times mean nothing; if none succeeded, Median gets an empty
// list and returns NaN. 2,500,000 ns counts as 2.5 ms.
double FirstFrameMs(const ProgramResults& r) {
  std::vector<double> values;
  for (const StartRun& run : r.starts) {
    if (run.ok) values.push_back(static_cast<double>(run.first_frame_ns) / 1e6);
  }
  return Median(values);
}

double EscapeMs(const ProgramResults& r) {
  std::vector<double> values;
  for (const StartRun& run : r.starts) {
    if (run.ok) values.push_back(static_cast<double>(run.escape_to_end_ns) / 1e6);
  }
  return Median(values);
}

double SlowestEscapeMs(const ProgramResults& r) {
  double slowest = kNone;
  for (const StartRun& run : r.starts) {
    double ms = static_cast<double>(run.escape_to_end_ns) / 1e6;
    // The NaN test lets the first good run in, because no number compares greater than NaN.
    if (run.ok && (std::isnan(slowest) || ms > slowest)) slowest = ms;
  }
  return slowest;
}

double PeakMb(const ProgramResults& r) {
  std::vector<double> values;
  for (const StartRun& run : r.starts) {
    // A peak of zero is the field's default and counts as not read; letting it in would pull the
    // median down. 2560 kB becomes 2.5 MB.
    if (run.ok && run.peak_resident_kb > 0) values.push_back(static_cast<double>(run.peak_resident_kb) / 1024);
  }
  return Median(values);
}

double Instructions(const ProgramResults& r) {
  std::vector<double> values;
  for (int64_t count : r.instructions) {
    // MeasureInstructions returns -1 for a failed run, which this test drops.
    if (count > 0) values.push_back(static_cast<double>(count) / 1e6);
  }
  return Median(values);
}

double DownBytes(const ProgramResults& r) {
  if (r.keys.empty()) return kNone;
  return MedianOf(r.keys, [](const KeySample& k) { return static_cast<double>(k.bytes); });
}
double DownCells(const ProgramResults& r) {
  if (r.keys.empty()) return kNone;
  return MedianOf(r.keys, [](const KeySample& k) { return static_cast<double>(k.changed_cells); });
}
double DownCellBytes(const ProgramResults& r) {
  if (r.keys.empty()) return kNone;
  return MedianOf(r.keys, [](const KeySample& k) { return static_cast<double>(k.changed_bytes); });
}
// Divides one median by the other, and does not take the median of each key's own quotient:
// medians of 120 bytes sent and 80 bytes of cells give 1.5. Missing or zero cell bytes fail the
// comparison and give NaN.
double DownOverhead(const ProgramResults& r) {
  double cells = DownCellBytes(r);
  return cells > 0 ? DownBytes(r) / cells : kNone;
}

double IdleCpuPercent(const ProgramResults& r) {
  if (!r.idle.ok) return kNone;
  // CPU time becomes seconds, then a share of the measured time: 10,000,000 ns over 10 s is 0.01 /
  // 10 * 100 = 0.1 %.
  return static_cast<double>(r.idle.cpu_ns) / 1e9 / r.idle.seconds * 100;
}
double IdleWakeupsPerSecond(const ProgramResults& r) {
  return r.idle.ok ? static_cast<double>(r.idle.context_switches) / r.idle.seconds : kNone;
}
double IdleBytes(const ProgramResults& r) {
  return r.idle.ok ? static_cast<double>(r.idle.bytes) : kNone;
}
double IdleBurstsPerSecond(const ProgramResults& r) {
  return r.idle.ok ? r.idle.bursts / r.idle.seconds : kNone;
}

// One row of the main table: value reduces one program's results to a number, and ratios set to
// false leaves the cells for the quotients blank.
struct Figure {
  const char* name;
  int digits;
  std::function<double(const ProgramResults&)> value;
  bool ratios = true;
};

// With a label, only the label counts and the two flags are ignored; dialog and whiptail have the
// same flags, so they can be told apart in no other way. Without one, programs measured for their
// starts alone are skipped. The pointer leads into results, so it is good only while that vector
// is unchanged.
const ProgramResults* Find(const std::vector<ProgramResults>& results, bool kintu, bool shortcut,
                           const char* label = nullptr) {
  for (const ProgramResults& r : results) {
    if (label != nullptr && r.program.label == label) return &r;
    if (label == nullptr && !r.program.starts_only && r.program.is_kintu == kintu &&
        r.program.from_shortcut_file == shortcut) {
      return &r;
    }
  }
  return nullptr;
}

double Value(const ProgramResults* r, const Figure& figure) { return r == nullptr ? kNone : figure.value(*r); }

std::string OpensText(const ProgramResults& r) {
  if (!r.program.is_kintu) return "—";
  if (!r.opens.ok) return "not measured";
  return std::to_string(r.opens.shortcut_files) + " K.CFG, " + std::to_string(r.opens.batch_files) + " .BAT";
}

// The median of kintu's first frame over the peer's in the same round.
double PairedFrameRatio(const ProgramResults& kintu, const ProgramResults& peer) {
  // Runs are paired by index, so both lists need an entry for each round, failed ones included, or
  // later rounds would be matched wrongly. First frames of 2, 3 and 6 ms against 4, 3 and 4 ms
  // give 0.5, 1 and 1.5, hence 1.0, while the medians alone would give 0.75. Load that slows a
  // whole round weighs on both sides of its ratio.
  std::vector<double> ratios;
  for (size_t i = 0; i < kintu.starts.size() && i < peer.starts.size(); ++i) {
    if (kintu.starts[i].ok && peer.starts[i].ok && peer.starts[i].first_frame_ns > 0) {
      ratios.push_back(static_cast<double>(kintu.starts[i].first_frame_ns) / peer.starts[i].first_frame_ns);
    }
  }
  return Median(ratios);
}

// The programs measured for their starts alone beside KINTU's start from
// the shortcut file.
void AppendStartsOnly(const std::vector<ProgramResults>& results, const std::vector<Figure>& figures,
                      std::ostringstream& out) {
  std::vector<const ProgramResults*> columns = {Find(results, true, true)};
  for (const ProgramResults& r : results) {
    if (r.program.starts_only) columns.push_back(&r);
  }
  // Without KINTU's own column, or with nothing to set beside it, the table is left out.
  if (columns.front() == nullptr || columns.size() == 1) return;
  out << "\n| figure";
  for (const ProgramResults* r : columns) out << " | " << r->program.label;
  out << " |\n|---";
  for (size_t i = 0; i < columns.size(); ++i) out << "|---";
  out << "|\n";
  // Taken by position from the list in FormatReport, so a figure put among its first three entries
  // would change this table.
  for (size_t f = 0; f < 3; ++f) {  // first frame, instructions, Esc to end
    out << "| " << figures[f].name;
    for (const ProgramResults* r : columns) out << " | " << Fixed(Value(r, figures[f]), figures[f].digits);
    out << " |\n";
  }
}

std::string Verdict(bool holds) { return holds ? "holds" : "**missed**"; }

// A row that compares with a program missing from the results is left out, and without the start
// from the shortcut file there is no table at all.
void AppendTargets(const std::vector<ProgramResults>& results, std::ostringstream& out) {
  const ProgramResults* shortcut = Find(results, true, true);
  const ProgramResults* dialog = Find(results, false, false, "dialog");
  const ProgramResults* whiptail = Find(results, false, false, "whiptail");
  if (shortcut == nullptr) return;
  out << "\n| target | measured | verdict |\n|---|---|---|\n";
  for (const ProgramResults* peer : {dialog, whiptail}) {
    if (peer == nullptr) continue;
    // The verdict rests on the paired ratio and not on the two medians printed beside it, so the
    // two can point in different directions.
    double paired = PairedFrameRatio(*shortcut, *peer);
    out << "| first frame from the shortcut file no slower than " << peer->program.label << " | "
        << Fixed(FirstFrameMs(*shortcut), 2) << " ms vs " << Fixed(FirstFrameMs(*peer), 2)
        << " ms; paired ratio " << Fixed(paired, 2) << " | " << Verdict(paired <= 1.0) << " |\n";
  }
  if (dialog != nullptr) {
    double ratio = Instructions(*shortcut) / Instructions(*dialog);
    out << "| instructions to first frame and end at most half of dialog's | " << Fixed(ratio, 2)
        << "× dialog | " << Verdict(ratio <= 0.5) << " |\n";
  }
  const ProgramResults* floor = Find(results, false, false, "static picture");
  // The start's targets are those of the start from the shortcut file.
  for (const ProgramResults* r : {shortcut}) {
    out << "| instructions of " << r->program.label << ", start to end on Esc, at most 1.5 million | "
        << Fixed(Instructions(*r), 2) << " million | " << Verdict(Instructions(*r) <= 1.5) << " |\n";
    if (floor != nullptr) {
      double paired = PairedFrameRatio(*r, *floor);
      out << "| first frame of " << r->program.label << " within 1.6× the static picture's | "
          << Fixed(FirstFrameMs(*r), 2) << " ms vs " << Fixed(FirstFrameMs(*floor), 2) << " ms; paired ratio "
          << Fixed(paired, 2) << " | " << Verdict(paired <= 1.6) << " |\n";
    }
    // The slowest run decides: with 10, 12 and 55 ms the median is 12, yet the target is missed.
    out << "| Esc ends " << r->program.label << " within 50 ms | median " << Fixed(EscapeMs(*r), 1)
        << " ms, slowest " << Fixed(SlowestEscapeMs(*r), 1) << " ms | " << Verdict(SlowestEscapeMs(*r) <= 50)
        << " |\n";
  }
  // This text must match the label set in KintuWithKeyboardProtocol exactly, or the row silently
  // disappears.
  const ProgramResults* told_apart = Find(results, true, true, "kintu (shortcut file, Esc told apart)");
  // The static program's time stands for the cost of ending any process at a key. With 3.2 ms
  // against 1.1 ms, 2.1 ms remain, under the limit of 5; a negative rest holds too.
  if (told_apart != nullptr && floor != nullptr) {
    // No wait: Esc ends it as soon as the static program ends at its key.
    double waited = EscapeMs(*told_apart) - EscapeMs(*floor);
    out << "| no Esc wait where the terminal tells Esc apart (Esc to end less the static program's) | "
        << Fixed(EscapeMs(*told_apart), 1) << " ms − " << Fixed(EscapeMs(*floor), 1) << " ms = "
        << Fixed(waited, 1) << " ms | " << Verdict(waited < 5) << " |\n";
  }
  if (dialog != nullptr) {
    out << "| bytes per Down key at most dialog's | " << Fixed(DownBytes(*shortcut), 0) << " vs "
        << Fixed(DownBytes(*dialog), 0) << " | " << Verdict(DownBytes(*shortcut) <= DownBytes(*dialog))
        << " |\n";
  }
  out << "| bytes per Down key at most twice the changed cells' bytes | " << Fixed(DownOverhead(*shortcut), 2)
      << "× | " << Verdict(DownOverhead(*shortcut) <= 2.0) << " |\n";
  out << "| idle CPU under 0.2 % of a core, clock running | " << Fixed(IdleCpuPercent(*shortcut), 3)
      << " % | " << Verdict(IdleCpuPercent(*shortcut) < 0.2) << " |\n";
  // A beat of one a second can fall 11 times into 10.4 s, hence the whole seconds plus one. The ok
  // test matters because a failed run's default of zero bursts would otherwise pass.
  bool bursts_hold = shortcut->idle.ok && shortcut->idle.bursts <= std::floor(shortcut->idle.seconds) + 1;
  out << "| idle: at most one burst of output a second | " << shortcut->idle.bursts << " bursts in "
      << Fixed(shortcut->idle.seconds, 1) << " s | " << Verdict(bursts_hold) << " |\n";
  if (dialog != nullptr) {
    out << "| peak memory at most dialog's | " << Fixed(PeakMb(*shortcut), 2) << " MB vs "
        << Fixed(PeakMb(*dialog), 2) << " MB | " << Verdict(PeakMb(*shortcut) <= PeakMb(*dialog)) << " |\n";
  }
  // Exactly one is asked for, since zero would mean that the shortcut file was not used at all.
  bool one_file = shortcut->opens.ok && shortcut->opens.shortcut_files == 1 && shortcut->opens.batch_files == 0;
  out << "| a start from the shortcut file opens one menu file and no batch file | " << OpensText(*shortcut)
      << " | " << (shortcut->opens.ok ? Verdict(one_file) : "not measured") << " |\n";
}

}  // namespace

// Takes its list by value, so sorting leaves the caller's order alone.
double Median(std::vector<double> values) {
  if (values.empty()) return kNone;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  // An even count averages the middle two: 1, 2, 3, 4 has middle 2 and gives (2 + 3) / 2 = 2.5.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string FormatReport(const std::vector<ProgramResults>& results, const RunConditions& conditions) {
  std::ostringstream out;
  out << "Machine: " << conditions.machine << "\n\n"
      << "Load average (1, 5, 15 min) before: " << conditions.load_before
      << "; after: " << conditions.load_after << "\n\n"
      << "Starts: " << conditions.rounds << " rounds, programs alternated; Down: " << conditions.presses
      << " presses from the top; idle: " << conditions.idle_seconds << " s.\n\n";

  // Any of these four may be null; Value turns that into NaN, so the column stays in place and
  // shows dashes.
  const ProgramResults* shortcut = Find(results, true, true);
  const ProgramResults* scan = Find(results, true, false);
  const ProgramResults* dialog = Find(results, false, false, "dialog");
  const ProgramResults* whiptail = Find(results, false, false, "whiptail");
  // The first three entries are also read by position in AppendStartsOnly. In the row of Down
  // keys, keys_measured separates a program that was tried and did not react, shown as 0, from one
  // never tried, shown as a dash.
  const std::vector<Figure> figures = {
      {"first frame, median (ms)", 2, FirstFrameMs},
      {"instructions, start to end on Esc (millions)", 2, Instructions},
      {"Esc to end of program, median (ms)", 1, EscapeMs},
      {"Down keys that moved the bar", 0,
       [](const ProgramResults& r) { return r.keys_measured ? static_cast<double>(r.keys.size()) : kNone; },
       false},
      {"bytes sent per Down key, median", 0, DownBytes},
      {"cells changed per Down key, median", 0, DownCells},
      {"bytes of those cells' characters, median", 0, DownCellBytes},
      {"bytes sent ÷ bytes of changed cells", 2, DownOverhead, false},
      {"idle CPU (% of a core)", 3, IdleCpuPercent},
      {"idle wake-ups per second", 1, IdleWakeupsPerSecond},
      {"idle bytes sent", 0, IdleBytes},
      {"idle bursts of output per second", 2, IdleBurstsPerSecond},
      {"peak resident memory, VmHWM (MB)", 2, PeakMb},
  };
  out << "| figure | kintu, shortcut file | ÷ dialog | ÷ whiptail | kintu, scan | ÷ dialog | ÷ whiptail "
         "| dialog | whiptail |\n|---|---|---|---|---|---|---|---|---|\n";
  for (const Figure& figure : figures) {
    double d = Value(dialog, figure);
    double w = Value(whiptail, figure);
    out << "| " << figure.name;
    // Each pass writes three cells, the figure and its two quotients, in the order of the header
    // above.
    for (const ProgramResults* kintu : {shortcut, scan}) {
      double k = Value(kintu, figure);
      out << " | " << Fixed(k, figure.digits) << " | " << (figure.ratios ? Ratio(k, d) : "") << " | "
          << (figure.ratios ? Ratio(k, w) : "");
    }
    out << " | " << Fixed(d, figure.digits) << " | " << Fixed(w, figure.digits) << " |\n";
  }
  out << "| menu files opened at a start | " << (shortcut ? OpensText(*shortcut) : "—") << " | | | "
      << (scan ? OpensText(*scan) : "—") << " | | | — | — |\n";
  AppendStartsOnly(results, figures, out);
  AppendTargets(results, out);
  return out.str();
}

std::string DescribeMachine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown processor";
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      // The value follows the colon and one blank, hence the 2. The first processor's line speaks
      // for the whole machine; without such a line the default text stays.
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  // Zeroed first, so the names are empty strings if uname fails.
  utsname name{};
  uname(&name);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores online, " + name.sysname +
         " " + name.release;
}

std::string LoadAverage() {
  // If the file cannot be read, the three strings stay empty and the report still gets written.
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace kintu::bench
