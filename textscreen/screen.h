// The screen model: 80 x 25 cells of a code page 437 character and an
// attribute (bits 0-3 foreground, 4-6 background, 7 blink). Coordinates are
// 1-based from the top left.
#pragma once

#include <cstdint>

namespace kintu {

constexpr uint8_t kScreenColumns = 80;
constexpr uint8_t kScreenRows = 25;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kScreenRows][kScreenColumns];

  // 1-based; the caller keeps row and column on the screen.
  Cell& At(uint8_t row, uint8_t column) { return cells[row - 1][column - 1]; }
  const Cell& At(uint8_t row, uint8_t column) const { return cells[row - 1][column - 1]; }
  bool operator==(const Screen&) const = default;
  // Every cell a blank in light grey, in place (a new Screen is 4000 bytes
  // of stack).
  void Clear();
};

// Sets count cells from cells on to value: one cell, then copies of what is
// set, doubling, so that a row or the screen takes a few block moves.
void FillCells(Cell* cells, uint16_t count, Cell value);

// The one screen of the program: what the windows layer draws into and what
// the display backend shows.
Screen& TheScreen();

enum class CursorShape : uint8_t { kInvisible, kNormal, kFat, kBlock };

struct CursorState {
  uint8_t row = 1;     // absolute screen cell
  uint8_t column = 1;
  CursorShape shape = CursorShape::kNormal;
};

// The mouse pointer as the display shows it: the cell under it has its
// attribute's colours swapped while it is shown and its cell is known.
struct PointerState {
  bool shown = false;
  bool known = false;  // no mouse position reported yet: nothing is drawn
  uint8_t row = 1;
  uint8_t column = 1;
};

}  // namespace kintu
