// Calls into DOS, the BIOS and the mouse driver, and conventional memory by
// segment and offset. The program runs in real mode with DS = ES = SS on
// its data segment; far memory is reached through FS, so that ES stays DS.
#pragma once

#include <cstdint>

namespace kintu::dos {

// The 16-bit registers of a software interrupt, in and out, and the carry
// flag the call returned.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t es = 0;
  bool carry = false;
  bool zero = false;
};

// INT n with the registers; DS is the program's data segment. ES is loaded
// for the call, read back after it, and then set to DS again.
template <uint8_t N>
inline void Interrupt(Registers& r) {
  uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di, es = r.es;
  uint8_t carry, zero;
  asm volatile(
      "movw %[es], %%es\n\t"
      "int %[n]\n\t"
      "movw %%es, %[es]\n\t"
      "setc %[carry]\n\t"
      "setz %[zero]\n\t"
      "pushw %%ds\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [es] "+m"(es),
        [carry] "=m"(carry), [zero] "=m"(zero)
      : [n] "i"(N)
      : "cc", "memory");
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.si = si;
  r.di = di;
  r.es = es;
  r.carry = carry != 0;
  r.zero = zero != 0;
}

inline void Dos(Registers& r) { Interrupt<0x21>(r); }
inline void Video(Registers& r) { Interrupt<0x10>(r); }
inline void Keyboard(Registers& r) { Interrupt<0x16>(r); }
inline void Mouse(Registers& r) { Interrupt<0x33>(r); }
inline void Multiplex(Registers& r) { Interrupt<0x2F>(r); }

inline uint16_t DataSegment() {
  uint16_t ds;
  asm volatile("movw %%ds, %0" : "=r"(ds));
  return ds;
}

// The offset of a near object in the data segment.
inline uint16_t Near(const void* object) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(object));
}

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %[s], %%fs\n\tmovb %%fs:(%[o]), %[v]"
               : [v] "=q"(value)
               : [s] "r"(segment), [o] "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %[s], %%fs\n\tmovw %%fs:(%[o]), %[v]"
               : [v] "=r"(value)
               : [s] "r"(segment), [o] "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %[s], %%fs\n\tmovb %[v], %%fs:(%[o])"
               :
               : [v] "q"(value), [s] "r"(segment), [o] "r"(static_cast<uint32_t>(offset))
               : "memory");
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %[s], %%fs\n\tmovw %[v], %%fs:(%[o])"
               :
               : [v] "r"(value), [s] "r"(segment), [o] "r"(static_cast<uint32_t>(offset))
               : "memory");
}

// Far copies between the data segment and segment:offset.
void CopyFromFar(uint16_t segment, uint16_t offset, void* to, uint16_t count);
void CopyToFar(uint16_t segment, uint16_t offset, const void* from, uint16_t count);

// Gets and sets an interrupt vector (INT 21h 35h, 25h).
uint32_t GetVector(uint8_t number);
void SetVector(uint8_t number, uint32_t vector);
// The far address of a handler in the code segment.
uint32_t CodeAddress(void (*handler)());

// The program's PSP segment, kept by the start-up code.
uint16_t PspSegment();

// Ends the program with the exit code (INT 21h 4Ch).
[[noreturn]] void Exit(uint8_t code);
// Writes a "$"-terminated text with DOS and ends with exit code 255: for
// faults of the program itself (a broken stack canary, abort). The undo hook
// runs first: it gives back what the program changed (vectors, DOS's break
// state) and removes the files it left half-written.
[[noreturn]] void FailHard(const char* text);
void SetUndoHook(void (*undo)(void* context), void* context);
// The stack canary and the guard bytes at DS:0000 are whole.
bool MemoryIntact();
// Ends with a message and exit code 255 when they are not.
void CheckMemory();

}  // namespace kintu::dos
