/*
 * Turns raw terminal bytes into key and mouse events. Push adds each byte to pending_ and calls
 * Resolve, which has ScanPending read the front of that buffer until it is empty or needs more
 * bytes; the scanners queue events, and Next takes them out in order. An Esc can be a key by
 * itself or the start of something longer, so Expire, given the current time, or Finish at the end
 * of input settles what is pending with the final flag set. With that flag no scanner answers
 * kIncomplete, so the buffer is emptied.
 */
#include "posix/input_decoder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "textscreen/key_codes.h"

namespace kintu {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCsi = 0x9B;  // the 8-bit form of Esc [

// The parameters of a control sequence: numbers split by ';', each with the
// first of its ':' sub-parameters kept apart (a key's event type).
struct Sequence {
  static constexpr uint8_t kMaxParameters = 8;
  char marker = 0;  // < = > ? right after the introducer
  char final_byte = 0;
  bool valid = true;
  uint8_t count = 0;
  uint16_t parameter[kMaxParameters] = {};
  uint16_t sub[kMaxParameters] = {};
};

// 70000 gives 65535 here, where a plain cast would wrap to 4464 and could pass for a real key
// number.
uint16_t Saturated(uint32_t value) { return static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value); }

// Reads a control sequence from bytes[start]; false while it is incomplete.
// *used is then the bytes it spans; a byte that cannot be part of one ends
// it as invalid and is not counted.
bool ParseSequence(const uint8_t* bytes, size_t count, size_t start, Sequence* s, size_t* used) {
  size_t i = start;
  if (i < count && bytes[i] >= '<' && bytes[i] <= '?') s->marker = static_cast<char>(bytes[i++]);
  // For the bytes 1;5:3u the ';' stores {1, 0}, the ':' sends the 3 to sub, and the 'u' stores {5,
  // 3}, so count is 2.
  uint32_t value = 0, sub = 0;
  uint8_t part = 0;  // 0: the number, 1: its first sub-parameter, 2: a later one
  // any tells Esc [ A, which has no parameter, from Esc [ 1 ; A, whose empty second one is stored
  // as 0.
  bool any = false, intermediate = false;
  for (; i < count; ++i) {
    uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      uint32_t& target = part == 0 ? value : sub;
      if (part < 2) target = target * 10 + (b - '0');
      // The cap keeps the next multiplication by ten within 32 bits however many digits come, and
      // is still above 0xFFFF, so Saturated sees the overflow.
      if (target > 0xFFFFF) target = 0xFFFFF;
      any = true;
      if (intermediate) s->valid = false;
    } else if (b == ';' || b == ':') {
      if (b == ':') {
        if (part < 2) ++part;  // only the first sub-parameter counts
        continue;
      }
      // Parameters past the eighth are read over without making the sequence invalid.
      if (s->count < Sequence::kMaxParameters) {
        s->parameter[s->count] = Saturated(value);
        s->sub[s->count++] = Saturated(sub);
      }
      value = sub = 0;
      part = 0;
      any = true;
    } else if (b >= '<' && b <= '?') {
      s->valid = false;  // a marker byte past the start
    } else if (b >= 0x20 && b <= 0x2F) {
      intermediate = true;
      s->valid = false;  // no key or report of ours has one
    } else if (b >= 0x40 && b <= 0x7E) {
      if (any && s->count < Sequence::kMaxParameters) {
        s->parameter[s->count] = Saturated(value);
        s->sub[s->count++] = Saturated(sub);
      }
      s->final_byte = static_cast<char>(b);
      *used = i + 1;
      return true;
    } else {
      s->valid = false;
      *used = i;
      return true;
    }
  }
  // The bytes ran out before a final byte. *used is not set here, so the callers set it themselves
  // when no more input will come.
  return false;
}

bool Within(const uint8_t* bytes, size_t count, const char* prefix, size_t length) {
  return count >= length && std::memcmp(bytes, prefix, length) == 0;
}

}  // namespace

// Base 0 also takes hexadecimal and octal, so "0x20" is 32 and "010" is 8. Zero, negative,
// overflowing or partly numeric text gives the default.
int EscapeWaitOf(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscapeWaitMs;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(escdelay, &end, 0);
  if (errno != 0 || end == escdelay || *end != '\0' || value <= 0 || value > INT_MAX) {
    return kDefaultEscapeWaitMs;
  }
  return static_cast<int>(value);
}

// Returns how many bytes were taken. When that is less than count the queue is short of room: the
// caller has to empty it with Next and push the rest again.
size_t InputDecoder::Push(const uint8_t* bytes, size_t count) {
  size_t taken = 0;
  // Room for what the bytes pending may give when they are read afresh.
  while (taken < count && kQueueSize - queue_count_ >= kMaxSequence + 2) {
    uint8_t byte = bytes[taken++];
    // The rest of an overlong sequence is skipped up to its final byte. A control byte or one
    // above 0x7E cannot belong to it, so it ends the skipping and is kept as new input.
    if (discarding_) {
      if (byte >= 0x20 && byte <= 0x3F) continue;
      discarding_ = false;
      begun_known_ = false;
      if (byte >= 0x40 && byte <= 0x7E) continue;  // the overlong sequence's end
    }
    pending_[pending_count_++] = byte;
    Resolve(false);
  }
  return taken;
}

// Push knows no time, so the wait runs from the first Expire that finds something pending, not
// from the byte's arrival.
void InputDecoder::Expire(int64_t now_ms) {
  if (pending_count_ == 0 && !discarding_) return;
  if (!begun_known_) {
    begun_known_ = true;
    begun_ms_ = now_ms;
  }
  if (now_ms - begun_ms_ < setup_.escape_wait_ms) return;
  // What comes after the wait is new input, also behind an overlong sequence.
  discarding_ = false;
  Resolve(true);
  begun_known_ = false;
}

void InputDecoder::Finish() {
  Resolve(true);
  discarding_ = false;
}

bool InputDecoder::Next(InputEvent* event) {
  if (queue_count_ == 0) return false;
  *event = queue_[queue_head_];
  queue_head_ = (queue_head_ + 1) % kQueueSize;
  --queue_count_;
  return true;
}

// How long the caller may sleep before Expire has work: -1 when nothing is waiting, 0 when it is
// due. With a wait of 50 begun at 1000, the answer at 1020 is 30.
int InputDecoder::TimeLeft(int64_t now_ms) const {
  if (pending_count_ == 0 && !discarding_) return -1;
  if (!begun_known_) return setup_.escape_wait_ms;
  int64_t left = begun_ms_ + setup_.escape_wait_ms - now_ms;
  return left > 0 ? static_cast<int>(left) : 0;
}

// False once the pending bytes can only be a mouse report or a terminal's answer. A bare Esc or
// Esc [ still counts as a key.
bool InputDecoder::KeyBegun() const {
  if (pending_count_ == 0) return false;
  static constexpr const char* kNotKeys[] = {"\x1b[<", "\x1b[M", "\x1b[?", "\x9b<", "\x9bM", "\x9b?"};
  for (const char* start : kNotKeys) {
    if (Within(pending_, pending_count_, start, std::strlen(start))) return false;
  }
  return true;
}

// Each scan has to report at least one byte used, or this loop would not end. After a call that is
// not final, fewer than kMaxSequence bytes stay pending, which leaves room for Push to add one.
void InputDecoder::Resolve(bool final) {
  while (pending_count_ > 0) {
    size_t used = 0;
    if (ScanPending(final, &used) == Scan::kIncomplete) {
      if (pending_count_ < kMaxSequence) return;
      // Overlong: dropped, and what follows of it up to its final byte.
      used = pending_count_;
      discarding_ = true;
    }
    if (used > pending_count_) used = pending_count_;
    std::memmove(pending_, pending_ + used, pending_count_ - used);
    pending_count_ -= used;
    begun_known_ = false;  // what is left began just now
  }
}

InputDecoder::Scan InputDecoder::ScanPending(bool final, size_t* used) {
  uint8_t first = pending_[0];
  // Only the first pending byte is tested, so a 0x9B inside a UTF-8 character is read as part of
  // that character and not as an introducer.
  if (first != kEsc && first != kCsi) return ScanCharacter(0, 0, final, used);
  Scan scan;
  // The configured strings come before the built-in rules, so they win where both know a sequence.
  if (ScanKeyStrings(final, used, &scan)) return scan;
  if (first == kCsi) return ScanControl(1, final, used);
  return ScanEscape(final, used);
}

// The longest matching string wins. While the pending bytes are also the start of a longer string,
// even a full match waits, until a further byte or the final call decides.
bool InputDecoder::ScanKeyStrings(bool final, size_t* used, Scan* scan) {
  if (setup_.key_strings == nullptr) return false;
  size_t best = 0;
  uint16_t code = kNoKey;
  bool longer = false;
  for (uint8_t i = 0; i < setup_.key_strings->count; ++i) {
    const KeyString& key = setup_.key_strings->entries[i];
    if (key.length <= pending_count_) {
      if (key.length > best && std::memcmp(pending_, key.bytes, key.length) == 0) {
        best = key.length;
        code = key.code;
      }
    } else if (!final && std::memcmp(pending_, key.bytes, pending_count_) == 0) {
      longer = true;
    }
  }
  if (longer) {
    *scan = Scan::kIncomplete;
    return true;
  }
  if (best == 0) return false;
  // A string bound to kNoKey is consumed but gives no event.
  Emit(PcCodes{code == kNoKey ? uint8_t{0} : uint8_t{1}, {code, 0}});
  *used = best;
  *scan = Scan::kDone;
  return true;
}

InputDecoder::Scan InputDecoder::ScanEscape(bool final, size_t* used) {
  if (pending_count_ < 2) {
    if (!final) return Scan::kIncomplete;
    Emit(SymbolCodes(KeySymbol::kEscape, 0));  // a lone Esc
    *used = 1;
    return Scan::kDone;
  }
  uint8_t second = pending_[1];
  if (second == '[') return ScanControl(2, final, used);
  if (second == 'O') return ScanSs3(final, used);
  // Only the first Esc is used up; the second byte stays pending, as it may open a sequence of its
  // own.
  if (second == kEsc || second == kCsi) {
    Emit(SymbolCodes(KeySymbol::kEscape, 0));
    *used = 1;
    return Scan::kDone;
  }
  return ScanCharacter(1, kAlt, final, used);
}

InputDecoder::Scan InputDecoder::ScanCharacter(size_t start, uint8_t modifiers, bool final,
                                               size_t* used) {
  uint8_t lead = pending_[start];
  if (lead < 0x80 || !setup_.utf8) {
    *used = start + 1;
    uint8_t mapped = lead < 0x80 ? lead : setup_.high_bytes != nullptr ? setup_.high_bytes[lead - 0x80] : 0;
    if (lead >= 0x80 && mapped == 0) {
      // The character gives nothing, but the Esc before it was typed, so it is reported as a key
      // by itself.
      if (modifiers != 0) Emit(SymbolCodes(KeySymbol::kEscape, 0));
      return Scan::kDone;
    }
    Emit(CharacterCodes(mapped, modifiers, true));
    return Scan::kDone;
  }
  // Lead bytes 0x80 to 0xC1 and 0xF5 up start no valid character and get length 0, which drops
  // that one byte.
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  uint32_t code_point = length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
  size_t valid = length == 0 ? 1 : 0;  // bytes of a broken character, 0: none yet
  for (size_t i = 1; i < length && valid == 0; ++i) {
    if (start + i >= pending_count_) {
      if (!final) return Scan::kIncomplete;
      valid = i;
      break;
    }
    uint8_t b = pending_[start + i];
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range excludes overlong and surrogate forms
    if (i == 1 && lead == 0xE0) low = 0xA0;
    if (i == 1 && lead == 0xED) high = 0x9F;
    if (i == 1 && lead == 0xF0) low = 0x90;
    if (i == 1 && lead == 0xF4) high = 0x8F;
    if (b < low || b > high) valid = i;
    // E2 82 AC goes from 0x2 to 0x82 to 0x20AC, six bits for each byte after the lead.
    code_point = code_point << 6 | (b & 0x3Fu);
  }
  if (valid != 0) {
    // A broken character is dropped; the byte that broke it is read afresh.
    if (modifiers != 0) Emit(SymbolCodes(KeySymbol::kEscape, 0));
    *used = start + valid;
    return Scan::kDone;
  }
  *used = start + length;
  Emit(CharacterCodes(code_point, modifiers));
  return Scan::kDone;
}

InputDecoder::Scan InputDecoder::ScanControl(size_t start, bool final, size_t* used) {
  // Esc [ M and three raw bytes: an X10 mouse report.
  if (start < pending_count_ && pending_[start] == 'M') {
    if (pending_count_ < start + 4) {
      if (!final) return Scan::kIncomplete;
      *used = pending_count_;
      return Scan::kDone;
    }
    // X10 adds 32 to each value to keep it printable: the bytes 32, 33, 33 are the left button at
    // column 1, row 1.
    int button = pending_[start + 1] - 32;
    if (button >= 0) EmitMouse(button, pending_[start + 2] - 32, pending_[start + 3] - 32, false);
    *used = start + 4;
    return Scan::kDone;
  }
  Sequence s;
  if (!ParseSequence(pending_, pending_count_, start, &s, used)) {
    if (!final) return Scan::kIncomplete;
    *used = pending_count_;
    s.valid = false;
  }
  // This also covers Esc [ followed by a byte no sequence can hold, such as another Esc, which
  // stays pending for the next scan.
  if (*used == 2 && pending_[0] == kEsc) {
    Emit(CharacterCodes('[', kAlt));  // Esc [ and nothing more: Alt with [
    return Scan::kDone;
  }
  if (s.valid) Control(s.marker, s.parameter, s.count, s.final_byte, s.sub);
  if (*used == 0) *used = 1;
  return Scan::kDone;
}

InputDecoder::Scan InputDecoder::ScanSs3(bool final, size_t* used) {
  Sequence s;
  if (!ParseSequence(pending_, pending_count_, 2, &s, used)) {
    if (!final) return Scan::kIncomplete;
    *used = pending_count_;
    s.valid = false;
  }
  if (*used == 2) {
    Emit(CharacterCodes('O', kAlt));  // Esc O and nothing more: Alt with O
    return Scan::kDone;
  }
  if (!s.valid || s.marker != 0) return Scan::kDone;
  // The modifiers are the last parameter, so Esc O 5 P and Esc O 1 ; 5 P read alike.
  uint8_t modifiers = s.count == 0 ? 0 : ModifiersOf(s.parameter[s.count - 1]);
  PcCodes codes;
  int keypad = KeypadCharacter(s.final_byte);
  if (LetterKeyCodes(s.final_byte, modifiers, &codes)) {
    Emit(codes);
  } else if (s.final_byte == 'M') {
    Emit(SymbolCodes(KeySymbol::kEnter, modifiers));
  } else if (s.final_byte >= 'a' && s.final_byte <= 'd') {
    // rxvt's Ctrl with the cursor keys.
    static constexpr KeySymbol kArrows[] = {KeySymbol::kUp, KeySymbol::kDown, KeySymbol::kRight, KeySymbol::kLeft};
    Emit(SymbolCodes(kArrows[s.final_byte - 'a'], modifiers | kCtrl));
  } else if (keypad >= 0) {
    Emit(CharacterCodes(static_cast<uint32_t>(keypad), modifiers));
  }
  return Scan::kDone;
}

// The two '?' answers only set a flag and queue no event, so they never reach the program as keys.
void InputDecoder::Control(char marker, const uint16_t* parameters, uint8_t count, char final_byte,
                           const uint16_t* subs) {
  if (marker == '<' && (final_byte == 'M' || final_byte == 'm') && count >= 3) {
    EmitMouse(parameters[0], parameters[1], parameters[2], final_byte == 'm');
  } else if (marker == '?' && final_byte == 'u') {
    protocol_answered_ = true;
  } else if (marker == '?' && final_byte == 'c') {
    attributes_answered_ = true;
  } else if (marker == 0) {
    ControlKey(parameters, count, final_byte, subs);
  }
  // Any other answer or report is dropped.
}

void InputDecoder::ControlKey(const uint16_t* parameters, uint8_t count, char final_byte,
                              const uint16_t* subs) {
  if (count >= 2 && parameters[1] > 256) return;  // no such modifiers
  uint8_t modifiers = count >= 2 ? ModifiersOf(parameters[1]) : 0;
  PcCodes codes;
  switch (final_byte) {
    case '~':
      // Esc [ 27 ; 5 ; 9 ~ is character 9, Tab, with the modifiers of 5. With fewer parameters, 27
      // is an ordinary key number.
      if (count >= 3 && parameters[0] == 27) {
        codes = CharacterCodes(parameters[2], modifiers);  // xterm's other keys with modifiers
      } else if (count >= 1) {
        codes = TildeKeyCodes(parameters[0], modifiers);
      }
      break;
    case '^':  // rxvt: Ctrl, and Ctrl with Shift
    case '@':
      if (count >= 1) codes = TildeKeyCodes(parameters[0], modifiers | kCtrl | (final_byte == '@' ? kShift : 0));
      break;
    case 'u':
      // Event type 3 is the release of a key: 97;5:3u gives no character, while 97;5u and 97;5:1u
      // do.
      if (count >= 1 && (count < 2 || subs[1] != 3)) codes = ProtocolKeyCodes(parameters[0], modifiers);
      break;
    case 'Z': codes = SymbolCodes(KeySymbol::kTab, modifiers | kShift); break;
    case 'a': case 'b': case 'c': case 'd': {
      // rxvt's Shift with the cursor keys.
      static constexpr KeySymbol kArrows[] = {KeySymbol::kUp, KeySymbol::kDown, KeySymbol::kRight, KeySymbol::kLeft};
      codes = SymbolCodes(kArrows[final_byte - 'a'], modifiers | kShift);
      break;
    }
    default:
      if (count > 2 || !LetterKeyCodes(final_byte, modifiers, &codes)) return;
      break;
  }
  Emit(codes);
}

// The codes of one key become events in a row, written behind the newest one in the ring. Codes
// that find the queue full are dropped.
void InputDecoder::Emit(const PcCodes& codes) {
  for (uint8_t i = 0; i < codes.count && queue_count_ < kQueueSize; ++i) {
    InputEvent& event = queue_[(queue_head_ + queue_count_++) % kQueueSize];
    event = InputEvent();
    event.kind = InputEvent::Kind::kKey;
    event.key = codes.code[i];
  }
}

// The two low bits of the code name the button, 32 marks motion and 64 the wheel. So 65 is wheel
// down, and 32 is a move with the left button held.
void InputDecoder::EmitMouse(int button_code, int column, int row, bool release) {
  if (button_code & 128) return;  // buttons 8 to 11
  if (button_code & 64) {
    // The wheel moves as Up and Down do; sideways it does nothing.
    if (release || (button_code & 32) != 0 || (button_code & 3) > 1) return;
    Emit(SymbolCodes((button_code & 3) == 0 ? KeySymbol::kUp : KeySymbol::kDown, 0));
    return;
  }
  static constexpr uint8_t kButtonBit[4] = {kLeftButton, kMiddleButton, kRightButton, 0};
  uint8_t bit = kButtonBit[button_code & 3];
  if (release) {
    // A release that names its button clears that one only; code 3 names none and clears them all.
    buttons_ = bit != 0 ? static_cast<uint8_t>(buttons_ & ~bit) : 0;
  } else if (bit == 0) {
    buttons_ = 0;  // X10's release, or motion with no button held
  } else {
    buttons_ |= bit;
  }
  // buttons_ is already up to date here, so a dropped event does not leave a button held in later
  // ones.
  if (queue_count_ == kQueueSize) return;
  auto cell = [](int n) { return static_cast<uint8_t>(n < 1 ? 1 : n > 255 ? 255 : n); };
  InputEvent& event = queue_[(queue_head_ + queue_count_++) % kQueueSize];
  event = InputEvent();
  event.kind = InputEvent::Kind::kMouse;
  event.column = cell(column);
  event.row = cell(row);
  event.buttons = buttons_;
}

}  // namespace kintu
