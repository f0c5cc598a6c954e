// The window layer: a stack of windows over the screen model, direct screen
// writes, the text cursor and standard output into the current window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/short_string.h"
#include "textscreen/screen.h"

namespace kintu {

struct Rect {
  uint8_t left = 0;
  uint8_t top = 0;
  uint8_t right = 0;
  uint8_t bottom = 0;
};

struct WindowRecord;
using WindowHandle = WindowRecord*;

// Settings for every window opened from now on.
struct WindowDefaults {
  bool shadow = false;           // off when the program starts
  uint8_t shadow_attribute = 0x00;
  bool explode = false;          // growing animation; never drawn here
};
WindowDefaults& TheWindowDefaults();

// Opens a window over the absolute screen rectangle. Saves the covered cells
// (and the shadow's), draws frame, header, cleared interior and shadow as the
// defaults say, makes it current with the cursor at its interior's top-left
// cell. False, showing nothing, when its saved cells cannot be had, 16
// windows are open already, or the rectangle is not on the screen (low
// corner right of or below the high one).
bool OpenWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool framed,
                bool cleared, uint8_t interior_attribute, uint8_t frame_attribute,
                uint8_t header_attribute, const ShortString& header,
                WindowHandle* window = nullptr);
// Takes the top window off the screen and makes the one beneath current.
void CloseWindow();
// The current (top) window; nullptr when none is open.
WindowHandle CurrentWindow();
size_t OpenWindowCount();

Rect WindowFrame(WindowHandle window);     // the rectangle as opened
Rect WindowInterior(WindowHandle window);  // less the frame when framed
bool WindowFramed(WindowHandle window);
uint8_t WindowAttribute(WindowHandle window);  // interior attribute
uint8_t WindowFrameAttribute(WindowHandle window);
uint8_t WindowHeaderAttribute(WindowHandle window);

// Tests can shrink the room for saved window cells to make OpenWindow fail;
// a limit of 0 restores the built-in room.
void SetWindowMemoryLimit(size_t cells);

// Writes text from the interior-relative cell (1,1 is the interior's top
// left) in the attribute: no clipping, no wrapping within the window, no
// cursor move; past column 80 it goes on at column 1 of the next screen row,
// and nothing is written below row 25.
void WriteInWindow(WindowHandle window, const ShortString& text, uint8_t row, uint8_t column,
                   uint8_t attribute);
void ScreenWrite(const ShortString& text, uint8_t row, uint8_t column, uint8_t attribute);
// Characters only: every cell keeps its attribute.
void WriteChars(const ShortString& text, uint8_t row, uint8_t column);
// Sets count cells from (row, column) on in reading order.
void ScreenFill(uint16_t count, uint8_t character, uint8_t row, uint8_t column,
                uint8_t attribute);

// The text cursor, always at an absolute screen cell.
void MoveCursor(uint8_t row, uint8_t column);
// Relative to the current window's interior.
void MoveCursorInWindow(uint8_t row, uint8_t column);
CursorState GetCursor();
void SetCursorShape(CursorShape shape);
CursorState SaveCursor();
void RestoreCursor(const CursorState& saved);

// Standard output while the screen is up: text at the cursor in the current
// window's attribute, wrapping at the interior's right edge; CR returns to
// the interior's first column, LF moves down and a line end on the bottom row
// scrolls the interior up by one row.
void WriteToWindow(const uint8_t* text, size_t length);

// The end of the program without a choice: the cursor shown at column 1 of
// the bottom row, where the command interpreter writes next, and standard
// output from there on goes over the whole screen in plain colours, as DOS
// would write it, instead of into the current window. blank_line clears the
// row first, for a message.
void LeaveScreenAtBottom(bool blank_line);

}  // namespace kintu
