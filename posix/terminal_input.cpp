#include "posix/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "textscreen/cp437.h"
#include "textscreen/key_codes.h"

namespace kintu {
namespace {

constexpr char kMouseReportsOn[] = "\x1b[?1003h\x1b[?1006h";

// Cursor and editing keys: plain, with Ctrl (0: the plain code).
struct SymbolCodes {
  TermKeySym symbol;
  uint16_t plain;
  uint16_t ctrl;
};

constexpr SymbolCodes kSymbolCodes[] = {
    {TERMKEY_SYM_UP, kKeyUp, 0x8D00},
    {TERMKEY_SYM_DOWN, kKeyDown, 0x9100},
    {TERMKEY_SYM_LEFT, kKeyLeft, kKeyCtrlLeft},
    {TERMKEY_SYM_RIGHT, kKeyRight, kKeyCtrlRight},
    {TERMKEY_SYM_HOME, kKeyHome, kKeyCtrlHome},
    {TERMKEY_SYM_END, kKeyEnd, kKeyCtrlEnd},
    {TERMKEY_SYM_PAGEUP, kKeyPageUp, 0x8400},
    {TERMKEY_SYM_PAGEDOWN, kKeyPageDown, 0x7600},
    {TERMKEY_SYM_INSERT, kKeyInsert, 0x9200},
    {TERMKEY_SYM_DELETE, kKeyDelete, 0x9300},
    {TERMKEY_SYM_ENTER, kKeyEnter, 0x1C0A},
    {TERMKEY_SYM_KPENTER, kKeyEnter, 0x1C0A},
    {TERMKEY_SYM_ESCAPE, kKeyEscape, kKeyEscape},
    {TERMKEY_SYM_BACKSPACE, kKeyBackspace, kKeyBackspace},
    {TERMKEY_SYM_DEL, kKeyBackspace, kKeyBackspace},
    {TERMKEY_SYM_FIND, kKeyHome, kKeyCtrlHome},
    {TERMKEY_SYM_SELECT, kKeyEnd, kKeyCtrlEnd},
};

// Scan codes of F1-F12: plain, with Shift, with Ctrl, with Alt.
constexpr uint8_t kFunctionScan[12][4] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

bool SymbolKeyCode(const TermKeyKey& key, uint16_t* code) {
  bool ctrl = (key.modifiers & TERMKEY_KEYMOD_CTRL) != 0;
  if (key.code.sym == TERMKEY_SYM_TAB) {
    *code = (key.modifiers & TERMKEY_KEYMOD_SHIFT) != 0 ? 0x0F00 : kKeyTab;
    return true;
  }
  if (key.code.sym == TERMKEY_SYM_SPACE) {
    *code = ctrl ? 0x0300 : KeyCodeOfCharacter(' ');
    return true;
  }
  for (const SymbolCodes& entry : kSymbolCodes) {
    if (entry.symbol != key.code.sym) continue;
    *code = ctrl ? entry.ctrl : entry.plain;
    return true;
  }
  return false;
}

bool FunctionKeyCode(const TermKeyKey& key, uint16_t* code) {
  int number = key.code.number;
  int column = 0;
  // Terminals that report shifted keys as F13 and up, as xterm's entry does.
  if (number > 12) {
    column = (number - 1) / 12 == 1 ? 1 : (number - 1) / 12 == 2 ? 2 : (number - 1) / 12 == 4 ? 3 : -1;
    number = (number - 1) % 12 + 1;
  }
  if (number < 1 || column < 0) return false;
  if (key.modifiers & TERMKEY_KEYMOD_SHIFT) column = 1;
  if (key.modifiers & TERMKEY_KEYMOD_CTRL) column = 2;
  if (key.modifiers & TERMKEY_KEYMOD_ALT) column = 3;
  *code = static_cast<uint16_t>(kFunctionScan[number - 1][column] << 8);
  return true;
}

// Control characters past Ctrl-Z as a PC keyboard gives them.
bool ControlPunctuationCode(long code_point, uint16_t* code) {
  switch (code_point) {
    case '\\': *code = kKeyCtrlBreak; return true;
    case ']': *code = 0x1A1D; return true;
    case '^': case '6': *code = 0x071E; return true;
    case '_': case '-': *code = 0x0C1F; return true;
    case '@': case '2': case ' ': *code = 0x0300; return true;
    default: return false;
  }
}

bool CharacterKeyCode(const TermKeyKey& key, const uint8_t* high_bytes, uint16_t* code) {
  long code_point = key.code.codepoint;
  if (key.modifiers & TERMKEY_KEYMOD_CTRL) {
    if (code_point >= 'a' && code_point <= 'z') {
      *code = KeyCodeOfCharacter(static_cast<uint8_t>(code_point - 'a' + 1));
      return true;
    }
    if (code_point >= 'A' && code_point <= 'Z') {
      *code = KeyCodeOfCharacter(static_cast<uint8_t>(code_point - 'A' + 1));
      return true;
    }
    return ControlPunctuationCode(code_point, code);
  }
  int character = -1;
  if (code_point >= 0x20 && code_point < 0x7F) {
    character = static_cast<int>(code_point);
  } else if (code_point >= 0x80 && high_bytes != nullptr) {
    character = code_point <= 0xFF && high_bytes[code_point - 0x80] != 0 ? high_bytes[code_point - 0x80] : -1;
  } else if (code_point >= 0x80) {
    character = UnicodeToCp437(static_cast<uint32_t>(code_point));
  }
  if (character < 0) return false;
  *code = KeyCodeOfCharacter(static_cast<uint8_t>(character));
  return true;
}

// The entry's mouse key ("\e[<" in xterm's) would make termkey read SGR
// reports as the old three-byte form; its CSI decoder knows them.
const char* WithoutMouseKey(const char* name, const char* value, void*) {
  return std::strcmp(name, "key_mouse") == 0 ? nullptr : value;
}

}  // namespace

bool PcKeyCode(const TermKeyKey& key, const uint8_t* high_bytes, uint16_t* code) {
  switch (key.type) {
    case TERMKEY_TYPE_KEYSYM: return SymbolKeyCode(key, code);
    case TERMKEY_TYPE_FUNCTION: return FunctionKeyCode(key, code);
    case TERMKEY_TYPE_UNICODE: return CharacterKeyCode(key, high_bytes, code);
    default: return false;
  }
}

int PcKeyCodes(const TermKeyKey& key, const uint8_t* high_bytes, uint16_t codes[2]) {
  bool alt = (key.modifiers & TERMKEY_KEYMOD_ALT) != 0;
  long c = key.code.codepoint;
  if (alt && key.type == TERMKEY_TYPE_UNICODE && !(key.modifiers & TERMKEY_KEYMOD_CTRL) &&
      ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
    // Alt with a letter gives the letter's scan code and no character.
    codes[0] = static_cast<uint16_t>(ScanCodeOfCharacter(static_cast<uint8_t>(c)) << 8);
    return 1;
  }
  if (alt && key.type == TERMKEY_TYPE_FUNCTION) return PcKeyCode(key, high_bytes, codes) ? 1 : 0;
  TermKeyKey plain = key;
  plain.modifiers &= ~TERMKEY_KEYMOD_ALT;
  uint16_t code;
  if (!PcKeyCode(plain, high_bytes, &code)) return 0;
  if (!alt) {
    codes[0] = code;
    return 1;
  }
  // The terminal's Alt is an Esc in front of the key: Esc typed just before
  // another key, or twice, looks the same and is taken as such.
  codes[0] = kKeyEscape;
  codes[1] = code;
  return 2;
}

bool MouseInputEvent(TermKeyMouseEvent event, int button, int line, int column, uint8_t* buttons,
                     InputEvent* out) {
  static constexpr uint8_t kButtonBit[4] = {0, kLeftButton, kMiddleButton, kRightButton};
  if (button > 3 || event == TERMKEY_MOUSE_UNKNOWN) return false;  // the wheel, or nonsense
  uint8_t bit = kButtonBit[button];
  if (event == TERMKEY_MOUSE_PRESS || event == TERMKEY_MOUSE_DRAG) *buttons |= bit;
  // A release without a button (or motion with none held) leaves none down.
  if (event == TERMKEY_MOUSE_RELEASE) *buttons = bit != 0 ? (*buttons & ~bit) : 0;
  auto cell = [](int n) { return static_cast<uint8_t>(n < 1 ? 1 : n > 255 ? 255 : n); };
  out->kind = InputEvent::Kind::kMouse;
  out->column = cell(column);
  out->row = cell(line);
  out->buttons = *buttons;
  return true;
}

TerminalInput::TerminalInput(int input_fd, int output_fd, const TerminalProfile& profile, int wake_fd,
                             WakeFunction on_wake)
    : guard_(profile.utf8), output_fd_(output_fd), wake_fd_(wake_fd), on_wake_(on_wake),
      profile_(profile) {
  int flags = TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART |
              (profile.utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW);
  termkey_ = termkey_new(input_fd, flags);
  if (termkey_ == nullptr) return;
  termkey_hook_terminfo_getstr(termkey_, WithoutMouseKey, nullptr);
  if (!termkey_start(termkey_)) {
    termkey_destroy(termkey_);
    termkey_ = nullptr;
    return;
  }
  termkey_set_canonflags(termkey_, termkey_get_canonflags(termkey_) | TERMKEY_CANON_DELBS);
  mouse_present_ = profile.has_mouse && std::getenv("KINTU_NOMOUSE") == nullptr;
}

TerminalInput::~TerminalInput() {
  Stop();
  if (termkey_ != nullptr) termkey_destroy(termkey_);
}

void TerminalInput::Stop() {
  if (mouse_enabled_) {
    ssize_t ignored = write(output_fd_, kMouseReportsOff, sizeof kMouseReportsOff - 1);
    (void)ignored;
    mouse_enabled_ = false;
  }
  if (termkey_ != nullptr && termkey_is_started(termkey_)) termkey_stop(termkey_);
}

void TerminalInput::Resume() {
  ssize_t ignored = write(output_fd_, profile_.keypad_on.data(), profile_.keypad_on.size());
  if (mouse_enabled_) ignored = write(output_fd_, kMouseReportsOn, sizeof kMouseReportsOn - 1);
  (void)ignored;
}

void TerminalInput::EnableMouseReports() {
  if (!mouse_present_ || mouse_enabled_) return;
  ssize_t ignored = write(output_fd_, kMouseReportsOn, sizeof kMouseReportsOn - 1);
  (void)ignored;
  mouse_enabled_ = true;
}

TermKeyResult TerminalInput::NextEvent(InputEvent* event, bool force) {
  TermKeyKey key;
  for (;;) {
    TermKeyResult result = force ? termkey_getkey_force(termkey_, &key) : termkey_getkey(termkey_, &key);
    if (result == TERMKEY_RES_EOF) {
      closed_ = true;
      event->kind = InputEvent::Kind::kClosed;
      return result;
    }
    if (result != TERMKEY_RES_KEY) return result;
    if (key.type == TERMKEY_TYPE_MOUSE) {
      TermKeyMouseEvent mouse;
      int button = 0, line = 0, column = 0;
      termkey_interpret_mouse(termkey_, &key, &mouse, &button, &line, &column);
      if (MouseInputEvent(mouse, button, line, column, &buttons_, event)) return result;
      continue;
    }
    uint16_t codes[2];
    int count = PcKeyCodes(key, profile_.utf8 ? nullptr : profile_.typed_high_byte, codes);
    if (count > 0) {
      event->kind = InputEvent::Kind::kKey;
      event->key = codes[0];
      if (count == 2) {
        held_key_ = codes[1];
        holding_key_ = true;
      }
      return result;
    }
    // Keys without a PC code and unknown sequences are dropped.
  }
}

bool TerminalInput::BlockForInput(int timeout_ms) {
  pollfd fds[2] = {{termkey_get_fd(termkey_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  int ready = poll(fds, wake_fd_ >= 0 ? 2 : 1, timeout_ms);
  if (ready <= 0) return false;
  if (wake_fd_ >= 0 && (fds[1].revents & POLLIN)) {
    // A burst of wakes (a window being dragged to a new size) is handled once.
    char bytes[64];
    ssize_t n = read(wake_fd_, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
      bool repeated = std::memchr(bytes, bytes[i], static_cast<size_t>(i)) != nullptr;
      if (on_wake_ != nullptr && !repeated) on_wake_(bytes[i]);
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
    if (fds[0].revents & POLLNVAL) {
      closed_ = true;
    } else {
      ReadInput();
    }
  }
  return true;
}

void TerminalInput::ReadInput() {
  size_t room = termkey_get_buffer_remaining(termkey_);
  if (room <= SequenceGuard::kMaxSequence) return;  // termkey has keys to give first
  uint8_t bytes[512];
  uint8_t passed[sizeof bytes + SequenceGuard::kMaxSequence];
  size_t wanted = room - SequenceGuard::kMaxSequence;
  ssize_t got = read(termkey_get_fd(termkey_), bytes, wanted < sizeof bytes ? wanted : sizeof bytes);
  if (got > 0) {
    size_t count = guard_.Filter(bytes, static_cast<size_t>(got), passed);
    termkey_push_bytes(termkey_, reinterpret_cast<const char*>(passed), count);
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    // A read error (EIO: the terminal is gone) ends the input; at the end of
    // the input termkey reads nothing itself and reports the end.
    if (termkey_advisereadable(termkey_) == TERMKEY_RES_ERROR) closed_ = true;
  }
}

namespace {

int MillisecondsSince(std::chrono::steady_clock::time_point t) {
  auto elapsed = std::chrono::steady_clock::now() - t;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace

int TerminalInput::EscapeTimeLeft(TermKeyResult result) {
  if (result != TERMKEY_RES_AGAIN) {
    partial_pending_ = false;
    return -1;
  }
  // The start of a sequence, or a lone Esc: its rest may come until the
  // Esc time from its first byte on is over.
  if (!partial_pending_) partial_since_ = std::chrono::steady_clock::now();
  partial_pending_ = true;
  int left = escape_wait_ms_ - MillisecondsSince(partial_since_);
  return left > 0 ? left : 0;
}

InputEvent TerminalInput::Wait(int32_t timeout_ms) {
  InputEvent event;
  if (holding_key_) {
    holding_key_ = false;
    event.kind = InputEvent::Kind::kKey;
    event.key = held_key_;
    return event;
  }
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (closed_ || termkey_ == nullptr) {
      event.kind = InputEvent::Kind::kClosed;
      return event;
    }
    TermKeyResult result = NextEvent(&event, false);
    if (event.kind != InputEvent::Kind::kNone) {
      partial_pending_ = false;
      return event;
    }
    int escape_left = EscapeTimeLeft(result);
    if (escape_left == 0) {
      // Nothing more came: what was begun counts as it stands (a lone Esc).
      partial_pending_ = false;
      guard_.Reset();  // termkey reads the rest afresh, and so must the guard
      NextEvent(&event, true);
      if (event.kind != InputEvent::Kind::kNone) return event;
      continue;
    }
    int wait = timeout_ms < 0 ? -1 : std::max(0, timeout_ms - MillisecondsSince(start));
    if (escape_left > 0 && (wait < 0 || wait > escape_left)) wait = escape_left;
    BlockForInput(wait);
    if (timeout_ms >= 0 && MillisecondsSince(start) >= timeout_ms) {
      // Time is up; what has just arrived still counts, a begun sequence
      // waits for the next call.
      if (!closed_) EscapeTimeLeft(NextEvent(&event, false));
      if (closed_ && event.kind == InputEvent::Kind::kNone) event.kind = InputEvent::Kind::kClosed;
      return event;
    }
  }
}

}  // namespace kintu
