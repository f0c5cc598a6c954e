// Pictures of the emulated terminal for the side-by-side benchmark: a copy of
// every cell, the settled picture a program shows once it has drawn its
// first frame, and the cells in which two pictures differ.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace kintu::bench {

// Every cell of the emulated screen as character and DOS attribute.
struct Picture {
  int rows = 0;
  int columns = 0;
  std::vector<Cell> cells;  // row-major

  static Picture Of(const PtySession& session);
  const Cell& At(int row, int column) const { return cells[(row - 1) * columns + column - 1]; }
};

// The picture a program settles on, with the cells that change by
// themselves (a running clock) left out of comparisons.
struct FramePicture {
  Picture picture;
  std::vector<bool> masked;  // per cell; true where the picture may differ

  // True when the session shows the picture in every cell not masked.
  bool ShownBy(const PtySession& session) const;
  bool IsMasked(int row, int column) const {
    return masked[(row - 1) * picture.columns + column - 1];
  }
};

// Cells in which two pictures differ, 1-based (row, column) pairs.
struct ChangedCell {
  int row;
  int column;
};
std::vector<ChangedCell> ChangedCells(const Picture& before, const Picture& after);

// Takes two settled pictures more than a second apart and masks what
// changed between them, widened on its row so that a clock's other digits
// (minutes, hours) are covered too. False when the program never settles.
bool CaptureFramePicture(PtySession& session, FramePicture* frame, std::string* error);

// Pumps output until none has come for quiet_ms, at most timeout_ms in all.
// True when it went quiet.
bool WaitQuiet(PtySession& session, int quiet_ms, int timeout_ms);

}  // namespace kintu::bench
