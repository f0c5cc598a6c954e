// The command interpreter's master environment, found in conventional memory
// and read and written in place.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace kintu {

struct MasterEnvironment {
  uint16_t segment = 0;  // 0: not found
  uint16_t size = 0;     // bytes
};

MasterEnvironment FindMasterEnvironment();
// Offset of the entry's first byte, or -1. Upper-cases name and appends "=".
int32_t FindEnvironmentEntry(const MasterEnvironment& environment, ShortString& name);
uint16_t EnvironmentUsed(const MasterEnvironment& environment);
// The value as the program's text: GetEnvironmentText without its *exact.
ShortString GetEnvironmentValue(const MasterEnvironment& environment, const ShortString& name);
// The value as the program's text: decoded as the host's text needs (see
// SetTextDecoder), at most 255 characters. *exact tells whether that text is
// the whole value byte for byte, so that storing it back changes nothing; a
// longer value, or one the decoding changed, is not.
ShortString GetEnvironmentText(const MasterEnvironment& environment, const ShortString& name,
                               bool* exact);
bool SetEnvironmentValue(const MasterEnvironment& environment, const ShortString& name,
                         const ShortString& value);
uint16_t EnvironmentFree(const MasterEnvironment& environment);

}  // namespace kintu
