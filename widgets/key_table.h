// Key tables: bytes of entries that bind keys and two-key sequences to 8-bit
// commands. An entry is L (key bytes + 1), the key bytes, the command; a
// length byte 0 ends the table. A key with character 0 takes two bytes, 0
// and its scan code; any other key its character.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kintu {

// A row of a built-in key table: the command and one key, or a sequence of
// two, by their key codes.
template <typename Command>
struct KeyRow {
  Command command;
  uint16_t key1;
  uint16_t key2 = 0;  // none
};

// The bytes of a built-in table, made from its rows at compile time.
template <size_t kSize>
struct KeyTableBytes {
  uint8_t bytes[kSize] = {};
};

// A key with a character is that byte; one without is 0 and its scan code.
constexpr uint8_t KeyByteCount(uint16_t key) { return (key & 0xFF) == 0 ? 2 : 1; }

template <typename Command, size_t kRows>
constexpr size_t KeyTableLength(const KeyRow<Command> (&rows)[kRows]) {
  size_t length = 0;
  for (const KeyRow<Command>& row : rows) {
    length += 2u + KeyByteCount(row.key1) + (row.key2 != 0 ? KeyByteCount(row.key2) : 0u);
  }
  return length;
}

// The rows as entries in their order, zeros behind them; kSize must leave
// room for the end mark (static_assert KeyTableLength(rows) < kSize).
template <size_t kSize, typename Command, size_t kRows>
constexpr KeyTableBytes<kSize> BuildKeyTable(const KeyRow<Command> (&rows)[kRows]) {
  KeyTableBytes<kSize> table;
  size_t at = 0;
  auto put_key = [&](uint16_t key) {
    if (KeyByteCount(key) == 2) table.bytes[at++] = 0;
    table.bytes[at++] = static_cast<uint8_t>(KeyByteCount(key) == 2 ? key >> 8 : key & 0xFF);
  };
  for (const KeyRow<Command>& row : rows) {
    table.bytes[at++] = static_cast<uint8_t>(
        1 + KeyByteCount(row.key1) + (row.key2 != 0 ? KeyByteCount(row.key2) : 0));
    put_key(row.key1);
    if (row.key2 != 0) put_key(row.key2);
    table.bytes[at++] = static_cast<uint8_t>(row.command);
  }
  return table;
}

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
