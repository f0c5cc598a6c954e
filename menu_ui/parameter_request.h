// Asking for the values of a chosen entry's batch-file placeholders (%name%)
// and storing them in the master environment for the batch file that runs
// next.
#pragma once

#include <cstdint>

#include "menu_model/batch_lines.h"

namespace kintu {

// Asks for the parameters of the batch file of entry index, stores each
// value, and sets *escaped when the user left with Esc. A batch file that
// another user may have planted is refused: a window says so until a key,
// nothing is asked or stored, and *escaped and *refused are set.
void RequestParameters(uint16_t entry_index, bool* escaped, bool* refused = nullptr);

}  // namespace kintu
