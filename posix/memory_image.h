// The two memories behind RealModeMemory on POSIX: an image held in memory
// (tests, and kintu-env while it builds a new image) and the image file named
// by KINTU_MEMORY, changed in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services/real_mode_memory.h"

namespace kintu {

// Byte segment * 16 + offset of the image, when the whole run of count bytes
// lies inside one segment and inside an image of image_size bytes.
bool ImageAddress(size_t image_size, uint16_t segment, uint16_t offset, uint32_t count,
                  size_t* address);

class MemoryImage final : public RealModeMemory {
 public:
  MemoryImage() = default;
  explicit MemoryImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) override;
  bool ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) override;
  bool WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data,
                  uint16_t count) override;
  bool MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) override;
  bool FillZero(uint16_t segment, uint16_t offset, uint16_t count) override;
  size_t Size() const override { return bytes_.size(); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// An image file written with pwrite, so that every write is in the file at
// once. Reads come from pages of the file kept since their first read (and
// updated by every write): the image is the program's own while it runs.
// Its size is taken when it is opened; it is never grown or truncated.
class FileMemoryImage final : public RealModeMemory {
 public:
  FileMemoryImage() = default;
  ~FileMemoryImage();
  FileMemoryImage(const FileMemoryImage&) = delete;
  FileMemoryImage& operator=(const FileMemoryImage&) = delete;

  // Opens a regular file, for reading and writing or for reading only. On
  // failure errno tells why and the image stays closed.
  bool Open(const std::string& path, bool writable);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  bool ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) override;
  bool ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) override;
  bool WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data,
                  uint16_t count) override;
  bool MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) override;
  bool FillZero(uint16_t segment, uint16_t offset, uint16_t count) override;
  size_t Size() const override { return size_; }

 private:
  static constexpr size_t kPageBytes = 4096;

  // The page holding the byte at address, read from the file when first needed.
  const uint8_t* Page(size_t address);
  bool ReadRun(uint16_t segment, uint16_t offset, uint8_t* data, uint16_t count);
  bool WriteRun(uint16_t segment, uint16_t offset, const uint8_t* data, uint16_t count);

  int fd_ = -1;
  bool writable_ = false;
  size_t size_ = 0;
  std::vector<std::vector<uint8_t>> pages_;  // an empty page is not read yet
};

// Opens the image file named by KINTU_MEMORY for reading and writing and
// installs it as the program's memory. False, with no memory installed, when
// the variable is unset or the file cannot be opened so.
bool InstallMemoryImageFromEnvironment();

}  // namespace kintu
