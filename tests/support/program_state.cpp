/*
 * Some program-wide objects are assigned a freshly built value, the others are cleared or reset
 * through their own functions; both happen in place, so a test that already holds a reference sees
 * the fresh state.
 */
#include "tests/support/program_state.h"

#include "menu_model/menu_table.h"
#include "menu_ui/menu_loop.h"
#include "services/real_mode_memory.h"
#include "textscreen/backend.h"
#include "textscreen/cell_buffer.h"
#include "textscreen/windows.h"
#include "widgets/line_editor.h"
#include "widgets/pick_list.h"

namespace kintu {

void FreshProgramState() {
  InstallBackends(Backends{});
  InstallRealModeMemory(nullptr);
  TheWindowDefaults() = WindowDefaults();
  SetWindowMemoryLimit(0);
  SetCellBufferStorageAvailable(true);
  TheMenuTable().Reset();
  TheMenuPrefix().Clear();
  TheProgramTitle().Clear();
  ResetPickList();
  TheEditSettings() = EditSettings();
  TheMenuLoop() = MenuLoop();
}

}  // namespace kintu
