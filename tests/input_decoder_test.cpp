// The input decoder as tables of cases: bytes (and times) in, PC key codes
// and mouse events out. Events print as "4800" for a key and "m3,4,1" for
// a mouse event (column, row, buttons held).
#include "posix/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "posix/terminal_input.h"
#include "posix/terminal_profile.h"

namespace kintu {
namespace {

std::string Events(InputDecoder& decoder) {
  std::string out;
  InputEvent event;
  while (decoder.Next(&event)) {
    char text[24];
    if (event.kind == InputEvent::Kind::kKey) {
      std::snprintf(text, sizeof text, "%04X", event.key);
    } else {
      std::snprintf(text, sizeof text, "m%d,%d,%d", event.column, event.row, event.buttons);
    }
    out += (out.empty() ? "" : " ") + std::string(text);
  }
  return out;
}

// Pushes all bytes, taking the events whenever the decoder stops.
std::string Feed(InputDecoder& decoder, const std::string& bytes) {
  std::string out;
  size_t done = 0;
  do {
    done += decoder.Push(reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done);
    std::string events = Events(decoder);
    if (!events.empty()) out += (out.empty() ? "" : " ") + events;
  } while (done < bytes.size());
  return out;
}

// The profile of a terminal type, in a UTF-8 locale or the one named.
TerminalProfile Profile(const char* term, const char* codeset = "UTF-8") {
  TerminalProfile profile;
  EXPECT_TRUE(LoadTerminalProfile(term, &profile)) << term;
  BuildGlyphTables(codeset, &profile);
  return profile;
}


struct Case {
  std::string bytes;
  const char* events;
};

void ExpectCases(const TerminalProfile& profile, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    InputDecoder decoder(DecoderSetupFor(profile));
    EXPECT_EQ(Feed(decoder, c.bytes), c.events) << testing::PrintToString(c.bytes);
    // Nothing stays begun: each case is whole.
    EXPECT_EQ(decoder.TimeLeft(0), -1) << testing::PrintToString(c.bytes);
  }
}

// What a user's keys send (normal and application cursor modes, the
// variants of terminal emulators) and the codes a PC BIOS gives.
const std::vector<Case> kKeyCases = {
    {"\x1b[A", "4800"}, {"\x1bOA", "4800"}, {"\x1b[B", "5000"}, {"\x1bOB", "5000"},
    {"\x1b[D", "4B00"}, {"\x1bOD", "4B00"}, {"\x1b[C", "4D00"}, {"\x1bOC", "4D00"},
    {"\x1b[H", "4700"}, {"\x1bOH", "4700"}, {"\x1b[1~", "4700"}, {"\x1b[7~", "4700"},
    {"\x1b[F", "4F00"}, {"\x1bOF", "4F00"}, {"\x1b[4~", "4F00"}, {"\x1b[8~", "4F00"},
    {"\x1b[5~", "4900"}, {"\x1b[6~", "5100"}, {"\x1b[2~", "5200"}, {"\x1b[3~", "5300"},
    {"\x1b[1;5D", "7300"}, {"\x1b[1;5C", "7400"}, {"\x1b[1;5F", "7500"}, {"\x1b[1;5H", "7700"},
    {"\x1b[1;5A", "8D00"}, {"\x1b[1;5B", "9100"}, {"\x1b[5;5~", "8400"}, {"\x1b[6;5~", "7600"},
    {"\x1b[2;5~", "9200"}, {"\x1b[3;5~", "9300"},
    {"\x1b[1;2D", "4B00"},  // Shift with a cursor key: the key
    {"\x1bOP", "3B00"}, {"\x1bOQ", "3C00"}, {"\x1bOR", "3D00"}, {"\x1bOS", "3E00"},
    {"\x1b[11~", "3B00"}, {"\x1b[12~", "3C00"}, {"\x1b[13~", "3D00"}, {"\x1b[14~", "3E00"},
    {"\x1b[15~", "3F00"}, {"\x1b[17~", "4000"}, {"\x1b[18~", "4100"}, {"\x1b[19~", "4200"},
    {"\x1b[20~", "4300"}, {"\x1b[21~", "4400"}, {"\x1b[23~", "8500"}, {"\x1b[24~", "8600"},
    {"\x1b[1;2P", "5400"}, {"\x1b[1;5P", "5E00"}, {"\x1b[1;3P", "6800"}, {"\x1b[15;5~", "6200"},
    {"\x1b[24;3~", "8C00"}, {"\x1b[24;2~", "8800"},
    {"\x1b[25~", "5400"},  // the vt220's F13, taken as Shift-F1
    {"\r", "1C0D"}, {"\x1bOM", "1C0D"}, {"\t", "0F09"}, {"\x1b[Z", "0F00"},
    {"\x7f", "0E08"}, {"\x08", "0E08"},
    {"\x01", "1E01"}, {"\x03", "2E03"}, {"\x11", "1011"}, {"\x13", "1F13"}, {"\x1a", "2C1A"},
    {"\n", "240A"}, {"\x1c", "0000"}, {"\x1d", "1A1D"}, {"\x1e", "071E"}, {"\x1f", "0C1F"},
    {std::string("\0", 1), "0300"},  // Ctrl-Space
    {"a", "1E61"}, {"A", "1E41"}, {"1", "0231"}, {" ", "3920"}, {"~", "297E"}, {"/", "352F"},
    // Alt is an Esc in front: with a letter its scan code, else Esc and the key.
    {"\x1bx", "2D00"}, {"\x1bX", "2D00"}, {"\x1b" "1", "011B 0231"}, {"\x1b\r", "011B 1C0D"},
    {"\x1b\x1b[A", "011B 4800"}, {"\x1b\x7f", "011B 0E08"},
    {"\x1b\xc3\xa9", "011B 0082"},
    // The keypad in application mode, and its middle key (no PC code).
    {"\x1bOp", "0B30"}, {"\x1bOy", "0A39"}, {"\x1bOk", "0D2B"}, {"\x1bOE", ""}, {"\x1b[E", ""},
    // rxvt's modified cursor keys.
    {"\x1bOd", "7300"}, {"\x1bOc", "7400"}, {"\x1b[a", "4800"}, {"\x1b[5^", "8400"},
    // xterm's other keys with modifiers.
    {"\x1b[27;5;97~", "1E01"},
};

TEST(InputDecoderTest, KeysGiveTheirPcCodes) {
  ExpectCases(Profile("xterm-256color"), kKeyCases);
  // Without terminfo (an unknown type) the sequences decode alike.
  ExpectCases(Profile("kintu-unknown-terminal"), kKeyCases);
}

TEST(InputDecoderTest, KeyStringsOfTheTerminfoEntry) {
  // The Linux console's F1-F5 end at a byte that closes any other sequence.
  ExpectCases(Profile("linux"), {{"\x1b[[A", "3B00"}, {"\x1b[[E", "3F00"}, {"\x1b[[Aq", "3B00 1071"},
                                 {"\x1b[A", "4800"}, {"\x1b[1~", "4700"}});
  // xterm's entry names Ctrl with the cursor keys among its extensions.
  TerminalProfile xterm = Profile("xterm-256color");
  bool ctrl_left = false;
  for (uint8_t i = 0; i < xterm.key_strings.count; ++i) {
    const KeyString& key = xterm.key_strings.entries[i];
    if (std::string(key.bytes, key.length) == "\x1b[1;5D") ctrl_left = key.code == 0x7300;
  }
  EXPECT_TRUE(ctrl_left);
  EXPECT_GT(xterm.key_strings.count, 40);
}

TEST(InputDecoderTest, ProgressiveKeyboardProtocolKeys) {
  ExpectCases(Profile("xterm-256color"),
              {{"\x1b[27u", "011B"}, {"\x1b[13u", "1C0D"}, {"\x1b[9;2u", "0F00"},
               {"\x1b[127u", "0E08"}, {"\x1b[97;5u", "1E01"}, {"\x1b[97;6u", "1E01"},
               {"\x1b[120;3u", "2D00"}, {"\x1b[49;3u", "011B 0231"}, {"\x1b[92;5u", "0000"},
               {"\x1b[32;5u", "0300"}, {"\x1b[27;3u", "011B 011B"}, {"\x1b[97:65;2u", "1E41"},
               {"\x1b[233u", "0082"}, {"\x1b[57399u", "0B30"}, {"\x1b[57414u", "1C0D"},
               {"\x1b[57419;5u", "8D00"}, {"\x1b[57441u", ""},  // a modifier key alone
               {"\x1b[97;5:3u", ""},  // a release
               {"\x1b[;5u", ""}, {"\x1b[u", ""}});
  TerminalProfile xterm = Profile("xterm-256color");
  InputDecoder decoder(DecoderSetupFor(xterm));
  EXPECT_EQ(Feed(decoder, "\x1b[?62;22c"), "");
  EXPECT_TRUE(decoder.DeviceAttributesAnswered());
  EXPECT_FALSE(decoder.KeyboardProtocolAnswered());
  EXPECT_EQ(Feed(decoder, "\x1b[?0u"), "");
  EXPECT_TRUE(decoder.KeyboardProtocolAnswered());
}

TEST(InputDecoderTest, CharactersComeAsCodePage437AndOthersAreDropped) {
  TerminalProfile utf8 = Profile("xterm-256color");
  // é, ─ and ° are in the code page; € and the emoji are not; Ł and ’ are
  // typed as their transliterations, L and '.
  ExpectCases(utf8, {{"\xc3\xa9\xe2\x82\xac\xe2\x94\x80\xf0\x9f\x98\x80\xc2\xb0", "0082 00C4 00F8"},
                     {"\xe2\x96\x91", "00B0"}, {"\xc5\x81\xe2\x80\x99", "264C 2827"}});
  // Outside UTF-8 the locale's bytes are mapped (Ã, which the code page
  // lacks, as A); 9Bh still starts a sequence.
  TerminalProfile latin1 = Profile("xterm-256color", "ISO-8859-1");
  ExpectCases(latin1, {{"\xe9", "0082"}, {"\xa4", ""}, {"\x1b\xe9", "011B 0082"},
                       {"\xc3\x9b A", "1E41"}, {"\x9b" "A", "4800"}});
  // ISO-8859-2's Ł (A3h) is typed as L.
  ExpectCases(Profile("xterm-256color", "ISO-8859-2"), {{"\xa3", "264C"}, {"\xe9", "0082"}});
}

TEST(InputDecoderTest, MalformedInputIsDroppedWholeWithoutLosingWhatFollows) {
  ExpectCases(Profile("xterm-256color"), {
      // Broken UTF-8: the byte that broke a character is read afresh.
      {"\xc3(", "0A28"}, {"\xff\xfeq", "1071"}, {"\xe0\x80\x80q", "1071"}, {"\xed\xa0\x80q", "1071"},
      {"\xc3\x9b A", "1655 3920 1E41"},  // 9Bh inside a character is part of it (Û, typed as U)
      {"\xc3\x9b\x9b A", "1655"},       // after a character it starts a sequence
      // Sequences of no key, or with bytes no key has.
      {"\x1b[99;99zq", "1071"}, {"\x1b[ A", ""}, {"\x1b[12 #0Rq", "1071"}, {"\x1b[?A", ""},
      {"\x1b[=1;5E", ""}, {"\x9b,E", ""}, {"\x1b[<0 M", ""}, {"\x1b[1;2;3M", ""},
      {"\x1b[1;1234A", ""}, {"\x1b[>0;95;0c", ""},
      // A control byte ends a sequence and counts; an Esc starts the next.
      {"\x1b[1;5\x07\x1b\x1b[5+A", "2207 011B"}, {"\x1b[<1\x9b,E", ""}, {"\x1b[1;5\x1b[B", "5000"},
      {"\x1bO\x1b[B", "1800 5000"},
      // Overlong numbers saturate; the sequence still counts as what it is.
      {"\x1b[<0;1234567890;1Mq", "m255,1,1 1071"}, {"\x1b[999999999;5u", ""},
      // X10 reports with bytes below 32 are nothing.
      {"\x1b[M\x1b[ \x1b[ A", ""},
  });
  // An overlong sequence is dropped to its end.
  std::string parameters;
  for (int i = 0; i < 40; ++i) parameters += "1;";
  ExpectCases(Profile("xterm-256color"), {{"\x1b[" + parameters + "Aq", "1071"},
                                          {"\x1b[<" + parameters + "Mq", "1071"},
                                          {"\x1b[" + parameters + "\rq", "1C0D 1071"}});
}

TEST(InputDecoderTest, MouseReportsGiveCellsAndTheButtonsHeldAfterEachEvent) {
  TerminalProfile xterm = Profile("xterm-256color");
  InputDecoder decoder(DecoderSetupFor(xterm));
  const Case cases[] = {
      {"\x1b[<35;3;4M", "m3,4,0"},   // motion, nothing held
      {"\x1b[<0;10;5M", "m10,5,1"},  // left down
      {"\x1b[<32;11;5M", "m11,5,1"},  // dragged
      {"\x1b[<2;11;5M", "m11,5,3"}, {"\x1b[<1;11;6M", "m11,6,7"},
      {"\x1b[<0;12;6m", "m12,6,6"},  // left up
      {"\x1b[<2;12;7m", "m12,7,4"}, {"\x1b[<1;12;7m", "m12,7,0"},
      {"\x1b[<4;1;1M", "m1,1,1"},    // Shift held: still the left button
      {"\x1b[<3;2;2M", "m2,2,0"},    // a release naming no button
      {"\x1b[<0;300;999M", "m255,255,1"}, {"\x1b[<0;300;999m", "m255,255,0"},
      // The wheel is Up and Down; its releases and the sideways wheel nothing.
      {"\x1b[<64;12;6M", "4800"}, {"\x1b[<65;12;6M", "5000"}, {"\x1b[<64;12;6m", ""},
      {"\x1b[<66;12;6M", ""}, {"\x1b[<80;12;6M", "4800"},  // with Ctrl
      {"\x1b[<128;1;1M", ""},
      // X10: three bytes, 32 more than button, column and row.
      {"\x1b[M !!", "m1,1,1"}, {"\x1b[M#*+", "m10,11,0"}, {"\x1b[M`!!", "4800"},
      {"\x1b[Ma!!", "5000"}, {"\x1b[M\"\xff\xff", "m223,223,2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Feed(decoder, c.bytes), c.events) << testing::PrintToString(std::string(c.bytes));
  }
}

// Bytes pushed one read after another, with the time of each read; "" as
// bytes is only the time passing.
struct Read {
  int64_t time;
  const char* bytes;
};

struct TimedCase {
  const char* what;
  std::vector<Read> reads;
  const char* events;
};

TEST(InputDecoderTest, EscTimingAndSequencesSplitAcrossReads) {
  const TimedCase cases[] = {
      {"a lone Esc waits", {{0, "\x1b"}, {49, ""}}, ""},
      {"and counts at the wait", {{0, "\x1b"}, {50, ""}}, "011B"},
      {"the rest just before the wait", {{0, "\x1b"}, {49, "[A"}}, "4800"},
      {"the rest just after it", {{0, "\x1b"}, {50, ""}, {51, "[A"}}, "011B 1A5B 1E41"},
      {"two Escs are two keys at once", {{0, "\x1b\x1b"}, {50, ""}}, "011B 011B"},
      {"a split report", {{0, "\x1b[<0;1"}, {10, ";1M"}}, "m1,1,1"},
      {"split in the middle of a number", {{0, "\x1b[1"}, {10, ";5"}, {20, "C"}}, "7400"},
      {"a split character", {{0, "\xe2\x94"}, {10, "\x80"}}, "00C4"},
      {"its rest too late", {{0, "\xe2\x94"}, {50, ""}, {60, "\x80q"}}, "1071"},
      {"Esc [ at the wait is Alt with [", {{0, "\x1b["}, {50, ""}}, "011B 1A5B"},
      {"Esc O at the wait is Alt-O", {{0, "\x1bO"}, {50, ""}}, "1800"},
      {"a begun sequence at the wait is dropped", {{0, "\x1b[1;5"}, {50, ""}, {51, "q"}}, "1071"},
      {"the wait counts from the sequence's first byte", {{0, "\x1b[1"}, {40, ";"}, {50, ""}, {51, "A"}}, "1E41"},
      {"the next sequence waits anew", {{0, "\x1b[1"}, {30, "A\x1b"}, {60, ""}, {70, "[B"}}, "4800 5000"},
  };
  for (const TimedCase& c : cases) {
    TerminalProfile xterm = Profile("xterm-256color");
    InputDecoder decoder(DecoderSetupFor(xterm));
    std::string events;
    for (const Read& read : c.reads) {
      std::string bytes = read.bytes;
      decoder.Push(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      decoder.Expire(read.time);
    }
    events = Events(decoder);
    EXPECT_EQ(events, c.events) << c.what;
  }
}

TEST(InputDecoderTest, EscDelayIsReadAsNcursesReadsIt) {
  const struct {
    const char* escdelay;
    int wait_ms;
  } cases[] = {
      {nullptr, 50}, {"", 50}, {"200", 200}, {"1", 1}, {" 30", 30}, {"0x10", 16}, {"010", 8},
      {"0", 50}, {"-5", 50}, {"20ms", 50}, {"abc", 50}, {"99999999999", 50}, {"2147483647", 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeWaitOf(c.escdelay), c.wait_ms) << (c.escdelay != nullptr ? c.escdelay : "unset");
  }
  // Over a slow link the rest of a key comes 60 ms after its start.
  TerminalProfile xterm = Profile("xterm-256color");
  for (const char* escdelay : {"200", static_cast<const char*>(nullptr)}) {
    DecoderSetup setup = DecoderSetupFor(xterm);
    setup.escape_wait_ms = EscapeWaitOf(escdelay);
    InputDecoder decoder(setup);
    std::string events = Feed(decoder, "\x1b[");
    decoder.Expire(0);
    decoder.Expire(59);
    events += Events(decoder);
    std::string rest = Feed(decoder, "B");
    events += (events.empty() || rest.empty() ? "" : " ") + rest;
    decoder.Expire(60);
    EXPECT_EQ(events + Events(decoder), escdelay != nullptr ? "5000" : "011B 1A5B 3042") << (escdelay ? escdelay : "unset");
  }
}

TEST(InputDecoderTest, TimeLeftAndWhatCountsAsABegunKey) {
  TerminalProfile xterm = Profile("xterm-256color");
  InputDecoder decoder(DecoderSetupFor(xterm));
  EXPECT_EQ(decoder.TimeLeft(0), -1);
  EXPECT_FALSE(decoder.KeyBegun());
  Feed(decoder, "\x1b");
  EXPECT_EQ(decoder.TimeLeft(100), 50);  // not seen by Expire yet: the whole wait
  decoder.Expire(100);
  EXPECT_EQ(decoder.TimeLeft(130), 20);
  EXPECT_TRUE(decoder.KeyBegun());
  Feed(decoder, "[<0;1");
  EXPECT_FALSE(decoder.KeyBegun());  // a mouse report
  decoder.Finish();
  EXPECT_EQ(decoder.TimeLeft(200), -1);
  // Without a wait at all nothing begun is held.
  decoder.SetEscapeWait(0);
  Feed(decoder, "\x1b");
  decoder.Expire(300);
  EXPECT_EQ(Events(decoder), "011B");
}

TEST(InputDecoderTest, PushStopsWhileEventsWaitAndLosesNothing) {
  TerminalProfile xterm = Profile("xterm-256color");
  InputDecoder decoder(DecoderSetupFor(xterm));
  std::string burst;
  for (int i = 0; i < 500; ++i) burst += "\x1b[<35;7;9M";
  burst += "q";
  EXPECT_LT(decoder.Push(reinterpret_cast<const uint8_t*>(burst.data()), burst.size()), burst.size());
  InputDecoder fresh(DecoderSetupFor(xterm));
  std::string events = Feed(fresh, burst);
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += "m7,9,0 ";
  EXPECT_EQ(events, expected + "1071");
}

}  // namespace
}  // namespace kintu
