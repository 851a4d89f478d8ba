#pragma once
// A register holds a 16-bit word; the mouse driver's positions, ranges and counts are signed in it.
#include <cstdint>

// The word a register holds for a value: the value modulo 2^16, two's complement for a negative one.
constexpr uint16_t Word(int value) { return static_cast<uint16_t>(value); }
// The signed value of a register's word.
constexpr int Signed(uint16_t word) { return static_cast<int16_t>(word); }
