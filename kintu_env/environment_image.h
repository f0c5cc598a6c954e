// Image files for KINTU_MEMORY, laid out as DOS leaves conventional memory:
// vector 2Eh into the command interpreter's PSP, the interpreter's "M" block,
// its environment in an "M" block it owns, and a "Z" block behind that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu_model/master_environment.h"

namespace kintu {

constexpr uint32_t kDefaultEnvironmentBytes = 1024;
constexpr uint32_t kMaxEnvironmentBytes = 32768;

// Where a new image puts things (segments).
constexpr uint16_t kImageInterpreterPsp = 0x0100;
constexpr uint16_t kImageInterpreterParagraphs = 0x0020;
constexpr uint16_t kImageEnvironmentSegment = kImageInterpreterPsp + kImageInterpreterParagraphs + 1;

// The bytes of a new image whose environment is an empty block of the given
// size, a multiple of 16 from 16 to kMaxEnvironmentBytes. Empty otherwise.
std::vector<uint8_t> NewEnvironmentImage(uint32_t environment_bytes);

// Adds an entry exactly as given ("NAME=VALUE", no upper-casing) at the end of
// the list. False, with the block unchanged, when it does not fit, holds a zero
// byte or has no "=" behind a non-empty name.
bool AppendEnvironmentEntry(const MasterEnvironment& environment, const std::string& entry);

struct EnvironmentEntries {
  std::vector<std::string> entries;  // each "NAME=VALUE" as stored, in block order
  bool terminated = false;           // the block has its end marker
  uint16_t used = 0;                 // offset of the end marker (size when none)
};

// The entries that lie wholly inside the block. False when memory cannot be read.
bool ReadEnvironmentEntries(const MasterEnvironment& environment, EnvironmentEntries* result);

// Writes the bytes as a new image file readable and writable by the owner
// only. The file must not exist, or be an empty regular file of the caller
// (as mktemp leaves one); anything else is refused untouched. On failure a
// file this call created is removed and error says why.
bool WriteNewImageFile(const std::string& path, const std::vector<uint8_t>& bytes,
                       std::string* error);

}  // namespace kintu
