#include "textscreen/keyboard.h"

#include <cstddef>

#include "services/program_end.h"
#include "textscreen/backend.h"
#include "textscreen/clock.h"
#include "textscreen/key_codes.h"
#include "textscreen/layer_state.h"

namespace kintu {
namespace {

// As many keys as a PC's BIOS buffer holds; more typed ahead are dropped.
constexpr size_t kQueueSize = 16;

struct KeyboardState {
  IdleHookFunction idle_hook = nullptr;
  void* idle_context = nullptr;
  uint16_t queue[kQueueSize] = {};
  size_t head = 0;
  size_t count = 0;
  bool scan_pending = false;  // the second byte of an extended key
  uint8_t pending_scan = 0;
  bool break_check = true;
  bool insert_bit = false;
  uint16_t events = 0;  // keys and mouse events taken from the input source
};

constinit KeyboardState g_keyboard;

KeyboardState& Keyboard() { return g_keyboard; }

void Enqueue(uint16_t key) {
  KeyboardState& k = Keyboard();
  if (k.count == kQueueSize) return;
  k.queue[(k.head + k.count) % kQueueSize] = key;
  ++k.count;
}

uint16_t Dequeue() {
  KeyboardState& k = Keyboard();
  uint16_t key = k.queue[k.head];
  k.head = (k.head + 1) % kQueueSize;
  --k.count;
  return key;
}

// True when the event queued a key or changed the mouse buttons held.
bool HandleEvent(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::kKey || event.kind == InputEvent::Kind::kMouse) {
    ++Keyboard().events;
  }
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      if (event.key == kKeyCtrlBreak && Keyboard().break_check) EndProgram(0);
      Enqueue(event.key);
      return true;
    case InputEvent::Kind::kMouse:
      return HandleMouseEvent(event);
    case InputEvent::Kind::kClosed:
      // The terminal is gone: nobody is left to choose anything.
      EndProgram(0);
    case InputEvent::Kind::kNone:
      break;
  }
  return false;
}

int32_t MillisecondsToNextSecond() {
  DateTime now = CurrentDateTime();
  return now.millisecond < 1000 ? 1000 - now.millisecond : 1;
}

// The BIOS-level read: idle hook, idle call, look; until a key is there.
uint16_t WaitForKeyCode() {
  for (;;) {
    CallIdleHook();
    IdleCall();
    if (Keyboard().count > 0) return Dequeue();
  }
}

}  // namespace

void WaitForInput() {
  PresentScreen();
  InputSource* input = InstalledBackends().input;
  if (input == nullptr) EndProgram(0);  // no key can ever come
  HandleEvent(input->Wait(MillisecondsToNextSecond()));
}

void CallIdleHook() {
  if (Keyboard().idle_hook != nullptr) Keyboard().idle_hook(Keyboard().idle_context);
}

void SetIdleHook(IdleHookFunction hook, void* context) {
  Keyboard().idle_hook = hook;
  Keyboard().idle_context = context;
}
IdleHookFunction GetIdleHook() { return Keyboard().idle_hook; }

uint8_t GetKey() {
  KeyboardState& k = Keyboard();
  if (k.scan_pending) {
    k.scan_pending = false;
    return k.pending_scan;
  }
  uint16_t code = WaitForKeyCode();
  if ((code & 0xFF) != 0) return static_cast<uint8_t>(code & 0xFF);
  k.scan_pending = true;
  k.pending_scan = static_cast<uint8_t>(code >> 8);
  return 0;
}

bool KeyWaiting() {
  KeyboardState& k = Keyboard();
  if (k.scan_pending || k.count > 0) return true;
  InputSource* input = InstalledBackends().input;
  if (input == nullptr) return false;
  // Takes what has arrived, but stops at a change of the mouse buttons so
  // that a press is seen before its release.
  for (;;) {
    InputEvent event = input->Wait(0);
    if (event.kind == InputEvent::Kind::kNone || HandleEvent(event)) break;
  }
  // A key whose sequence has begun is typed already: its code follows at
  // once, as the second code of a key does.
  return k.count > 0 || input->KeyBegun();
}

uint16_t GetKeyCode() {
  KeyboardState& k = Keyboard();
  if (k.scan_pending) {
    k.scan_pending = false;
    return static_cast<uint16_t>(k.pending_scan << 8);
  }
  return WaitForKeyCode();
}

void StuffKey(uint16_t key) { Enqueue(key); }

uint16_t InputEventCount() { return Keyboard().events; }

void IdleCall() {
  if (Keyboard().count > 0 || Keyboard().scan_pending) return;
  WaitForInput();
}

void SetBreakCheck(bool on) { Keyboard().break_check = on; }
bool BreakCheck() { return Keyboard().break_check; }

void SetInsertBit(bool on) { Keyboard().insert_bit = on; }
bool InsertBit() { return Keyboard().insert_bit; }

void ResetKeyboardLayer() { Keyboard() = KeyboardState(); }

}  // namespace kintu
