#include "textscreen/mouse.h"

#include "textscreen/backend.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/layer_state.h"

namespace kintu {
namespace {

struct MouseState {
  bool present = false;  // a driver was found at start-up
  bool enabled = false;  // button events are reported to this layer
  bool shown = false;
  bool known = false;    // a position has been reported
  uint8_t column = 1;    // absolute, always inside the limit
  uint8_t row = 1;
  Rect limit{1, 1, kScreenColumns, kScreenRows};
  uint8_t buttons = 0;      // held after the last event
  uint8_t combination = 0;  // the combination in progress, or the last one
  uint8_t press_column = 1;
  uint8_t press_row = 1;
};

MouseState& Mouse() {
  static MouseState mouse;
  return mouse;
}

// Pseudo keys by the buttons of a combination (bit 0 left, 1 right, 2 middle).
constexpr uint16_t kCombinationKey[8] = {0,           kMouseLeft,       kMouseRight,
                                         kMouseLeftRight, kMouseMiddle, kMouseLeftMiddle,
                                         kMouseRightMiddle, kMouseAll};

int ButtonCount(uint8_t buttons) {
  return (buttons & 1) + (buttons >> 1 & 1) + (buttons >> 2 & 1);
}

uint8_t Clamp(int value, int low, int high) {
  return static_cast<uint8_t>(value < low ? low : value > high ? high : value);
}

void ClampIntoLimit(uint8_t* column, uint8_t* row) {
  const Rect& limit = Mouse().limit;
  *column = Clamp(*column, limit.left, limit.right);
  *row = Clamp(*row, limit.top, limit.bottom);
}

void CallIdleHook() {
  if (GetIdleHook() != nullptr) GetIdleHook()();
}

}  // namespace

bool HandleMouseEvent(const InputEvent& event) {
  MouseState& m = Mouse();
  if (!m.present || !m.enabled) return false;
  m.column = event.column;
  m.row = event.row;
  ClampIntoLimit(&m.column, &m.row);
  m.known = true;
  uint8_t before = m.buttons;
  m.buttons = event.buttons & (kLeftButton | kRightButton | kMiddleButton);
  if (before == 0 && m.buttons != 0) {
    m.combination = m.buttons;
    m.press_column = m.column;
    m.press_row = m.row;
  } else if (ButtonCount(m.buttons) > ButtonCount(m.combination)) {
    m.combination = m.buttons;
  }
  return before != m.buttons;
}

bool MousePresent() { return Mouse().present; }

void EnableButtonEvents() {
  MouseState& m = Mouse();
  if (!m.present || m.enabled) return;
  m.enabled = true;
  if (InstalledBackends().input != nullptr) InstalledBackends().input->EnableMouseReports();
}

bool ButtonDown() { return Mouse().present && Mouse().enabled && Mouse().buttons != 0; }

uint16_t TakeButton() {
  if (!Mouse().present || !Mouse().enabled) return 0;
  while (!ButtonDown()) {
    CallIdleHook();
    WaitForInput();
  }
  while (ButtonDown()) {
    // A key while buttons are held: their release was lost (or the terminal
    // reports presses only). The buttons count as up and the combination as
    // abandoned, so that the key is read as a key.
    if (KeyWaiting()) {
      Mouse().buttons = 0;
      return 0;
    }
    if (!ButtonDown()) break;  // the look took in the release
    CallIdleHook();
    WaitForInput();
  }
  return kCombinationKey[Mouse().combination];
}

uint16_t GetKeyOrButton() {
  if (!Mouse().present || !Mouse().enabled) return GetKeyCode();
  for (;;) {
    CallIdleHook();
    if (KeyWaiting()) return GetKeyCode();
    if (ButtonDown()) {
      uint16_t button = TakeButton();
      if (button != 0) return button;
      continue;  // abandoned for a key
    }
    WaitForInput();
  }
}

void ButtonPressCell(uint8_t* column, uint8_t* row) {
  uint8_t c = Mouse().press_column;
  uint8_t r = Mouse().press_row;
  ClampIntoLimit(&c, &r);
  *column = static_cast<uint8_t>(c - Mouse().limit.left + 1);
  *row = static_cast<uint8_t>(r - Mouse().limit.top + 1);
}

void LimitPointer(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom || right > kScreenColumns ||
      bottom > kScreenRows) {
    return;
  }
  MouseState& m = Mouse();
  m.limit = {left, top, right, bottom};
  ClampIntoLimit(&m.column, &m.row);
}

Rect GetPointerLimit() { return Mouse().limit; }

void GetPointerCell(uint8_t* column, uint8_t* row) {
  *column = static_cast<uint8_t>(Mouse().column - Mouse().limit.left + 1);
  *row = static_cast<uint8_t>(Mouse().row - Mouse().limit.top + 1);
}

void MovePointer(uint8_t column, uint8_t row) {
  MouseState& m = Mouse();
  if (!m.present) return;
  m.column = Clamp(m.limit.left + column - 1, m.limit.left, m.limit.right);
  m.row = Clamp(m.limit.top + row - 1, m.limit.top, m.limit.bottom);
}

void HidePointer() {
  if (Mouse().present) Mouse().shown = false;
}

void ShowPointer() {
  if (Mouse().present) Mouse().shown = true;
}

bool PointerShown() { return Mouse().present && Mouse().shown; }

PointerState CurrentPointer() {
  const MouseState& m = Mouse();
  PointerState pointer;
  pointer.shown = m.present && m.shown;
  pointer.known = m.known;
  pointer.row = m.row;
  pointer.column = m.column;
  return pointer;
}

void ResetMouseLayer(bool driver_present) {
  Mouse() = MouseState();
  Mouse().present = driver_present;
}

}  // namespace kintu
