/*
 * Provides an off-screen page of cells that can be larger than the screen. A CellBuffer carries
 * just its size and whether it is lent; the cells live in a single far-memory block held by the
 * shared storage, so one buffer at a time can be out. CreateCellBuffer reserves the block, the
 * clear, write and show functions reach it through ReadCells and WriteCells, and FreeCellBuffer
 * gives it back for the next caller.
 */
#include "textscreen/cell_buffer.h"

#include "services/far_memory.h"
#include "textscreen/layer_state.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

constexpr uint32_t kMaxBufferBytes = 65520;
constexpr uint32_t kPageRows = 60;
constexpr uint32_t kPageColumns = 120;

constexpr uint16_t kPageCells = static_cast<uint16_t>(kPageRows * kPageColumns);
// Cells go to and from far memory in runs of at most this many.
constexpr uint16_t kRunCells = 128;

// The one page there is: the help viewer's 60 x 120 cells, in far memory
// only while it is lent out.
struct CellStorage {
  FarAddress page = 0;
  bool in_use = false;
  bool available = true;
};

CellStorage g_storage;

CellStorage& Storage() { return g_storage; }

uint32_t CellCount(const CellBuffer& buffer) {
  return static_cast<uint32_t>(buffer.rows) * buffer.columns;
}

void WriteCells(uint32_t index, const Cell* cells, uint16_t count) {
  // The index counts cells, the far address bytes, hence the factor.
  WriteFarMemory(Storage().page + index * sizeof(Cell), cells,
                 static_cast<uint16_t>(count * sizeof(Cell)));
}

void ReadCells(uint32_t index, Cell* cells, uint16_t count) {
  ReadFarMemory(Storage().page + index * sizeof(Cell), cells,
                static_cast<uint16_t>(count * sizeof(Cell)));
}

}  // namespace

bool CreateCellBuffer(uint16_t rows, uint16_t columns, CellBuffer* buffer) {
  CellStorage& storage = Storage();
  uint32_t cells = static_cast<uint32_t>(rows) * columns;
  if (cells * 2 > kMaxBufferBytes) return false;
  // The tighter of the two bounds: 60 * 120 = 7200 cells. Any shape within it will do, such as 3 x
  // 4.
  if (!storage.available || storage.in_use || cells > kPageCells) return false;
  // Without the memory the caller does without the page.
  if (!ReserveFarMemory(cells * sizeof(Cell), &storage.page)) return false;
  // Set only after the reservation succeeded, so a failed attempt leaves the page free to be lent.
  storage.in_use = true;
  buffer->rows = rows;
  buffer->columns = columns;
  buffer->lent = true;
  return true;
}

void ClearCellBuffer(CellBuffer& buffer, uint8_t attribute, uint8_t character) {
  if (!buffer.lent) return;
  Cell run[kRunCells];
  for (Cell& cell : run) cell = {character, attribute};
  uint32_t count = CellCount(buffer);
  for (uint32_t i = 0; i < count; i += kRunCells) {
    // The last run is cut to what remains: 7200 cells make 56 full runs and one of 32.
    WriteCells(i, run, static_cast<uint16_t>(count - i < kRunCells ? count - i : kRunCells));
  }
}

void WriteCellBuffer(CellBuffer& buffer, const ShortString& text, uint16_t row, uint16_t column,
                     uint8_t attribute) {
  if (row == 0 || column == 0 || !buffer.lent) return;
  uint32_t index = static_cast<uint32_t>(row - 1) * buffer.columns + (column - 1);
  uint32_t end = CellCount(buffer);
  if (index >= end) return;
  Cell run[ShortString::kCapacity];
  uint16_t count = 0;
  // Stops at the buffer's last cell, not at the end of the row, so long text goes on in the next
  // row.
  for (; count < text.Length() && index + count < end; ++count) run[count] = {text[count], attribute};
  WriteCells(index, run, count);
}

void ShowCellBuffer(const CellBuffer& buffer, uint16_t row, uint16_t column) {
  if (row == 0 || column == 0 || row > buffer.rows || column > buffer.columns) return;
  Rect interior = WindowInterior(CurrentWindow());
  uint32_t rows = interior.bottom - interior.top + 1u;
  uint32_t columns = interior.right - interior.left + 1u;
  // Row is at least 1 and at most buffer.rows here, so the difference cannot go below zero; from
  // row 50 of 60, 11 rows are left.
  if (rows > buffer.rows - row + 1u) rows = buffer.rows - row + 1u;
  if (columns > buffer.columns - column + 1u) columns = buffer.columns - column + 1u;
  // Keeps a row within the run array below.
  if (columns > kScreenColumns) columns = kScreenColumns;
  Cell run[kScreenColumns];
  for (uint32_t r = 0; r < rows; ++r) {
    ReadCells((row - 1 + r) * buffer.columns + (column - 1), run, static_cast<uint16_t>(columns));
    for (uint32_t c = 0; c < columns; ++c) {
      TheScreen().At(static_cast<uint8_t>(interior.top + r),
                     static_cast<uint8_t>(interior.left + c)) = run[c];
    }
  }
}

void FreeCellBuffer(CellBuffer& buffer) {
  if (buffer.lent) {
    FreeFarMemory(Storage().page);
    Storage().in_use = false;
  }
  // Clears the handle, so freeing it again does nothing.
  buffer = CellBuffer();
}

Cell CellBufferAt(const CellBuffer& buffer, uint32_t index) {
  Cell cell;
  // Outside the buffer, or once it is freed, the result is a default Cell.
  if (buffer.lent && index < CellCount(buffer)) ReadCells(index, &cell, 1);
  return cell;
}

void SetCellBufferStorageAvailable(bool available) { Storage().available = available; }

void ResetCellBuffers() {
  Storage().in_use = false;
  Storage().available = true;
}

}  // namespace kintu
