#include "textscreen/cell_buffer.h"

#include "textscreen/layer_state.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

constexpr uint32_t kMaxBufferBytes = 65520;
constexpr uint32_t kPageRows = 60;
constexpr uint32_t kPageColumns = 120;

// The one page the platform lends: the help viewer's 60 x 120 cells.
struct CellStorage {
  Cell page[kPageRows * kPageColumns];
  bool in_use = false;
  bool available = true;
};

CellStorage& Storage() {
  static CellStorage storage;
  return storage;
}

uint32_t CellCount(const CellBuffer& buffer) {
  return static_cast<uint32_t>(buffer.rows) * buffer.columns;
}

}  // namespace

bool CreateCellBuffer(uint16_t rows, uint16_t columns, CellBuffer* buffer) {
  CellStorage& storage = Storage();
  uint32_t cells = static_cast<uint32_t>(rows) * columns;
  if (cells * 2 > kMaxBufferBytes) return false;
  if (!storage.available || storage.in_use || cells > kPageRows * kPageColumns) return false;
  storage.in_use = true;
  buffer->rows = rows;
  buffer->columns = columns;
  buffer->cells = storage.page;
  return true;
}

void ClearCellBuffer(CellBuffer& buffer, uint8_t attribute, uint8_t character) {
  uint32_t count = CellCount(buffer);
  for (uint32_t i = 0; i < count; ++i) buffer.cells[i] = {character, attribute};
}

void WriteCellBuffer(CellBuffer& buffer, const ShortString& text, uint16_t row, uint16_t column,
                     uint8_t attribute) {
  if (row == 0 || column == 0 || buffer.cells == nullptr) return;
  uint32_t index = static_cast<uint32_t>(row - 1) * buffer.columns + (column - 1);
  uint32_t end = CellCount(buffer);
  for (size_t i = 0; i < text.Length() && index < end; ++i, ++index) {
    buffer.cells[index] = {text[i], attribute};
  }
}

void ShowCellBuffer(const CellBuffer& buffer, uint16_t row, uint16_t column) {
  if (row == 0 || column == 0 || row > buffer.rows || column > buffer.columns) return;
  Rect interior = WindowInterior(CurrentWindow());
  uint32_t rows = interior.bottom - interior.top + 1u;
  uint32_t columns = interior.right - interior.left + 1u;
  if (rows > buffer.rows - row + 1u) rows = buffer.rows - row + 1u;
  if (columns > buffer.columns - column + 1u) columns = buffer.columns - column + 1u;
  for (uint32_t r = 0; r < rows; ++r) {
    const Cell* from = buffer.cells + (row - 1 + r) * buffer.columns + (column - 1);
    for (uint32_t c = 0; c < columns; ++c) {
      TheScreen().At(static_cast<uint8_t>(interior.top + r),
                     static_cast<uint8_t>(interior.left + c)) = from[c];
    }
  }
}

void FreeCellBuffer(CellBuffer& buffer) {
  if (buffer.cells == Storage().page) Storage().in_use = false;
  buffer = CellBuffer();
}

void SetCellBufferStorageAvailable(bool available) { Storage().available = available; }

void ResetCellBuffers() {
  Storage().in_use = false;
  Storage().available = true;
}

}  // namespace kintu
