// The help viewer: the "REM HELP" lines of the highlighted entry's batch
// file in a green window. Normally the lines are laid out on an off-screen
// page that the cursor keys scroll in four directions; when no page can be
// had they are simply listed in the window.
#pragma once

#include <cstdint>

#include "menu_model/menu_table.h"

namespace kintu {

// The pick list's help hook. Only index, the 1-based menu-table slot of the
// highlighted entry, is used; returns once the viewer is closed.
void ShowEntryHelp(const MenuTable& table, uint16_t index);


}  // namespace kintu
