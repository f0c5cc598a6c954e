// What the pick list's commands do to the bar: the movement commands and the
// letter search. They change the choice and the bar's line only; the next
// pass places the bar and draws.
#pragma once

#include <cstdint>

#include "widgets/pick_view.h"

namespace kintu {

// Up, Down, PageUp, PageDown, Left, Right, First and Last; others are ignored.
void MovePickBar(PickView* view, uint8_t command);

// A typed character in the current search mode: grows the search text and
// moves the bar to the first item whose text begins with it.
void SearchPickItem(PickView* view, uint8_t character);

}  // namespace kintu
