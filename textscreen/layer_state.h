// What the parts of the text-screen layer tell each other and nobody else:
// resetting to program start and handing input events from the keyboard's
// polling to the mouse layer.
#pragma once

#include <cstdint>

#include "textscreen/backend.h"

namespace kintu {

void ResetWindowLayer();
void ResetCellBuffers();
void ResetKeyboardLayer();
void ResetMouseLayer(bool driver_present);

// Takes one mouse event; true when it changed the buttons held.
bool HandleMouseEvent(const InputEvent& event);

// Blocks until one input event came and was handled, or the clock's next
// second began. Keys go into the keyboard queue, mouse events to the mouse
// layer. Shows the screen first.
void WaitForInput();

}  // namespace kintu
