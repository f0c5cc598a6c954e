// The side-by-side table: each figure of each program, KINTU's ratio to
// each peer, and whether KINTU meets its targets.
#pragma once

#include <string>
#include <vector>

#include "bench/peer_measures.h"
#include "bench/peer_programs.h"

namespace kintu::bench {

struct ProgramResults {
  Program program;
  FramePicture frame;
  std::vector<StartRun> starts;
  std::vector<KeySample> keys;
  bool keys_measured = false;
  IdleRun idle;
  std::vector<int64_t> instructions;
  OpenCounts opens;
};

struct RunConditions {
  std::string machine;     // processor, cores, kernel
  std::string load_before;  // /proc/loadavg when the run began
  std::string load_after;
  int rounds = 0;
  int presses = 0;
  int idle_seconds = 0;
};

double Median(std::vector<double> values);

// Markdown: the conditions, the table of figures and the targets.
std::string FormatReport(const std::vector<ProgramResults>& results, const RunConditions& conditions);

// Lines of the machine's description and of its load now.
std::string DescribeMachine();
std::string LoadAverage();

}  // namespace kintu::bench
