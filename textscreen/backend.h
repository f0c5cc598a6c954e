// The narrow interfaces behind the text-screen layer: a display that shows
// the screen model, an input source of keys and mouse events, and a clock.
// The terminal backend and the headless test backend implement them.
#pragma once

#include <cstdint>

#include "textscreen/screen.h"

namespace kintu {

class Display {
 public:
  // Shows the screen, the cursor and the mouse pointer; sends only what
  // changed since the last call.
  virtual void Present(const Screen& screen, const CursorState& cursor,
                       const PointerState& pointer) = 0;

 protected:
  ~Display() = default;
};

struct InputEvent {
  enum class Kind : uint8_t { kNone, kKey, kMouse, kClosed };
  Kind kind = Kind::kNone;
  uint16_t key = 0;     // kKey: PC key code, scan code high, character low
  uint8_t column = 0;   // kMouse: absolute screen cell, 1-based (may lie off the 80 x 25 screen)
  uint8_t row = 0;
  uint8_t buttons = 0;  // kMouse: buttons held after the event (kLeftButton | ...)
};

constexpr uint8_t kLeftButton = 1;
constexpr uint8_t kRightButton = 2;
constexpr uint8_t kMiddleButton = 4;

class InputSource {
 public:
  // Waits up to timeout_ms milliseconds (0: just look, negative: no limit)
  // for the next event; kNone when none came. kClosed when the input is gone.
  // Never spins: a wait blocks.
  virtual InputEvent Wait(int32_t timeout_ms) = 0;
  // A mouse driver is present (the terminal reports mouse events).
  virtual bool MousePresent() = 0;
  // Asks the device for button and motion reports from now on.
  virtual void EnableMouseReports() = 0;
  // The bytes of a key have begun to arrive and the key will be there
  // within the wait for the rest of a sequence: for the keyboard layer, a
  // key is waiting.
  virtual bool KeyBegun() { return false; }

 protected:
  ~InputSource() = default;
};

struct DateTime {
  uint16_t year = 1980;
  uint8_t month = 1;        // 1-12
  uint8_t day = 1;          // 1-31
  uint8_t day_of_week = 2;  // 0 Sunday - 6 Saturday
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint16_t millisecond = 0;
};

class Clock {
 public:
  virtual DateTime Now() = 0;

 protected:
  ~Clock() = default;
};

struct Backends {
  Display* display = nullptr;
  InputSource* input = nullptr;
  Clock* clock = nullptr;
};

// Installs the backends the text-screen layer uses from now on and resets
// the layer's state (window stack, cursor, keyboard, mouse) to program start.
void InstallBackends(const Backends& backends);
const Backends& InstalledBackends();

// Shows the current screen, cursor and pointer on the display now. The
// keyboard layer calls it before every wait; the end of the program too.
void PresentScreen();

}  // namespace kintu
