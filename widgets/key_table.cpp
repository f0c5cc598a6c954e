#include "widgets/key_table.h"

namespace kintu {
namespace {

// Two keys of two bytes each is the longest sequence an entry can bind.
constexpr uint8_t kMaxKeyBytes = 4;
constexpr uint8_t kDisabledByte = 0xFF;

struct KeyBytes {
  uint8_t bytes[kMaxKeyBytes + 2] = {};
  uint8_t count = 0;
};

// A key with a character is that byte; a key without one is 0 and its scan code.
void AppendKey(KeyBytes* keys, uint16_t code, bool fold) {
  uint8_t character = static_cast<uint8_t>(code & 0xFF);
  if (character == 0) {
    keys->bytes[keys->count++] = 0;
    keys->bytes[keys->count++] = static_cast<uint8_t>(code >> 8);
    return;
  }
  if (fold) {
    // Later keys of a sequence: r, R and Ctrl-R all become Ctrl-R.
    if (character >= 'a' && character <= 'z') character = static_cast<uint8_t>(character - 0x20);
    if (character >= 0x41 && character <= 0x5F) character = static_cast<uint8_t>(character - 0x40);
  }
  keys->bytes[keys->count++] = character;
}

// A disabled entry keeps its place but must never match, not even a typed
// character FFh or a prefix of one.
bool Disabled(const uint8_t* entry) {
  uint8_t key_bytes = static_cast<uint8_t>(entry[0] - 1);
  if (entry[key_bytes + 1] != 0) return false;
  for (uint8_t i = 1; i <= key_bytes; ++i) {
    if (entry[i] != kDisabledByte) return false;
  }
  return true;
}

// The first entry whose key bytes agree with keys over the shorter of the two
// lengths; its offset, or -1 when none does.
int32_t FindEntry(const uint8_t* table, const KeyBytes& keys) {
  for (int32_t at = 0; table[at] != 0; at += table[at] + 1) {
    const uint8_t* entry = table + at;
    if (Disabled(entry)) continue;
    uint8_t key_bytes = static_cast<uint8_t>(entry[0] - 1);
    uint8_t shorter = key_bytes < keys.count ? key_bytes : keys.count;
    bool agrees = true;
    for (uint8_t i = 0; i < shorter && agrees; ++i) agrees = entry[1 + i] == keys.bytes[i];
    if (agrees) return at;
  }
  return -1;
}

int32_t EndMark(const uint8_t* table) {
  int32_t at = 0;
  while (table[at] != 0) at += table[at] + 1;
  return at;
}

// The first free slot (command 0) with room for exactly count key bytes, else
// the end mark.
int32_t PlaceFor(const uint8_t* table, uint8_t count) {
  for (int32_t at = 0; table[at] != 0; at += table[at] + 1) {
    if (table[at] == count + 1 && table[at + table[at]] == 0) return at;
  }
  return EndMark(table);
}

}  // namespace

uint8_t ReadCommand(const uint8_t* table, ReadKeyFunction read_key, uint16_t* key) {
  KeyBytes keys;
  for (;;) {
    *key = read_key();
    AppendKey(&keys, *key, keys.count > 0);
    int32_t at = FindEntry(table, keys);
    if (at < 0) break;
    uint8_t key_bytes = static_cast<uint8_t>(table[at] - 1);
    if (key_bytes == keys.count) return table[at + table[at]];
    // A longer entry means the keys so far begin a sequence; anything else
    // (an entry shorter than what was typed) binds nothing.
    if (key_bytes < keys.count || keys.count >= kMaxKeyBytes) break;
  }
  if (keys.count == 1 && keys.bytes[0] >= 0x20 && keys.bytes[0] != 0x7F) return 1;
  return 0;
}

bool AddKeyCommand(uint8_t* table, uint16_t capacity, uint8_t command, uint8_t key_count,
                   uint16_t key1, uint16_t key2) {
  if (key_count != 1 && key_count != 2) return false;
  KeyBytes keys;
  AppendKey(&keys, key1, false);
  if (key_count == 2) AppendKey(&keys, key2, false);

  int32_t at = FindEntry(table, keys);
  if (at >= 0) {
    // The same sequence is rebound in place; a longer or shorter one would
    // shadow or be shadowed by the bound sequence.
    if (table[at] - 1 != keys.count) return false;
    if (command == 0) {
      for (uint8_t i = 1; i <= keys.count; ++i) table[at + i] = kDisabledByte;
    }
    table[at + table[at]] = command;
    return true;
  }

  at = PlaceFor(table, keys.count);
  // The byte at capacity stays 0, so the end mark is never overwritten.
  if (at > capacity || capacity - at < keys.count + 2) return false;
  table[at] = static_cast<uint8_t>(keys.count + 1);
  for (uint8_t i = 0; i < keys.count; ++i) table[at + 1 + i] = keys.bytes[i];
  table[at + 1 + keys.count] = command;
  return true;
}

}  // namespace kintu
