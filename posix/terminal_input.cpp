#include "posix/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "posix/terminal_output.h"

namespace kintu {
namespace {

constexpr char kMouseReportsOn[] = "\x1b[?1003h\x1b[?1006h";
// The keyboard protocol's flags, then the primary device attributes: a
// terminal without the protocol answers only the second.
constexpr char kKeyboardProtocolQuery[] = "\x1b[?u\x1b[c";
// Disambiguate: Esc, and keys with Alt or Ctrl, come as CSI u sequences.
constexpr char kKeyboardProtocolPush[] = "\x1b[>1u";
// How long the end of the program waits for an answer still on its way.
constexpr int kAnswerWaitMs = 100;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

DecoderSetup DecoderSetupFor(const TerminalProfile& profile) {
  DecoderSetup setup;
  setup.utf8 = profile.utf8;
  setup.high_bytes = profile.typed_high_byte;
  setup.key_strings = &profile.key_strings;
  return setup;
}

TerminalInput::TerminalInput(int input_fd, int output_fd, const TerminalProfile& profile, int wake_fd,
                             WakeFunction on_wake, volatile sig_atomic_t* protocol_flag,
                             const TerminalNote* note)
    : decoder_(DecoderSetupFor(profile)), input_fd_(input_fd), output_fd_(output_fd), wake_fd_(wake_fd),
      on_wake_(on_wake), profile_(profile),
      protocol_flag_(protocol_flag != nullptr ? protocol_flag : &own_protocol_flag_), note_(note) {
  mouse_present_ = profile.has_mouse && std::getenv("KINTU_NOMOUSE") == nullptr;
  decoder_.SetEscapeWait(EscapeWaitOf(std::getenv("ESCDELAY")));
  // Noted before it is set: a kill in between undoes what was not set yet,
  // which is harmless, never the other way round.
  keypad_on_ = !profile.keypad_on.empty();
  RecordNote();
  WriteControl(profile.keypad_on.c_str());
}

void TerminalInput::RecordNote() const {
  if (note_ != nullptr) note_->Record(keypad_on_, ProtocolPushed());
}

void TerminalInput::SetProtocolLevel(bool pushed) {
  sigset_t held, before;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &before);
  if (pushed && !ProtocolPushed()) {
    // Noted first: a kill right after the note pops at most a level too many.
    *protocol_flag_ = 1;
    RecordNote();
    WriteControl(kKeyboardProtocolPush);
  } else if (!pushed && ProtocolPushed()) {
    WriteControl(kKeyboardProtocolPop);
    *protocol_flag_ = 0;
    RecordNote();
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

TerminalInput::~TerminalInput() { Stop(); }

void TerminalInput::WriteControl(const char* bytes) {
  size_t length = std::strlen(bytes);
  while (length > 0) {
    ssize_t n = write(output_fd_, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void TerminalInput::QueryKeyboardProtocol() {
  if (query_pending_ || protocol_on_) return;
  WriteControl(kKeyboardProtocolQuery);
  query_pending_ = true;
}

void TerminalInput::Stop() {
  stopped_ = true;
  if (mouse_enabled_) {
    WriteControl(kMouseReportsOff);
    mouse_enabled_ = false;
  }
  SetProtocolLevel(false);
  protocol_on_ = false;
  // An answer that came after the end would be typed into the shell.
  int64_t until = NowMs() + kAnswerWaitMs;
  while (query_pending_ && !closed_) {
    int64_t left = until - NowMs();
    if (left <= 0 || !BlockForInput(static_cast<int>(left))) break;
    InputEvent ignored;
    while (TakeEvent(&ignored)) {
    }
  }
  query_pending_ = false;
}

void TerminalInput::Resume() {
  if (stopped_) return;
  // Modes, not levels: sending them again changes nothing where they held.
  keypad_on_ = !profile_.keypad_on.empty();
  RecordNote();
  WriteControl(profile_.keypad_on.c_str());
  if (mouse_enabled_) WriteControl(kMouseReportsOn);
  if (protocol_on_) SetProtocolLevel(true);
}

void TerminalInput::EnableMouseReports() {
  if (!mouse_present_ || mouse_enabled_) return;
  WriteControl(kMouseReportsOn);
  mouse_enabled_ = true;
}

void TerminalInput::TakeAnswers() {
  if (decoder_.KeyboardProtocolAnswered() && !protocol_on_ && !stopped_) {
    protocol_on_ = true;
    SetProtocolLevel(true);
  }
  if (query_pending_ && decoder_.DeviceAttributesAnswered()) query_pending_ = false;
}

bool TerminalInput::TakeEvent(InputEvent* event) {
  if (buffer_start_ < buffer_end_) {
    buffer_start_ += decoder_.Push(buffer_ + buffer_start_, buffer_end_ - buffer_start_);
    decoder_.Expire(NowMs());
    TakeAnswers();
  }
  return decoder_.Next(event);
}

void TerminalInput::HandleWake() {
  // A burst of wakes (a window being dragged to a new size) is handled once.
  char bytes[64];
  ssize_t n = read(wake_fd_, bytes, sizeof bytes);
  for (ssize_t i = 0; i < n; ++i) {
    bool repeated = std::memchr(bytes, bytes[i], static_cast<size_t>(i)) != nullptr;
    if (on_wake_ != nullptr && !repeated) on_wake_(bytes[i]);
  }
}

bool TerminalInput::BlockForInput(int timeout_ms) {
  pollfd fds[2] = {{input_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  int ready = poll(fds, wake_fd_ >= 0 ? 2 : 1, timeout_ms);
  if (ready <= 0) return false;
  if (wake_fd_ >= 0 && (fds[1].revents & POLLIN)) HandleWake();
  if (fds[0].revents & POLLNVAL) {
    closed_ = true;
  } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    ReadInput();
  }
  return true;
}

void TerminalInput::ReadInput() {
  if (buffer_start_ < buffer_end_) return;  // the decoder has bytes to take first
  ssize_t got = read(input_fd_, buffer_, sizeof buffer_);
  if (got > 0) {
    buffer_start_ = 0;
    buffer_end_ = static_cast<size_t>(got);
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The end of the input, or a read error (EIO: the terminal is gone).
    closed_ = true;
  }
}

InputEvent TerminalInput::Wait(int32_t timeout_ms) {
  InputEvent event = WaitForEvent(timeout_ms);
  if (event.kind == InputEvent::Kind::kMouse) {
    event.row = static_cast<uint8_t>(ScreenRowOf(event.row, terminal_rows_));
  }
  return event;
}

InputEvent TerminalInput::WaitForEvent(int32_t timeout_ms) {
  int64_t start = NowMs();
  for (bool first = true;; first = false) {
    InputEvent event;
    if (TakeEvent(&event)) return event;
    int64_t now = NowMs();
    decoder_.Expire(now);
    if (decoder_.Next(&event)) return event;
    if (closed_) {
      // What came before the end still counts, a begun sequence as it stands.
      decoder_.Finish();
      if (decoder_.Next(&event)) return event;
      event.kind = InputEvent::Kind::kClosed;
      return event;
    }
    int remaining = -1;
    if (timeout_ms >= 0) {
      int64_t left = start + timeout_ms - now;
      if (!first && left <= 0) return event;  // time is up: nothing came
      remaining = left > 0 ? static_cast<int>(left) : 0;
    }
    int wait = decoder_.TimeLeft(now);
    if (wait < 0 || (remaining >= 0 && remaining < wait)) wait = remaining;
    BlockForInput(wait);
  }
}

}  // namespace kintu
