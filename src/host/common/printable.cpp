/*
 * Works byte by byte, so a UTF-8 letter stored as C3 A9 comes out as \xC3\xA9.
 */
#include "host/common/printable.h"

#include <cstdio>

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      shown += c;
    } else {
      // Four characters and the terminating zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      shown += escaped;
    }
  }
  return shown;
}
