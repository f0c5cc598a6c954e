// What the fuzz targets share: taking bytes off the input, catching the
// program's end, and a private directory for the files a target reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/short_string.h"
#include "services/text_file.h"

namespace kintu::fuzzing {

// A finding: the property that failed, then abort so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                         \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

// Reads the fuzz input from the front; past its end every read gives 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return next_ >= size_; }
  uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // A short string of up to limit bytes, its length from the first byte.
  ShortString Text(size_t limit = 255);
  // Up to limit bytes, their count from the first byte.
  std::string Bytes(size_t limit);
  // Everything not read yet.
  std::string Rest();

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

// Bytes in memory as a text file's contents.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int32_t Read(uint8_t* buffer, size_t count) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

// While it lives, the program's messages are dropped and its end throws
// kintu::ProgramEnded (tests/support/headless.h) for the target to catch.
class EndTrap {
 public:
  EndTrap();
  ~EndTrap();
  EndTrap(const EndTrap&) = delete;
  EndTrap& operator=(const EndTrap&) = delete;
};

// A directory of this process, made on first use and removed at exit.
const std::string& ScratchDirectory();
// Creates or replaces the file name in the scratch directory.
void WriteScratchFile(const std::string& name, const std::string& bytes);
void RemoveScratchFile(const std::string& name);

}  // namespace kintu::fuzzing
