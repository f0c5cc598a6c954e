#include "menu_ui/menu_screen.h"

#include "base/format_number.h"
#include "menu_model/master_environment.h"
#include "menu_model/menu_table.h"
#include "menu_ui/palette.h"
#include "services/dos_services.h"
#include "services/program_end.h"
#include "textscreen/clock.h"
#include "textscreen/glyphs.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

// The two windows of the menu screen, kept so that the next menu's screen
// can replace them.
struct MenuScreen {
  WindowHandle base = nullptr;
  WindowHandle title_bar = nullptr;
  // The entry the status line describes, for the count of a timeout.
  const MenuTable* status_table = nullptr;
  uint16_t status_index = 0;
};

constinit MenuScreen g_menu_screen;

MenuScreen& TheMenuScreen() { return g_menu_screen; }

constexpr uint8_t kScreenWidth = 80;
constexpr uint8_t kTitleRoom = 77;   // columns 2 to 78 of the title bar's row 3
constexpr uint8_t kInfoTextRoom = 45;  // interior columns 5 to 49

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[13] = {"",        "January",  "February", "March",  "April",
                                     "May",     "June",     "July",     "August", "September",
                                     "October", "November", "December"};

const char* const kAboutLines[5] = {
    "KINTU lists the batch files of this menu ",
    "by their titles. Pick one with the cursor",
    "keys or the mouse and press Enter; F1    ",
    "shows the entry's help, Esc leaves.      ",
    "Press any key to return to the menu.     ",
};
constexpr uint8_t kAboutRows[5] = {8, 9, 10, 11, 13};

ShortString Padded(ShortString text, size_t width) {
  if (text.Length() > width) text.SetLength(width);
  while (text.Length() < width) text.Append(' ');
  return text;
}

bool IsEntry(const MenuTable& table, uint16_t index) {
  return index != 0 && index <= table.Count && index <= kMenuCapacity;
}

bool IsMenuScreenWindow(WindowHandle window, uint8_t bottom, bool framed) {
  if (window == nullptr || WindowFramed(window) != framed) return false;
  Rect frame = WindowFrame(window);
  return frame.left == 1 && frame.top == 1 && frame.right == kScreenWidth && frame.bottom == bottom;
}

// Takes the last menu's title bar and base window off the screen when they
// are the top of the window stack.
void CloseEarlierMenuScreen() {
  MenuScreen& screen = TheMenuScreen();
  if (screen.title_bar != nullptr && CurrentWindow() == screen.title_bar &&
      IsMenuScreenWindow(screen.title_bar, 5, true)) {
    CloseWindow();
    if (CurrentWindow() == screen.base && IsMenuScreenWindow(screen.base, 25, false)) {
      CloseWindow();
    }
  }
  screen.base = screen.title_bar = nullptr;
}

void OpenOrEnd(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool framed,
               bool cleared, uint8_t interior, uint8_t frame, uint8_t header_attribute,
               const ShortString& header, WindowHandle* window) {
  if (!OpenWindow(left, top, right, bottom, framed, cleared, interior, frame, header_attribute,
                  header, window)) {
    EndProgram(0);
  }
}

void DiscardInput() {
  while (KeyWaiting()) GetKey();
  while (ButtonDown()) TakeButton();
}

// Keys and buttons arrive in one stream here, so a key typed behind a click
// is only seen once the click is taken: repeat until nothing is left.
void DiscardEarlierInput() {
  do {
    DiscardInput();
  } while (KeyWaiting() || ButtonDown());
}

void WriteInfoLine(WindowHandle window, uint8_t row, const char* label, const ShortString& value) {
  ShortString line(label);
  line.Append(value);
  if (line.Length() > kInfoTextRoom) line.SetLength(kInfoTextRoom);
  WriteInWindow(window, line, row, 5, kInfoWindowAttribute);
}

}  // namespace

WindowHandle TitleBarWindow() { return TheMenuScreen().title_bar; }

void ShowBuildingNotice() {
  WindowHandle title_bar = TitleBarWindow();
  if (title_bar != nullptr) WriteInWindow(title_bar, "***Building Short Cut File***", 1, 24,
                                        kTitleTextAttribute);
}

ShortString DateText(uint16_t year, uint8_t month, uint8_t day, uint8_t day_of_week) {
  ShortString text(day_of_week < 7 ? kDayNames[day_of_week] : "");
  text.Append(", ").Append(month >= 1 && month <= 12 ? kMonthNames[month] : "").Append(' ');
  AppendNumber(text, day, 2, ' ');
  text.Append(", ");
  AppendNumber(text, year, 4, '0');
  text.Append("     ");
  return text;
}

ShortString TimeText(uint8_t hour, uint8_t minute, uint8_t second) {
  ShortString text;
  AppendNumber(text, hour % 12 == 0 ? 12 : hour % 12, 2, ' ');
  text.Append(':');
  AppendNumber(text, minute, 2, '0');
  text.Append(':');
  AppendNumber(text, second, 2, '0');
  text.Append(' ').Append(hour < 12 ? 'a' : 'p').Append('m');
  return text;
}

void SetUpMenuScreen() {
  SetCursorShape(CursorShape::kInvisible);
  SetIdleHook(ShowClockHook);
  CloseEarlierMenuScreen();
  MenuScreen& screen = TheMenuScreen();
  OpenOrEnd(1, 1, 80, 25, false, false, kTitleBarAttribute, kTitleTextAttribute,
            kTitleBarAttribute, ShortString(), &screen.base);
  ScreenFill(1520, kGlyphMediumShade, 6, 1, kBackgroundAttribute);
  OpenOrEnd(1, 1, 80, 5, true, true, kTitleBarAttribute, kTitleTextAttribute, kTitleBarAttribute,
            ShortString(), &screen.title_bar);
  ShowClock();
}

void ShowTitle(const ShortString& title) {
  ShortString shown = title;
  if (shown.Length() > kTitleRoom) shown.SetLength(kTitleRoom);
  int column = 39 - static_cast<int>(shown.Length() / 2);
  WindowHandle bar = TheMenuScreen().title_bar;
  if (bar != nullptr) {
    WriteInWindow(bar, shown, 2, static_cast<uint8_t>(column), kTitleTextAttribute);
  } else {
    ScreenWrite(shown, 3, static_cast<uint8_t>(column + 1), kTitleTextAttribute);
  }
}

void ShowClock() {
  DateTime now = CurrentDateTime();
  ScreenWrite(DateText(now.year, now.month, now.day, now.day_of_week), 4, 2, kTitleTextAttribute);
  ScreenWrite(TimeText(now.hour, now.minute, now.second), 4, 69, kTitleTextAttribute);
}

void ShowClockHook(void* /*context*/) { ShowClock(); }

void ShowEntryDetail(const MenuTable& table, uint16_t index) {
  TheMenuScreen().status_table = &table;
  TheMenuScreen().status_index = index;
  ShowEntryCount(0);
  if (MousePresent()) LimitPointer(1, 6, 80, 25);
}

void ShowEntryCount(uint16_t seconds_left) {
  const MenuScreen& screen = TheMenuScreen();
  ShortString text(" F1-Help F2-Info Enter-");
  if (screen.status_table != nullptr && IsEntry(*screen.status_table, screen.status_index)) {
    text.Append(screen.status_table->EntryDetail(screen.status_index));
  }
  ScreenWrite(Padded(text, kScreenWidth), 25, 1, kStatusLineAttribute);
  if (seconds_left == 0) return;
  // The count stands at the line's end, over the tail of a long detail.
  text = " in ";
  AppendNumber(text, seconds_left, 1, ' ');
  text.Append("s ");
  ScreenWrite(text, 25, static_cast<uint8_t>(kScreenWidth + 1 - text.Length()), kStatusLineAttribute);
}

void ShowInfoWindow(uint16_t choice, bool clock_runs) {
  WindowHandle window = nullptr;
  OpenOrEnd(15, 8, 65, 22, true, true, kInfoWindowAttribute, kInfoWindowAttribute,
            kInfoWindowAttribute, TheProgramTitle(), &window);
  const MenuTable& table = TheMenuTable();
  ShortString batch_file = TwoDigitNumber(IsEntry(table, choice) ? table.EntryNumber(choice) : 0);
  batch_file.Append(".BAT");
  WriteInfoLine(window, 2, "Program Memory    : ",
                Decimal(LargestFreeMemoryBlock()).Append(" bytes"));
  WriteInfoLine(window, 3, "Environment       : ",
                Decimal(EnvironmentFree(FindMasterEnvironment())).Append(" bytes"));
  WriteInfoLine(window, 4, "Default Directory : ", CurrentDirectory());
  WriteInfoLine(window, 5, "Menu File Prefix  : ", TheMenuPrefix());
  WriteInfoLine(window, 6, "Batch Filename    : ", batch_file);
  for (int i = 0; i < 5; ++i) {
    WriteInWindow(window, kAboutLines[i], kAboutRows[i], 5, kInfoWindowAttribute);
  }
  ScreenWrite(Padded(" <Esc>-Return to Menu  ", kScreenWidth), 25, 1, kStatusLineAttribute);

  // Nothing typed or clicked before the window counts; the key or button
  // that ends it goes no further.
  DiscardEarlierInput();
  for (;;) {
    if (clock_runs) ShowClock();
    // The look for a key takes in what has arrived, a press among it: the
    // buttons are asked after it.
    if (KeyWaiting() || ButtonDown()) break;
    IdleCall();  // blocks until input or the next second: the clock goes on
  }
  DiscardInput();
  CloseWindow();
}

}  // namespace kintu
