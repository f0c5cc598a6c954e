/*
 * Exercises two real-mode memory images, one held in a buffer and one backed by a file, through
 * their segment:offset calls. A run starts at physical address segment * 16 + offset and has to
 * fit both its segment and the image, otherwise the call returns false and changes nothing. The
 * file tests compare the file on disk with what the image reads back, so neither may lag behind
 * the other. The last test installs an image through process-wide state, which the fixture clears
 * after each test.
 */
#include "posix/memory_image.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Counting(size_t size) {
  Bytes bytes(size);
  // The cast keeps the value modulo 256: index 36 gives 253, index 37 gives 260 and is stored as
  // 4.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// A run of count bytes at segment:offset, and whether it lies inside the image.
struct Access {
  uint16_t segment;
  uint16_t offset;
  uint16_t count;
  bool inside;
};

// An image of 0x10010 bytes: segment 0x1000 ends 16 bytes in.
constexpr size_t kImageSize = 0x10010;
// 0FFF:FFFE is physical 0x1FFEE, far past the end, and 1001:0000 is 0x10010, the first byte
// outside. The last two rows differ by one: 0x0010 + 0xFFF0 is exactly 0x10000, the segment's end,
// while 0x0011 + 0xFFF0 goes one byte over and fails although the image still has bytes there.
const Access kAccesses[] = {
    {0x0000, 0x0000, 1, true},
    {0x0000, 0xFFFF, 1, true},
    {0x0000, 0xFFFF, 2, false},  // would wrap around its segment
    {0x0FFF, 0xFFFE, 2, false},
    {0x1000, 0x000E, 2, true},  // the last two bytes
    {0x1000, 0x000F, 2, false},
    {0x1001, 0x0000, 1, false},
    {0xFFFF, 0x000F, 1, false},
    {0x0000, 0x0010, 0xFFF0, true},
    {0x0000, 0x0011, 0xFFF0, false},
};

TEST(MemoryImageTest, AccessesOutsideTheImageOrAcrossASegmentEndFail) {
  MemoryImage memory(Counting(kImageSize));
  const uint8_t data[2] = {0xAA, 0xBB};
  for (const Access& a : kAccesses) {
    // Taken afresh for each row, because the inside rows zero their range and so change the image.
    const Bytes before = memory.Bytes();
    SCOPED_TRACE(::testing::Message() << std::hex << a.segment << ":" << a.offset << " +"
                                      << a.count);
    Bytes run(a.count, 0x5C);
    uint8_t byte;
    uint16_t word;
    if (a.count == 1) {
      EXPECT_EQ(memory.ReadByte(a.segment, a.offset, &byte), a.inside);
    } else if (a.count == 2) {
      EXPECT_EQ(memory.ReadWord(a.segment, a.offset, &word), a.inside);
    }
    if (a.inside) {
      EXPECT_TRUE(memory.FillZero(a.segment, a.offset, a.count));
      continue;
    }
    EXPECT_FALSE(memory.WriteBytes(a.segment, a.offset, run.data(), a.count));
    EXPECT_FALSE(memory.FillZero(a.segment, a.offset, a.count));
    // The arguments are segment, source, target and count. The bad run is first the source and
    // then the target, so both ends have to be checked before a byte moves.
    EXPECT_FALSE(memory.MoveBytes(a.segment, a.offset, 0, a.count));
    EXPECT_FALSE(memory.MoveBytes(a.segment, 0, a.offset, a.count));
    EXPECT_EQ(memory.Bytes(), before);
  }
  // The last word of the image, little-endian.
  uint16_t word = 0;
  ASSERT_TRUE(memory.WriteBytes(0x1000, 0x000E, data, 2));
  ASSERT_TRUE(memory.ReadWord(0x1000, 0x000E, &word));
  EXPECT_EQ(word, 0xBBAA);
  EXPECT_EQ(memory.Bytes()[kImageSize - 2], 0xAA);
}

TEST(MemoryImageTest, MoveHandlesOverlapInBothDirections) {
  MemoryImage memory(Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
  ASSERT_TRUE(memory.MoveBytes(0, 2, 0, 5));  // down, source above target
  EXPECT_EQ(std::string(memory.Bytes().begin(), memory.Bytes().end()), "cdefgfgh");
  // Source 0 to 4 and target 3 to 7 share two bytes. Copying from the front would overwrite 'f'
  // and 'g' before they are read and give "cdecdecd", so this direction has to copy from the back
  // or through a buffer.
  ASSERT_TRUE(memory.MoveBytes(0, 0, 3, 5));  // up
  EXPECT_EQ(std::string(memory.Bytes().begin(), memory.Bytes().end()), "cdecdefg");
}

class FileMemoryImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("memory.img");
    dir_.Write("memory.img", std::string(64, '.'));
  }
  void TearDown() override {
    unsetenv("KINTU_MEMORY");
    InstallRealModeMemory(nullptr);
  }

  testing::TempDir dir_;
  std::string path_;
};

TEST_F(FileMemoryImageTest, WritesReachTheFileAtOnceAndNeverGrowIt) {
  FileMemoryImage memory;
  ASSERT_TRUE(memory.Open(path_, true));
  EXPECT_EQ(memory.Size(), 64u);
  const uint8_t data[3] = {'A', 'B', 'C'};
  ASSERT_TRUE(memory.WriteBytes(1, 2, data, 3));  // physical 18
  EXPECT_EQ(dir_.Read("memory.img").substr(16, 8), "..ABC...");
  ASSERT_TRUE(memory.MoveBytes(1, 2, 0, 3));
  ASSERT_TRUE(memory.FillZero(1, 3, 2));
  EXPECT_EQ(dir_.Read("memory.img").substr(16, 8), std::string("ABC\0\0...", 8));
  uint16_t word = 0;
  ASSERT_TRUE(memory.ReadWord(1, 0, &word));
  EXPECT_EQ(word, 'A' | ('B' << 8));
  ASSERT_TRUE(memory.ReadWord(1, 3, &word));
  EXPECT_EQ(word, 0);

  EXPECT_FALSE(memory.WriteBytes(3, 15, data, 2));
  EXPECT_FALSE(memory.FillZero(3, 0, 17));
  EXPECT_EQ(dir_.Read("memory.img").size(), 64u);

  // A file shortened behind the image's back is not grown again.
  ASSERT_EQ(truncate(path_.c_str(), 20), 0);
  // Physical 32 lay inside the 64 bytes found at Open but is past the new end of 20, so the limit
  // has to be the file's present size. An ordinary write there would lengthen the file.
  EXPECT_FALSE(memory.WriteBytes(2, 0, data, 1));
  struct stat status;
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 20);
}

TEST_F(FileMemoryImageTest, ReadsAgreeWithWritesAcrossPages) {
  std::string contents(3 * 4096 + 100, '\0');
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>('a' + i % 26);
  dir_.Write("memory.img", contents);
  FileMemoryImage memory;
  ASSERT_TRUE(memory.Open(path_, true));
  uint8_t byte;
  ASSERT_TRUE(memory.ReadByte(0x00FF, 0x000F, &byte));  // loads the first page
  ASSERT_TRUE(memory.ReadByte(0x0200, 0x0000, &byte));  // and the third
  // A run across both page ends, written and then moved across them again.
  Bytes run(5000);
  // The values repeat every 251 bytes, which divides neither 4096 nor 0x700, so a byte taken from
  // the wrong page or from the unmoved place differs.
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i % 251 + 1);
  ASSERT_TRUE(memory.WriteBytes(0x00F0, 0x0000, run.data(), 5000));
  ASSERT_TRUE(memory.MoveBytes(0x00F0, 0x0000, 0x0700, 5000));
  for (size_t i = 0; i < run.size(); ++i) contents[0xF00 + i] = static_cast<char>(run[i]);
  // Has to follow the loop above: the moved copy starts at 0x1600, inside the run that ends before
  // 0x2288, and in the overlap the moved bytes win.
  for (size_t i = 0; i < run.size(); ++i) contents[0xF00 + 0x700 + i] = static_cast<char>(run[i]);
  EXPECT_EQ(dir_.Read("memory.img"), contents);
  Bytes back(contents.size() - 0xF00);
  for (size_t i = 0; i < back.size(); ++i) {
    ASSERT_TRUE(memory.ReadByte(0x00F0 + static_cast<uint16_t>(i / 16),
                                static_cast<uint16_t>(i % 16), &back[i]));
  }
  EXPECT_EQ(std::string(back.begin(), back.end()), contents.substr(0xF00));
}

TEST_F(FileMemoryImageTest, ReadOnlyImageRefusesWrites) {
  FileMemoryImage memory;
  ASSERT_TRUE(memory.Open(path_, false));
  uint8_t byte = 0;
  EXPECT_TRUE(memory.ReadByte(3, 15, &byte));
  EXPECT_EQ(byte, '.');
  EXPECT_FALSE(memory.WriteBytes(0, 0, &byte, 1));
  EXPECT_FALSE(memory.FillZero(0, 0, 1));
  EXPECT_EQ(dir_.Read("memory.img"), std::string(64, '.'));
}

TEST_F(FileMemoryImageTest, InstallsTheFileNamedByKintuMemory) {
  struct Case {
    const char* value;  // nullptr: unset
    bool installed;
  };
  const std::string missing = dir_.File("missing.img");
  const Case cases[] = {
      {nullptr, false}, {"", false}, {missing.c_str(), false}, {dir_.path().c_str(), false},
      {path_.c_str(), true},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("KINTU_MEMORY");
    } else {
      setenv("KINTU_MEMORY", c.value, 1);
    }
    EXPECT_EQ(InstallMemoryImageFromEnvironment(), c.installed) << (c.value ? c.value : "unset");
    EXPECT_EQ(TheRealModeMemory() != nullptr, c.installed);
  }
  // Read-only for us: cannot be opened for writing, so no memory.
  ASSERT_EQ(chmod(path_.c_str(), 0400), 0);
  // Root may write despite the mode bits, so the check is skipped there. Otherwise the failed
  // install must also drop the image that the table's last row installed.
  if (access(path_.c_str(), W_OK) != 0) {
    EXPECT_FALSE(InstallMemoryImageFromEnvironment());
    EXPECT_EQ(TheRealModeMemory(), nullptr);
  }
}

}  // namespace
}  // namespace kintu
