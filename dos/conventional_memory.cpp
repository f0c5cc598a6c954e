#include "dos/conventional_memory.h"

#include "dos/interrupts.h"

namespace kintu::dos {
namespace {

constexpr uint16_t kVector2EhSegment = 0x2E * 4 + 2;
constexpr uint16_t kParentOffset = 0x16;

constexpr uint16_t kEnvironmentOffset = 0x2C;

// The first memory control block, from DOS's list of lists (INT 21h 52h).
uint16_t FirstBlock() {
  Registers r;
  r.ax = 0x5200;
  Dos(r);
  return PeekWord(r.es, static_cast<uint16_t>(r.bx - 2));
}

// A command interpreter's PSP: its own parent, with an environment in a
// memory block (DOSBox's shell does not own the block of its environment).
bool IsInterpreter(uint16_t psp) {
  if (!OwnsItsBlock(psp) || PeekWord(psp, kParentOffset) != psp) return false;
  uint16_t environment = PeekWord(psp, kEnvironmentOffset);
  if (environment == 0) return false;
  uint8_t signature = PeekByte(static_cast<uint16_t>(environment - 1), 0);
  return signature == 'M' || signature == 'Z';
}

// The primary interpreter: the first block in the MCB chain owned by an
// interpreter's PSP (every FreeCOM is its own parent, so the parent chain
// would end at the innermost shell). 0 when the chain breaks or has none.
uint16_t PrimaryInterpreter() {
  uint16_t block = FirstBlock();
  for (int steps = 0; steps < 4096; ++steps) {
    uint8_t signature = PeekByte(block, 0);
    if (signature != 'M' && signature != 'Z') return 0;
    uint16_t owner = PeekWord(block, 1);
    if (owner > 8 && IsInterpreter(owner)) return owner;
    if (signature == 'Z') return 0;
    block = static_cast<uint16_t>(block + PeekWord(block, 3) + 1);
  }
  return 0;
}

// The interpreter at the root of the parent chain; 0 when the chain breaks
// (a PSP that owns no block) or runs too long. DOSBox keeps its shell's PSP
// below the start of the MCB chain, where the walk above never looks.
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
  uint16_t primary = PrimaryInterpreter();
  if (primary == 0) primary = RootInterpreter();
  return primary != 0 ? primary : vector;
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
