/*
 * Holds the program's one screen and fills runs of cells.
 */
#include "textscreen/screen.h"

#include <cstring>

namespace kintu {

namespace {

constinit Screen g_screen;

}  // namespace

Screen& TheScreen() { return g_screen; }

void Screen::Clear() { FillCells(&cells[0][0], kScreenRows * kScreenColumns, Cell()); }

void FillCells(Cell* cells, uint16_t count, Cell value) {
  if (count == 0) return;
  cells[0] = value;
  // For a count of 10 the parts copied are 1, 2, 4 and 2 cells; a part is never longer than what
  // is set, so memcpy's ranges do not overlap.
  for (uint16_t done = 1; done < count;) {
    uint16_t part = done < count - done ? done : static_cast<uint16_t>(count - done);
    std::memcpy(cells + done, cells, part * sizeof(Cell));
    done = static_cast<uint16_t>(done + part);
  }
}

}  // namespace kintu
