#include "dos/interrupts.h"

extern "C" {
extern uint16_t dos_psp_segment;
extern uint32_t __stack_guard[4];
extern uint32_t __null_guard[4];
}

namespace kintu::dos {

uint16_t PspSegment() { return dos_psp_segment; }

namespace {

struct UndoHook {
  void (*undo)(void* context) = nullptr;
  void* context = nullptr;
};
UndoHook g_undo;

}  // namespace

void SetUndoHook(void (*undo)(void* context), void* context) {
  g_undo.undo = undo;
  g_undo.context = context;
}

void Exit(uint8_t code) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | code);
  for (;;) Dos(r);
}

void FailHard(const char* text) {
  // Once only: a check that fails inside the hook ends here too.
  UndoHook hook = g_undo;
  g_undo = UndoHook();
  if (hook.undo != nullptr) hook.undo(hook.context);
  Registers r;
  r.ax = 0x0900;
  r.dx = Near(text);
  Dos(r);
  Exit(255);
}

// String moves with 32-bit registers, four bytes a step and the rest one at
// a time; the far side through FS as source, or ES as destination for the
// move only.
void CopyFromFar(uint16_t segment, uint16_t offset, void* to, uint16_t count) {
  uint32_t source = offset, words = count >> 2, rest = count & 3;
  void* destination = to;
  asm volatile(
      "movw %[s], %%fs\n\taddr32 rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
      "movl %[rest], %%ecx\n\taddr32 rep movsb %%fs:(%%esi), %%es:(%%edi)"
      : "+S"(source), "+D"(destination), "+c"(words)
      : [s] "r"(segment), [rest] "r"(rest)
      : "memory");
}

void CopyToFar(uint16_t segment, uint16_t offset, const void* from, uint16_t count) {
  uint32_t destination = offset, words = count >> 2, rest = count & 3;
  const void* source = from;
  asm volatile(
      "pushw %%es\n\tmovw %[s], %%es\n\taddr32 rep movsl\n\t"
      "movl %[rest], %%ecx\n\taddr32 rep movsb\n\tpopw %%es"
      : "+S"(source), "+D"(destination), "+c"(words)
      : [s] "r"(segment), [rest] "r"(rest)
      : "memory");
}

uint32_t GetVector(uint8_t number) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x3500 | number);
  Dos(r);
  return static_cast<uint32_t>(r.es) << 16 | r.bx;
}

void SetVector(uint8_t number, uint32_t vector) {
  // DS:DX is the new vector: DS changes for the call only.
  uint16_t offset = static_cast<uint16_t>(vector & 0xFFFF);
  uint16_t segment = static_cast<uint16_t>(vector >> 16);
  asm volatile("pushw %%ds\n\tmovw %[s], %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(offset), [s] "r"(segment)
               : "memory");
}

uint32_t CodeAddress(void (*handler)()) {
  uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return static_cast<uint32_t>(cs) << 16 | static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler));
}

bool MemoryIntact() {
  for (uint32_t word : __null_guard) {
    if (word != 0x4B4E554C) return false;
  }
  for (uint32_t word : __stack_guard) {
    if (word != 0x4B494E54) return false;
  }
  return true;
}

void CheckMemory() {
  if (!MemoryIntact()) FailHard("\r\nKINTU: stack overflow or null pointer write\r\n$");
}

}  // namespace kintu::dos
