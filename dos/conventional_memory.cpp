#include "dos/conventional_memory.h"

#include "dos/interrupts.h"

namespace kintu::dos {
namespace {

constexpr uint16_t kVector2EhSegment = 0x2E * 4 + 2;
constexpr uint16_t kParentOffset = 0x16;

// The interpreter at the root of the parent chain; 0 when the chain breaks
// (a PSP that owns no block) or runs too long.
uint16_t RootInterpreter() {
  uint16_t psp = PspSegment();
  for (int steps = 0; steps < 32; ++steps) {
    if (!OwnsItsBlock(psp)) return 0;
    uint16_t parent = PeekWord(psp, kParentOffset);
    if (parent == psp) return psp;
    if (parent == 0) return 0;
    psp = parent;
  }
  return 0;
}

}  // namespace

bool OwnsItsBlock(uint16_t segment) {
  if (segment == 0) return false;
  uint16_t block = static_cast<uint16_t>(segment - 1);
  uint8_t signature = PeekByte(block, 0);
  return (signature == 'M' || signature == 'Z') && PeekWord(block, 1) == segment;
}

uint16_t InterpreterSegment() {
  uint16_t vector = PeekWord(0, kVector2EhSegment);
  if (PeekByte(static_cast<uint16_t>(vector - 1), 0) == 'M' && OwnsItsBlock(vector)) return vector;
  uint16_t root = RootInterpreter();
  return root != 0 ? root : vector;
}

bool ConventionalMemory::ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) {
  *value = PeekByte(segment, offset);
  if (segment == 0 && (offset == kVector2EhSegment || offset == kVector2EhSegment + 1)) {
    uint16_t word = InterpreterSegment();
    *value = static_cast<uint8_t>(offset == kVector2EhSegment ? word & 0xFF : word >> 8);
  }
  return true;
}

bool ConventionalMemory::ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) {
  if (offset == 0xFFFF) {  // the word runs into the next segment's offsets
    uint8_t low, high;
    ReadByte(segment, offset, &low);
    ReadByte(static_cast<uint16_t>(segment + 0x1000), 0, &high);
    *value = static_cast<uint16_t>(high << 8 | low);
    return true;
  }
  *value = segment == 0 && offset == kVector2EhSegment ? InterpreterSegment() : PeekWord(segment, offset);
  return true;
}

bool ConventionalMemory::WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data,
                                    uint16_t count) {
  CopyToFar(segment, offset, data, count);
  return true;
}

bool ConventionalMemory::MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) {
  if (to <= from) {
    for (uint16_t i = 0; i < count; ++i) {
      PokeByte(segment, static_cast<uint16_t>(to + i), PeekByte(segment, static_cast<uint16_t>(from + i)));
    }
  } else {
    for (uint16_t i = count; i > 0; --i) {
      PokeByte(segment, static_cast<uint16_t>(to + i - 1),
               PeekByte(segment, static_cast<uint16_t>(from + i - 1)));
    }
  }
  return true;
}

bool ConventionalMemory::FillZero(uint16_t segment, uint16_t offset, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) PokeByte(segment, static_cast<uint16_t>(offset + i), 0);
  return true;
}

}  // namespace kintu::dos
