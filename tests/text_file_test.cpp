/*
 * Runs TextReader and TextWriter against sources and sinks held in memory, so no real file is
 * needed. MemorySource feeds the reader bytes in pieces of a chosen size and can fail at a chosen
 * byte; MemorySink gathers what the writer sends and can refuse it. Where a fatal error is
 * expected, a ProgramEndTrap is set up first, the failing call throws ProgramEnded, and the test
 * then compares the message the trap caught.
 */
#include "services/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_end_trap.h"
#include "tests/support/short_text.h"

namespace kintu {
namespace {

using testing::ProgramEnded;
using testing::ProgramEndTrap;

// Hands out its bytes in chunks of a chosen size, then fails with a chosen
// error after a chosen number of bytes (or never).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, size_t chunk = 7) : bytes_(std::move(bytes)), chunk_(chunk) {}
  // The error is given as a positive number; Read hands it back negated, which keeps it apart from
  // a byte count.
  void FailAfter(size_t offset, int32_t error) { fail_at_ = offset, error_ = error; }

  int32_t Read(uint8_t* buffer, size_t count) override {
    if (position_ >= fail_at_) return -error_;
    // The smallest of four bounds wins. Subtracting from fail_at_ cannot wrap, because the line
    // above has already returned for positions at or past it. At the end of the data n is 0.
    size_t n = std::min({count, chunk_, bytes_.size() - position_, fail_at_ - position_});
    bytes_.copy(reinterpret_cast<char*>(buffer), n, position_);
    position_ += n;
    return static_cast<int32_t>(n);
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t position_ = 0;
  size_t fail_at_ = std::string::npos;
  int32_t error_ = 0;
};

std::vector<std::string> AllLines(const std::string& bytes, size_t chunk = 7) {
  MemorySource source(bytes, chunk);
  TextReader reader(source, "T");
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(Text(reader.ReadLine()));
  return lines;
}

TEST(TextReaderTest, LineEndsAndEndOfFile) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    // Holds its own length, so the last case can carry a NUL among its 4 bytes.
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"CR then two LF", "a\r\n\nb", {"a", "", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"no final line end", "a\r\nlast", {"a", "last"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
      {"Ctrl-Z at the start", "\x1A" "abc", {}},
      {"empty data", "", {}},
      {"NUL is an ordinary character", std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllLines(c.bytes), c.lines) << c.name;
    // One byte per read puts CR and LF into different reads, so a reader that looked for the pair
    // only within one block would give an extra empty line.
    EXPECT_EQ(AllLines(c.bytes, 1), c.lines) << c.name << " read byte by byte";
  }
}

TEST(TextReaderTest, LongLineKeeps255CharactersAndSkipsTheRest) {
  std::string long_line(254, 'a');
  long_line += "bcdef";  // 259 characters
  // With 100 bytes per read the long line spans three reads, and the cut after 255 characters (254
  // a's and the b) falls in the third.
  auto lines = AllLines(long_line + "\r\nnext\r\n", 100);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(254, 'a') + "b");
  EXPECT_EQ(lines[1], "next");
  // Exactly 255 characters: nothing lost, no empty line behind.
  EXPECT_EQ(AllLines(std::string(255, 'x') + "\nz"), (std::vector<std::string>{std::string(255, 'x'), "z"}));
}

TEST(TextReaderTest, ReadLineAtTheEndGivesEmptyLines) {
  MemorySource source("only");
  TextReader reader(source, "T");
  EXPECT_EQ(Text(reader.ReadLine()), "only");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(Text(reader.ReadLine()), "");
  EXPECT_EQ(Text(reader.ReadLine()), "");
}

TEST(TextReaderTest, ReadCharGivesEveryByteThenCtrlZ) {
  // The literal is split because a hex escape takes in every hex digit that follows it, here the
  // b.
  MemorySource source("a\r\n\x1A" "b");
  TextReader reader(source, "T");
  EXPECT_EQ(reader.ReadChar(), 'a');
  EXPECT_EQ(reader.ReadChar(), '\r');
  EXPECT_EQ(reader.ReadChar(), '\n');
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadChar(), 0x1A);
  EXPECT_EQ(reader.ReadChar(), 0x1A);
}

TEST(TextReaderTest, ReadNumberSkipsBlanksAndLineEnds) {
  MemorySource source("  12\r\n\r\n\t-3 $1F\n+7\x1A" "99");
  TextReader reader(source, "T");
  EXPECT_EQ(reader.ReadNumber(), 12);
  EXPECT_EQ(reader.ReadNumber(), -3);
  // The $ marks hexadecimal: 1F is 16 + 15 = 31.
  EXPECT_EQ(reader.ReadNumber(), 31);
  EXPECT_EQ(reader.ReadNumber(), 7);
  // At Ctrl-Z there is no word left: 0, and the end stays.
  EXPECT_EQ(reader.ReadNumber(), 0);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(TextReaderTest, NumberThenLineReadsTheRestOfTheLine) {
  MemorySource source("5 rest\r\nnext\r\n");
  TextReader reader(source, "T");
  // The number stops at the blank without consuming it, so the ReadLine that follows still begins
  // with that blank.
  EXPECT_EQ(reader.ReadNumber(), 5);
  EXPECT_EQ(Text(reader.ReadLine()), " rest");
  EXPECT_EQ(Text(reader.ReadLine()), "next");
}

TEST(TextReaderTest, MalformedNumberIsFatal106WithTheLine) {
  ProgramEndTrap trap;
  MemorySource source("1\r\n2\n\r12abc\r\n");
  TextReader reader(source, "D:\\MENU\\MAINK.CFG");
  EXPECT_EQ(reader.ReadNumber(), 1);
  EXPECT_EQ(reader.ReadNumber(), 2);
  try {
    reader.ReadNumber();
    FAIL() << "no fatal error";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.exit_code, 106);
  }
  EXPECT_EQ(trap.output(), "Runtime error 106 at D:\\MENU\\MAINK.CFG line 4.\r\n");
}

TEST(TextReaderTest, ANumberLongerThanALineIsMalformed) {
  ProgramEndTrap trap;
  // The value would be just 5; it is the length of 301 digits that makes the number malformed.
  MemorySource source(std::string(300, '0') + "5\r\n");
  TextReader reader(source, "K");
  EXPECT_THROW(reader.ReadNumber(), ProgramEnded);
  EXPECT_EQ(trap.output(), "Runtime error 106 at K line 1.\r\n");
}

TEST(TextReaderTest, ReadErrorIsFatalWithTheSourcesNumber) {
  struct Case {
    int32_t error;
    uint8_t code;
    const char* message;
  } cases[] = {
      {5, 5, "Runtime error 005 at F line 2.\r\n"},
      {100, 100, "Runtime error 100 at F line 2.\r\n"},
  };
  for (const Case& c : cases) {
    ProgramEndTrap trap;
    MemorySource source("first\r\nsecond\r\n", 3);
    source.FailAfter(9, c.error);
    TextReader reader(source, "F");
    EXPECT_EQ(Text(reader.ReadLine()), "first");
    try {
      reader.ReadLine();
      FAIL() << "no fatal error";
    } catch (const ProgramEnded& end) {
      EXPECT_EQ(end.exit_code, c.code);
    }
    EXPECT_EQ(trap.output(), c.message);
  }
}

// Collects what is written; can refuse from a chosen byte on.
class MemorySink : public ByteSink {
 public:
  std::string bytes;
  size_t limit = std::string::npos;
  uint16_t error = 101;

  uint16_t Write(const uint8_t* data, size_t count) override {
    // A block that would pass the limit is refused whole; nothing of it is kept.
    if (bytes.size() + count > limit) return error;
    bytes.append(reinterpret_cast<const char*>(data), count);
    return 0;
  }
};

TEST(TextWriterTest, WritesLinesNumbersAndBooleans) {
  MemorySink sink;
  TextWriter writer(sink, "OUT");
  writer.WriteLine(" Title ");
  writer.WriteNumber(7, 3);
  writer.WriteNumber(-12, 5);
  // Four digits in a field of 2 are written in full: the width pads but does not cut.
  writer.WriteNumber(1234, 2);
  writer.WriteNumber(0);
  writer.EndLine();
  writer.WriteBoolean(true);
  writer.WriteBoolean(false);
  writer.WriteNumber(INT32_MIN);
  writer.WriteLine("");
  EXPECT_EQ(sink.bytes, " Title \r\n  7  -1212340\r\nTRUEFALSE-2147483648\r\n");
}

TEST(TextWriterTest, FailedWriteIsFatalAtTheName) {
  struct Case {
    uint16_t error;
    const char* message;
  } cases[] = {{101, "Runtime error 101 at C:\\K.CFG.\r\n"}, {5, "Runtime error 005 at C:\\K.CFG.\r\n"}};
  for (const Case& c : cases) {
    ProgramEndTrap trap;
    MemorySink sink;
    // "abc" fits into 4 bytes and "de" would make 5, so the first call passes and the second
    // fails.
    sink.limit = 4;
    sink.error = c.error;
    TextWriter writer(sink, "C:\\K.CFG");
    writer.Write("abc");
    try {
      writer.WriteLine("de");
      FAIL() << "no fatal error";
    } catch (const ProgramEnded& end) {
      EXPECT_EQ(end.exit_code, c.error);
    }
    EXPECT_EQ(trap.output(), c.message);
  }
}

}  // namespace
}  // namespace kintu
