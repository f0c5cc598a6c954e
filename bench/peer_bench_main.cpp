// kintu-peer-bench: KINTU beside dialog and whiptail on the same 49-entry
// menu in an 80 x 25 pseudo terminal, the programs alternated so that a
// noisy machine affects each alike. Prints a Markdown table.
//
//   kintu-peer-bench [--binary-dir DIR] [--rounds N] [--presses N]
//                    [--idle-seconds N] [--markdown FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peer_measures.h"
#include "bench/peer_programs.h"
#include "bench/peer_report.h"

namespace kintu::bench {
namespace {

struct Settings {
  std::string binary_dir = KINTU_BENCH_BINARY_DIR;
  int rounds = 25;
  int presses = 20;
  int idle_seconds = 10;
  std::string markdown;
};

// Options come in pairs of name and value, so an option at the end without its value fails, and so
// does an unknown name. A repeated option keeps its last value. On failure the settings may be
// partly changed.
bool ParseSettings(int argc, char** argv, Settings* settings) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (option == "--binary-dir") {
      settings->binary_dir = value;
    } else if (option == "--rounds") {
      settings->rounds = std::atoi(value.c_str());
    } else if (option == "--presses") {
      settings->presses = std::atoi(value.c_str());
    } else if (option == "--idle-seconds") {
      settings->idle_seconds = std::atoi(value.c_str());
    } else if (option == "--markdown") {
      settings->markdown = value;
    } else {
      return false;
    }
  }
  // atoi gives 0 for text that is no number, so this test refuses such a value as well as zero and
  // negative counts.
  return settings->rounds > 0 && settings->presses > 0 && settings->idle_seconds > 0;
}

// Goes to stderr, so that stdout carries only the report and can be redirected.
void Progress(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// Round r runs the programs starting with the r-th, so that no program is
// always the first after a pause.
void MeasureStarts(std::vector<ProgramResults>& results, int rounds) {
  size_t count = results.size();
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < count; ++i) {
      // With three programs, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
      ProgramResults& r = results[(i + static_cast<size_t>(round)) % count];
      // A failed start is kept in the list too, marked by its ok field.
      r.starts.push_back(MeasureStart(r.program, r.frame));
      if (!r.starts.back().ok) Progress("  " + r.program.label + ": a start failed");
    }
  }
}

// Takes the slower measures, each from a new start of the program and with the frame learned in
// Run. Where valgrind or strace is not on the path, its measure is left out and the rest still
// runs.
void MeasureRest(std::vector<ProgramResults>& results, const Settings& settings, const std::string& work_dir) {
  for (ProgramResults& r : results) {
    // After its start KINTU's list is the same from a scan as from the file.
    if ((r.program.is_kintu && !r.program.from_shortcut_file) || r.program.starts_only) continue;
    Progress("Down keys and idle: " + r.program.label);
    std::string error;
    r.keys = MeasureDownKeys(r.program, r.frame, settings.presses, &error);
    // An empty list is what MeasureDownKeys gives after its last failed attempt.
    r.keys_measured = !r.keys.empty();
    if (!r.keys_measured) Progress("  Down keys failed: " + error);
    r.idle = MeasureIdle(r.program, r.frame, settings.idle_seconds);
  }
  std::string valgrind = FindOnPath("valgrind");
  // Two passes over the programs give up to two counts for each, and a failed run enters as -1.
  for (int round = 0; round < 2 && !valgrind.empty(); ++round) {
    for (ProgramResults& r : results) {
      if (r.program.answers_keyboard_protocol) continue;  // the same start as from the shortcut file
      Progress("instructions: " + r.program.label);
      r.instructions.push_back(MeasureInstructions(r.program, r.frame, valgrind, work_dir));
    }
  }
  std::string strace = FindOnPath("strace");
  for (ProgramResults& r : results) {
    // KINTU's start by a scan is included here, unlike in the first loop, because the files opened
    // are what sets it apart from a start with the shortcut file.
    if (r.program.is_kintu && !r.program.starts_only && !strace.empty()) r.opens = MeasureOpens(r.program, r.frame, strace, work_dir);
  }
}

// Learns every program's settled picture before timing anything, since the measures recognize a
// finished start by it. One picture that cannot be learned ends the run with 1, before any
// measuring.
int Run(const Settings& settings) {
  RunConditions conditions;
  conditions.machine = DescribeMachine();
  conditions.load_before = LoadAverage();
  conditions.rounds = settings.rounds;
  conditions.presses = settings.presses;
  conditions.idle_seconds = settings.idle_seconds;

  MenuFixture fixture;
  std::string error;
  if (!fixture.Make(settings.binary_dir, &error)) {
    Progress("kintu-peer-bench: " + error);
    return 1;
  }
  std::vector<Program> programs = PeerPrograms(fixture, settings.binary_dir);
  programs.push_back(KintuWithKeyboardProtocol(fixture, settings.binary_dir));
  std::string picture_file = fixture.Directory() + "/first-picture.bin";
  // Has to stay behind the first program: its picture file is not written until the loop below
  // reaches it, and that takes the frame already learned for results.front().
  programs.push_back(StaticPicture(settings.binary_dir, picture_file));
  std::vector<ProgramResults> results;
  for (const Program& program : programs) {
    ProgramResults r;
    r.program = program;
    Progress("learning the settled picture: " + program.label);
    // The label is tested first, so the capture runs for this one program, just before its own
    // frame is learned from the file.
    if (program.label == "static picture" &&
        !CaptureFirstPicture(results.front().program, results.front().frame, picture_file, &error)) {
      Progress("kintu-peer-bench: the first picture: " + error);
      return 1;
    }
    if (!LearnFramePicture(program, &r.frame, &error)) {
      Progress("kintu-peer-bench: " + program.label + ": " + error);
      return 1;
    }
    results.push_back(std::move(r));
  }
  Progress("starts: " + std::to_string(settings.rounds) + " rounds");
  MeasureStarts(results, settings.rounds);
  MeasureRest(results, settings, fixture.Directory());
  // Taken after the last measure, so that together with load_before it shows whether the machine
  // was busy meanwhile.
  conditions.load_after = LoadAverage();

  std::string report = FormatReport(results, conditions);
  std::fputs(report.c_str(), stdout);
  if (!settings.markdown.empty()) std::ofstream(settings.markdown) << report;
  return 0;
}

}  // namespace
}  // namespace kintu::bench

// Exit status 2 means wrong arguments, 1 a failed preparation and 0 a printed report.
int main(int argc, char** argv) {
  kintu::bench::Settings settings;
  if (!kintu::bench::ParseSettings(argc, argv, &settings)) {
    std::fprintf(stderr,
                 "usage: kintu-peer-bench [--binary-dir DIR] [--rounds N] [--presses N] "
                 "[--idle-seconds N] [--markdown FILE]\n");
    return 2;
  }
  return kintu::bench::Run(settings);
}
