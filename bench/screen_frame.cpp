/*
 * Copies the emulated screen into a row-major vector, compares such copies and waits for output to
 * pause. CaptureFramePicture ties these together: it settles, copies, sleeps, settles and copies
 * again, then masks around the cells that ChangedCells reports. ShownBy later checks a session
 * against the second copy through that mask. Rows and columns count from 1 throughout; only the
 * vector indexes count from 0.
 */
#include "bench/screen_frame.h"

#include <poll.h>

#include <chrono>

namespace kintu::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

int ElapsedMs(SteadyClock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count());
}

// Digits of a clock left of the one that ticks: "12:59:5" before the
// seconds' last digit; and a trailing "am"/"pm" or a longer hour after it.
constexpr int kWidenLeft = 8;
constexpr int kWidenRight = 3;

}  // namespace

Picture Picture::Of(const PtySession& session) {
  Picture picture;
  picture.rows = session.ScreenRows();
  picture.columns = session.ScreenColumns();
  picture.cells.reserve(static_cast<size_t>(picture.rows * picture.columns));
  // Row by row, the order At relies on: with 80 columns, row 2 column 1 lands at index 80.
  for (int row = 1; row <= picture.rows; ++row) {
    for (int column = 1; column <= picture.columns; ++column) {
      picture.cells.push_back(session.DosCellAt(row, column));
    }
  }
  return picture;
}

bool FramePicture::ShownBy(const PtySession& session) const {
  for (int row = 1; row <= picture.rows; ++row) {
    for (int column = 1; column <= picture.columns; ++column) {
      if (IsMasked(row, column)) continue;
      if (!(session.DosCellAt(row, column) == picture.At(row, column))) return false;
    }
  }
  return true;
}

// Both pictures need the same size: the loops follow the later one, and At checks no bounds.
std::vector<ChangedCell> ChangedCells(const Picture& before, const Picture& after) {
  std::vector<ChangedCell> changed;
  for (int row = 1; row <= after.rows; ++row) {
    for (int column = 1; column <= after.columns; ++column) {
      if (!(before.At(row, column) == after.At(row, column))) changed.push_back({row, column});
    }
  }
  return changed;
}

bool WaitQuiet(PtySession& session, int quiet_ms, int timeout_ms) {
  auto start = SteadyClock::now();
  auto last_output = start;
  for (;;) {
    int left = timeout_ms - ElapsedMs(start);
    if (left <= 0) return false;
    // Each output restarts the pause: with quiet_ms 300 and the last output at 200 ms, the wait
    // succeeds at about 500 ms.
    int quiet_left = quiet_ms - ElapsedMs(last_output);
    if (quiet_left <= 0) return true;
    if (session.Pump(quiet_left < left ? quiet_left : left)) last_output = SteadyClock::now();
    if (session.Exited()) return false;
  }
}

bool CaptureFramePicture(PtySession& session, FramePicture* frame, std::string* error) {
  // Some output first, then a pause in it: the program waits for a key.
  if (!session.WaitFor([](const PtySession& s) { return !s.Output().empty(); }, 20000) ||
      !WaitQuiet(session, 300, 20000)) {
    *error = "no settled picture";
    return false;
  }
  Picture first = Picture::Of(session);
  // With no descriptors poll just sleeps, long enough for a seconds display to tick. Nothing is
  // pumped meanwhile; the next WaitQuiet takes in what came.
  poll(nullptr, 0, 1100);
  if (!WaitQuiet(session, 300, 20000)) {
    *error = "the picture did not settle again";
    return false;
  }
  frame->picture = Picture::Of(session);
  frame->masked.assign(frame->picture.cells.size(), false);
  std::vector<ChangedCell> changed = ChangedCells(first, frame->picture);
  for (const ChangedCell& cell : changed) {
    // Clipped to the row: of 80 columns, a change at column 5 masks 1 to 8, one at 78 masks 70 to
    // 80.
    int from = cell.column - kWidenLeft < 1 ? 1 : cell.column - kWidenLeft;
    int to = cell.column + kWidenRight > frame->picture.columns ? frame->picture.columns
                                                                : cell.column + kWidenRight;
    for (int column = from; column <= to; ++column) {
      frame->masked[(cell.row - 1) * frame->picture.columns + column - 1] = true;
    }
  }
  return true;
}

}  // namespace kintu::bench
