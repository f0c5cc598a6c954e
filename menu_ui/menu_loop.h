// The menu loop: passes that each show one menu, let the user choose an
// entry and hand the choice to the calling batch file through the master
// environment and the exit code. A SUBMENU or ESCAPE entry that leads to
// another menu starts the next pass in the same run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/short_string.h"
#include "menu_model/master_environment.h"
#include "menu_ui/menu_idle.h"

namespace kintu {

struct MenuLoop {
  bool build_mode = false;     // every pass rescans and rewrites the shortcut file
  ShortString PrefixAtStart;   // MenuPrefix as the current pass derived it
  uint16_t Choice = 0;         // menu-table index highlighted or chosen; 0 none
  uint8_t ResultNumber = 0;    // number handed back in MC and the exit code
  MasterEnvironment environment;
  // The menu left by the last switch, shown again when the new one is empty.
  bool switched = false;
  ShortString previous_prefix;
  uint8_t previous_number = 0;  // the entry that led away, highlighted again
  bool escaped = false;         // the last choice was Esc's ESCAPE entry
  bool escape_leads_nowhere = false;  // it led to no menu: Esc ends this one
  // The screen of an earlier pass, replaced by the next one.
  bool screen_up = false;
  size_t windows_below = 0;    // windows open before the first pass drew its screen
  MenuIdle idle;               // the clock, the timeout's count, the still screen
};
MenuLoop& TheMenuLoop();


// Copies the built-in title and runs passes until one ends; the exit code.
// Parts it calls may end the program themselves (a window that cannot be
// opened, a fatal file error).
uint8_t RunMenuLoop(bool build_mode);

}  // namespace kintu
