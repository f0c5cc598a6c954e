// Key tables: bytes of entries that bind keys and two-key sequences to 8-bit
// commands. An entry is L (key bytes + 1), the key bytes, the command; a
// length byte 0 ends the table. A key with character 0 takes two bytes, 0
// and its scan code; any other key its character.
#pragma once

#include <cstdint>

namespace kintu {

using ReadKeyFunction = uint16_t (*)();

// Reads keys until they form a bound sequence or none; the command, 1 for an
// ordinary character, else 0. *key holds the last key code read.
uint8_t ReadCommand(const uint8_t* table, ReadKeyFunction read_key, uint16_t* key);

// Binds key1 (and key2 when key_count is 2) to command, 0 disabling it.
// False, with the table unchanged, for a bad count, a shadowing sequence or
// no room within capacity bytes.
bool AddKeyCommand(uint8_t* table, uint16_t capacity, uint8_t command, uint8_t key_count,
                   uint16_t key1, uint16_t key2);

}  // namespace kintu
