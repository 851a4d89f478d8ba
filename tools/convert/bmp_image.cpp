// BMP: the OS/2 and Windows headers; 1, 2, 4 and 8 bits through a palette, run-length 4 and 8
// bits, 16 and 32 bits with default or given channel masks, 24 bits. A fourth channel that is
// zero everywhere (as most writers leave it) counts as opaque.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <memory>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

enum Compression : uint32_t { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// One channel of a packed pixel, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  Channel() = default;
  explicit Channel(uint32_t m) : mask(m) {
    if (!mask) return;
    shift = std::countr_zero(mask);
    bits = std::bit_width(mask >> shift);
  }
  uint8_t Of(uint32_t pixel) const {
    if (!mask) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    // Fewer bits are repeated down to fill the byte, so that all ones become FFh.
    uint32_t byte = value << (8 - bits);
    for (int filled = bits; filled < 8; filled *= 2) byte |= byte >> filled;
    return static_cast<uint8_t>(byte);
  }
};

struct BmpLayout {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = Plain;
  std::array<Channel, 4> channels{};  // red, green, blue, alpha
  std::vector<std::array<uint8_t, 4>> palette;
};

BmpLayout ReadHeaders(Bytes file) {
  if (file.size() < 18) Truncated();
  const uint32_t headerSize = Le32(file, 14);
  BmpLayout bmp;
  size_t paletteAt = 14 + static_cast<size_t>(headerSize), entryBytes = 4;
  uint32_t colours = 0;
  if (headerSize == 12) {
    if (file.size() < 26) Truncated();
    bmp.width = Le16(file, 18);
    bmp.height = Le16(file, 20);
    bmp.bitCount = Le16(file, 24);
    entryBytes = 3;
  } else if (headerSize >= 40 && headerSize <= 1024) {
    if (file.size() < 54) Truncated();
    bmp.width = static_cast<int32_t>(Le32(file, 18));
    const int64_t height = static_cast<int32_t>(Le32(file, 22));
    bmp.topDown = height < 0;
    bmp.height = height < 0 ? -height : height;
    bmp.bitCount = Le16(file, 28);
    bmp.compression = Le32(file, 30);
    colours = Le32(file, 46);
    if (bmp.compression == BitFields || bmp.compression == AlphaBitFields) {
      // The masks follow the short header, or are its next fields in a longer one (alpha from 56 bytes on).
      const size_t count = headerSize == 40   ? (bmp.compression == AlphaBitFields ? 4 : 3)
                           : headerSize >= 56 ? 4
                                              : 3;
      if (headerSize == 40) paletteAt += 4 * count;
      if (file.size() < 54 + 4 * count) Truncated();
      for (size_t i = 0; i < count; ++i) bmp.channels[i] = Channel(Le32(file, 54 + 4 * i));
    }
  } else {
    Unsupported("a BMP header of " + std::to_string(headerSize) + " bytes");
  }
  CheckImageSize(bmp.width, bmp.height);
  const int bits = bmp.bitCount;
  const uint32_t c = bmp.compression;
  const bool known = (c == Plain && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 ||
                                     bits == 24 || bits == 32)) ||
                     (c == Rle8 && bits == 8 && !bmp.topDown) || (c == Rle4 && bits == 4 && !bmp.topDown) ||
                     ((c == BitFields || c == AlphaBitFields) && (bits == 16 || bits == 32));
  if (!known) {
    Unsupported("BMP of " + std::to_string(bits) + " bits a pixel, compression " + std::to_string(c));
  }
  if (c == Plain && bits == 16) bmp.channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()};
  if (c == Plain && bits == 32) {
    bmp.channels = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel(0xFF000000)};
  }
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    const size_t count = colours == 0 || colours > most ? most : colours;
    if (paletteAt + count * entryBytes > file.size()) Truncated();
    for (size_t i = 0; i < count; ++i) {
      const size_t at = paletteAt + i * entryBytes;
      bmp.palette.push_back({file[at + 2], file[at + 1], file[at], 255});
    }
  }
  return bmp;
}

const std::array<uint8_t, 4>& PaletteEntry(const BmpLayout& bmp, uint32_t index) {
  if (index >= bmp.palette.size()) Damaged("a pixel's colour is not in the palette");
  return bmp.palette[index];
}

struct FreeMemory {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Indices = std::unique_ptr<uint8_t[], FreeMemory>;

// The run-length codes into one colour index a pixel, image rows from the top. Pixels the codes
// skip keep index 0; the memory is cleared by the system as it is first touched.
Indices DecodeRunLengths(Bytes file, size_t at, const BmpLayout& bmp) {
  const size_t width = static_cast<size_t>(bmp.width), height = static_cast<size_t>(bmp.height);
  Indices indices(static_cast<uint8_t*>(std::calloc(width * height, 1)));
  if (!indices) throw std::bad_alloc();
  const bool four = bmp.compression == Rle4;
  size_t x = 0, y = 0;  // y counts from the bottom row, as the codes do
  const auto put = [&](uint8_t index) {
    if (x < width && y < height) indices[(height - 1 - y) * width + x] = index;
    ++x;
  };
  while (y < height) {
    if (at + 2 > file.size()) Truncated();
    const uint8_t count = file[at], value = file[at + 1];
    at += 2;
    if (count > 0) {
      // A run: one index, or two alternating for 4 bits; nothing past the row's end is kept.
      for (int i = 0; i < count && x < width; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (at + 2 > file.size()) Truncated();
      x += file[at];
      y += file[at + 1];
      at += 2;
    } else {  // that many indices as they are, padded to an even count of bytes
      const size_t bytes = four ? (value + 1u) / 2 : value;
      if (at + bytes > file.size()) Truncated();
      for (int i = 0; i < value; ++i) {
        const uint8_t b = file[at + (four ? i / 2 : i)];
        put(four ? (i % 2 ? b & 15 : b >> 4) : b);
      }
      at += bytes + bytes % 2;
    }
  }
  return indices;
}

}  // namespace

void DecodeBmp(Bytes file, RowSink& sink) {
  const BmpLayout bmp = ReadHeaders(file);
  const size_t dataAt = Le32(file, 10);
  const size_t width = static_cast<size_t>(bmp.width), height = static_cast<size_t>(bmp.height);
  std::vector<uint8_t> rgba(width * 4);
  if (bmp.compression == Rle8 || bmp.compression == Rle4) {
    if (dataAt > file.size()) Truncated();
    sink.Start(static_cast<int>(width), static_cast<int>(height));
    const Indices indices = DecodeRunLengths(file, dataAt, bmp);
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < width; ++x) {
        const auto& entry = PaletteEntry(bmp, indices[y * width + x]);
        std::copy(entry.begin(), entry.end(), rgba.begin() + static_cast<ptrdiff_t>(4 * x));
      }
      sink.Row(rgba.data());
    }
    return;
  }
  const int bits = bmp.bitCount;
  const size_t stride = (width * static_cast<size_t>(bits) + 31) / 32 * 4;
  // The last row may lack its padding.
  const size_t lastRowBytes = (width * static_cast<size_t>(bits) + 7) / 8;
  if (dataAt > file.size() || (height - 1) * stride + lastRowBytes > file.size() - dataAt) Truncated();
  const auto rowData = [&](size_t y) {
    return file.data() + dataAt + (bmp.topDown ? y : height - 1 - y) * stride;
  };
  const auto packed = [&](const uint8_t* row, size_t x) {
    return bits == 16 ? uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8
                      : Le32(Bytes(row, 4 * width), 4 * x);
  };
  // Pixels whose fourth channel is zero everywhere are opaque: most writers leave it so.
  bool useAlpha = false;
  if (bits >= 16 && bmp.channels[3].mask) {
    for (size_t y = 0; y < height && !useAlpha; ++y) {
      for (size_t x = 0; x < width && !useAlpha; ++x)
        useAlpha = bmp.channels[3].Of(packed(rowData(y), x)) != 0;
    }
  }
  sink.Start(static_cast<int>(width), static_cast<int>(height));
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = rowData(y);
    for (size_t x = 0; x < width; ++x) {
      uint8_t* out = &rgba[4 * x];
      if (bits <= 8) {
        const size_t bit = x * static_cast<size_t>(bits);
        const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        const auto& entry = PaletteEntry(bmp, index);
        std::copy(entry.begin(), entry.end(), out);
      } else if (bits == 24) {
        out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x], out[3] = 255;
      } else {
        const uint32_t pixel = packed(row, x);
        out[0] = bmp.channels[0].Of(pixel), out[1] = bmp.channels[1].Of(pixel),
        out[2] = bmp.channels[2].Of(pixel);
        out[3] = useAlpha ? bmp.channels[3].Of(pixel) : 255;
      }
    }
    sink.Row(rgba.data());
  }
}

}  // namespace convert::formats
