#pragma once
// The colour an EGA shows for a 6-bit palette code: bits 0-2 add AAh to blue, green and red,
// bits 3-5 add 55h. Plain arithmetic, for the graphics device, the hosts and the converter.
#include <array>
#include <cstdint>

// Red, green and blue.
constexpr std::array<uint8_t, 3> EgaCodeRgb(uint8_t code) {
  const auto channel = [code](int primaryBit, int secondaryBit) {
    return static_cast<uint8_t>(((code >> primaryBit) & 1) * 0xAA + ((code >> secondaryBit) & 1) * 0x55);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// The same as 0xRRGGBB.
constexpr uint32_t EgaCodeToRgb(uint8_t code) {
  const std::array<uint8_t, 3> rgb = EgaCodeRgb(code);
  return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}
