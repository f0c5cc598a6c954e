/*
 * Builds small images of DOS memory, lets FindMasterEnvironment follow the chain from vector 2Eh
 * through the interpreter's PSP to an environment block, and then reads and changes the variables
 * in that block. Install makes an image the real-mode memory and returns the block found, which
 * the tests pass on to the get, set, used and free calls. Where a write must be refused, most
 * tests compare the memory before and after it. Two randomized tests come last: one checks the
 * block against a simple model, the other runs the calls on largely arbitrary bytes.
 */
#include "menu_model/master_environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "posix/memory_image.h"

namespace kintu {
namespace {

using Bytes = std::vector<uint8_t>;

// Segments count paragraphs of 16 bytes, so the PSP lies at 0x500 and the environment at 0x800.
// Their control blocks take the paragraph in front, at 0x4F0 and 0x7F0.
constexpr uint16_t kPsp = 0x0050;
constexpr uint16_t kEnvironment = 0x0080;

std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.Data()), s.Length());
}

ShortString Short(const std::string& s) { return ShortString(s.data(), s.size()); }

// Writes DOS structures into a bytes vector by segment and offset.
class ImageBuilder {
 public:
  explicit ImageBuilder(size_t size) : bytes_(size, 0) {}

  // Stores the low byte first, as the x86 does. The address is not checked, so the caller must
  // keep both bytes within the size given to the constructor.
  ImageBuilder& Word(uint16_t segment, uint16_t offset, uint16_t word) {
    size_t at = segment * 16u + offset;
    bytes_[at] = static_cast<uint8_t>(word);
    bytes_[at + 1] = static_cast<uint8_t>(word >> 8);
    return *this;
  }
  // Byte 0 is the signature, bytes 1 and 2 the owner's segment, bytes 3 and 4 the size in
  // paragraphs without the control block itself. In DOS, 'M' marks a block that has another behind
  // it and 'Z' the last one.
  ImageBuilder& ControlBlock(uint16_t segment, char signature, uint16_t owner,
                             uint16_t paragraphs) {
    bytes_[segment * 16u] = static_cast<uint8_t>(signature);
    return Word(segment, 1, owner).Word(segment, 3, paragraphs);
  }
  ImageBuilder& Put(uint16_t segment, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) bytes_[segment * 16u + i] = text[i];
    return *this;
  }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// The usual layout: vector 2Eh to kPsp, the interpreter's block of 0x10
// paragraphs, its PSP naming environment_segment.
ImageBuilder Interpreter(size_t size, uint16_t environment_segment) {
  ImageBuilder image(size);
  // A vector takes four bytes, offset before segment, so vector 2Eh is at 0x2E * 4 = 0xB8 and its
  // segment at 0xBA.
  image.Word(0, 0xB8, 0x0100).Word(0, 0xBA, kPsp);
  image.ControlBlock(kPsp - 1, 'M', kPsp, 0x10);
  image.Word(kPsp, 0x2C, environment_segment);
  return image;
}

// An image whose environment at kEnvironment is `bytes` long and holds
// `contents` (entries with their zeros, as raw bytes).
Bytes EnvironmentImage(uint16_t bytes, const std::string& contents) {
  // The extra 16 bytes hold the closing 'Z' control block: with 64 bytes the environment runs from
  // 0x800 to 0x83F and the image ends at 0x850. The length should be a multiple of 16, because the
  // control block stores whole paragraphs and the division drops a remainder.
  ImageBuilder image = Interpreter(kEnvironment * 16u + bytes + 16, kEnvironment);
  image.ControlBlock(kEnvironment - 1, 'M', kPsp, bytes / 16);
  image.Put(kEnvironment, contents);
  image.ControlBlock(kEnvironment + bytes / 16, 'Z', 0, 0);
  return image.Take();
}

class MasterEnvironmentTest : public ::testing::Test {
 protected:
  // Takes the pointer to memory_ away before the fixture and its image are destroyed.
  void TearDown() override { InstallRealModeMemory(nullptr); }

  MasterEnvironment Install(Bytes bytes) {
    // The image is kept in the fixture because InstallRealModeMemory gets its address. A second
    // Install in the same test replaces the image, and a block found earlier then describes the
    // old one.
    memory_ = MemoryImage(std::move(bytes));
    InstallRealModeMemory(&memory_);
    return FindMasterEnvironment();
  }
  // The block's bytes as text, up to its size.
  std::string Block(const MasterEnvironment& environment) const {
    const Bytes& bytes = memory_.Bytes();
    return std::string(bytes.begin() + environment.segment * 16,
                       bytes.begin() + environment.segment * 16 + environment.size);
  }

  MemoryImage memory_;
};

std::string Padded(std::string contents, size_t size) {
  contents.resize(size, '\0');
  return contents;
}

// ---- locating the block ----

TEST_F(MasterEnvironmentTest, FindsTheBlockThePspNames) {
  // The 5 takes in the literal's own closing zero: the first zero ends the entry, the second marks
  // the end of the environment.
  MasterEnvironment found = Install(EnvironmentImage(64, std::string("A=1\0", 5)));
  EXPECT_EQ(found.segment, kEnvironment);
  EXPECT_EQ(found.size, 64);
}

TEST_F(MasterEnvironmentTest, RefusesAnInterpreterBlockThatIsNotItsOwnMiddleBlock) {
  // Each case breaks one condition: the signature must be exactly 'M', and the block must belong
  // to the PSP it contains.
  struct Case {
    char signature;
    uint16_t owner;
  } cases[] = {{'Z', kPsp}, {'M', kPsp + 1}, {'M', 0}, {'m', kPsp}, {'\0', kPsp}};
  for (const Case& c : cases) {
    Bytes bytes = EnvironmentImage(64, "");
    bytes[(kPsp - 1) * 16] = static_cast<uint8_t>(c.signature);
    bytes[(kPsp - 1) * 16 + 1] = static_cast<uint8_t>(c.owner);
    bytes[(kPsp - 1) * 16 + 2] = static_cast<uint8_t>(c.owner >> 8);
    MasterEnvironment found = Install(bytes);
    EXPECT_EQ(found.segment, 0) << c.signature << " owner " << c.owner;
    EXPECT_EQ(found.size, 0);
  }
}

TEST_F(MasterEnvironmentTest, EnvironmentSegmentZeroTakesTheBlockBehindTheInterpreter) {
  // The interpreter's block spans 0x10 paragraphs, so the next block is at kPsp + 0x10.
  const uint16_t next = kPsp + 0x10;
  struct Case {
    char signature;
    uint16_t owner;
    uint16_t expected_segment;
  } cases[] = {
      {'M', kPsp, next + 1},
      {'M', 0x1234, 0},  // owned by another program
      {'Z', kPsp, 0},
  };
  for (const Case& c : cases) {
    ImageBuilder image = Interpreter(0x1000, 0);
    // The control block takes paragraph 0x60, so the memory it describes starts at 0x61, which is
    // next + 1, and its four paragraphs are 64 bytes.
    image.ControlBlock(next, c.signature, c.owner, 4);
    MasterEnvironment found = Install(image.Take());
    EXPECT_EQ(found.segment, c.expected_segment) << c.signature << " " << c.owner;
    EXPECT_EQ(found.size, c.expected_segment ? 64 : 0);
  }
}

TEST_F(MasterEnvironmentTest, NoMemoryOrAnImageTooShortIsNotFound) {
  InstallRealModeMemory(nullptr);
  EXPECT_EQ(FindMasterEnvironment().segment, 0);

  // Every cut of a good image short of the block's last byte loses it.
  Bytes whole = EnvironmentImage(64, std::string("A=1\0", 5));
  const size_t block_end = kEnvironment * 16u + 64;
  // The cuts fall where the search has to read: 0xBB loses the vector's last byte, 0xBC has the
  // vector but no PSP, kPsp * 16 - 1 breaks the interpreter's control block, kPsp * 16 + 0x2D
  // loses the second byte of the environment segment, and kEnvironment * 16 keeps the control data
  // but nothing of the block.
  for (size_t length : {size_t{0}, size_t{0xBB}, size_t{0xBC}, size_t{kPsp * 16u - 1},
                        size_t{kPsp * 16u + 0x2D}, size_t{kEnvironment * 16u},
                        block_end - 1}) {
    MasterEnvironment found = Install(Bytes(whole.begin(), whole.begin() + length));
    EXPECT_EQ(found.segment, 0) << "length " << length;
    EXPECT_EQ(found.size, 0);
  }
  EXPECT_EQ(Install(Bytes(whole.begin(), whole.begin() + block_end)).segment, kEnvironment);
}

TEST_F(MasterEnvironmentTest, ImagesOfNoMeaningAreNotFound) {
  // The highest address a segment and offset can form is 0xFFFF0 + 0xFFFF = 0x10FFEF, which this
  // image covers, so the refusal comes from the contents and not from a short memory.
  EXPECT_EQ(Install(Bytes(0x110000, 0x00)).segment, 0);
  EXPECT_EQ(Install(Bytes(0x110000, 0xFF)).segment, 0);
  // A size word far beyond the end of the file.
  Bytes bytes = EnvironmentImage(64, "");
  // Makes the size 0x0800 paragraphs or 0x8000 bytes, while the image has 0x50 bytes from the
  // start of the block on.
  bytes[(kEnvironment - 1) * 16 + 3] = 0x00;
  bytes[(kEnvironment - 1) * 16 + 4] = 0x08;
  EXPECT_EQ(Install(bytes).segment, 0);
}

TEST_F(MasterEnvironmentTest, SizeIsComputedInSixteenBits) {
  // 0x1001 paragraphs are 0x10010 bytes, which 16 bits hold as 16.
  ImageBuilder image = Interpreter(kEnvironment * 16u + 0x100, kEnvironment);
  image.ControlBlock(kEnvironment - 1, 'M', kPsp, 0x1001);
  // The image holds 0x100 bytes from the block's start, so the full 0x10010 would not fit while 16
  // does.
  MasterEnvironment found = Install(image.Take());
  EXPECT_EQ(found.segment, kEnvironment);
  EXPECT_EQ(found.size, 16);
}

// ---- reading ----

TEST_F(MasterEnvironmentTest, ReadsValuesByUpperCasedName) {
  std::string contents("COMSPEC=C:\\COMMAND.COM\0PATHEXT=.X\0MDIR=D:\\MENU\\MAIN\0"
                       "PATH=C:\\DOS\0mc=07\0\0", 71);
  MasterEnvironment found = Install(EnvironmentImage(128, contents));
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"mdir", "D:\\MENU\\MAIN"}, {"MDIR", "D:\\MENU\\MAIN"}, {"MDIR=", "D:\\MENU\\MAIN"},
      {"PATH", "C:\\DOS"},        {"PATHE", ""},             {"MD", ""},
      {"mc", ""},  // stored with a lower-case name: never found
      {"MC", ""},  {"", ""},      {"COMSPEC", "C:\\COMMAND.COM"},
  };
  // A name is upper-cased and gets a "=" unless it ends in one, and all of that must match. So
  // PATH is sought as "PATH=" and passes over the earlier PATHEXT, while PATHE and MD match
  // nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(Text(GetEnvironmentValue(found, c.name)), c.value) << c.name;
  }
  ShortString name("comspec");
  // The search changes the caller's string into the form it looks for. The result is the entry's
  // offset in the block, so 0 is a hit and -1 means absent; PATH stands behind entries of 23, 11
  // and 18 bytes, at 52.
  EXPECT_EQ(FindEnvironmentEntry(found, name), 0);
  EXPECT_EQ(Text(name), "COMSPEC=");
  name = "path";
  EXPECT_EQ(FindEnvironmentEntry(found, name), 52);
  name = "";
  EXPECT_EQ(FindEnvironmentEntry(found, name), -1);
  EXPECT_EQ(Text(name), "=");
}

TEST_F(MasterEnvironmentTest, LongValueReadsAsItsFirst255Characters) {
  std::string value(300, 'v');
  // Marks the 255th character, so a read that stops one character short is noticed.
  value[254] = 'w';
  std::string contents = "LONG=" + value + std::string("\0\0", 2);
  MasterEnvironment found = Install(EnvironmentImage(320, contents));
  std::string read = Text(GetEnvironmentValue(found, "LONG"));
  EXPECT_EQ(read, value.substr(0, 255));
}

TEST_F(MasterEnvironmentTest, EmptyEnvironmentHasAllButTheEndMarkerFree) {
  MasterEnvironment found = Install(EnvironmentImage(160, ""));
  EXPECT_EQ(EnvironmentUsed(found), 0);
  // One of the 160 bytes is kept for the zero that ends the environment. In the next block the
  // entry takes 4 of 16 bytes, which leaves 16 - 4 - 1 = 11.
  EXPECT_EQ(EnvironmentFree(found), 159);
  found = Install(EnvironmentImage(16, std::string("A=1\0", 5)));
  EXPECT_EQ(EnvironmentUsed(found), 4);
  EXPECT_EQ(EnvironmentFree(found), 11);
}

TEST_F(MasterEnvironmentTest, SegmentZeroChangesNothing) {
  MasterEnvironment missing;
  // The size looks plausible, so the calls have to go by the segment. Even the delete must fail,
  // though deleting an absent variable from a block that was found succeeds.
  missing.size = 64;
  Install(EnvironmentImage(64, std::string("A=1\0", 5)));
  Bytes before = memory_.Bytes();
  EXPECT_EQ(Text(GetEnvironmentValue(missing, "A")), "");
  EXPECT_FALSE(SetEnvironmentValue(missing, "A", "2"));
  EXPECT_FALSE(SetEnvironmentValue(missing, "A", ""));
  EXPECT_EQ(EnvironmentFree(missing), 0);
  EXPECT_EQ(EnvironmentUsed(missing), 0);
  EXPECT_EQ(memory_.Bytes(), before);
}

// ---- writing ----

TEST_F(MasterEnvironmentTest, SixteenByteBlockTakesExactlyWhatFits) {
  std::string start("A=1\0", 5);
  MasterEnvironment found = Install(EnvironmentImage(16, start));
  Bytes before = memory_.Bytes();
  // "B=123456789" needs 11 bytes and its zero. With the 4 in use that makes 16 and leaves no byte
  // for the end marker; one character less makes 15 and just fits.
  EXPECT_FALSE(SetEnvironmentValue(found, "B", "123456789"));
  EXPECT_EQ(memory_.Bytes(), before);
  EXPECT_TRUE(SetEnvironmentValue(found, "b", "12345678"));
  EXPECT_EQ(Block(found), std::string("A=1\0B=12345678\0\0", 16));
  EXPECT_EQ(EnvironmentFree(found), 0);
  // Full: even a one-character variable is refused, but a shorter value fits.
  EXPECT_FALSE(SetEnvironmentValue(found, "C", "1"));
  // The old entry's 11 bytes count as free when it is replaced, so the new one of 10 fits although
  // the block is full.
  EXPECT_TRUE(SetEnvironmentValue(found, "B", "1234567"));
  EXPECT_EQ(Block(found), std::string("A=1\0B=1234567\0\0\0", 16));
}

TEST_F(MasterEnvironmentTest, StoringMovesTheVariableToTheEnd) {
  MasterEnvironment found = Install(EnvironmentImage(32, std::string("A=1\0B=2\0\0", 9)));
  // The old entry is taken out, the entries behind it move down, and the new one is appended, so
  // the order of the variables is not kept.
  EXPECT_TRUE(SetEnvironmentValue(found, "A", "hello"));
  EXPECT_EQ(Block(found), Padded(std::string("B=2\0A=hello\0\0", 13), 32));
  // The same value again still moves it.
  EXPECT_TRUE(SetEnvironmentValue(found, "B", "2"));
  EXPECT_EQ(Block(found), Padded(std::string("A=hello\0B=2\0\0", 13), 32));
}

TEST_F(MasterEnvironmentTest, EmptyValueDeletesAndShiftsTheRestDown) {
  MasterEnvironment found =
      Install(EnvironmentImage(32, std::string("A=1\0BB=22\0C=3\0\0junk", 20)));
  // BB=22 and its zero take 6 bytes, and the two entries that stay take 4 each. The junk behind
  // the old end marker has to be zero afterwards too.
  EXPECT_TRUE(SetEnvironmentValue(found, "bb", ""));
  EXPECT_EQ(Block(found), Padded(std::string("A=1\0C=3\0\0", 9), 32));
  EXPECT_EQ(EnvironmentFree(found), 32 - 8 - 1);

  // Deleting an absent variable succeeds, keeps the entries and clears spare room.
  Bytes bytes = EnvironmentImage(32, std::string("A=1\0\0xyz", 8));
  found = Install(bytes);
  EXPECT_TRUE(SetEnvironmentValue(found, "Q", ""));
  EXPECT_EQ(Block(found), Padded(std::string("A=1\0\0", 5), 32));
}

TEST_F(MasterEnvironmentTest, LowerCaseStoredNameIsNeitherFoundNorReplaced) {
  MasterEnvironment found = Install(EnvironmentImage(32, std::string("mc=01\0\0", 7)));
  // The name is sought as "MC=", which does not match the stored "mc=", so a second variable is
  // added. The later delete removes that one and leaves the lower-case entry as it was.
  EXPECT_TRUE(SetEnvironmentValue(found, "mc", "02"));
  EXPECT_EQ(Block(found), Padded(std::string("mc=01\0MC=02\0\0", 13), 32));
  EXPECT_EQ(Text(GetEnvironmentValue(found, "mc")), "02");
  EXPECT_TRUE(SetEnvironmentValue(found, "MC", ""));
  EXPECT_EQ(Block(found), Padded(std::string("mc=01\0\0", 7), 32));
}

TEST_F(MasterEnvironmentTest, RefusesWhatNoEntryCouldHold) {
  // The block is large, so lack of room cannot be the reason for a refusal. An empty value is
  // refused here as well, because the name itself is impossible.
  MasterEnvironment found = Install(EnvironmentImage(1024, std::string("A=1\0\0", 5)));
  Bytes before = memory_.Bytes();
  std::string long_name(255, 'N');  // no room left for its "="
  struct Case {
    ShortString name;
    ShortString value;
  } cases[] = {
      {"", "x"},
      {"", ""},
      {"A", ShortString("x\0y", 3)},  // a zero would end the entry early
      {ShortString("A\0B", 3), "x"},
      {ShortString("A\0B", 3), ""},
      {Short(long_name), "x"},
      {Short(long_name), ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SetEnvironmentValue(found, c.name, c.value)) << Text(c.name);
    EXPECT_EQ(memory_.Bytes(), before) << Text(c.name);
  }
  EXPECT_EQ(Text(GetEnvironmentValue(found, Short(long_name))), "");
}

TEST_F(MasterEnvironmentTest, BlockWithoutEndMarkerIsReadInsideAndNeverWritten) {
  // Entries run to the end of the block; the last one has no zero inside it.
  std::string contents("A=1\0B=2\0CC=333333", 16);
  MasterEnvironment found = Install(EnvironmentImage(16, contents));
  Bytes before = memory_.Bytes();
  // Entries with their closing zero can still be read. CC has none inside the block and counts as
  // absent, and without an end marker all 16 bytes count as used.
  EXPECT_EQ(Text(GetEnvironmentValue(found, "A")), "1");
  EXPECT_EQ(Text(GetEnvironmentValue(found, "B")), "2");
  EXPECT_EQ(Text(GetEnvironmentValue(found, "CC")), "");
  EXPECT_EQ(EnvironmentFree(found), 0);
  EXPECT_EQ(EnvironmentUsed(found), 16);
  EXPECT_FALSE(SetEnvironmentValue(found, "A", ""));
  EXPECT_FALSE(SetEnvironmentValue(found, "A", "2"));
  EXPECT_FALSE(SetEnvironmentValue(found, "CC", ""));
  EXPECT_EQ(memory_.Bytes(), before);

  // Every entry closed, but the end marker would lie behind the block.
  found = Install(EnvironmentImage(16, std::string("A=1\0BBBBB=22222\0", 16)));
  before = memory_.Bytes();
  EXPECT_EQ(Text(GetEnvironmentValue(found, "BBBBB")), "22222");
  EXPECT_EQ(EnvironmentFree(found), 0);
  // Refused although removing A would make room for an end marker: the block has to be well formed
  // before it is changed.
  EXPECT_FALSE(SetEnvironmentValue(found, "A", ""));
  EXPECT_EQ(memory_.Bytes(), before);
}

TEST_F(MasterEnvironmentTest, BlockReachingPastTheImageIsNeverWritten) {
  // A caller's copy that claims more bytes than the memory has.
  MasterEnvironment found = Install(EnvironmentImage(32, std::string("A=1\0\0", 5)));
  MasterEnvironment oversized = found;
  // Runs far past the end of the image. A can still be read because the entry and the end marker
  // come early, but a write is refused when the block does not lie wholly in memory.
  oversized.size = 0xFFF0;
  Bytes before = memory_.Bytes();
  EXPECT_FALSE(SetEnvironmentValue(oversized, "B", "2"));
  EXPECT_FALSE(SetEnvironmentValue(oversized, "A", ""));
  EXPECT_EQ(memory_.Bytes(), before);
  EXPECT_EQ(Text(GetEnvironmentValue(oversized, "A")), "1");
}

// ---- invariants under many operations ----

struct Model {
  // Names are kept upper-cased and in storage order, the latest stored at the end, as in the block
  // itself.
  std::vector<std::pair<std::string, std::string>> entries;

  std::string Contents() const {
    std::string out;
    // Each entry brings its closing zero but the end marker is left out, so the length of the
    // result is what EnvironmentUsed should give.
    for (const auto& [name, value] : entries) out += name + "=" + value + '\0';
    return out;
  }
  size_t Find(const std::string& name) const {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].first == name) return i;
    }
    return entries.size();
  }
};

std::string UpperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

TEST_F(MasterEnvironmentTest, RandomOperationsKeepTheBlockWellFormed) {
  std::mt19937 random(20261222);
  const char* names[] = {"A", "b", "MC", "MDIR", "Path", "PATHEXT", "X1", "LONGERNAME"};
  for (uint16_t size : {uint16_t{16}, uint16_t{64}, uint16_t{256}, uint16_t{1024}}) {
    MasterEnvironment found = Install(EnvironmentImage(size, ""));
    ASSERT_EQ(found.size, size);
    const size_t start = found.segment * 16u;
    // Sentinels around the block show any write outside it.
    for (size_t i = 0; i < 16; ++i) {
      // Changed only after the search, because the 16 bytes in front are the block's control block
      // and hold its size.
      memory_.Bytes()[start - 16 + i] ^= 0xA5;
      memory_.Bytes()[start + size + i] ^= 0x5A;
    }
    Bytes outside_before(memory_.Bytes());
    Model model;
    for (int step = 0; step < 1500; ++step) {
      std::string name = names[random() % std::size(names)];
      // About a quarter of the lengths are 0, which means a delete. The others are mostly below
      // 24, with some up to 254 that cannot fit the small blocks.
      size_t length = random() % 4 == 0 ? 0 : random() % (random() % 8 == 0 ? 255 : 24);
      std::string value;
      for (size_t i = 0; i < length; ++i) value.push_back(static_cast<char>(1 + random() % 255));

      std::string key = UpperAscii(name);
      size_t at = model.Find(key);
      size_t used = model.Contents().size();
      size_t old = at < model.entries.size() ? key.size() + 1 + model.entries[at].second.size()
                                             : 0;
      size_t added = key.size() + 1 + value.size();
      // used includes the closing zeros, added and old do not. A new variable needs one more byte
      // for its zero, while a replacement takes over the old one. The strict comparison keeps a
      // byte for the end marker: in an empty block of 16, A with 12 characters gives 14 + 1 < 16
      // and fits, with 13 it does not.
      bool fits = value.empty() ||
                  used + added + (at < model.entries.size() ? 0 : 1) < size + old;
      if (fits) {
        if (at < model.entries.size()) model.entries.erase(model.entries.begin() + at);
        if (!value.empty()) model.entries.emplace_back(key, value);
      }

      ASSERT_EQ(SetEnvironmentValue(found, Short(name), Short(value)), fits)
          << "step " << step << " " << name << " length " << length;
      // Exactly the modelled entries, then the end marker and zeros to the end.
      ASSERT_EQ(Block(found), Padded(model.Contents(), size)) << "step " << step;
      ASSERT_EQ(EnvironmentUsed(found), model.Contents().size());
      ASSERT_EQ(EnvironmentFree(found), size - model.Contents().size() - 1);
      for (const auto& [stored, stored_value] : model.entries) {
        ASSERT_EQ(Text(GetEnvironmentValue(found, Short(stored))), stored_value);
      }
    }
    for (size_t i = 0; i < memory_.Size(); ++i) {
      if (i >= start && i < start + size) continue;
      ASSERT_EQ(memory_.Bytes()[i], outside_before[i]) << "byte " << i;
    }
  }
}

TEST_F(MasterEnvironmentTest, RandomImagesNeverFailUnsafely) {
  // Images of random bytes whose vector and control blocks point anywhere: every
  // operation stays inside the memory and writes nothing outside the block.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    size_t length = 1 + random() % 0x2400;
    Bytes bytes(length);
    // Most bytes of an image share one fill value, often zero, so that long runs of zeros occur
    // and an end marker can be found.
    uint8_t fill = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
    for (uint8_t& b : bytes) b = random() % 4 == 0 ? static_cast<uint8_t>(random()) : fill;
    auto put = [&bytes](size_t at, uint16_t word) {
      if (at + 1 < bytes.size()) {
        bytes[at] = static_cast<uint8_t>(word);
        bytes[at + 1] = static_cast<uint8_t>(word >> 8);
      }
    };
    // Mostly plausible chains, so that the operations get to work on a block.
    if (length > 0x410 && random() % 4 != 0) {
      // length / 16 is at least 0x41 here, so the divisor is at least 1 and psp lies between 0x41
      // and length / 16. Its control block at (psp - 1) * 16 then starts inside the image, which
      // the unchecked write of the signature needs.
      uint16_t psp = static_cast<uint16_t>(0x41 + random() % (length / 16 - 0x40));
      put(0xBA, psp);
      bytes[(psp - 1) * 16u] = 'M';
      put((psp - 1) * 16u + 1, psp);
      put((psp - 1) * 16u + 3, static_cast<uint16_t>(random() % 64));
      // Zero leads to the block behind the interpreter's. The largest values point a few
      // paragraphs past the end of the image, which the search has to refuse.
      uint16_t segment = random() % 3 == 0 ? 0 : static_cast<uint16_t>(random() % (length / 16 + 8));
      put(psp * 16u + 0x2C, segment);
      if (segment > 0) put((segment - 1) * 16u + 3, static_cast<uint16_t>(random() % 48));
    }
    MasterEnvironment found = Install(bytes);
    if (found.segment == 0) {
      EXPECT_EQ(found.size, 0);
      continue;
    }
    ASSERT_LE(found.segment * 16u + found.size, length) << "round " << round;
    Bytes before = memory_.Bytes();
    GetEnvironmentValue(found, "A");
    EnvironmentFree(found);
    // Either answer is allowed, since the block may be too small or have no end marker. If the
    // store succeeded, the delete of B that follows must leave A readable.
    bool stored = SetEnvironmentValue(found, "A", "value");
    SetEnvironmentValue(found, "B", "");
    const size_t start = found.segment * 16u;
    for (size_t i = 0; i < length; ++i) {
      if (i >= start && i < start + found.size) continue;
      ASSERT_EQ(memory_.Bytes()[i], before[i]) << "round " << round << " byte " << i;
    }
    if (stored) {
      EXPECT_EQ(Text(GetEnvironmentValue(found, "A")), "value");
    }
  }
}

}  // namespace
}  // namespace kintu
