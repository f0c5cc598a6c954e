// The smaller, the larger, and a value held within bounds, for the small
// numbers of screen places and item counts.
#pragma once

#include <cstdint>

namespace kintu {

constexpr uint16_t Min(uint16_t a, uint16_t b) { return a < b ? a : b; }
constexpr uint16_t Max(uint16_t a, uint16_t b) { return a > b ? a : b; }

// value within low and high, as a screen row or column.
constexpr uint8_t Clamp(int value, int low, int high) {
  return static_cast<uint8_t>(value < low ? low : value > high ? high : value);
}

}  // namespace kintu
