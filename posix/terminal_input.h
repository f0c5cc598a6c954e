// Keys and mouse reports from a real terminal, decoded by libtermkey from
// the terminal's terminfo entry and turned into PC key codes and absolute
// mouse events.
#pragma once

#include <termkey.h>

#include <chrono>
#include <cstdint>

#include "posix/terminal_profile.h"
#include "textscreen/backend.h"
#include "textscreen/sequence_guard.h"

namespace kintu {

// The PC key code of one decoded key; false for keys a PC keyboard has no
// code for, and for characters code page 437 lacks. high_bytes maps the
// bytes 80h-FFh of a terminal that is not UTF-8 (nullptr: UTF-8, where the
// key's code point is Unicode).
bool PcKeyCode(const TermKeyKey& key, const uint8_t* high_bytes, uint16_t* code);
// The PC key codes (0 to 2) of a key that may carry Alt: Alt with a letter
// is the letter's Alt code; with any other key the Esc that the terminal
// sent in front of it, then the key.
int PcKeyCodes(const TermKeyKey& key, const uint8_t* high_bytes, uint16_t codes[2]);

// One mouse report: updates the buttons held and gives the event, false for
// reports that change nothing a program sees (the wheel).
bool MouseInputEvent(TermKeyMouseEvent event, int button, int line, int column,
                     uint8_t* buttons, InputEvent* out);

// Called with each byte that arrives on the wake descriptor.
using WakeFunction = void (*)(char byte);

class TerminalInput final : public InputSource {
 public:
  // Reads from input_fd; mouse reports are asked for on output_fd. The wake
  // descriptor (-1: none) lets signal handlers interrupt a wait.
  TerminalInput(int input_fd, int output_fd, const TerminalProfile& profile, int wake_fd,
                WakeFunction on_wake);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // False when libtermkey could not be set up.
  bool Ready() const { return termkey_ != nullptr; }

  InputEvent Wait(int32_t timeout_ms) override;
  bool MousePresent() override { return mouse_present_; }
  void EnableMouseReports() override;

  // How long a lone Esc waits for the rest of a sequence (50 ms: well
  // inside the 100 ms within which Esc must count, so Esc ends the menu
  // at once, and long enough for a sequence split by a local terminal).
  void SetEscapeWait(int milliseconds) { escape_wait_ms_ = milliseconds; }

  // Stops decoding and asks the terminal for no more reports.
  void Stop();
  // After the program was stopped from outside: the terminal's keypad mode
  // and the mouse reports again.
  void Resume();

 private:
  // The next event termkey holds; the result tells whether it needs more
  // bytes (AGAIN: a sequence has begun) or has nothing (NONE).
  TermKeyResult NextEvent(InputEvent* event, bool force);
  // The time a begun sequence may still wait for its rest; -1 when none
  // has begun.
  int EscapeTimeLeft(TermKeyResult result);
  // Blocks until input or a wake arrives (true) or the time is up.
  bool BlockForInput(int timeout_ms);
  // Reads what the terminal sent and hands it to termkey through the guard.
  void ReadInput();

  TermKey* termkey_ = nullptr;
  SequenceGuard guard_;
  int output_fd_;
  int wake_fd_;
  WakeFunction on_wake_;
  const TerminalProfile& profile_;
  bool mouse_present_ = false;
  bool mouse_enabled_ = false;
  bool closed_ = false;
  uint8_t buttons_ = 0;
  bool holding_key_ = false;  // the second key of an Esc-prefixed one
  uint16_t held_key_ = 0;
  int escape_wait_ms_ = 50;
  bool partial_pending_ = false;
  std::chrono::steady_clock::time_point partial_since_;
};

// What turns the mouse reports off again.
constexpr char kMouseReportsOff[] = "\x1b[?1006l\x1b[?1003l";

}  // namespace kintu
