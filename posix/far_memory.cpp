// Far memory on POSIX: one growing block of ordinary memory. Addresses are
// offsets into it, so that growing it moves nothing the core holds.
#include "textscreen/far_memory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kintu {
namespace {

std::vector<uint8_t> g_pool;

std::vector<uint8_t>& Pool() { return g_pool; }

// A read or write outside what was reserved is a fault of the core.
uint8_t* At(FarAddress address, uint16_t count) {
  std::vector<uint8_t>& pool = Pool();
  if (address > pool.size() || count > pool.size() - address) std::abort();
  return pool.data() + address;
}

}  // namespace

bool ReserveFarMemory(uint32_t bytes, FarAddress* address) {
  std::vector<uint8_t>& pool = Pool();
  *address = static_cast<FarAddress>(pool.size());
  pool.resize(pool.size() + bytes, 0);
  return true;
}

void ReadFarMemory(FarAddress from, void* to, uint16_t count) {
  if (count > 0) std::memcpy(to, At(from, count), count);
}

void WriteFarMemory(FarAddress to, const void* from, uint16_t count) {
  if (count > 0) std::memcpy(At(to, count), from, count);
}

}  // namespace kintu
