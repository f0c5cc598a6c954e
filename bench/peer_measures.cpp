/*
 * Programs are run in a pseudo terminal, timed or counted until their learned picture shows or
 * their output rests, and then ended with their escape key. LearnFramePicture has to come first,
 * because the other measures wait for the FramePicture it fills. That picture also masks the
 * clock's cells, so that a tick is not taken for an answer to a key. Starts, key presses and
 * idling are measured on the bare program, while instruction and file counts run it under valgrind
 * or strace and are read from the files these tools leave.
 */
#include "bench/peer_measures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "bench/process_probe.h"

namespace kintu::bench {
namespace {

constexpr int kFrameTimeoutMs = 10000;
// KINTU's query for the keyboard protocol and the device attributes.
constexpr const char kQueries[] = "\x1b[?u\x1b[c";

bool Start(PtySession& session, const Program& program) {
  PtyOptions options;
  options.environment = program.environment;
  return session.Start(program.path, program.args, options);
}

// Down in the cursor-key mode the program last set: application mode
// (DECCKM, as keypad-transmit mode turns on) sends ESC O B.
std::string DownKey(const PtySession& session) {
  const std::string& output = session.Output();
  size_t on = output.rfind("\x1b[?1h");
  size_t off = output.rfind("\x1b[?1l");
  // The later switch wins. With neither in the output, the normal mode's ESC [ B is sent.
  bool application = on != std::string::npos && (off == std::string::npos || off < on);
  return application ? "\x1bOB" : "\x1b[B";
}

// Waits for the frame; a terminal with the keyboard protocol answers the
// query as soon as it has come.
bool WaitForFrame(PtySession& session, const Program& program, const FramePicture& frame, int timeout_ms) {
  // Starts as true for a program without the protocol, so that nothing is written to it. Otherwise
  // the flag keeps the reply to a single one, although the condition is tested again and again on
  // the same output.
  bool answered = !program.answers_keyboard_protocol;
  return session.WaitFor(
      [&](const PtySession& s) {
        if (!answered && s.Output().find("\x1b[?u") != std::string::npos) {
          session.Write("\x1b[?0u");
          answered = true;
        }
        return frame.ShownBy(s);
      },
      timeout_ms);
}

// Starts, waits for the frame and a pause, and leaves with Esc.
bool RunToEscape(PtySession& session, const Program& program, const FramePicture& frame,
                 int frame_timeout_ms, int end_timeout_ms) {
  if (!Start(session, program) || !WaitForFrame(session, program, frame, frame_timeout_ms)) return false;
  WaitQuiet(session, 200, frame_timeout_ms);
  session.Write(program.escape_key);
  // A negative result means that the program did not end in time.
  return WaitForEnd(session, NowNs(), end_timeout_ms) >= 0;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Success rests on the picture alone: the wait for the end keeps this run from overlapping the
// next, but its outcome is not tested.
bool LearnFramePicture(const Program& program, FramePicture* frame, std::string* error) {
  PtySession session;
  if (!Start(session, program)) {
    *error = "cannot start " + program.path;
    return false;
  }
  if (!CaptureFramePicture(session, frame, error)) {
    *error += ":\n" + session.ScreenText();
    return false;
  }
  session.Write(program.escape_key);
  WaitForEnd(session, NowNs(), 5000);
  return true;
}

bool CaptureFirstPicture(const Program& program, const FramePicture& frame, const std::string& path,
                         std::string* error) {
  PtySession session;
  if (!Start(session, program) || !WaitForFrame(session, program, frame, kFrameTimeoutMs)) {
    *error = "no first frame";
    return false;
  }
  std::string picture = session.Output();
  // Takes the queries out of the recorded bytes, so that showing the picture later does not ask
  // the terminal for an answer. The size less one leaves out the closing NUL.
  for (size_t at = picture.find(kQueries); at != std::string::npos; at = picture.find(kQueries)) {
    picture.erase(at, sizeof kQueries - 1);
  }
  session.Write(program.escape_key);
  WaitForEnd(session, NowNs(), 5000);
  FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(picture.data(), 1, picture.size(), file) == picture.size();
  // Buffered bytes may reach the disk only at the close, so a failure there counts as a failed
  // write.
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written) *error = "cannot write " + path;
  return written;
}

StartRun MeasureStart(const Program& program, const FramePicture& frame) {
  StartRun run;
  PtySession session;
  // Read before the start, so the time to the first frame includes creating the process.
  int64_t start = NowNs();
  if (!Start(session, program) || !WaitForFrame(session, program, frame, kFrameTimeoutMs)) return run;
  run.first_frame_ns = NowNs() - start;
  // Whatever the program does after its first frame is over before Esc.
  WaitQuiet(session, 200, 3000);
  // Sampled before Esc, while the process still exists, and after the pause, so that work done
  // behind the first frame counts towards the peak.
  run.peak_resident_kb = SampleProcess(session.Pid()).peak_resident_kb;
  // Read before the write, so that a quick exit is not partly missed.
  int64_t typed = NowNs();
  session.Write(program.escape_key);
  run.escape_to_end_ns = WaitForEnd(session, typed, 10000);
  run.ok = run.escape_to_end_ns >= 0;
  return run;
}

namespace {

// A cell that the program draws (not the clock) differs from the picture.
bool DrawnCellChanged(const PtySession& session, const Picture& before, const FramePicture& frame) {
  for (int row = 1; row <= before.rows; ++row) {
    for (int column = 1; column <= before.columns; ++column) {
      if (!frame.IsMasked(row, column) && !(session.DosCellAt(row, column) == before.At(row, column))) {
        return true;
      }
    }
  }
  return false;
}

// One series of presses from a fresh start, ended early where Down moves
// the bar no further; false when a sample saw the clock change too or the
// program failed.
bool DownSeries(const Program& program, const FramePicture& frame, int presses,
                std::vector<KeySample>* samples, std::string* error) {
  PtySession session;
  if (!Start(session, program) || !WaitForFrame(session, program, frame, kFrameTimeoutMs)) {
    *error = "no first frame";
    return false;
  }
  WaitQuiet(session, 200, 3000);
  if (program.is_kintu) {
    // Just after a clock tick a second lies ahead without one.
    size_t seen = session.Output().size();
    // Any new output is taken as the tick. If none comes within 1.5 seconds, the series begins
    // anyway.
    session.WaitFor([seen](const PtySession& s) { return s.Output().size() > seen; }, 1500);
    WaitQuiet(session, 15, 500);
  }
  // Must come before the loop, whose TakeOutput removes the output that DownKey searches for the
  // mode switch.
  std::string down = DownKey(session);
  for (int press = 0; press < presses; ++press) {
    // The picture and the emptied output are both taken before the key is sent, so that the sample
    // holds only what follows this press.
    Picture before = Picture::Of(session);
    session.TakeOutput();
    session.Write(down);
    if (!session.WaitFor([&](const PtySession& s) { return DrawnCellChanged(s, before, frame); }, 500)) {
      break;  // the bar stands at the bottom of its column
    }
    // The first changed cell may be only part of the redraw; 25 ms of silence mark its end.
    WaitQuiet(session, 25, 3000);
    Picture after = Picture::Of(session);
    KeySample sample;
    sample.bytes = static_cast<int64_t>(session.TakeOutput().size());
    for (const ChangedCell& cell : ChangedCells(before, after)) {
      // A tick adds its own bytes to the sample, so the whole series is given up and
      // MeasureDownKeys starts another.
      if (frame.IsMasked(cell.row, cell.column)) {
        *error = "the clock changed during Down key " + std::to_string(press + 1);
        return false;
      }
      ++sample.changed_cells;
      // Counts only the text of cells that ended up different, while bytes counts all output. The
      // gap between them is the share of escape sequences and of cells redrawn unchanged.
      sample.changed_bytes += static_cast<int64_t>(session.CellAt(cell.row, cell.column).text.size());
    }
    samples->push_back(sample);
  }
  session.Write(program.escape_key);
  WaitForEnd(session, NowNs(), 5000);
  return true;
}

}  // namespace

std::vector<KeySample> MeasureDownKeys(const Program& program, const FramePicture& frame,
                                       int presses, std::string* error) {
  // Each attempt begins with an empty list, so samples from a spoiled series are not mixed in.
  // After four failures the error text is that of the last.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<KeySample> samples;
    if (DownSeries(program, frame, presses, &samples, error)) return samples;
  }
  return {};
}

IdleRun MeasureIdle(const Program& program, const FramePicture& frame, int seconds) {
  IdleRun run;
  PtySession session;
  if (!Start(session, program) || !WaitForFrame(session, program, frame, kFrameTimeoutMs)) return run;
  WaitQuiet(session, 200, 3000);
  session.TakeOutput();
  ProcessSample before = SampleProcess(session.Pid());
  int64_t start = NowNs();
  // Widened before multiplying, since 10 seconds are 10000000000 ns, more than 32 bits hold.
  int64_t end = start + int64_t{seconds} * 1000000000;
  int64_t last_output = -1;
  constexpr int64_t kBurstGapNs = 100000000;
  while (NowNs() < end) {
    // Rounded up, so that with 0.4 ms left the wait is 1 ms and not 0, which would spin until the
    // end.
    int left_ms = static_cast<int>((end - NowNs()) / 1000000) + 1;
    if (session.Pump(left_ms)) {
      int64_t now = NowNs();
      // The gap is measured from the latest output, not from the start of the burst. Output at 0,
      // 60, 150 and 1000 ms makes two bursts, as only the last gap is above 100 ms.
      if (last_output < 0 || now - last_output > kBurstGapNs) ++run.bursts;
      last_output = now;
    }
    // A program that ends by itself gives no idle figures, and ok is not set.
    if (session.Exited()) return run;
  }
  // Taken before Esc, so that the work of leaving is not charged to idling.
  ProcessSample after = SampleProcess(session.Pid());
  run.seconds = static_cast<double>(NowNs() - start) / 1e9;
  run.bytes = static_cast<int64_t>(session.TakeOutput().size());
  run.cpu_ns = after.cpu_ns - before.cpu_ns;
  run.context_switches = after.context_switches - before.context_switches;
  run.ok = before.valid && after.valid;
  session.Write(program.escape_key);
  WaitForEnd(session, NowNs(), 5000);
  return run;
}

int64_t MeasureInstructions(const Program& program, const FramePicture& frame,
                            const std::string& valgrind, const std::string& work_dir) {
  static int run_number = 0;
  // The counter gives each run its own files, so a failed run cannot pick up the result of an
  // earlier one. It is raised here and only read for the log, which keeps the pair under one
  // number.
  std::string out = work_dir + "/callgrind." + std::to_string(++run_number) + ".out";
  std::string log = work_dir + "/callgrind." + std::to_string(run_number) + ".log";
  Program wrapped = Wrapped(program, valgrind,
                            {"--tool=callgrind", "--callgrind-out-file=" + out, "--log-file=" + log});
  PtySession session;
  // The limits are far longer than for a bare start because callgrind slows the program down
  // greatly. Its totals are complete only once the program has ended, so the file is read after
  // that.
  if (!RunToEscape(session, wrapped, frame, 120000, 60000)) return -1;
  // "summary: N" (or "totals: N") holds the instructions of the whole run.
  std::smatch match;
  std::string text = ReadWhole(out);
  static const std::regex kTotal("(?:summary|totals): *([0-9]+)");
  if (!std::regex_search(text, match, kTotal)) return -1;
  return std::stoll(match[1]);
}

OpenCounts MeasureOpens(const Program& program, const FramePicture& frame,
                        const std::string& strace, const std::string& work_dir) {
  OpenCounts counts;
  static int run_number = 0;
  std::string log = work_dir + "/strace." + std::to_string(++run_number) + ".log";
  // With -f child processes are followed, and -o keeps the trace out of the terminal, where it
  // would spoil the picture.
  Program wrapped = Wrapped(program, strace, {"-f", "-qq", "-e", "trace=open,openat,creat", "-o", log});
  PtySession session;
  if (!RunToEscape(session, wrapped, frame, 30000, 30000)) return counts;
  std::istringstream lines(ReadWhole(log));
  std::string line;
  // openat(AT_FDCWD, "/tmp/.../M07.BAT", O_RDONLY) = 3
  static const std::regex kOpen("open(?:at)?\\(.*\"([^\"]*)\".*\\) = ([0-9]+)");
  while (std::getline(lines, line)) {
    std::smatch match;
    // Only a result of digits matches, so a failed open, which returns -1, is not counted. A file
    // opened twice counts twice.
    if (!std::regex_search(line, match, kOpen)) continue;
    std::string path = match[1];
    // Makes the endings below match in either case, so m07.bat counts like M07.BAT.
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
    ++counts.files;
    if (path.ends_with(".BAT")) ++counts.batch_files;
    if (path.ends_with("K.CFG")) ++counts.shortcut_files;
  }
  counts.ok = true;
  return counts;
}

}  // namespace kintu::bench
