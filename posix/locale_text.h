// Text in the locale's character set, as it crosses the program's edge.
// Inside the program every character is one code page 437 byte. In a UTF-8
// locale text is decoded with DecodeUtf8Step and leaves as UTF-8; in another
// locale (ISO-8859-1, KOI8-R, EUC-JP, ...) with tables that iconv makes for
// the locale's codeset (nl_langinfo(CODESET)): a character with a code page
// 437 glyph becomes that byte, another its transliteration (TextCharacterOf),
// else "?"; a byte sequence that is no character of the set makes the whole
// text count as code page 437 bytes. In the C/POSIX locale (ASCII) bytes
// pass unchanged both ways.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>

#include "services/text_file.h"

namespace kintu {

enum class LocaleCharset : uint8_t { kBytes, kUtf8, kOther };

class LocaleText {
 public:
  LocaleText() = default;
  ~LocaleText();
  LocaleText(const LocaleText&) = delete;
  LocaleText& operator=(const LocaleText&) = delete;

  // The tables for a codeset as nl_langinfo(CODESET) names it; nullptr, an
  // ASCII codeset or one iconv does not know: bytes pass unchanged.
  void Load(const char* codeset);
  // The same for the locale's LC_CTYPE, set from the environment first.
  void LoadFromEnvironment();
  LocaleCharset Charset() const { return charset_; }
  // The decoder the program's text takes (with this object as its context;
  // nullptr: bytes).
  TextDecodeStep Step() const;
  // Makes it the program's text decoder; the object must outlive its use.
  void Install() const { SetTextDecoder(Step(), this); }

  // The decoder of a set that is neither UTF-8 nor ASCII; its context is
  // the LocaleText.
  static int16_t DecodeStep(const void* context, uint32_t* state, uint8_t byte);

  static constexpr size_t kMaxEncoded = 8;
  // The character as text that leaves the program: ASCII and the control
  // codes as they are (a value's Backspace stays one), any other code as
  // the locale's bytes for its glyph, or for a transliteration of it, else
  // "?". Gives the length, 1 to kMaxEncoded.
  size_t Encode(uint8_t character, char* out) const;

 private:
  int16_t DecodeMultiByte(uint32_t* state, uint8_t byte) const;
  void Reset();

  LocaleCharset charset_ = LocaleCharset::kBytes;
  bool single_byte_ = true;
  // A single-byte set: what each byte 80h-FFh gives (TextCharacterOf of its
  // character, or kTextInvalid where the set has none).
  int16_t high_[128] = {};
  // Another set: the locale's bytes to UTF-32LE, one character at a time.
  iconv_t to_unicode_ = reinterpret_cast<iconv_t>(-1);
  char encoded_[256][kMaxEncoded] = {};
  uint8_t encoded_length_[256] = {};
};

// A character of the program's text as it leaves for the system, in the
// encoding of the text decoder installed (a LocaleText's, UTF-8 for
// DecodeUtf8Step, the byte itself when there is none). Gives the length.
size_t EncodeProgramText(uint8_t character, char* out);

}  // namespace kintu
