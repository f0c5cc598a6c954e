// The decoder of what a terminal sends: bytes in, PC key codes and mouse
// events out. It is a pure function of what it is fed: Push gives it bytes,
// Expire tells it the time, Next gives the events decoded; it reads no file
// and has no clock of its own.
//
// It knows the key strings of the terminal's terminfo entry, the control
// sequences of xterm and its kin (both cursor-key modes, modifiers, the
// progressive keyboard protocol's CSI u keys), SGR (1006) and X10 mouse
// reports, UTF-8 or a single-byte character set, Alt as an Esc in front of
// a key, and the terminal's answers to the keyboard-protocol query. A lone
// Esc is a key once the Esc wait has passed without more bytes. Anything
// malformed is dropped whole; the byte that showed it is read afresh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textscreen/backend.h"
#include "posix/terminal_keys.h"

namespace kintu {

// How long a begun sequence waits for its rest before it counts as it
// stands (a lone Esc): well inside the 100 ms within which Esc must count,
// and long enough for a sequence split by a local terminal.
constexpr int kDefaultEscapeWaitMs = 50;

// The Esc wait that the value of ESCDELAY asks for, read as ncurses reads
// it (strtol with its base prefixes, the whole value a number): a positive
// number of milliseconds that an int holds; nullptr or any other value
// gives the default.
int EscapeWaitOf(const char* escdelay);

struct DecoderSetup {
  bool utf8 = true;
  // Code page 437 byte of each byte 80h-FFh outside UTF-8 (0: none).
  const uint8_t* high_bytes = nullptr;
  const KeyStrings* key_strings = nullptr;  // nullptr: none
  int escape_wait_ms = kDefaultEscapeWaitMs;
};

class InputDecoder {
 public:
  explicit InputDecoder(const DecoderSetup& setup) : setup_(setup) {}

  // Decodes bytes; gives how many it took. It stops early only while the
  // events decoded wait to be taken (take them with Next, then push the rest).
  size_t Push(const uint8_t* bytes, size_t count);
  // The time now, in milliseconds on any steady clock: what has begun and
  // waited the Esc wait since it was first seen here counts as it stands.
  void Expire(int64_t now_ms);
  // The input has ended: what has begun counts as it stands.
  void Finish();
  // Takes the next event decoded; false when there is none.
  bool Next(InputEvent* event);

  // Milliseconds from now until Expire would take what has begun; -1 when
  // nothing has begun (the whole wait while Expire has not seen it yet).
  int TimeLeft(int64_t now_ms) const;
  // A key's bytes have begun to arrive (not a mouse report or an answer).
  bool KeyBegun() const;

  // The terminal answered the query for its keyboard protocol flags, or
  // its primary device attributes (the answer every terminal gives).
  bool KeyboardProtocolAnswered() const { return protocol_answered_; }
  bool DeviceAttributesAnswered() const { return attributes_answered_; }

  void SetEscapeWait(int milliseconds) { setup_.escape_wait_ms = milliseconds; }

  static constexpr size_t kMaxSequence = 32;

 private:
  enum class Scan : uint8_t { kIncomplete, kDone };

  void Resolve(bool final);
  // Looks at the bytes pending from the start; kDone with *used bytes
  // decoded (or dropped), kIncomplete when more must come.
  Scan ScanPending(bool final, size_t* used);
  Scan ScanEscape(bool final, size_t* used);
  Scan ScanCharacter(size_t start, uint8_t modifiers, bool final, size_t* used);
  Scan ScanControl(size_t start, bool final, size_t* used);
  Scan ScanSs3(bool final, size_t* used);
  // The terminfo key strings: kDone when one matches, kIncomplete while the
  // bytes may still become one; else false.
  bool ScanKeyStrings(bool final, size_t* used, Scan* scan);

  void Emit(const PcCodes& codes);
  void EmitMouse(int button_code, int column, int row, bool release);
  void Control(char marker, const uint16_t* parameters, uint8_t count, char final_byte,
               const uint16_t* subs);
  void ControlKey(const uint16_t* parameters, uint8_t count, char final_byte, const uint16_t* subs);

  DecoderSetup setup_;
  uint8_t pending_[kMaxSequence] = {};
  size_t pending_count_ = 0;
  bool discarding_ = false;     // the rest of an overlong sequence
  bool begun_known_ = false;    // begun_ms_ holds when pending began
  int64_t begun_ms_ = 0;
  uint8_t buttons_ = 0;
  bool protocol_answered_ = false;
  bool attributes_answered_ = false;

  static constexpr size_t kQueueSize = 64;
  InputEvent queue_[kQueueSize];
  size_t queue_head_ = 0;
  size_t queue_count_ = 0;
};

}  // namespace kintu
