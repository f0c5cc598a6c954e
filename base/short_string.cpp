/*
 * Text lives in a fixed array, and length_ alone says how much of it counts, so shortening needs
 * no write to the characters. Each operation that adds text cuts it at kCapacity, which also keeps
 * the length within its one byte. Positions given to or returned by the editing and search methods
 * are 1-based and are turned into array indexes inside.
 */
#include "base/short_string.h"

#include <cstring>

namespace kintu {

// A null pointer gives an empty text.
void ShortString::Assign(const char* text) {
  size_t length = 0;
  if (text != nullptr) {
    while (length < kCapacity && text[length] != '\0') ++length;
    std::memcpy(chars_, text, length);
  }
  length_ = static_cast<uint8_t>(length);
}

ShortString::ShortString(const uint8_t* bytes, size_t count) {
  if (count > kCapacity) count = kCapacity;
  std::memcpy(chars_, bytes, count);
  length_ = static_cast<uint8_t>(count);
}

ShortString::ShortString(const char* bytes, size_t count)
    : ShortString(reinterpret_cast<const uint8_t*>(bytes), count) {}

void ShortString::CopyFrom(const ShortString& other) {
  length_ = other.length_;
  std::memcpy(chars_, other.chars_, length_);
}

uint8_t ShortString::At(size_t position) const {
  // Position 0 has to be refused here, since position - 1 would wrap to a huge index.
  if (position == 0 || position > length_) return 0;
  return chars_[position - 1];
}

void ShortString::SetLength(size_t length) {
  length_ = static_cast<uint8_t>(length > kCapacity ? kCapacity : length);
}

ShortString& ShortString::Append(uint8_t character) {
  if (length_ < kCapacity) chars_[length_++] = character;
  return *this;
}

ShortString& ShortString::Append(const ShortString& text) {
  // Counted before length_ changes, so appending a text to itself works. With 200 characters held
  // and 100 to add, 55 are taken.
  size_t count = text.length_ < kCapacity - length_ ? text.length_ : kCapacity - length_;
  std::memmove(chars_ + length_, text.chars_, count);  // the text may be this one
  length_ = static_cast<uint8_t>(length_ + count);
  return *this;
}

ShortString ShortString::Copy(size_t position, size_t count) const {
  // Position 0 reads as 1 and the count stays whole. A position behind the end gives an empty
  // text, which also keeps the subtraction below from wrapping.
  if (position == 0) position = 1;
  if (position > length_) return ShortString();
  size_t available = length_ - (position - 1);
  if (count > available) count = available;
  return ShortString(chars_ + position - 1, count);
}

size_t ShortString::Pos(uint8_t character) const {
  for (size_t i = 0; i < length_; ++i) {
    if (chars_[i] == character) return i + 1;
  }
  return 0;
}

size_t ShortString::Pos(const ShortString& part) const {
  // An empty part is never found, though StartsWith accepts an empty prefix.
  if (part.length_ == 0 || part.length_ > length_) return 0;
  for (size_t start = 0; start + part.length_ <= length_; ++start) {
    size_t matched = 0;
    while (matched < part.length_ && chars_[start + matched] == part.chars_[matched]) ++matched;
    if (matched == part.length_) return start + 1;
  }
  return 0;
}

void ShortString::Delete(size_t position, size_t count) {
  if (position == 0 || position > length_ || count == 0) return;
  size_t available = length_ - (position - 1);
  if (count > available) count = available;
  // Runs upwards because source and target overlap: Delete(2, 2) on "ABCDE" moves D and E down and
  // leaves "ADE".
  for (size_t i = position - 1; i + count < length_; ++i) chars_[i] = chars_[i + count];
  length_ = static_cast<uint8_t>(length_ - count);
}

void ShortString::Insert(size_t position, uint8_t character) {
  if (position == 0) position = 1;
  // A position past the end appends.
  if (position > static_cast<size_t>(length_) + 1) position = length_ + 1;
  if (length_ == kCapacity) return;
  // Runs from the end down, so that no character is overwritten before it has moved. A full text
  // is left unchanged.
  for (size_t i = length_; i >= position; --i) chars_[i] = chars_[i - 1];
  chars_[position - 1] = character;
  ++length_;
}

bool ShortString::StartsWith(const ShortString& prefix) const {
  if (prefix.length_ > length_) return false;
  for (size_t i = 0; i < prefix.length_; ++i) {
    if (chars_[i] != prefix.chars_[i]) return false;
  }
  return true;
}

bool ShortString::StartsWith(const char* prefix) const {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    // The length is tested first, so a prefix longer than the text fails without a read past the
    // held characters.
    if (i == length_ || chars_[i] != static_cast<uint8_t>(prefix[i])) return false;
  }
  return true;
}

bool ShortString::operator==(const ShortString& other) const {
  if (length_ != other.length_) return false;
  for (size_t i = 0; i < length_; ++i) {
    if (chars_[i] != other.chars_[i]) return false;
  }
  return true;
}

void ShortString::Wipe() {
  // Volatile stores so that the compiler cannot drop them as dead.
  volatile uint8_t* bytes = chars_;
  for (size_t i = 0; i < kCapacity; ++i) bytes[i] = 0;
  length_ = 0;
}

ShortString operator+(ShortString left, const ShortString& right) {
  left.Append(right);
  return left;
}

}  // namespace kintu
