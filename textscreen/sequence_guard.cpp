#include "textscreen/sequence_guard.h"

namespace kintu {
namespace {

constexpr uint8_t kEscapeByte = 0x1B;
constexpr uint8_t kCsi8Bit = 0x9B;
// A final byte without a handler in termkey: the sequence becomes an unknown
// one, which the input layer drops.
constexpr uint8_t kInertFinal = 'x';

bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7F; }
bool IsIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsMarker(uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }
bool IsIntroducer(uint8_t byte) { return byte == kEscapeByte || byte == kCsi8Bit; }

// UTF-8 continuation bytes a lead byte announces, as termkey decodes them.
uint8_t ContinuationsOf(uint8_t lead) {
  if (lead >= 0xC0 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF7) return 3;
  if (lead >= 0xF8 && lead <= 0xFB) return 4;
  if (lead >= 0xFC && lead <= 0xFD) return 5;
  return 0;
}

}  // namespace

size_t SequenceGuard::Filter(const uint8_t* in, size_t count, uint8_t* out) {
  size_t written = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = in[i];
    switch (state_) {
      case State::kText: Text(byte, out, &written); break;
      case State::kEscape:
        if (byte == '[') {
          out[written++] = byte;
          StartSequence();
        } else {
          state_ = State::kText;
          Text(byte, out, &written);
        }
        break;
      case State::kSequence:
      case State::kHeld:
        if (IsIntroducer(byte)) {
          Restart(byte, out, &written);
        } else if (state_ == State::kSequence) {
          Sequence(byte, out, &written);
        } else {
          Held(byte, out, &written);
        }
        break;
      case State::kDiscard:
        if (IsIntroducer(byte)) {
          state_ = State::kText;
          Text(byte, out, &written);
        } else if (IsFinal(byte)) {
          state_ = State::kText;
        }
        break;
      case State::kRaw:
        out[written++] = byte;
        if (--raw_left_ == 0) state_ = State::kText;
        break;
    }
  }
  return written;
}

void SequenceGuard::Text(uint8_t byte, uint8_t* out, size_t* written) {
  out[(*written)++] = byte;
  bool inside_character = utf8_ && continuation_ > 0 && byte >= 0x80 && byte <= 0xBF;
  if (inside_character) {
    --continuation_;
    return;
  }
  continuation_ = utf8_ ? ContinuationsOf(byte) : 0;
  if (byte == kEscapeByte) {
    state_ = State::kEscape;
  } else if (byte == kCsi8Bit) {
    StartSequence();
  }
}

// termkey may have given up on a sequence or string that began well before
// the guard's own, so a sequence the guard follows is followed further: what
// termkey then reads as text has been guarded all the same.
void SequenceGuard::Reset() {
  continuation_ = 0;
  if (state_ == State::kRaw) state_ = State::kText;
}

void SequenceGuard::Restart(uint8_t byte, uint8_t* out, size_t* written) {
  out[(*written)++] = kInertFinal;
  state_ = State::kText;
  continuation_ = 0;
  Text(byte, out, written);
}

// termkey adds every digit up to the next ";" to one number, whatever lies
// between the digits.
bool SequenceGuard::NumberFits(uint8_t byte) {
  if (byte == ';') digit_run_ = 0;
  if (byte < '0' || byte > '9') return true;
  return ++digit_run_ <= kMaxDigits;
}

void SequenceGuard::StartSequence() {
  digit_run_ = 0;
  state_ = State::kSequence;
  length_ = 0;
  first_parameter_ = false;
  past_first_ = false;
  arguments_ = 0;
  digits_ = false;
}

void SequenceGuard::Sequence(uint8_t byte, uint8_t* out, size_t* written) {
  if ((length_ == 0 && IsMarker(byte)) || IsIntermediate(byte)) {
    held_[0] = byte;
    held_count_ = 1;
    intermediate_ = IsIntermediate(byte);
    state_ = State::kHeld;
    return;
  }
  ++length_;
  bool digit = byte >= '0' && byte <= '9';
  if (byte == ';') {
    past_first_ = true;
    if (arguments_ < 255) ++arguments_;
    digits_ = false;
  }
  if (digit && !past_first_) first_parameter_ = true;
  if (digit) digits_ = true;
  if (IsFinal(byte)) {
    out[(*written)++] = byte == 'u' && !first_parameter_ ? kInertFinal : byte;
    state_ = State::kText;
    // With fewer than three arguments termkey reads an X10 report's bytes.
    if (byte == 'M' && arguments_ + (digits_ ? 1 : 0) < 3) {
      state_ = State::kRaw;
      raw_left_ = 3;
    }
  } else if (length_ >= kMaxSequence || !NumberFits(byte)) {
    out[(*written)++] = kInertFinal;
    state_ = State::kDiscard;
  } else {
    out[(*written)++] = byte;
  }
}

void SequenceGuard::Held(uint8_t byte, uint8_t* out, size_t* written) {
  if (IsFinal(byte)) {
    bool mouse_report = held_[0] == '<' && !intermediate_ && (byte == 'M' || byte == 'm');
    if (mouse_report) {
      for (size_t i = 0; i < held_count_; ++i) out[(*written)++] = held_[i];
      out[(*written)++] = byte;
    } else {
      out[(*written)++] = kInertFinal;
    }
    state_ = State::kText;
    return;
  }
  if (IsIntermediate(byte)) intermediate_ = true;
  if (held_count_ + 1 >= kMaxSequence || !NumberFits(byte)) {
    out[(*written)++] = kInertFinal;
    state_ = State::kDiscard;
    return;
  }
  held_[held_count_++] = byte;
}

}  // namespace kintu
