// A text of 0 to 255 code page 437 characters with an explicit length: the
// one string type of the program. A value type that never allocates; storing
// a longer text keeps its first 255 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kintu {

class ShortString {
 public:
  static constexpr size_t kCapacity = 255;

  // Empty; a static one is all zeros, at run time the room is left as it is.
  constexpr ShortString() {
    if (std::is_constant_evaluated()) {
      for (uint8_t& c : chars_) c = 0;
    }
  }
  // Copies only the characters held.
  ShortString(const ShortString& other) { CopyFrom(other); }
  ShortString& operator=(const ShortString& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  // A NUL-terminated text (only for literals and C strings of the program);
  // a constant one for a static string, which then needs no code at start.
  constexpr ShortString(const char* text) {  // NOLINT: literals convert on purpose
    if (!std::is_constant_evaluated()) {
      Assign(text);
      return;
    }
    size_t length = 0;
    for (; text != nullptr && length < kCapacity && text[length] != '\0'; ++length) chars_[length] = static_cast<uint8_t>(text[length]);
    for (size_t i = length; i < kCapacity; ++i) chars_[i] = 0;
    length_ = static_cast<uint8_t>(length);
  }
  ShortString(const uint8_t* bytes, size_t count);
  ShortString(const char* bytes, size_t count);

  size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  const uint8_t* Data() const { return chars_; }
  uint8_t* Data() { return chars_; }

  // 0-based access; the caller keeps the index below Length().
  uint8_t operator[](size_t index) const { return chars_[index]; }
  uint8_t& operator[](size_t index) { return chars_[index]; }
  // 1-based access as the menu rules count; 0 outside the text.
  uint8_t At(size_t position) const;
  uint8_t Last() const { return length_ ? chars_[length_ - 1] : 0; }

  // Shortens (or, up to the capacity, lengthens with the bytes already held).
  void SetLength(size_t length);
  void Clear() { length_ = 0; }
  // Appending past the capacity keeps the first 255 characters.
  ShortString& Append(uint8_t character);
  ShortString& Append(const ShortString& text);
  ShortString& Append(const char* text) { return Append(ShortString(text)); }

  // Pascal-style 1-based operations: Copy(position, count) takes up to count
  // characters from position on; Pos gives the 1-based position of the first
  // occurrence, 0 when there is none.
  ShortString Copy(size_t position, size_t count) const;
  size_t Pos(uint8_t character) const;
  size_t Pos(const ShortString& part) const;
  void Delete(size_t position, size_t count);
  void Insert(size_t position, uint8_t character);

  bool StartsWith(const ShortString& prefix) const;
  bool StartsWith(const char* prefix) const;  // a NUL-terminated text
  bool operator==(const ShortString& other) const;
  bool operator!=(const ShortString& other) const { return !(*this == other); }

  // Overwrites every byte, for values that must not linger in memory.
  void Wipe();

 private:
  void CopyFrom(const ShortString& other);
  void Assign(const char* text);

  // The length byte first: a string kept in far memory is read by its length.
  uint8_t length_ = 0;
  // Only the first length_ bytes are set: the rest is never read.
  uint8_t chars_[kCapacity];
};

ShortString operator+(ShortString left, const ShortString& right);

}  // namespace kintu
