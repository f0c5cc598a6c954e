#include "services/text_file.h"

#include <cstring>

#include "base/format_number.h"
#include "base/parse_number.h"
#include "services/program_end.h"

namespace kintu {
namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';

TextDecodeStep g_decoder = nullptr;
const void* g_decoder_context = nullptr;
// Set with the first step, so that only a host that sets one links it.
void (TextDecoding::*g_feed_decoded)(const uint8_t*, size_t, size_t, uint32_t) = nullptr;

}  // namespace

void SetTextDecoder(TextDecodeStep step, const void* context) {
  g_decoder = step;
  g_decoder_context = context;
  g_feed_decoded = &TextDecoding::FeedDecoded;
}
TextDecodeStep TheTextDecoder() { return g_decoder; }
const void* TheTextDecoderContext() { return g_decoder_context; }

void TextDecoding::Feed(const uint8_t* bytes, size_t count) {
  uint32_t before = count_;
  count_ = count < 0xFFFFFFFFu - count_ ? count_ + static_cast<uint32_t>(count) : 0xFFFFFFFFu;
  size_t held = raw_.Length();
  size_t kept = count < ShortString::kCapacity - held ? count : ShortString::kCapacity - held;
  std::memcpy(raw_.Data() + held, bytes, kept);
  raw_.SetLength(held + kept);
  if (step_ == nullptr || !valid_) return;
  size_t i = 0;
  if (!apart_) {
    while (i < count && bytes[i] < 0x80) ++i;  // the step would give the same bytes
    if (i == count) return;
  }
  (this->*g_feed_decoded)(bytes, count, i, before);
}

void TextDecoding::FeedDecoded(const uint8_t* bytes, size_t count, size_t i, uint32_t before) {
  if (!apart_) {
    // From here on the decoded text differs: it starts as the bytes so far.
    size_t same = before + i < ShortString::kCapacity ? before + i : ShortString::kCapacity;
    decoded_ = ShortString(raw_.Data(), same);
    apart_ = true;
  }
  for (; i < count; ++i) {
    int16_t character = step_(context_, &state_, bytes[i]);
    if (character == kTextInvalid) {
      valid_ = false;
      return;
    }
    if (character >= 0) decoded_.Append(static_cast<uint8_t>(character));
  }
}

TextReader::TextReader(ByteSource& source, const ShortString& name)
    : source_(source), name_(name) {}

int TextReader::Peek() {
  if (next_ < filled_) return buffer_[next_];
  if (exhausted_) return -1;
  int32_t got = source_.Read(buffer_, sizeof buffer_ - 1);
  if (got < 0) Fail(static_cast<uint16_t>(-got));
  next_ = 0;
  filled_ = static_cast<size_t>(got);
  buffer_[filled_] = 0;  // stops RunEnd's scan at the end of the data
  if (got == 0) {
    exhausted_ = true;
    return -1;
  }
  return buffer_[0];
}

// The end of the run of characters from next_ on: the first CR, LF or
// Ctrl-Z, else the end of the data. The zero behind the data stops the inner
// loop, which passes every byte above the three in one compare.
size_t TextReader::RunEnd() const {
  const uint8_t* p = buffer_ + next_;
  const uint8_t* end = buffer_ + filled_;
  for (;; ++p) {
    while (*p > kCtrlZ) ++p;
    uint8_t byte = *p;
    if (byte == kCr || byte == kLf || byte == kCtrlZ || p == end) break;
  }
  return static_cast<size_t>(p - buffer_);
}

// Consumes the byte Peek gave, counting lines: CR, LF, and CR LF as one.
void TextReader::Advance() {
  uint8_t byte = buffer_[next_++];
  if (byte == kCr || (byte == kLf && !after_cr_)) ++line_;
  after_cr_ = byte == kCr;
}

void TextReader::Fail(uint16_t error_number) {
  if (error_number == 0) error_number = kDiskReadError;
  ShortString place(name_);
  place.Append(" line ").Append(Decimal(line_));
  FatalError(error_number, place);
}

// Ends a line whose characters have been taken: skips up to and including
// the line end (CR with one LF behind it, or LF alone), never past Ctrl-Z.
void TextReader::SkipLine() {
  // The usual end, CR LF within the buffer, in one step.
  if (next_ + 1 < filled_ && buffer_[next_] == kCr && buffer_[next_ + 1] == kLf) {
    next_ += 2;
    ++line_;
    after_cr_ = false;
    return;
  }
  for (;;) {
    int c = Peek();
    if (c < 0 || c == kCtrlZ) return;
    Advance();
    if (c == kLf) return;
    if (c == kCr) {
      if (Peek() == kLf) Advance();
      return;
    }
  }
}

ShortString TextReader::ReadLine() {
  ShortString line;
  ReadLine(line);
  return line;
}

// The line's characters; with a decoder set, the whole line is looked at
// to know whether it is valid in the host's encoding. The characters are
// taken from the buffer a run at a time: none of them ends a line.
void TextReader::ReadLine(ShortString& line) {
  if (TheTextDecoder() == nullptr) {
    ReadRawLine(line);
    return;
  }
  TextDecoding decoding;
  for (;;) {
    int c = Peek();
    if (c < 0 || c == kCtrlZ || c == kCr || c == kLf) break;
    size_t end = RunEnd();
    decoding.Feed(buffer_ + next_, end - next_);
    next_ = end;
    after_cr_ = false;
    if (next_ < filled_) break;  // at the line's end
  }
  SkipLine();
  line = decoding.Text();
}

// Code page 437 text: the first 255 characters as they are, written into
// line in place.
void TextReader::ReadRawLine(ShortString& line) {
  line.Clear();
  for (;;) {
    int c = Peek();
    size_t room = ShortString::kCapacity - line.Length();
    if (c < 0 || c == kCtrlZ || c == kCr || c == kLf || room == 0) break;
    size_t end = RunEnd();
    if (end - next_ > room) end = next_ + room;
    std::memcpy(line.Data() + line.Length(), buffer_ + next_, end - next_);
    line.SetLength(line.Length() + (end - next_));
    next_ = end;
    after_cr_ = false;
    if (next_ < filled_) break;  // at the line's end, or the string is full
  }
  SkipLine();
}

bool TextReader::AtEnd() {
  int c = Peek();
  return c < 0 || c == kCtrlZ;
}

uint8_t TextReader::ReadChar() {
  int c = Peek();
  if (c < 0 || c == kCtrlZ) return kCtrlZ;
  Advance();
  return static_cast<uint8_t>(c);
}

int32_t TextReader::ReadNumber() {
  int c = Peek();
  while (c >= 0 && c != kCtrlZ && c <= ' ') {
    Advance();
    c = Peek();
  }
  ShortString word;
  bool too_long = false;  // a word cut to 255 characters would parse to another value
  while (c > ' ') {
    too_long = too_long || word.Length() == ShortString::kCapacity;
    word.Append(static_cast<uint8_t>(c));
    Advance();
    c = Peek();
  }
  if (word.Empty()) return 0;
  int32_t value = 0;
  if (too_long || !ParseNumber(word, &value)) Fail(kInvalidNumericFormat);
  return value;
}

TextWriter::TextWriter(ByteSink& sink, const ShortString& name) : sink_(sink), name_(name) {}

void TextWriter::Put(const uint8_t* data, size_t count) {
  if (count == 0) return;
  uint16_t error = sink_.Write(data, count);
  if (error != 0) FatalError(error, name_);
}

void TextWriter::Write(const ShortString& text) { Put(text.Data(), text.Length()); }

void TextWriter::Write(const char* text) { Put(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

void TextWriter::WriteNumber(int32_t value, uint8_t width) {
  // Magnitude as unsigned so that the lowest value has its digits too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  ShortString digits = Decimal(magnitude);
  size_t length = digits.Length() + (value < 0 ? 1 : 0);
  ShortString text;
  for (size_t i = length; i < width; ++i) text.Append(' ');
  if (value < 0) text.Append('-');
  text.Append(digits);
  Write(text);
}

void TextWriter::WriteBoolean(bool value) { Write(value ? "TRUE" : "FALSE"); }

void TextWriter::EndLine() {
  static const uint8_t kLineEnd[2] = {kCr, kLf};
  Put(kLineEnd, 2);
}

}  // namespace kintu
