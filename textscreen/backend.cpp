/*
 * Keeps the installed display, input and clock, returns the text-screen layer to its starting
 * state when they change, and passes the screen on for showing.
 */
#include "textscreen/backend.h"

#include "services/program_end.h"
#include "textscreen/layer_state.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

Backends g_backends;

}  // namespace

void InstallBackends(const Backends& backends) {
  g_backends = backends;
  TheScreen().Clear();
  ResetWindowLayer();
  ResetCellBuffers();
  ResetKeyboardLayer();
  // Without an input source there is no mouse; the null test must come first.
  ResetMouseLayer(backends.input != nullptr && backends.input->MousePresent());
  InstallScreenLeaving(LeaveScreenAtBottom);
}

const Backends& InstalledBackends() { return g_backends; }

void PresentScreen() {
  if (g_backends.display == nullptr) return;
  g_backends.display->Present(TheScreen(), GetCursor(), CurrentPointer());
}

}  // namespace kintu
