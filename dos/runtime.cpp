// What the compiler's code calls besides the program itself: the memory
// functions it emits for copies and clears, and the ends of failed checks.
#include <cstddef>
#include <cstdint>

#include "dos/interrupts.h"

extern "C" {

// String instructions with 32-bit registers (ES = DS), four bytes a step
// and the rest one at a time; plain loops here could be turned back into
// calls of these very functions.
void* memcpy(void* to, const void* from, size_t count) {
  void* d = to;
  size_t words = count >> 2, rest = count & 3;
  asm volatile("addr32 rep movsl\n\tmovl %[rest], %%ecx\n\taddr32 rep movsb"
               : "+D"(d), "+S"(from), "+c"(words)
               : [rest] "r"(rest)
               : "memory");
  return to;
}

void* memmove(void* to, const void* from, size_t count) {
  if (to <= from || static_cast<const uint8_t*>(from) + count <= static_cast<uint8_t*>(to)) {
    return memcpy(to, from, count);
  }
  // Overlapping with the source below: copy downwards from the last byte.
  void* d = static_cast<uint8_t*>(to) + count - 1;
  const void* s = static_cast<const uint8_t*>(from) + count - 1;
  asm volatile("std\n\taddr32 rep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return to;
}

void* memset(void* to, int value, size_t count) {
  void* d = to;
  uint32_t fill = static_cast<uint8_t>(value) * 0x01010101u;
  size_t words = count >> 2, rest = count & 3;
  asm volatile("addr32 rep stosl\n\tmovl %[rest], %%ecx\n\taddr32 rep stosb"
               : "+D"(d), "+c"(words)
               : "a"(fill), [rest] "r"(rest)
               : "memory");
  return to;
}

int memcmp(const void* a, const void* b, size_t count) {
  if (count == 0) return 0;
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  asm volatile("addr32 repe cmpsb" : "+S"(x), "+D"(y), "+c"(count) : : "memory", "cc");
  // Both stopped behind the first pair that differs, or behind the last.
  return x[-1] == y[-1] ? 0 : x[-1] < y[-1] ? -1 : 1;
}

size_t strlen(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A fault of the program itself: said on the screen's last line, then the end.
[[noreturn]] void abort() { kintu::dos::FailHard("KINTU: internal error$"); }

void __cxa_pure_virtual() { abort(); }

}  // extern "C"

void operator delete(void*) noexcept { abort(); }
void operator delete(void*, size_t) noexcept { abort(); }
