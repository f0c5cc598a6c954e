// The menu screen: the title bar with the menu title and a running clock,
// the shaded background, the status line with the highlighted entry's
// detail, and the information window that F2 opens.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "menu_model/menu_table.h"
#include "textscreen/windows.h"

namespace kintu {

// Invisible cursor, the clock as idle hook, a base window over the whole
// screen, the background and the title bar. Ends the program with exit code
// 0 when a window cannot be opened. A menu screen drawn before is closed
// first, so that menu switches do not pile windows up.
void SetUpMenuScreen();
// The title bar of the menu screen drawn last; nullptr before the first.
WindowHandle TitleBarWindow();
// "***Building Short Cut File***" on the title bar, while the file is written.
void ShowBuildingNotice();
// The title centred on the title bar's middle row; cut to the 77 columns
// between the bar's borders.
void ShowTitle(const ShortString& title);
// Today's date and the time of day on row 4.
void ShowClock();
// ShowClock as the keyboard's idle hook.
void ShowClockHook(void* context);
// The status line for the menu entry index (1-based).
void ShowEntryDetail(const MenuTable& table, uint16_t index);
// The status line of the entry shown last again, with the seconds left of
// the menu's timeout at its right end; 0 shows it without them.
void ShowEntryCount(uint16_t seconds_left);
// The information window for the menu entry choice; returns once a key or a
// mouse button dismissed it. The clock goes on while it waits unless the
// screen is to stay still.
void ShowInfoWindow(uint16_t choice, bool clock_runs = true);

// The clock's two texts, as ShowClock writes them.
ShortString DateText(uint16_t year, uint8_t month, uint8_t day, uint8_t day_of_week);
ShortString TimeText(uint8_t hour, uint8_t minute, uint8_t second);

}  // namespace kintu
