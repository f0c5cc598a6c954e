#include "menu_ui/menu_idle.h"

#include "base/parse_number.h"
#include "menu_ui/menu_screen.h"
#include "textscreen/clock.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/windows.h"
#include "widgets/line_editor.h"
#include "widgets/pick_list.h"

namespace kintu {
namespace {

// The count moves at every second of the clock; any key or mouse event
// stops it for the rest of the run, and at 0 it types Enter for the user.
void Count(MenuIdle& idle) {
  if (InputEventCount() != idle.input_seen) {
    idle.seconds_left = 0;
    // A window that the action opened (the help) has a line of its own there.
    if (CurrentWindow() == idle.count_window) ShowEntryCount(0);
    return;
  }
  idle.count_window = CurrentWindow();
  uint8_t second = CurrentDateTime().second;
  if (!idle.count_begun) {
    idle.count_begun = true;
    idle.second = second;
  } else if (second != idle.second) {
    idle.second = second;
    --idle.seconds_left;
  }
  ShowEntryCount(idle.seconds_left);
  if (idle.seconds_left == 0) StuffKey(kKeyEnter);
}

void MenuIdleHook(void* context) {
  MenuIdle& idle = *static_cast<MenuIdle*>(context);
  if (!idle.still) ShowClock();
  if (idle.seconds_left != 0) Count(idle);
}

}  // namespace

uint16_t TimeoutSeconds(const ShortString& value) {
  int32_t seconds = 0;
  if (!ParseNumber(value, &seconds) || seconds < 1 || seconds > kMostTimeoutSeconds) return 0;
  return static_cast<uint16_t>(seconds);
}

void StartMenuIdle(MenuIdle* idle, const MasterEnvironment& environment) {
  const ShortString still = GetEnvironmentValue(environment, "KINTU_STILL");
  idle->still = still.Length() == 1 && still[0] == '1';
  if (!idle->timeout_read) {
    idle->timeout_read = true;
    idle->seconds_left = TimeoutSeconds(GetEnvironmentValue(environment, "KINTU_TIMEOUT"));
    idle->input_seen = InputEventCount();
  }
  SetIdleHook(MenuIdleHook, idle);
  if (!idle->still) return;
  SetCursorShape(CursorShape::kNormal);
  ThePickSettings().hide_cursor = false;
  TheEditSettings().StartAtEnd = false;
}

}  // namespace kintu
