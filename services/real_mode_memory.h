// Conventional memory by segment and offset. On POSIX an image file whose
// byte at segment * 16 + offset is the byte at segment:offset; in tests an
// image held in memory. Every access is checked against the image's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kintu {

class RealModeMemory {
 public:
  // False when any byte of the access lies outside the image.
  virtual bool ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) = 0;
  virtual bool ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) = 0;
  virtual bool WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data,
                          uint16_t count) = 0;
  // Moves count bytes within one segment; the runs may overlap.
  virtual bool MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) = 0;
  virtual bool FillZero(uint16_t segment, uint16_t offset, uint16_t count) = 0;
  virtual size_t Size() const = 0;

 protected:
  ~RealModeMemory() = default;
};

// The memory the environment code uses; nullptr when there is none.
RealModeMemory* TheRealModeMemory();
void InstallRealModeMemory(RealModeMemory* memory);

}  // namespace kintu
