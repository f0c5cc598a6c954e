// Far memory on DOS: blocks of conventional memory above the program, from
// INT 21h function 48h, freed by DOS when the program ends. An address is
// the linear address of a byte (segment * 16 + offset).
#include "services/far_memory.h"

#include "dos/interrupts.h"

namespace kintu {
namespace {

// Copies stay within one segment's 64 KB: a part at a time.
constexpr uint16_t kPart = 0x8000;

uint16_t SegmentOf(FarAddress address) { return static_cast<uint16_t>(address >> 4); }
uint16_t OffsetOf(FarAddress address) { return static_cast<uint16_t>(address & 0xF); }

}  // namespace

bool ReserveFarMemory(uint32_t bytes, FarAddress* address) {
  uint32_t paragraphs = (bytes + 15) / 16;
  if (paragraphs == 0 || paragraphs > 0xFFFF) return false;
  dos::Registers r;
  r.ax = 0x4800;
  r.bx = static_cast<uint16_t>(paragraphs);
  dos::Dos(r);
  if (r.carry) return false;
  *address = static_cast<FarAddress>(r.ax) << 4;
  return true;
}

void FreeFarMemory(FarAddress address) {
  dos::Registers r;
  r.ax = 0x4900;
  r.es = SegmentOf(address);
  dos::Dos(r);
}

void ReadFarMemory(FarAddress from, void* to, uint16_t count) {
  auto* bytes = static_cast<uint8_t*>(to);
  while (count > 0) {
    uint16_t part = count > kPart ? kPart : count;
    dos::CopyFromFar(SegmentOf(from), OffsetOf(from), bytes, part);
    from += part;
    bytes += part;
    count = static_cast<uint16_t>(count - part);
  }
}

void WriteFarMemory(FarAddress to, const void* from, uint16_t count) {
  auto* bytes = static_cast<const uint8_t*>(from);
  while (count > 0) {
    uint16_t part = count > kPart ? kPart : count;
    dos::CopyToFar(SegmentOf(to), OffsetOf(to), bytes, part);
    to += part;
    bytes += part;
    count = static_cast<uint16_t>(count - part);
  }
}

}  // namespace kintu
