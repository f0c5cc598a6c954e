#include "menu_model/master_environment.h"

#include "base/upper_case.h"
#include "services/real_mode_memory.h"
#include "services/text_file.h"

namespace kintu {
namespace {

// DOS structures the lookup walks.
constexpr uint16_t kInterpreterVectorSegment = 0x2E * 4 + 2;  // segment half of vector 2Eh
constexpr uint16_t kPspEnvironmentSegment = 0x2C;
constexpr uint8_t kMiddleBlock = 'M';

struct ControlBlock {
  uint8_t signature = 0;
  uint16_t owner = 0;
  uint16_t paragraphs = 0;
};

bool ReadControlBlock(RealModeMemory* memory, uint16_t segment, ControlBlock* block) {
  return memory->ReadByte(segment, 0, &block->signature) &&
         memory->ReadWord(segment, 1, &block->owner) &&
         memory->ReadWord(segment, 3, &block->paragraphs);
}

// An "M" block owned by the interpreter's PSP.
bool OwnedByInterpreter(RealModeMemory* memory, uint16_t segment, uint16_t psp,
                        ControlBlock* block) {
  return ReadControlBlock(memory, segment, block) && block->signature == kMiddleBlock &&
         block->owner == psp;
}

// The memory behind a found block; nullptr when there is none to work on.
RealModeMemory* BlockMemory(const MasterEnvironment& environment) {
  if (environment.segment == 0) return nullptr;
  return TheRealModeMemory();
}

// Offset of the first zero byte at or after from, staying inside the block.
bool FindZero(RealModeMemory* memory, const MasterEnvironment& environment, uint32_t from,
              uint16_t* zero) {
  for (uint32_t offset = from; offset < environment.size; ++offset) {
    uint8_t byte;
    if (!memory->ReadByte(environment.segment, static_cast<uint16_t>(offset), &byte)) {
      return false;
    }
    if (byte == 0) {
      *zero = static_cast<uint16_t>(offset);
      return true;
    }
  }
  return false;
}

// Offset of the end marker. False for a block whose entries run to its end
// without one: such a block is never written.
bool FindEndMarker(RealModeMemory* memory, const MasterEnvironment& environment,
                   uint16_t* used) {
  uint32_t offset = 0;
  while (offset < environment.size) {
    uint8_t byte;
    if (!memory->ReadByte(environment.segment, static_cast<uint16_t>(offset), &byte)) {
      return false;
    }
    if (byte == 0) {
      *used = static_cast<uint16_t>(offset);
      return true;
    }
    uint16_t zero;
    if (!FindZero(memory, environment, offset, &zero)) return false;
    offset = static_cast<uint32_t>(zero) + 1;
  }
  return false;
}

// Whether the working copy of a name can stand for an entry's "NAME=": it
// must end in "=" (a 255-character name has no room for it) and hold no zero.
bool UsableEntryName(const ShortString& name) {
  return name.Last() == '=' && name.Pos(static_cast<uint8_t>(0)) == 0;
}

bool HoldsZero(const ShortString& text) { return text.Pos(static_cast<uint8_t>(0)) != 0; }

}  // namespace

MasterEnvironment FindMasterEnvironment() {
  MasterEnvironment result;
  RealModeMemory* memory = TheRealModeMemory();
  if (memory == nullptr) return result;

  // The interpreter's resident part handles interrupt 2Eh, so the vector's
  // segment is taken as its PSP.
  uint16_t psp;
  if (!memory->ReadWord(0, kInterpreterVectorSegment, &psp)) return result;
  ControlBlock interpreter;
  if (!OwnedByInterpreter(memory, static_cast<uint16_t>(psp - 1), psp, &interpreter)) {
    return result;
  }

  uint16_t segment;
  if (!memory->ReadWord(psp, kPspEnvironmentSegment, &segment)) return result;
  ControlBlock block;
  if (segment != 0) {
    if (!ReadControlBlock(memory, static_cast<uint16_t>(segment - 1), &block)) return result;
  } else {
    // No environment named: it lies in the block right behind the interpreter's.
    uint16_t next = static_cast<uint16_t>(psp + interpreter.paragraphs);
    if (!OwnedByInterpreter(memory, next, psp, &block)) return result;
    segment = static_cast<uint16_t>(next + 1);
  }

  uint16_t size = static_cast<uint16_t>(block.paragraphs * 16);
  // A block that runs past the end of memory cannot be worked on.
  uint8_t last;
  if (size > 0 && !memory->ReadByte(segment, static_cast<uint16_t>(size - 1), &last)) {
    return result;
  }
  result.segment = segment;
  result.size = size;
  return result;
}

int32_t FindEnvironmentEntry(const MasterEnvironment& environment, ShortString& name) {
  UpperCaseText(name);
  if (name.Last() != '=') name.Append('=');
  RealModeMemory* memory = BlockMemory(environment);
  if (memory == nullptr || !UsableEntryName(name)) return -1;

  uint32_t offset = 0;
  while (offset < environment.size) {
    uint8_t byte;
    if (!memory->ReadByte(environment.segment, static_cast<uint16_t>(offset), &byte) ||
        byte == 0) {
      return -1;
    }
    // Compare up to the first difference; the "=" takes part.
    uint32_t position = offset;
    size_t matched = 0;
    while (matched < name.Length() && position < environment.size) {
      if (!memory->ReadByte(environment.segment, static_cast<uint16_t>(position), &byte)) {
        return -1;
      }
      if (byte != name[matched]) break;
      ++matched;
      ++position;
    }
    // Only an entry that closes inside the block counts, found or not.
    uint16_t zero;
    if (!FindZero(memory, environment, position, &zero)) return -1;
    if (matched == name.Length()) return static_cast<int32_t>(offset);
    offset = static_cast<uint32_t>(zero) + 1;
  }
  return -1;
}

uint16_t EnvironmentUsed(const MasterEnvironment& environment) {
  RealModeMemory* memory = BlockMemory(environment);
  if (memory == nullptr) return 0;
  uint16_t used;
  // Without an end marker the whole block counts as taken.
  if (!FindEndMarker(memory, environment, &used)) return environment.size;
  return used;
}

ShortString GetEnvironmentValue(const MasterEnvironment& environment,
                                const ShortString& name) {
  bool exact;
  return GetEnvironmentText(environment, name, &exact);
}

ShortString GetEnvironmentText(const MasterEnvironment& environment, const ShortString& name,
                               bool* exact) {
  *exact = true;
  if (environment.segment == 0 || name.Empty()) return ShortString();
  ShortString key = name;
  int32_t entry = FindEnvironmentEntry(environment, key);
  if (entry < 0) return ShortString();
  RealModeMemory* memory = BlockMemory(environment);
  TextDecoding value;
  for (uint32_t offset = static_cast<uint32_t>(entry) + key.Length(); offset < environment.size;
       ++offset) {
    uint8_t byte;
    if (!memory->ReadByte(environment.segment, static_cast<uint16_t>(offset), &byte)) {
      return ShortString();
    }
    if (byte == 0) break;
    value.Feed(byte);
  }
  *exact = value.Exact();
  return value.Text();
}

bool SetEnvironmentValue(const MasterEnvironment& environment, const ShortString& name,
                         const ShortString& value) {
  RealModeMemory* memory = BlockMemory(environment);
  if (memory == nullptr || name.Empty() || environment.size == 0) return false;
  // A zero would end the entry early and store another value than asked.
  if (HoldsZero(value)) return false;
  // Every byte of the block must be reachable before the first write.
  uint8_t last;
  if (!memory->ReadByte(environment.segment, static_cast<uint16_t>(environment.size - 1),
                        &last)) {
    return false;
  }

  ShortString key = name;
  int32_t entry = FindEnvironmentEntry(environment, key);
  uint16_t used;
  if (!UsableEntryName(key) || !FindEndMarker(memory, environment, &used)) return false;
  uint16_t added = static_cast<uint16_t>(key.Length() + value.Length());
  uint16_t offset = 0, end = 0, old = 0, extra = 1;
  if (entry >= 0) {
    offset = static_cast<uint16_t>(entry);
    if (!FindZero(memory, environment, offset, &end)) return false;
    old = static_cast<uint16_t>(end - offset);
    extra = 0;
  }
  // Room check in a wider type: blocks near 64 KB would wrap in 16 bits.
  if (!value.Empty() && static_cast<uint32_t>(used) + added + extra >=
                            static_cast<uint32_t>(environment.size) + old) {
    return false;
  }

  const uint16_t segment = environment.segment;
  if (entry >= 0) {
    uint16_t behind = static_cast<uint16_t>(end + 1);
    if (!memory->MoveBytes(segment, behind, offset, static_cast<uint16_t>(used - behind))) {
      return false;
    }
    used = static_cast<uint16_t>(used - (old + 1));
  }
  if (!value.Empty()) {
    if (!memory->WriteBytes(segment, used, key.Data(), static_cast<uint16_t>(key.Length())) ||
        !memory->WriteBytes(segment, static_cast<uint16_t>(used + key.Length()),
                            value.Data(), static_cast<uint16_t>(value.Length()))) {
      return false;
    }
    used = static_cast<uint16_t>(used + added);
  }
  // The new entry's zero, the end marker and clean spare room.
  return memory->FillZero(segment, used, static_cast<uint16_t>(environment.size - used));
}

uint16_t EnvironmentFree(const MasterEnvironment& environment) {
  RealModeMemory* memory = BlockMemory(environment);
  uint16_t used;
  if (memory == nullptr || !FindEndMarker(memory, environment, &used)) return 0;
  return static_cast<uint16_t>(environment.size - used - 1);
}

}  // namespace kintu
