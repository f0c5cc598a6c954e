// Far memory on POSIX: one anonymous mapping, reserved at the first request
// and handed out from its start. Its pages stay untouched (and cost nothing)
// until the core writes them; addresses are offsets into it.
#include "services/far_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace kintu {
namespace {

// Far more than the core asks for (its tables take about 100 KB).
constexpr uint32_t kArenaBytes = 4u << 20;

uint8_t* g_arena = nullptr;
uint32_t g_reserved = 0;
uint32_t g_last = 0;  // where the last reservation starts

bool MapArena() {
  if (g_arena != nullptr) return true;
  void* arena = mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (arena == MAP_FAILED) return false;
  g_arena = static_cast<uint8_t*>(arena);
  return true;
}

// A read or write outside what was reserved is a fault of the core.
uint8_t* At(FarAddress address, uint16_t count) {
  if (address > g_reserved || count > g_reserved - address) std::abort();
  return g_arena + address;
}

}  // namespace

bool ReserveFarMemory(uint32_t bytes, FarAddress* address) {
  if (!MapArena() || bytes > kArenaBytes - g_reserved) return false;
  *address = g_reserved;
  g_last = g_reserved;
  g_reserved += bytes;
  return true;
}

// The last reservation goes back to the arena (the help page is reserved
// after the tables and freed before the next); an earlier one stays.
void FreeFarMemory(FarAddress address) {
  if (address == g_last && address < g_reserved) g_reserved = address;
}

void ReadFarMemory(FarAddress from, void* to, uint16_t count) {
  if (count > 0) std::memcpy(to, At(from, count), count);
}

void WriteFarMemory(FarAddress to, const void* from, uint16_t count) {
  if (count > 0) std::memcpy(At(to, count), from, count);
}

}  // namespace kintu
