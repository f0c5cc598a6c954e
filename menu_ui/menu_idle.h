// What the menu does while it waits for the user besides the clock: the
// count of KINTU_TIMEOUT, which chooses the highlighted entry as Enter does
// once it runs out, and KINTU_STILL=1, a screen that stays still for screen
// readers and recordings (the clock drawn once per menu, nothing sent while
// nobody types, the cursor shown where the user is).
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "menu_model/master_environment.h"
#include "textscreen/windows.h"

namespace kintu {

// The longest timeout taken, in seconds.
constexpr uint16_t kMostTimeoutSeconds = 9999;

struct MenuIdle {
  bool still = false;          // KINTU_STILL=1
  bool timeout_read = false;   // the count runs once in a run, in its first menu
  uint16_t seconds_left = 0;   // the count runs while not 0
  bool count_begun = false;    // the first wait saw the clock's second
  uint8_t second = 0;          // the clock's second when the count last moved
  uint16_t input_seen = 0;     // InputEventCount() when the count was set up
  WindowHandle count_window = nullptr;  // the list's window, over which the count stands
};

// The seconds of a KINTU_TIMEOUT value: a number as MC is read (ParseNumber)
// from 1 to kMostTimeoutSeconds; 0 (no timeout) for any other value.
uint16_t TimeoutSeconds(const ShortString& value);

// At every menu start, once the master environment is found and the screen
// is up: reads KINTU_STILL, and KINTU_TIMEOUT in the run's first menu only,
// and makes the keyboard's idle hook the clock (unless still) and the count.
// In still mode the cursor is shown: on the bar, in the field, in the help.
void StartMenuIdle(MenuIdle* idle, const MasterEnvironment& environment);

}  // namespace kintu
