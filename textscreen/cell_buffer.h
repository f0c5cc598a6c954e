// Off-screen pages of cells. The platform lends them from storage of its own.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "textscreen/screen.h"

namespace kintu {

struct CellBuffer {
  uint16_t rows = 0;
  uint16_t columns = 0;
  Cell* cells = nullptr;  // rows * columns, row by row
};

// Fails when rows * columns * 2 exceeds 65520 bytes or no storage is free.
bool CreateCellBuffer(uint16_t rows, uint16_t columns, CellBuffer* buffer);
void ClearCellBuffer(CellBuffer& buffer, uint8_t attribute, uint8_t character);
// From (row, column) in reading order, stopping at the buffer's end.
void WriteCellBuffer(CellBuffer& buffer, const ShortString& text, uint16_t row, uint16_t column,
                     uint8_t attribute);
// Copies the block at (row, column) into the current window's interior.
void ShowCellBuffer(const CellBuffer& buffer, uint16_t row, uint16_t column);
void FreeCellBuffer(CellBuffer& buffer);

// Tests switch the storage off to see the callers' fallback.
void SetCellBufferStorageAvailable(bool available);

}  // namespace kintu
