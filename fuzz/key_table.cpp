// Additions to and lookups in a key table (empty, the pick list's or the line
// editor's): the table stays well formed inside its capacity, a refused
// addition changes nothing, and a bound sequence reads back as its command.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "widgets/key_table.h"
#include "widgets/line_editor.h"
#include "widgets/pick_list.h"

using namespace kintu;

static std::vector<uint16_t> g_keys;
static size_t g_next = 0;
static uint16_t NextKey() {
  FUZZ_CHECK(g_next < 4);  // no lookup reads more keys than a sequence holds
  return g_next < g_keys.size() ? g_keys[g_next++] : (g_next++, 0x011B);
}

static uint8_t Lookup(const uint8_t* table, std::vector<uint16_t> keys) {
  g_keys = std::move(keys);
  g_next = 0;
  uint16_t last = 0;
  return ReadCommand(table, NextKey, &last);
}

static void CheckTable(const uint8_t* table, uint16_t capacity, uint16_t storage) {
  uint16_t at = 0;
  while (table[at] != 0) {
    FUZZ_CHECK(table[at] >= 2 && table[at] <= 5);
    at = uint16_t(at + table[at] + 1);
    FUZZ_CHECK(at <= capacity);
  }
  for (uint16_t i = at; i < storage; ++i) FUZZ_CHECK(table[i] == 0);
}

// A second key that reading leaves as it is (no letter to fold).
static bool Canonical(uint16_t key) {
  uint8_t c = key & 0xFF;
  return c == 0 || !((c >= 'a' && c <= 'z') || (c >= 0x41 && c <= 0x5F));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  uint8_t storage[256] = {};
  uint16_t capacity = 0;
  uint8_t start = input.Byte() % 3;
  if (start == 0) {
    capacity = input.Byte() % 200;
  } else if (start == 1) {
    ResetPickList();
    std::memcpy(storage, ThePickList().key_table, kPickKeyTableSize);
    capacity = kPickKeyTableCapacity;
  } else {
    std::memcpy(storage, TheEditKeyTable(), kEditKeyTableCapacity + 1);
    capacity = kEditKeyTableCapacity;
  }
  while (!input.Empty()) {
    uint8_t command = input.Byte(), count = input.Byte() % 4;
    uint16_t key1 = input.Word(), key2 = input.Word();
    uint8_t before[256];
    std::memcpy(before, storage, sizeof storage);
    bool added = AddKeyCommand(storage, capacity, command, count, key1, key2);
    if (!added) FUZZ_CHECK(std::memcmp(before, storage, sizeof storage) == 0);
    CheckTable(storage, capacity, sizeof storage);
    if (added && command != 0 && (count == 1 || Canonical(key2))) {
      std::vector<uint16_t> keys{key1};
      if (count == 2) keys.push_back(key2);
      FUZZ_CHECK(Lookup(storage, keys) == command);
    }
    Lookup(storage, {input.Word(), input.Word(), input.Word(), input.Word()});
  }
  return 0;
}
