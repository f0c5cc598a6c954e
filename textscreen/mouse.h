// The mouse layer: button combinations as pseudo keys, the pointer, its limit
// rectangle and positions relative to that limit.
#pragma once

#include <cstdint>

#include "textscreen/windows.h"

namespace kintu {

// A mouse driver was found at start-up (the input source has a mouse).
bool MousePresent();
// Reports of button events to this layer from now on; a second call changes
// nothing. Until then the layer sees no mouse events at all.
void EnableButtonEvents();
// The last mouse event left at least one button down.
bool ButtonDown();
// Waits for a button press, follows the combination until all its buttons
// are released and returns its pseudo key (kMouseLeft ...). A key typed
// while buttons are held ends the combination without one: 0, the buttons
// count as released and the key stays waiting.
uint16_t TakeButton();
// Polls until a key is waiting or a button is down (idle hook on every poll,
// idle call when neither); a key's code, or a button combination's pseudo key
// once its buttons are released (the one with the most buttons held meanwhile).
uint16_t GetKeyOrButton();
// The pointer's cell at the last button press, relative to the limit.
void ButtonPressCell(uint8_t* column, uint8_t* row);

// Confines the pointer; ignored when the rectangle is empty or off the screen.
void LimitPointer(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
Rect GetPointerLimit();
// Relative to the limit: its left column and top row are 1.
void GetPointerCell(uint8_t* column, uint8_t* row);
void MovePointer(uint8_t column, uint8_t row);

// No count is kept; nothing happens without a mouse driver.
void HidePointer();
void ShowPointer();
bool PointerShown();
PointerState CurrentPointer();

}  // namespace kintu
