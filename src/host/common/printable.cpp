#include "host/common/printable.h"

#include <cstdint>
#include <cstdio>

namespace {

void Escape(std::string& shown, unsigned char b) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
  shown += escaped;
}

// The length of the well-formed UTF-8 sequence of a character beyond ASCII at the start of
// bytes, with the character; 0 when the bytes there are no such sequence.
size_t Utf8Sequence(std::string_view bytes, uint32_t& character) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t length = 0;
  uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80, character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, character = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    character = character << 6 | (next & 0x3F);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return 0;
  return length;
}

// Controls, the line and paragraph separators and the marks that turn the text's direction, which
// would let a name disguise what follows it.
bool Shown(uint32_t character) {
  if (character <= 0x9F) return false;
  if (character == 0x061C || character == 0x200E || character == 0x200F) return false;
  if (character >= 0x2028 && character <= 0x202E) return false;
  if (character >= 0x2066 && character <= 0x2069) return false;
  return character != 0xFEFF;
}

}  // namespace

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F)
      shown += c;
    else
      Escape(shown, b);
  }
  return shown;
}

std::string PrintableText(std::string_view bytes) {
  std::string shown;
  size_t at = 0;
  while (at < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    if (b < 0x80) {
      shown += Printable(bytes.substr(at, 1));
      ++at;
      continue;
    }
    uint32_t character = 0;
    const size_t length = Utf8Sequence(bytes.substr(at), character);
    if (length == 0) {
      Escape(shown, b);
      ++at;
      continue;
    }
    if (Shown(character))
      shown += bytes.substr(at, length);
    else
      shown += Printable(bytes.substr(at, length));
    at += length;
  }
  return shown;
}
