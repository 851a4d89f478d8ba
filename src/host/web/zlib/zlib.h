#pragma once
// The one zlib call the game makes, CRC-32, for the browser build, which has no zlib port: the
// same function and types, so the game's source builds unchanged.
#include <cstddef>

using uInt = unsigned int;
using uLong = unsigned long;
using Bytef = unsigned char;
#define Z_NULL nullptr

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320) of len bytes, continuing crc;
// a null buf gives the starting value 0.
extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len);
