// One measurement of one program in an 80 x 25 pseudo terminal, each from a
// fresh start: the first complete frame is the moment the emulated screen
// shows the program's settled picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/peer_programs.h"
#include "bench/screen_frame.h"

namespace kintu::bench {

// The settled picture of a program, from a start of its own.
bool LearnFramePicture(const Program& program, FramePicture* frame, std::string* error);

// Writes what the program sends up to its first complete frame into the
// file, less its queries to the terminal: the static program's picture.
bool CaptureFirstPicture(const Program& program, const FramePicture& frame, const std::string& path,
                         std::string* error);

struct StartRun {
  bool ok = false;
  int64_t first_frame_ns = 0;   // start to first complete frame
  int64_t escape_to_end_ns = 0;  // Esc typed to the end of the process
  int64_t peak_resident_kb = 0;  // VmHWM just before Esc
};
StartRun MeasureStart(const Program& program, const FramePicture& frame);

struct KeySample {
  int64_t bytes = 0;          // sent to the terminal for the key
  int changed_cells = 0;      // cells of the emulated screen that changed
  int64_t changed_bytes = 0;  // UTF-8 bytes of those cells' characters
};
// Down pressed `presses` times from the top, each taken once its output has
// ended. Samples in which a masked cell (the clock) changed are retaken from
// a new start. Empty when the program does not react.
std::vector<KeySample> MeasureDownKeys(const Program& program, const FramePicture& frame,
                                       int presses, std::string* error);

struct IdleRun {
  bool ok = false;
  double seconds = 0;
  int64_t cpu_ns = 0;
  int64_t context_switches = 0;
  int64_t bytes = 0;
  int bursts = 0;  // runs of output with less than 100 ms between their parts
};
IdleRun MeasureIdle(const Program& program, const FramePicture& frame, int seconds);

// Instructions that callgrind counts from start over the first frame to the
// end on Esc; -1 when the run failed.
int64_t MeasureInstructions(const Program& program, const FramePicture& frame,
                            const std::string& valgrind, const std::string& work_dir);

struct OpenCounts {
  bool ok = false;
  int batch_files = 0;     // successful opens of *.BAT
  int shortcut_files = 0;  // successful opens of *K.CFG
  int files = 0;           // every successful open of the program
};
// Opens during a start, first frame and Esc, as strace records them.
OpenCounts MeasureOpens(const Program& program, const FramePicture& frame,
                        const std::string& strace, const std::string& work_dir);

}  // namespace kintu::bench
