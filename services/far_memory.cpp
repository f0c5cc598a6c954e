/*
 * Ends the program when a reservation fails, and reads length-prefixed strings.
 */
#include "services/far_memory.h"

#include "services/program_end.h"

namespace kintu {

void ReserveFarTable(uint32_t bytes, FarAddress* address) {
  if (!ReserveFarMemory(bytes, address)) FatalError(kOutOfMemory, "far memory");
}

ShortString ReadFarString(FarAddress address) {
  uint8_t length = 0;
  ReadFarMemory(address, &length, 1);
  ShortString text;
  // The length byte bounds the second read, at most 255 characters.
  text.SetLength(length);
  ReadFarMemory(address + 1, text.Data(), length);
  return text;
}

}  // namespace kintu
