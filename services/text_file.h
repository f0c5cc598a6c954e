// Text files as the program reads and writes them. A line ends at CR, CR LF
// or LF and keeps at most 255 characters; Ctrl-Z (1Ah) or the end of the data
// ends the file. Written lines end with CR LF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/short_string.h"

namespace kintu {

// Where the host's text is in another encoding than code page 437 (UTF-8
// on POSIX in a UTF-8 locale), the host sets the step that decodes it one
// byte at a time; the lines of text files and the values of the environment
// are then taken decoded when they are valid in it, else as code page 437
// bytes. The step gives the character a byte completes, kTextMore while a
// character is incomplete, kTextInvalid for a byte that cannot stand there;
// a byte below 80h that begins a character is that character (as in UTF-8
// and every encoding of a POSIX locale). The step gets the context it was
// set with (the host's tables of a character set). nullptr (at start):
// bytes are code page 437. The code that decodes text that is not plain
// ASCII is reached only through SetTextDecoder: a host that never sets a
// step links none of it.
using TextDecodeStep = int16_t (*)(const void* context, uint32_t* state, uint8_t byte);
constexpr int16_t kTextMore = -1;
constexpr int16_t kTextInvalid = -2;
void SetTextDecoder(TextDecodeStep step, const void* context = nullptr);
TextDecodeStep TheTextDecoder();
const void* TheTextDecoderContext();

// Takes a text a byte at a time, both as it is and decoded by the host's
// step, and tells which of the two the program takes.
class TextDecoding {
 public:
  TextDecoding() : step_(TheTextDecoder()), context_(TheTextDecoderContext()) {}
  void Feed(uint8_t byte) { Feed(&byte, 1); }
  void Feed(const uint8_t* bytes, size_t count);
  // The decoded text when a step is set and every byte fed so far made whole
  // valid characters; else the bytes themselves (the first 255 of either).
  const ShortString& Text() const { return Decoded() && apart_ ? decoded_ : raw_; }
  // The decoded text is the one taken.
  bool Decoded() const { return step_ != nullptr && valid_ && state_ == 0; }
  // The text taken holds every byte fed, unchanged.
  bool Exact() const {
    return count_ <= ShortString::kCapacity && (!Decoded() || !apart_ || decoded_ == raw_);
  }

 private:
  friend void SetTextDecoder(TextDecodeStep step, const void* context);
  // Feed's decoding half, from bytes[i], the first that is not plain ASCII
  // or that follows a decoded one; before is the count fed until this call.
  void FeedDecoded(const uint8_t* bytes, size_t count, size_t i, uint32_t before);

  TextDecodeStep step_;
  const void* context_;
  ShortString raw_;
  // Made from the first byte of 80h or more on: until then the decoded
  // text is raw_ itself, and plain ASCII is not decoded at all.
  ShortString decoded_;
  uint32_t state_ = 0;
  uint32_t count_ = 0;
  bool valid_ = true;
  bool apart_ = false;  // decoded_ holds the decoded text
};

class ByteSource {
 public:
  // > 0 bytes read, 0 at the end, < 0 the negated DOS error number.
  virtual int32_t Read(uint8_t* buffer, size_t count) = 0;

 protected:
  ~ByteSource() = default;
};

class ByteSink {
 public:
  // 0, or the DOS error number.
  virtual uint16_t Write(const uint8_t* data, size_t count) = 0;

 protected:
  ~ByteSink() = default;
};

// Reads lines, numbers and characters. A read error is fatal (error 100 or
// the source's number) at "NAME line N"; a malformed number is fatal 106.
class TextReader {
 public:
  TextReader(ByteSource& source, const ShortString& name);

  ShortString ReadLine();
  // The same into line, replacing what it held, without a copy.
  void ReadLine(ShortString& line);
  // Skips the rest of the current line and its end.
  void SkipLine();
  // True when the next character is 1Ah or there is none.
  bool AtEnd();
  // The next character, or 1Ah at the end.
  uint8_t ReadChar();
  // Skips codes 0 to 32, takes the characters up to the next code of 32 or
  // less; 0 when there are none; else ParseNumber, whose failure is fatal 106.
  int32_t ReadNumber();
  // The 1-based number of the line being read, for error places.
  uint32_t LineNumber() const { return line_; }

 private:
  void ReadRawLine(ShortString& line);
  size_t RunEnd() const;
  int Peek();  // next byte, or -1 at the end of the data
  void Advance();
  [[noreturn]] void Fail(uint16_t error_number);

  ByteSource& source_;
  ShortString name_;
  uint8_t buffer_[513];  // 512 bytes read and a zero behind them
  size_t filled_ = 0;
  size_t next_ = 0;
  bool exhausted_ = false;
  bool after_cr_ = false;
  uint32_t line_ = 1;
};

// Writes lines with CR LF ends. A failed write is fatal (the sink's number,
// 101 when the disk is full) at NAME.
class TextWriter {
 public:
  TextWriter(ByteSink& sink, const ShortString& name);

  void Write(const ShortString& text);
  void Write(const char* text);  // a NUL-terminated text of the program
  // Decimal with a leading "-" when negative, right-aligned in width.
  void WriteNumber(int32_t value, uint8_t width = 0);
  void WriteBoolean(bool value);  // TRUE or FALSE
  void EndLine();
  void WriteLine(const ShortString& text) { Write(text); EndLine(); }

 private:
  void Put(const uint8_t* data, size_t count);

  ByteSink& sink_;
  ShortString name_;
};

}  // namespace kintu
