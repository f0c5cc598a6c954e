/*
 * Keeps the one installed set of backends; installing another also resets screen, window, keyboard
 * and mouse state, and presenting hands the current screen to its display.
 */
#include "platform/backend.h"

#include "platform/layer_state.h"
#include "platform/mouse.h"
#include "platform/windows.h"

namespace kintu {
namespace {

Backends g_backends;

}  // namespace

void InstallBackends(const Backends& backends) {
  g_backends = backends;
  TheScreen() = Screen();
  ResetWindowLayer();
  ResetCellBuffers();
  ResetKeyboardLayer();
  // A missing input backend counts as no mouse.
  ResetMouseLayer(backends.input != nullptr && backends.input->MousePresent());
}

const Backends& InstalledBackends() { return g_backends; }

void PresentScreen() {
  // With no display installed, presenting quietly does nothing.
  if (g_backends.display == nullptr) return;
  g_backends.display->Present(TheScreen(), GetCursor(), CurrentPointer());
}

}  // namespace kintu
