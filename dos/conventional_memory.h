// The master environment's memory on DOS: conventional memory itself, read
// and written in place by segment and offset.
//
// One view is added: when vector 2Eh does not lead to a command interpreter
// that owns it (its segment holds no PSP whose memory block it owns, as with
// DOSBox's built-in shell, which points it into its BIOS, or FreeCOM 0.82,
// which leaves it on the kernel's IRET), the vector's segment reads as the
// PSP of the primary command interpreter instead: the first memory block in
// the MCB chain owned by a PSP that is its own parent (PSP offset 16h) and
// has an environment; where the chain holds none (DOSBox keeps its shell
// below the chain's start), the root of the parent chain (the first PSP
// that is its own parent). The lookup of the master environment then finds
// that interpreter's environment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/real_mode_memory.h"

namespace kintu::dos {

class ConventionalMemory final : public RealModeMemory {
 public:
  bool ReadByte(uint16_t segment, uint16_t offset, uint8_t* value) override;
  bool ReadWord(uint16_t segment, uint16_t offset, uint16_t* value) override;
  bool WriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data, uint16_t count) override;
  bool MoveBytes(uint16_t segment, uint16_t from, uint16_t to, uint16_t count) override;
  bool FillZero(uint16_t segment, uint16_t offset, uint16_t count) override;
  // The first megabyte and the high memory area.
  size_t Size() const override { return 0x10FFF0; }
};

// The segment that vector 2Eh reads as, by the rule above.
uint16_t InterpreterSegment();
// A PSP at segment that owns its own memory block ("M" or "Z", owner itself).
bool OwnsItsBlock(uint16_t segment);

}  // namespace kintu::dos
