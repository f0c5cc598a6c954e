// A filter for the bytes from the terminal before libtermkey decodes them.
// Its control-sequence parser folds a sequence's private marker (< = > ?) and
// intermediate bytes (20h-2Fh) into the final byte and then looks the result
// up in a table of 64 entries, so sequences such as ESC [ SP A or ESC [ ? A
// read far outside that table and crash or yield garbage keys; a CSI u
// without its first parameter makes it use a value it never set. The guard
// holds such sequences back and ends them with a final byte the parser
// ignores; SGR mouse reports (ESC [ < ... M or m) pass unchanged. Overlong
// sequences are ended the same way, so termkey's buffer never fills with one,
// and so are numbers of more than nine digits, which overflow in termkey.
// The three raw bytes behind an X10 mouse report (ESC [ M) pass untouched.
// An Esc or 9Bh inside a sequence ends it and starts the next, so that no
// sequence holds the start of another that termkey could parse later.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kintu {

class SequenceGuard {
 public:
  // utf8: the terminal sends UTF-8, so 9Bh inside a character is no CSI.
  explicit SequenceGuard(bool utf8) : utf8_(utf8) {}

  // The longest sequence passed on; longer ones are ended and dropped.
  static constexpr size_t kMaxSequence = 48;
  // The most digits of a number in a sequence: below 2 to the power 31.
  static constexpr uint8_t kMaxDigits = 9;

  // Filters count bytes into out, which has room for count + kMaxSequence
  // bytes; gives the number of bytes written. A sequence may span calls.
  size_t Filter(const uint8_t* in, size_t count, uint8_t* out);

  // termkey gave up waiting for the rest of a sequence or character and
  // reads what follows afresh: a 9Bh may now start a sequence anywhere, and
  // the raw bytes of an X10 report are guarded as text.
  void Reset();

 private:
  enum class State : uint8_t { kText, kEscape, kSequence, kHeld, kDiscard, kRaw };

  void Text(uint8_t byte, uint8_t* out, size_t* written);
  void Sequence(uint8_t byte, uint8_t* out, size_t* written);
  void Held(uint8_t byte, uint8_t* out, size_t* written);
  void StartSequence();
  // Ends the current sequence at an Esc or 9Bh and starts the next with it.
  void Restart(uint8_t byte, uint8_t* out, size_t* written);
  // Counts the digits of the number being read; false once it is too long.
  bool NumberFits(uint8_t byte);

  bool utf8_;
  State state_ = State::kText;
  uint8_t continuation_ = 0;  // UTF-8 continuation bytes still expected
  size_t length_ = 0;         // bytes of the current sequence after its introducer
  bool first_parameter_ = false;  // a digit came before the first ";"
  bool past_first_ = false;       // the first ";" has come
  uint8_t arguments_ = 0;         // ";" seen, plus one for digits behind the last
  bool digits_ = false;           // digits since the last ";"
  uint8_t digit_run_ = 0;         // digits since the last ";"
  uint8_t raw_left_ = 0;          // raw mouse bytes still to pass
  uint8_t held_[kMaxSequence] = {};
  size_t held_count_ = 0;
  bool intermediate_ = false;
};

}  // namespace kintu
