/*
 * Builds, from the name of a codeset, the tables that turn the locale's bytes into code page 437
 * characters and back. Load fills them with iconv; after that Encode only copies, and only a
 * multi-byte set still needs iconv to decode. Step hands out the decoder that fits the charset,
 * and EncodeProgramText later recognises a loaded object by that same decoder. A half-read
 * character lives in the caller's state word, not in the object.
 */
#include "posix/locale_text.h"

#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "services/cp437.h"

namespace kintu {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

bool IsAscii(const char* codeset) {
  static constexpr const char* kNames[] = {"ANSI_X3.4-1968", "ASCII", "US-ASCII", "646", "POSIX"};
  for (const char* name : kNames) {
    if (strcasecmp(codeset, name) == 0) return true;
  }
  return false;
}

bool IsUtf8(const char* codeset) { return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0; }

// One character's bytes through iconv. Gives the result of iconv and the
// bytes made; errno tells why it failed.
size_t Convert(iconv_t cd, const char* in, size_t in_length, char* out, size_t* out_length) {
  // Puts the descriptor back in its initial shift state, so that an earlier failed or incomplete
  // character cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* source = const_cast<char*>(in);
  char* target = out;
  size_t target_left = *out_length;
  size_t result = iconv(cd, &source, &in_length, &target, &target_left);
  *out_length -= target_left;
  // Input left over without an error is reported as an incomplete character, so callers need to
  // look only for EINVAL.
  if (result != static_cast<size_t>(-1) && in_length != 0) {
    errno = EINVAL;
    return static_cast<size_t>(-1);
  }
  return result;
}

// The code point of UTF-32LE bytes.
uint32_t CodePointOf(const unsigned char* bytes) {
  // Lowest byte first: AC 20 00 00 gives 20ACh. The top byte is widened to unsigned before the
  // shift, since as an int it could run into the sign bit.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

LocaleText::~LocaleText() { Reset(); }

void LocaleText::Reset() {
  if (to_unicode_ != kNoIconv) iconv_close(to_unicode_);
  to_unicode_ = kNoIconv;
  charset_ = LocaleCharset::kBytes;
  single_byte_ = true;
  // The identity table: until Load replaces entries, each character leaves as its own single byte.
  for (int c = 0; c < 256; ++c) {
    encoded_[c][0] = static_cast<char>(c);
    encoded_length_[c] = 1;
  }
}

void LocaleText::LoadFromEnvironment() {
  // Must come before nl_langinfo: a program starts in the C locale, whose codeset would be named
  // instead.
  std::setlocale(LC_CTYPE, "");
  Load(nl_langinfo(CODESET));
}

// Each early return before charset_ is set leaves the state Reset made, in which bytes pass
// unchanged; kOther is set only once both conversions are open.
void LocaleText::Load(const char* codeset) {
  Reset();
  if (codeset == nullptr || *codeset == '\0' || IsAscii(codeset)) return;
  if (IsUtf8(codeset)) {
    charset_ = LocaleCharset::kUtf8;
    for (int c = 0x80; c < 256; ++c) encoded_length_[c] = static_cast<uint8_t>(EncodeTextUtf8(static_cast<uint8_t>(c), encoded_[c]));
    return;
  }
  // The byte order is named so that iconv writes no byte order mark; the tests for exactly 4
  // output bytes per character depend on it.
  iconv_t to_unicode = iconv_open("UTF-32LE", codeset);
  if (to_unicode == kNoIconv) return;
  // What leaves goes out as the locale's bytes, transliterated where the set
  // lacks the glyph.
  char target[128];
  std::snprintf(target, sizeof target, "%s//TRANSLIT", codeset);
  iconv_t from_utf8 = iconv_open(target, "UTF-8");
  // An iconv that does not know the suffix gets the plain name; characters the set lacks may then
  // end as "?" below.
  if (from_utf8 == kNoIconv) from_utf8 = iconv_open(codeset, "UTF-8");
  if (from_utf8 == kNoIconv) {
    iconv_close(to_unicode);
    return;
  }
  charset_ = LocaleCharset::kOther;
  to_unicode_ = to_unicode;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[8];
    size_t out_length = sizeof out;
    size_t result = Convert(to_unicode_, &in, 1, reinterpret_cast<char*>(out), &out_length);
    // EINVAL means the byte only begins a character, and one such byte makes the whole set
    // multi-byte: in KOI8-R C1h alone gives 0430h, while in EUC-JP B0h waits for a second byte.
    // Other failures just mark the byte invalid.
    if (result == static_cast<size_t>(-1) && errno == EINVAL) single_byte_ = false;
    high_[byte - 0x80] = result != static_cast<size_t>(-1) && out_length == 4 ? TextCharacterOf(CodePointOf(out))
                                                                            : kTextInvalid;
  }
  for (int c = 0x80; c < 256; ++c) {
    char utf8[4];
    size_t utf8_length = EncodeUtf8(static_cast<uint8_t>(c), utf8);
    size_t out_length = kMaxEncoded;
    // A result longer than kMaxEncoded fails here too. Bytes left by a failed conversion do no
    // harm, as the length of 1 hides what follows the "?".
    if (Convert(from_utf8, utf8, utf8_length, encoded_[c], &out_length) == static_cast<size_t>(-1) ||
        out_length == 0) {
      encoded_[c][0] = '?';
      out_length = 1;
    }
    encoded_length_[c] = static_cast<uint8_t>(out_length);
  }
  iconv_close(from_utf8);
}

TextDecodeStep LocaleText::Step() const {
  switch (charset_) {
    case LocaleCharset::kUtf8: return DecodeUtf8Step;
    case LocaleCharset::kOther: return DecodeStep;
    case LocaleCharset::kBytes: break;
  }
  return nullptr;
}

int16_t LocaleText::DecodeStep(const void* context, uint32_t* state, uint8_t byte) {
  const LocaleText& text = *static_cast<const LocaleText*>(context);
  // ASCII is passed through only between characters: in Shift_JIS the second byte of 83h 41h is
  // below 80h and must reach DecodeMultiByte.
  if (*state == 0 && byte < 0x80) return byte;
  if (text.single_byte_) return text.high_[byte - 0x80];
  return text.DecodeMultiByte(state, byte);
}

// The bytes of a character so far are kept in the state: their count in
// bits 24-25, the bytes in bits 0-23.
int16_t LocaleText::DecodeMultiByte(uint32_t* state, uint8_t byte) const {
  // For EUC-JP, B0h leaves the state 010000B0h; a following A1h is then converted together with it
  // as B0h A1h, and the state returns to 0.
  uint32_t count = *state >> 24 & 3;
  char bytes[4];
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(*state >> (8 * i) & 0xFF);
  bytes[count++] = static_cast<char>(byte);
  unsigned char out[8];
  size_t out_length = sizeof out;
  size_t result = Convert(to_unicode_, bytes, count, reinterpret_cast<char*>(out), &out_length);
  if (result != static_cast<size_t>(-1) && out_length == 4) {
    *state = 0;
    return TextCharacterOf(CodePointOf(out));
  }
  // The state has room for three bytes, so a character still incomplete after its fourth is
  // invalid.
  if (result == static_cast<size_t>(-1) && errno == EINVAL && count < 4) {
    uint32_t kept = count << 24;
    for (uint32_t i = 0; i < count; ++i) kept |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    *state = kept;
    return kTextMore;
  }
  *state = 0;
  return kTextInvalid;
}

size_t LocaleText::Encode(uint8_t character, char* out) const {
  std::memcpy(out, encoded_[character], encoded_length_[character]);
  return encoded_length_[character];
}

size_t EncodeProgramText(uint8_t character, char* out) {
  TextDecodeStep step = TheTextDecoder();
  // Only this decoder guarantees that the context is a LocaleText, so the cast depends on the
  // comparison.
  if (step == LocaleText::DecodeStep) {
    return static_cast<const LocaleText*>(TheTextDecoderContext())->Encode(character, out);
  }
  if (step == DecodeUtf8Step) return EncodeTextUtf8(character, out);
  out[0] = static_cast<char>(character);
  return 1;
}

}  // namespace kintu
