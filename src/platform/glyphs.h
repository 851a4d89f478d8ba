#pragma once
// Code page 437 glyphs, one byte a row with bit 7 the leftmost pixel; generated at build time.
#include <array>
#include <cstdint>

extern const std::array<std::array<uint8_t, 8>, 256> Glyphs8x8;
extern const std::array<std::array<uint8_t, 14>, 256> Glyphs8x14;
