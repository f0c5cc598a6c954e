// The pick list and the mouse: the pointer's limits while the list runs, the
// scroll bar's arrows and track, and clicks on items.
#pragma once

#include "textscreen/windows.h"
#include "widgets/pick_view.h"

namespace kintu {

// Where the pointer was before the list confined it.
struct SavedPointer {
  Rect limit;
  uint8_t column = 1;  // absolute screen cell
  uint8_t row = 1;
};

// Confines the pointer to the list (with the scroll bar's column and its
// arrows when rows are hidden); keeps the pointer's cell when it lies inside.
SavedPointer ConfinePickPointer(PickView* view);
// Puts the old limit back; a pointer outside it moves to its middle.
void RestorePickPointer(const SavedPointer& saved);

// The left button was clicked at the last press cell. May end the list with
// Select when the highlighted item was clicked.
void ClickPickList(PickView* view);

}  // namespace kintu
