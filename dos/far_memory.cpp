// Far memory on DOS: a memory block of its own (INT 21h 48h) for each table,
// above the program. An address is the linear address segment * 16 + offset;
// bytes go in and out one at a time through segment and offset.
#include "textscreen/far_memory.h"

#include "dos/interrupts.h"

namespace kintu {
namespace {

uint16_t SegmentOf(FarAddress address) { return static_cast<uint16_t>(address >> 4); }
uint16_t OffsetOf(FarAddress address) { return static_cast<uint16_t>(address & 0x0F); }

}  // namespace

bool ReserveFarMemory(uint32_t bytes, FarAddress* address) {
  uint32_t paragraphs = (bytes + 15) / 16;
  if (paragraphs > 0xFFFF) return false;
  dos::Registers r;
  r.ax = 0x4800;
  r.bx = static_cast<uint16_t>(paragraphs);
  dos::Dos(r);
  if (r.carry) return false;
  *address = static_cast<FarAddress>(r.ax) << 4;
  for (uint32_t i = 0; i < bytes; ++i) {
    dos::PokeByte(SegmentOf(*address + i), OffsetOf(*address + i), 0);
  }
  return true;
}

void ReadFarMemory(FarAddress from, void* to, uint16_t count) {
  auto* bytes = static_cast<uint8_t*>(to);
  for (uint16_t i = 0; i < count; ++i) bytes[i] = dos::PeekByte(SegmentOf(from + i), OffsetOf(from + i));
}

void WriteFarMemory(FarAddress to, const void* from, uint16_t count) {
  const auto* bytes = static_cast<const uint8_t*>(from);
  for (uint16_t i = 0; i < count; ++i) dos::PokeByte(SegmentOf(to + i), OffsetOf(to + i), bytes[i]);
}

}  // namespace kintu
