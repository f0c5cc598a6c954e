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
ShortString GetEnvironmentValue(const MasterEnvironment& environment, const ShortString& name);
bool SetEnvironmentValue(const MasterEnvironment& environment, const ShortString& name,
                         const ShortString& value);
uint16_t EnvironmentFree(const MasterEnvironment& environment);

}  // namespace kintu
