// Text in a UTF-8 locale: lines of text files and environment values are
// taken decoded to code page 437 when they are valid UTF-8, as they are
// otherwise; file names go to the system as UTF-8. In a locale of another
// character set the same, in that set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kintu_env/environment_image.h"
#include "menu_model/master_environment.h"
#include "posix/locale_text.h"
#include "posix/memory_image.h"
#include "services/cp437.h"
#include "services/dos_files.h"
#include "services/text_file.h"
#include "tests/support/short_text.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

std::string Repeat(const std::string& part, size_t count) {
  std::string out;
  while (count-- > 0) out += part;
  return out;
}

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  int32_t Read(uint8_t* buffer, size_t count) override {
    size_t n = std::min(count, data_.size() - at_);
    data_.copy(reinterpret_cast<char*>(buffer), n, at_);
    at_ += n;
    return int32_t(n);
  }

 private:
  std::string data_;
  size_t at_ = 0;
};

// Every test of this file runs as in a UTF-8 locale unless it says so.
class TextEncodingTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextDecoder(DecodeUtf8Step); }
  void TearDown() override { SetTextDecoder(nullptr); }
};

struct LineCase {
  const char* what;
  std::string bytes;  // one line as the file holds it
  std::string line;   // as the program takes it
  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.what; }
};

class LineTest : public TextEncodingTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, ValidUtf8IsDecodedAndAnythingElseKeptAsItIs) {
  const LineCase& c = GetParam();
  StringSource source(c.bytes + "\r\nnext\n");
  TextReader reader(source, "MENU01.BAT");
  EXPECT_EQ(Text(reader.ReadLine()), c.line) << c.what;
  EXPECT_EQ(Text(reader.ReadLine()), "next") << c.what << ": the line ended where it should";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"ASCII", "REM Tools Runs them", "REM Tools Runs them"},
        LineCase{"letters with a glyph, one without as its letter", "REM \xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9",
                 "REM \x9An\x8B" "cod\x82"},
        LineCase{"transliterations", "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x80\x9Eok\xE2\x80\x9D \xE2\x80\x93",
                 "L\xA2" "dz \"ok\" -"},
        LineCase{"characters without a glyph or a transliteration become ?",
                 "caf\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5", "caf\x82??"},
        LineCase{"frames and shades", "\xE2\x95\x94\xE2\x95\x90\xE2\x96\x91", "\xC9\xCD\xB0"},
        LineCase{"a four-byte character", "a\xF0\x9F\x98\x80z", "a?z"},
        LineCase{"glyphs of control codes stay out of a line", "\xE2\x98\xBA\xE2\x86\x92\xE2\x97\x99",
                 "???"},
        LineCase{"code page 437 bytes stay", "caf\x82 \xC9\xCD\xBB", "caf\x82 \xC9\xCD\xBB"},
        LineCase{"valid then invalid: all as bytes", "\xC3\xA9\xFF", "\xC3\xA9\xFF"},
        LineCase{"a sequence cut at the line's end", "caf\xC3", "caf\xC3"},
        LineCase{"overlong forms", "\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},
        LineCase{"surrogates", "\xED\xA0\x80", "\xED\xA0\x80"},
        LineCase{"past 10FFFFh", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        LineCase{"255 characters of more bytes are taken whole", Repeat("\xC3\xA9", 255),
                 Repeat("\x82", 255)},
        LineCase{"a longer line keeps its first 255", Repeat("\xC3\xA9", 300),
                 Repeat("\x82", 255)},
        LineCase{"invalid far behind the 255th byte", Repeat("\xC3\xA9", 200) + "\xFF",
                 Repeat("\xC3\xA9", 127) + "\xC3"},
        LineCase{"a long ASCII line keeps its first 255", Repeat("abc", 100), Repeat("abc", 85)},
        LineCase{"more bytes far behind 255 of ASCII", Repeat("a", 300) + "\xC3\xA9", Repeat("a", 255)},
        LineCase{"invalid far behind 255 of ASCII", Repeat("a", 300) + "\xFF", Repeat("a", 255)},
        LineCase{"ASCII up to the 255th, then decoded", Repeat("a", 254) + "\xC3\xA9" + "z",
                 Repeat("a", 254) + "\x82"},
        // The reader takes 512 bytes at a time: the last character is cut in two.
        LineCase{"a character split between two reads", Repeat("\xC3\xA9", 255) + "a\xC3\xA9",
                 Repeat("\x82", 255)}));

TEST_F(TextEncodingTest, OutsideAUtf8LocaleBytesPassUnchanged) {
  SetTextDecoder(nullptr);
  StringSource source("\xC3\x9Cn\xC3\xAF\r\n");
  TextReader reader(source, "MENU01.BAT");
  EXPECT_EQ(Text(reader.ReadLine()), "\xC3\x9Cn\xC3\xAF");
}

TEST_F(TextEncodingTest, TextLeavesAsUtf8WithControlCodesAsTheyAre) {
  struct Case {
    uint8_t character;
    std::string utf8;
  } cases[] = {{'a', "a"}, {0x08, "\x08"}, {0x1A, "\x1A"}, {0x7F, "\x7F"},
               {0x82, "\xC3\xA9"}, {0x9C, "\xC2\xA3"}, {0xC9, "\xE2\x95\x94"}, {0xFF, "\xC2\xA0"}};
  for (const Case& c : cases) {
    char out[4];
    EXPECT_EQ(std::string(out, EncodeTextUtf8(c.character, out)), c.utf8) << +c.character;
    // What leaves as UTF-8 comes back as the same character.
    if (c.character >= 0x20) {
      uint32_t state = 0;
      int16_t got = kUtf8More;
      for (char byte : c.utf8) got = DecodeUtf8Step(nullptr, &state, uint8_t(byte));
      EXPECT_EQ(got, c.character);
    }
  }
}

struct ValueCase {
  const char* what;
  std::string value;  // in the environment; empty: no such variable
  std::string text;   // as the program takes it
  bool exact;         // storing text back would change nothing
  friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.what; }
};

class ValueTest : public TextEncodingTest, public ::testing::WithParamInterface<ValueCase> {
 protected:
  void SetUp() override {
    TextEncodingTest::SetUp();
    image_ = MemoryImage(NewEnvironmentImage(2048));
    InstallRealModeMemory(&image_);
  }
  void TearDown() override {
    InstallRealModeMemory(nullptr);
    TextEncodingTest::TearDown();
  }
  MemoryImage image_;
};

TEST_P(ValueTest, ValuesAreDecodedAndSayWhetherTheyAreWhole) {
  const ValueCase& c = GetParam();
  MasterEnvironment environment = FindMasterEnvironment();
  if (!c.value.empty()) {
    ASSERT_TRUE(AppendEnvironmentEntry(environment, "V=" + c.value));
  }
  bool exact = !c.exact;
  EXPECT_EQ(Text(GetEnvironmentText(environment, "V", &exact)), c.text) << c.what;
  EXPECT_EQ(exact, c.exact) << c.what;
  EXPECT_EQ(Text(GetEnvironmentValue(environment, "V")), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ValueTest,
    ::testing::Values(
        ValueCase{"absent", "", "", true},
        ValueCase{"ASCII", "/usr/bin:/bin", "/usr/bin:/bin", true},
        ValueCase{"UTF-8", "caf\xC3\xA9", "caf\x82", false},
        ValueCase{"UTF-8 without a glyph", "\xE2\x82\xAC" "5", "?5", false},
        ValueCase{"code page 437 bytes", "caf\x82", "caf\x82", true},
        ValueCase{"longer than a short string", Repeat("a", 300), Repeat("a", 255), false},
        ValueCase{"UTF-8 of more bytes than a short string holds", Repeat("\xC3\xA9", 150),
                  Repeat("\x82", 150), false}));

// File names: what the program names goes to the system in UTF-8; names
// found come back decoded; a name on disk that is no UTF-8 is found under
// its own bytes.
TEST_F(TextEncodingTest, FileNamesAreUtf8OnDisk) {
  testing::TempDir dir;
  dir.MakeDir("men\xC3\xBCs");
  dir.Write("men\xC3\xBCs/\xC3\x9C" "ber01.bat", "REM x\r\n");
  dir.Write("men\xC3\xBCs/\xE9t\xE9" "02.bat", "REM y\r\n");
  const std::string menus = dir.path() + "/men\x81s/";
  std::vector<std::string> found;
  DirectorySearch search;
  for (bool more = search.FindFirst(Short(menus + "*.bat"), 255); more; more = search.FindNext()) {
    found.push_back(Text(search.Name()));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"\x9A" "BER01.BAT", "\xE9T\xE9" "02.BAT"}));
  for (const std::string& name : found) {
    InputFile file;
    EXPECT_TRUE(file.Open(Short(menus + name))) << name;
  }

  OutputFile out;
  ASSERT_EQ(out.Create(Short(menus + "\x9A" "berK.CFG")), 0);
  ASSERT_EQ(out.Write(reinterpret_cast<const uint8_t*>("\x9A\r\n"), 3), 0);
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_EQ(dir.Read("men\xC3\xBCs/\xC3\x9C" "berK.CFG"), "\x9A\r\n")
      << "the name in UTF-8, the contents in code page 437";
}

// Other character sets, through the tables LocaleText makes with iconv.
TEST(LocaleTextTest, LinesAreReadInTheLocalesCharacterSet) {
  struct Case {
    const char* codeset;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"ISO-8859-1", "Caf\xE9 \xC3 \xA4", "Caf\x82 A ?"},  // é, Ã as A, the currency sign as ?
      {"ISO-8859-1", "\x82\x9C", "??"},                     // its C1 controls have no glyph
      {"ISO-8859-2", "\xA3\xF3" "d\xBC", "L\xA2" "dz"},    // Ł, ó, d, ź
      {"KOI8-R", "\xC1\x80\x9C", "?\xC4\xF8"},             // а has no glyph, ─ and ° have
      {"EUC-JP", "a\xA4\xA2z\xA6\xC1", "a?z\xE0"},          // あ, then α: a glyph
      {"EUC-JP", "a\xA4", "a\xA4"},                          // cut: taken as bytes
      {"EUC-JP", "\xA4\x20", "\xA4\x20"},                    // no character: as bytes
      {"ANSI_X3.4-1968", "Caf\xE9", "Caf\xE9"},              // the C locale: bytes
      {"UTF-8", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "L\xA2" "dz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + c.bytes);
    LocaleText text;
    text.Load(c.codeset);
    text.Install();
    StringSource source(c.bytes + "\nnext\n");
    TextReader reader(source, "MENU01.BAT");
    EXPECT_EQ(Text(reader.ReadLine()), c.line);
    EXPECT_EQ(Text(reader.ReadLine()), "next");
    SetTextDecoder(nullptr);
  }
}

TEST(LocaleTextTest, TextLeavesInTheLocalesCharacterSet) {
  struct Case {
    const char* codeset;
    uint8_t character;
    std::string bytes;
  } cases[] = {
      {"ISO-8859-1", 0x82, "\xE9"}, {"ISO-8859-1", 0x9C, "\xA3"}, {"ISO-8859-1", 0x08, "\x08"},
      {"ISO-8859-1", 'k', "k"},      {"ISO-8859-1", 0xB0, "?"},     {"ISO-8859-2", 0x82, "\xE9"},
      {"EUC-JP", 0xE0, "\xA6\xC1"},  {"UTF-8", 0x82, "\xC3\xA9"},   {"ANSI_X3.4-1968", 0x82, "\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + std::to_string(c.character));
    LocaleText text;
    text.Load(c.codeset);
    char out[LocaleText::kMaxEncoded];
    EXPECT_EQ(std::string(out, text.Encode(c.character, out)), c.bytes);
    text.Install();
    EXPECT_EQ(std::string(out, EncodeProgramText(c.character, out)), c.bytes);
    SetTextDecoder(nullptr);
  }
}

// File names go to the system in the locale's set, and come back from it.
TEST(LocaleTextTest, FileNamesAreInTheLocalesCharacterSetOnDisk) {
  LocaleText text;
  text.Load("ISO-8859-1");
  text.Install();
  testing::TempDir dir;
  dir.Write("\xE9t\xE9" "01.bat", "REM x\r\n");
  std::vector<std::string> found;
  DirectorySearch search;
  for (bool more = search.FindFirst(Short(dir.path() + "/*.bat"), 255); more; more = search.FindNext()) {
    found.push_back(Text(search.Name()));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"\x82T\x82" "01.BAT"}));  // upper case in ASCII only
  InputFile file;
  EXPECT_TRUE(file.Open(Short(dir.path() + "/\x82t\x82" "01.BAT")));
  SetTextDecoder(nullptr);
}

}  // namespace
}  // namespace kintu
