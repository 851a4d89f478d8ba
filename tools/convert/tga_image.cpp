// TGA: colour-mapped (8 or 16-bit indices), true-colour (15, 16, 24, 32 bits) and grey (8 bits,
// 16 with alpha) pictures, plain or run-length, stored from either corner. Alpha is used where
// the descriptor says the pixels carry it.
#include <algorithm>
#include <array>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// The fixed header comes first; the id text, the colour map and the pixels follow in that order,
// and DecodeTga walks them with one offset that starts from this size.
constexpr size_t HeaderBytes = 18;

enum class Kind { Mapped, TrueColour, Grey };

// Turns one stored pixel or colour map entry into red, green, blue, alpha. The bytes are stored
// blue first, hence the reversed indices. The caller must have checked that bits is 15, 16, 24 or
// 32, since any other value is read as 32, and that p has all the bytes of the entry.
std::array<uint8_t, 4> Colour(const uint8_t* p, int bits, bool alpha) {
  switch (bits) {
    case 15:
    case 16: {
      const unsigned v = p[0] | p[1] << 8;
      // Widens five bits to eight by repeating the top bits at the bottom, so that full strength
      // stays full: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
      const auto five = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
      // The top bit counts as alpha only in 16-bit pixels whose descriptor declares it; then a
      // clear bit means fully transparent. In every other case the pixel is opaque.
      return {five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31),
              static_cast<uint8_t>(bits == 16 && alpha && !(v & 0x8000) ? 0 : 255)};
    }
    case 24: return {p[2], p[1], p[0], 255};
    default: return {p[2], p[1], p[0], alpha ? p[3] : uint8_t{255}};
  }
}

}  // namespace

void DecodeTga(Bytes file, RowSink& sink) {
  // TGA has no signature at its start, so a header that does not fit is reported as an unknown
  // format, not as a damaged TGA.
  const auto notTga = [] {
    throw ConvertError(
        "not an image in a format this program reads (PNG, JPEG, BMP, GIF, TGA, PCX, TIFF, WebP, PNM, QOI)");
  };
  if (file.size() < HeaderBytes) notTga();
  const size_t idLength = file[0];
  const int mapType = file[1], imageType = file[2];
  const size_t mapFirst = Le16(file, 3), mapLength = Le16(file, 5);
  const int mapBits = file[7];
  const int64_t width = Le16(file, 12), height = Le16(file, 14);
  const int bits = file[16], descriptor = file[17];
  const bool runLength = imageType >= 9;
  // Run-length types are the plain ones plus 8, so 9, 10 and 11 leave 1, 2 and 3. Other numbers
  // also get a kind here, 17 for example becoming Mapped, and are refused by typeKnown.
  const Kind kind = imageType % 8 == 1 ? Kind::Mapped : imageType % 8 == 2 ? Kind::TrueColour : Kind::Grey;
  // The header's fields must make sense together before the file counts as a TGA.
  const bool typeKnown = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                         imageType == 10 || imageType == 11;
  const bool bitsKnown = kind == Kind::Mapped       ? bits == 8 || bits == 16
                         : kind == Kind::TrueColour ? bits == 15 || bits == 16 || bits == 24 || bits == 32
                                                    : bits == 8 || bits == 16;
  // A true-colour or grey picture may still carry a map. It is read below like any other, which
  // also moves the offset past it to the pixels.
  const bool mapKnown =
      mapType == 0 ? kind != Kind::Mapped
                   : mapType == 1 && (mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32);
  if (!typeKnown || !bitsKnown || !mapKnown || (descriptor & 0xC0) != 0) notTga();
  CheckImageSize(width, height);
  // The low four bits count the alpha bits of a pixel. At zero, the fourth byte of a 32-bit pixel
  // is ignored.
  const bool alpha = (descriptor & 15) != 0;
  size_t at = HeaderBytes + idLength;
  std::vector<std::array<uint8_t, 4>> map;
  if (mapType == 1) {
    // Rounded up to whole bytes, so a 15-bit entry takes two.
    const size_t entryBytes = (static_cast<size_t>(mapBits) + 7) / 8;
    if (at + mapLength * entryBytes > file.size()) Truncated();
    for (size_t i = 0; i < mapLength; ++i) map.push_back(Colour(&file[at + i * entryBytes], mapBits, alpha));
    at += mapLength * entryBytes;
  }
  const size_t pixelBytes = (static_cast<size_t>(bits) + 7) / 8;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t imageBytes = w * h * pixelBytes;
  sink.Start(static_cast<int>(w), static_cast<int>(h));
  // The pixels as stored, run lengths undone.
  std::vector<uint8_t> expanded;
  const uint8_t* pixels = nullptr;
  if (!runLength) {
    // The id text can put the offset past the end of the file; the min then makes the remainder
    // zero, where a bare unsigned subtraction would wrap to a huge size.
    if (imageBytes > file.size() - std::min(at, file.size())) Truncated();
    pixels = file.data() + at;
  } else {
    // Grown with the data, so that a short file claiming a large picture costs only what it holds.
    expanded.reserve(std::min(imageBytes, file.size() * 4));
    while (expanded.size() < imageBytes) {
      if (at >= file.size()) Truncated();
      const uint8_t packet = file[at++];
      // The low seven bits hold the count less one: 0x82 is a run of three pixels. The byte count
      // is clipped to what the picture still needs, so a last packet that is too long cannot
      // overfill it. Packets may run on from one row into the next.
      const size_t count = (packet & 0x7Fu) + 1,
                   bytes = std::min(count * pixelBytes, imageBytes - expanded.size());
      if (packet & 0x80) {  // one pixel, repeated
        if (at + pixelBytes > file.size()) Truncated();
        // The remainder cycles through the bytes of the single stored pixel.
        for (size_t i = 0; i < bytes; ++i) expanded.push_back(file[at + i % pixelBytes]);
        at += pixelBytes;
      } else {  // that many pixels as they are
        // A packet must be present in full even when only part of it is used.
        if (at + count * pixelBytes > file.size()) Truncated();
        expanded.insert(expanded.end(), file.begin() + static_cast<ptrdiff_t>(at),
                        file.begin() + static_cast<ptrdiff_t>(at + bytes));
        at += count * pixelBytes;
      }
    }
    pixels = expanded.data();
  }
  const bool fromTop = descriptor & 0x20, fromRight = descriptor & 0x10;
  std::vector<uint8_t> rgba(w * 4);
  for (size_t y = 0; y < h; ++y) {
    // Without the top flag the first stored row is the bottom one: with three rows, y = 0 reads
    // stored row 2. The sink thus gets its rows from the top down.
    const uint8_t* row = pixels + (fromTop ? y : h - 1 - y) * w * pixelBytes;
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* p = row + (fromRight ? w - 1 - x : x) * pixelBytes;
      std::array<uint8_t, 4> c{};
      if (kind == Kind::Mapped) {
        const size_t index = bits == 8 ? p[0] : Le16(Bytes(p, 2), 0);
        // The first test keeps the subtraction from wrapping. A map of 4 entries starting at 16
        // accepts indices 16 to 19.
        if (index < mapFirst || index - mapFirst >= map.size())
          Damaged("a pixel's colour is not in the colour map");
        c = map[index - mapFirst];
      } else if (kind == Kind::Grey) {
        c = {p[0], p[0], p[0], bits == 16 && alpha ? p[1] : uint8_t{255}};
      } else {
        c = Colour(p, bits, alpha);
      }
      std::copy(c.begin(), c.end(), rgba.begin() + static_cast<ptrdiff_t>(4 * x));
    }
    sink.Row(rgba.data());
  }
}

}  // namespace convert::formats
