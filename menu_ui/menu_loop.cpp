#include "menu_ui/menu_loop.h"

#include "base/parse_number.h"
#include "menu_model/menu_table.h"
#include "menu_model/shortcut_file.h"
#include "menu_ui/help_viewer.h"
#include "menu_ui/menu_screen.h"
#include "menu_ui/palette.h"
#include "menu_ui/parameter_request.h"
#include "services/dos_services.h"
#include "services/program_end.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/screen.h"
#include "textscreen/windows.h"
#include "widgets/line_editor.h"
#include "widgets/pick_list.h"

namespace kintu {
namespace {

constexpr uint8_t kHandOffRow = 6;  // the first row below the title bar
constexpr uint8_t kMessageAttribute = 0x4F;
constexpr uint8_t kMessageLeft = 15;
constexpr uint8_t kMessageRight = 65;
constexpr uint8_t kMessageWidth = kMessageRight - kMessageLeft - 1;

struct PassEnd {
  bool next_pass = false;
  uint8_t exit_code = 0;
};

// An end without a choice: the cursor at the bottom line, the message (if
// any) written from there.
PassEnd EndWithout(const char* message = nullptr) {
  LeaveScreenAtBottom(message != nullptr);
  if (message != nullptr) WriteLine(message);
  return PassEnd{false, 0};
}

// The pass's screen goes over the last one's. The earlier base window and
// title bar are closed first and their picture put back, so the screen looks
// as if they stayed open while the window stack never grows.
// The screen as the earlier pass left it, while its windows close beneath:
// too big for the stack of a small machine.
Screen g_picture;
constinit MenuLoop g_loop;

void ReplacePreviousScreen(MenuLoop& loop) {
  if (!loop.screen_up) {
    loop.windows_below = OpenWindowCount();
    loop.screen_up = true;
    return;
  }
  g_picture = TheScreen();
  while (OpenWindowCount() > loop.windows_below) CloseWindow();
  TheScreen() = g_picture;
}

// The highest index whose Number is MC's value; 0 (the first entry) when
// MC is unset, no number or names no entry.
uint16_t FirstChoice(const MasterEnvironment& environment) {
  int32_t wanted = 0;
  ParseNumber(GetEnvironmentValue(environment, "MC"), &wanted);
  const MenuTable& table = TheMenuTable();
  uint16_t choice = 0;
  for (uint16_t i = 1; i <= table.Count; ++i) {
    if (table.EntryNumber(i) == wanted) choice = i;
  }
  return choice;
}

// Esc takes the last ESCAPE entry, whatever is highlighted.
uint16_t EscapeChoice() {
  const MenuTable& table = TheMenuTable();
  uint16_t choice = 0;
  for (uint16_t i = 1; i <= table.Count; ++i) {
    if (table.Entry(i).EscapeFlag) choice = i;
  }
  return choice;
}

// The pick list's routines for the menu; their context is the menu table.
const MenuTable& TableOf(void* context) { return *static_cast<const MenuTable*>(context); }
ShortString EntryTitle(void* table, uint16_t item) { return MenuItemText(TableOf(table), item); }
void HighlightEntry(void* table, uint16_t item) { ShowEntryDetail(TableOf(table), item); }
void EntryHelp(void* table, uint8_t /*caller*/, PickItemTextFunction /*item_text*/, uint16_t item) {
  ShowEntryHelp(TableOf(table), item);
}

void InstallPickList() {
  PickList& list = ThePickList();
  list.highlight_hook = HighlightEntry;
  list.help_hook = EntryHelp;
  list.context = &TheMenuTable();
  // Binding F2 again in a later pass only sets the same command again.
  if (!AddPickKey(PickCommand::kUser1, 1, kKeyF2)) WriteLine("Failed to add F2 function");
}

// Loads the menu of the current prefix: the shortcut file, or the batch files
// when there is none or in build mode, which then rewrites the file.
void LoadMenu(MenuLoop& loop) {
  MenuTable& table = TheMenuTable();
  const ShortString& prefix = TheMenuPrefix();
  ReadShortcutFile(table, prefix);
  if (loop.build_mode || table.Count == 0) {
    ScanMenu(table, prefix);
    SortMenu(table);
  }
  loop.Choice = FirstChoice(loop.environment);
  if (loop.build_mode) {
    ShowBuildingNotice();
    WriteShortcutFile(table, prefix);
  }
}

// The pick list until an entry is chosen (Enter, a click, or Esc with an
// ESCAPE entry) and its parameters given, or Esc leaves with Choice 0.
// False when the list cannot be shown.
bool Choose(MenuLoop& loop) {
  const MenuTable& table = TheMenuTable();
  for (;;) {
    PickSettings& settings = ThePickSettings();
    settings.columns = table.Count >= 9 ? 3 : 2;
    settings.search_mode = 2;
    PickCommand command = PickCommand::kNone;
    do {
      EnablePickMouse();
      EnableEditMouse();
      if (!PickFromList(EntryTitle, table.Count, 15, 10, 65, 22, true, kPickColours,
                        table.MenuHeader, &loop.Choice)) {
        return false;
      }
      command = ThePickList().last_command;
      // After an ESCAPE entry that led nowhere, Esc leaves as a plain Esc.
      if (command == PickCommand::kExit) {
        loop.Choice = loop.escape_leads_nowhere ? 0 : EscapeChoice();
      }
      loop.escaped = command == PickCommand::kExit;
      if (command == PickCommand::kUser1) ShowInfoWindow(loop.Choice, !loop.idle.still);
    } while (command != PickCommand::kExit && command != PickCommand::kSelect);
    if (loop.Choice == 0) return true;
    bool escaped = false, refused = false;
    RequestParameters(loop.Choice, &escaped, &refused);
    if (!escaped) return true;
    // Esc still leaves a menu whose ESCAPE entry is refused.
    if (refused && command == PickCommand::kExit) {
      loop.Choice = 0;
      return true;
    }
  }
}

void StoreOrWait(const MasterEnvironment& environment, const char* name,
                 const ShortString& value, const char* complaint) {
  if (SetEnvironmentValue(environment, name, value)) return;
  WriteLine(complaint);
  GetKeyCode();
}

// Writes MC and, on a switch of menus, MDIR. False when the master
// environment is gone.
bool HandOff(MenuLoop& loop) {
  MoveCursor(kHandOffRow, 1);
  const MenuEntry entry = TheMenuTable().Entry(loop.Choice);
  if (entry.SubmenuFlag || entry.EscapeFlag) {
    TheMenuPrefix() = entry.TargetPrefix;
    loop.ResultNumber = entry.TargetNumber;
  } else {
    loop.ResultNumber = entry.Number;
  }
  loop.environment = FindMasterEnvironment();
  if (loop.environment.segment == 0) return false;
  StoreOrWait(loop.environment, "MC", TwoDigitNumber(loop.ResultNumber),
              "Insufficient environment space");
  if (TheMenuPrefix() != loop.PrefixAtStart) {
    StoreOrWait(loop.environment, "MDIR", TheMenuPrefix(), "Insufficient envirnnment space");
  }
  return true;
}

// A window over the list that says the menu switched to has no entries, until
// a key or a mouse button is pressed.
void ShowNoMenu(const ShortString& prefix) {
  WindowHandle window = nullptr;
  if (!OpenWindow(kMessageLeft, 11, kMessageRight, 16, true, true, kMessageAttribute,
                  kMessageAttribute, kMessageAttribute, " No Menu ", &window)) {
    EndProgram(0);
  }
  ShortString shown = prefix.Empty() ? ShortString("(the current directory)") : prefix;
  if (shown.Length() > kMessageWidth - 2) shown.SetLength(kMessageWidth - 2);
  WriteInWindow(window, "There is no menu at the prefix", 1, 2, kMessageAttribute);
  WriteInWindow(window, shown, 2, 2, kMessageAttribute);
  WriteInWindow(window, "Press a key to go back.", 4, 2, kMessageAttribute);
  GetKeyCode();
  CloseWindow();
}

// After a switch to a menu without entries: the message, then MDIR and MC of
// the menu left, for the next pass to show it again. False when they cannot
// be stored (the empty menu would come back).
bool GoBack(MenuLoop& loop) {
  ShowNoMenu(TheMenuPrefix());
  loop.switched = false;
  if (loop.escaped) loop.escape_leads_nowhere = true;
  if (!SetEnvironmentValue(loop.environment, "MDIR", loop.previous_prefix)) return false;
  SetEnvironmentValue(loop.environment, "MC", TwoDigitNumber(loop.previous_number));
  return true;
}

PassEnd RunPass(MenuLoop& loop) {
  MenuTable& table = TheMenuTable();
  ReplacePreviousScreen(loop);
  SetUpMenuScreen();
  table.Count = 0;
  loop.Choice = 0;
  loop.ResultNumber = 0;

  loop.environment = FindMasterEnvironment();
  if (loop.environment.segment == 0) {
    return EndWithout("Master environment not found");
  }
  TheMenuPrefix() = MenuPrefixFromMdir(GetEnvironmentValue(loop.environment, "MDIR"),
                                       PrefixDotInLastComponentOnly());
  StartMenuIdle(&loop.idle, loop.environment);
  loop.PrefixAtStart = TheMenuPrefix();
  ReadShortcutTitles(table, TheMenuPrefix());
  ShowTitle(table.MenuTitle);

  WindowDefaults& defaults = TheWindowDefaults();
  defaults.shadow = true;
  defaults.shadow_attribute = 0x00;
  defaults.explode = false;
  InstallPickList();
  LoadMenu(loop);
  if (table.Count == 0 && loop.switched) {
    if (!GoBack(loop)) return EndWithout();
    return PassEnd{true, 0};
  }
  if (loop.switched) loop.escape_leads_nowhere = false;  // the switch found a menu
  loop.switched = false;

  if (!Choose(loop)) return EndWithout();
  if (loop.Choice == 0) return EndWithout();
  if (!HandOff(loop)) return EndWithout("Master environment not found");
  SetCursorShape(CursorShape::kNormal);
  if (TheMenuPrefix() != loop.PrefixAtStart && loop.ResultNumber != 0) {
    loop.switched = true;
    loop.previous_prefix = loop.PrefixAtStart;
    loop.previous_number = TheMenuTable().EntryNumber(loop.Choice);
    return PassEnd{true, 0};
  }
  return PassEnd{false, loop.ResultNumber};
}

}  // namespace

MenuLoop& TheMenuLoop() { return g_loop; }

uint8_t RunMenuLoop(bool build_mode) {
  MenuLoop& loop = TheMenuLoop();
  loop = MenuLoop{};
  loop.build_mode = build_mode;
  TheProgramTitle() = TheMenuTable().MenuTitle;
  for (;;) {
    PassEnd end = RunPass(loop);
    if (!end.next_pass) return end.exit_code;
  }
}

}  // namespace kintu
