// The filter in front of libtermkey: which control sequences pass, which are
// ended with an inert final byte, and sequences split across reads.
#include "textscreen/sequence_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kintu {
namespace {

std::string Filtered(SequenceGuard& guard, const std::string& bytes) {
  std::vector<uint8_t> out(bytes.size() + SequenceGuard::kMaxSequence);
  size_t count = guard.Filter(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
  return std::string(out.begin(), out.begin() + static_cast<long>(count));
}

struct GuardCase {
  const char* what;
  bool utf8;
  std::string bytes;
  std::string passed;
};

TEST(SequenceGuardTest, EndsTheSequencesTermkeyCannotParse) {
  const GuardCase cases[] = {
      {"keys pass", true, "a\x1b[A\x1b[1;5C\x1bOP\x1b[15~\r", "a\x1b[A\x1b[1;5C\x1bOP\x1b[15~\r"},
      {"an intermediate byte", true, "\x1b[ A", "\x1b[x"},
      {"one after parameters", true, "\x1b[12 #0Rq", "\x1b[12xq"},
      {"a private marker", true, "\x1b[?A\x1b[=1;5E", "\x1b[x\x1b[x"},
      {"SGR mouse reports pass", true, "\x1b[<0;10;5M\x1b[<0;10;5m", "\x1b[<0;10;5M\x1b[<0;10;5m"},
      {"but not with an intermediate", true, "\x1b[<0 M", "\x1b[x"},
      {"CSI u without its first parameter", true, "\x1b[;5u\x1b[u\x1b[97;5u", "\x1b[;5x\x1b[x\x1b[97;5u"},
      {"8-bit CSI", true, "\x9b,E", "\x9bx"},
      {"9Bh inside a UTF-8 character", true, "\xc3\x9b A", "\xc3\x9b A"},
      {"9Bh after a whole character", true, "\xc3\x9b\x9b A", "\xc3\x9b\x9bx"},
      {"9Bh on a terminal without UTF-8", false, "\xc3\x9b A", "\xc3\x9bx"},
      {"the raw bytes of an X10 report", true, "\x1b[M\x1b[ \x1b[ A", "\x1b[M\x1b[ \x1b[x"},
      {"no raw bytes behind three arguments", true, "\x1b[1;2;3M\x1b[ A", "\x1b[1;2;3M\x1b[x"},
      {"an Esc inside a sequence starts the next", true, "\x1b[1;5\x07\x1b\x1b[5+A", "\x1b[1;5\x07x\x1b\x1b[5x"},
      {"so does 9Bh", true, "\x1b[<1\x9b,E", "\x1b[x\x9bx"},
      {"numbers of nine digits pass", true, "\x1b[999999999;5u", "\x1b[999999999;5u"},
      {"longer ones overflow", true, "\x1b[1;12345:67890Aq\x1b[<0;1234567890;1Mq",
       "\x1b[1;12345:6789xq\x1b[xq"},
  };
  for (const GuardCase& c : cases) {
    SequenceGuard guard(c.utf8);
    EXPECT_EQ(Filtered(guard, c.bytes), c.passed) << c.what;
  }
}

TEST(SequenceGuardTest, SequencesSplitAcrossReadsAreFollowed) {
  SequenceGuard guard(true);
  EXPECT_EQ(Filtered(guard, "\x1b[1"), "\x1b[1");
  EXPECT_EQ(Filtered(guard, " "), "");
  EXPECT_EQ(Filtered(guard, "Ab"), "xb");
  EXPECT_EQ(Filtered(guard, "\x1b[<0;1"), "\x1b[");
  EXPECT_EQ(Filtered(guard, ";1M"), "<0;1;1M");
}

TEST(SequenceGuardTest, AfterTermkeyGaveUpWaitingWhatFollowsIsStillGuarded) {
  // The rest of a character comes too late: 9Bh is read as a start.
  SequenceGuard guard(true);
  EXPECT_EQ(Filtered(guard, "\xc3"), "\xc3");
  guard.Reset();
  EXPECT_EQ(Filtered(guard, "\x9b,E"), "\x9bx");
  // termkey may have given up on something before the sequence: the guard
  // follows the sequence to its end (found by fuzzing).
  EXPECT_EQ(Filtered(guard, "\x1b]\x9b" "13"), "\x1b]\x9b" "13");
  guard.Reset();
  EXPECT_EQ(Filtered(guard, "!R"), "x");
  // The raw bytes of an X10 report are guarded as text.
  EXPECT_EQ(Filtered(guard, "\x1b[M "), "\x1b[M ");
  guard.Reset();
  EXPECT_EQ(Filtered(guard, "\x1b[ A"), "\x1b[x");
}

TEST(SequenceGuardTest, OverlongSequencesAreEndedAndTheirRestDropped) {
  SequenceGuard guard(true);
  std::string parameters;
  for (int i = 0; i < 40; ++i) parameters += "1;";
  std::string passed = Filtered(guard, "\x1b[" + parameters + "Aq");
  EXPECT_EQ(passed, "\x1b[" + parameters.substr(0, SequenceGuard::kMaxSequence - 1) + "xq");
  EXPECT_EQ(Filtered(guard, "\x1b[<" + parameters + "Mq"),
            "\x1b[xq");
}

}  // namespace
}  // namespace kintu
