// Memory outside the core's data segment, lent by the host: on DOS blocks
// above the program, on POSIX ordinary memory. The core holds no pointer
// into it; it copies one table entry or one row of cells in and out at a
// time, so that its own data stays within one 64 KB segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/short_string.h"

namespace kintu {

using FarAddress = uint32_t;

// The host defines these four. Reserve gives bytes whatever they held
// (every user writes before it reads), kept until they are freed or the
// program ends; false when the host has no more. Free takes an address
// Reserve gave.
bool ReserveFarMemory(uint32_t bytes, FarAddress* address);
void FreeFarMemory(FarAddress address);
void ReadFarMemory(FarAddress from, void* to, uint16_t count);
void WriteFarMemory(FarAddress to, const void* from, uint16_t count);

// Reserves bytes or ends the program with runtime error 203: without its
// tables the program cannot run.
void ReserveFarTable(uint32_t bytes, FarAddress* address);

// A short string kept at address: its length byte first, then only the
// characters it holds are read.
ShortString ReadFarString(FarAddress address);

// A fixed array of records in far memory, reserved at its first use. A
// failed reservation ends the program: it has no memory to run in.
template <typename Record, uint16_t kCount>
class FarArray {
  static_assert(std::is_trivially_copyable_v<Record>);
  static_assert(sizeof(Record) <= 0xFFFF);

 public:
  constexpr FarArray() = default;
  FarArray(const FarArray&) = delete;
  FarArray& operator=(const FarArray&) = delete;

  static constexpr uint16_t Count() { return kCount; }

  Record Get(uint16_t index) const {
    Record record;
    ReadFarMemory(AddressOf(index), &record, sizeof(Record));
    return record;
  }
  void Put(uint16_t index, const Record& record) {
    WriteFarMemory(AddressOf(index), &record, sizeof(Record));
  }
  // The address of the record's byte at offset, for reading a part of it.
  FarAddress AddressOf(uint16_t index, size_t offset = 0) const {
    return Base() + static_cast<FarAddress>(index) * sizeof(Record) + offset;
  }

 private:
  FarAddress Base() const {
    if (!reserved_) Reserve();
    return base_;
  }
  void Reserve() const {
    ReserveFarTable(static_cast<uint32_t>(sizeof(Record)) * kCount, &base_);
    reserved_ = true;
  }

  mutable FarAddress base_ = 0;
  mutable bool reserved_ = false;
};

}  // namespace kintu
