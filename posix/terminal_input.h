// Keys and mouse reports from a real terminal: a thin loop that waits on the
// terminal with poll, feeds what it reads to the input decoder and tells the
// decoder the time.
//
// At its start it asks the terminal for its keyboard-protocol flags (and
// its device attributes, which every terminal answers, so that the answer
// is known to be complete). A terminal that answers the first gets the
// progressive keyboard protocol's disambiguation (CSI > 1 u): Esc then
// arrives as a sequence of its own, so that it needs no wait; the protocol
// is popped again (CSI < u) whenever the terminal is given back. Nothing
// waits for the answers: they are decoded when they come.
#pragma once

#include <csignal>
#include <cstdint>

#include "textscreen/backend.h"
#include "posix/input_decoder.h"
#include "posix/terminal_note.h"
#include "posix/terminal_profile.h"

namespace kintu {

// The decoder's setup for a terminal (it points into the profile).
DecoderSetup DecoderSetupFor(const TerminalProfile& profile);

// Called with each byte that arrives on the wake descriptor.
using WakeFunction = void (*)(char byte);

class TerminalInput final : public InputSource {
 public:
  // Reads from input_fd; requests go to output_fd. The wake descriptor
  // (-1: none) lets signal handlers interrupt a wait. protocol_flag (may be
  // nullptr) is set while a level of the keyboard protocol is pushed on the
  // terminal, for the signal handlers that give the terminal back: one
  // that pops it clears the flag. note (may be nullptr) is kept up to date
  // with the keypad mode and the protocol's level.
  TerminalInput(int input_fd, int output_fd, const TerminalProfile& profile, int wake_fd,
                WakeFunction on_wake, volatile sig_atomic_t* protocol_flag = nullptr,
                const TerminalNote* note = nullptr);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  InputEvent Wait(int32_t timeout_ms) override;
  bool MousePresent() override { return mouse_present_; }
  void EnableMouseReports() override;
  bool KeyBegun() override { return decoder_.KeyBegun(); }

  // The terminal's rows, for mouse reports: a terminal of 24 rows shows
  // the screen's row 25 on its last row (see TerminalOutput).
  void SetTerminalRows(int rows) { terminal_rows_ = rows; }

  // How long a begun sequence waits for its rest before it counts as it
  // stands (a lone Esc): what ESCDELAY asks for, else 50 ms (see
  // EscapeWaitOf).
  void SetEscapeWait(int milliseconds) { decoder_.SetEscapeWait(milliseconds); }

  // Asks the terminal for its keyboard protocol (see above).
  void QueryKeyboardProtocol();
  bool KeyboardProtocolOn() const { return protocol_on_; }

  // Gives the terminal back: no more mouse reports, the keyboard protocol
  // popped; an answer still on its way is waited for briefly, so that it
  // does not reach the shell.
  void Stop();
  // After the program was stopped or continued from outside: keypad mode
  // and mouse reports again, and the keyboard protocol pushed again where
  // the stop popped it (a SIGSTOP pops nothing: no second level).
  void Resume();

 private:
  InputEvent WaitForEvent(int32_t timeout_ms);
  // Feeds the bytes read to the decoder and takes its next event.
  bool TakeEvent(InputEvent* event);
  // Blocks until input or a wake arrives (true) or the time is up; reads.
  bool BlockForInput(int timeout_ms);
  void ReadInput();
  void HandleWake();
  void WriteControl(const char* bytes);
  void TakeAnswers();
  // Pushes or pops a level of the keyboard protocol, the flag and the note
  // kept in step, with the signals that give the terminal back held.
  void SetProtocolLevel(bool pushed);
  bool ProtocolPushed() const { return *protocol_flag_ != 0; }
  void RecordNote() const;

  InputDecoder decoder_;
  int input_fd_;
  int output_fd_;
  int wake_fd_;
  WakeFunction on_wake_;
  const TerminalProfile& profile_;
  volatile sig_atomic_t own_protocol_flag_ = 0;
  volatile sig_atomic_t* protocol_flag_;
  const TerminalNote* note_;
  bool keypad_on_ = false;
  int terminal_rows_ = 25;
  bool mouse_present_ = false;
  bool mouse_enabled_ = false;
  bool closed_ = false;
  bool query_pending_ = false;
  bool protocol_on_ = false;  // the terminal has answered: the protocol is used
  bool stopped_ = false;  // given back for good: nothing is pushed again
  uint8_t buffer_[512] = {};
  size_t buffer_start_ = 0;
  size_t buffer_end_ = 0;
};

// What turns the mouse reports off again, and the keyboard protocol.
constexpr char kMouseReportsOff[] = "\x1b[?1006l\x1b[?1003l";
constexpr char kKeyboardProtocolPop[] = "\x1b[<u";

}  // namespace kintu
