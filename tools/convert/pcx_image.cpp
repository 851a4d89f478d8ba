// PCX: 1-bit planes (one to four, the header's 16 colours; one plane is black and white), 2 and
// 4-bit pixels in one plane, 8-bit pixels with the 256 colours at the file's end, and three
// 8-bit planes of red, green and blue; run-length or plain scan lines.
#include <algorithm>
#include <array>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// Reads the header, settles on one of four pixel layouts and sends the picture to the sink row by
// row. For each row the bytes of all planes are unpacked one after another into one buffer, by a
// loop that serves plain and run-length data alike, and the pixels are then looked up in a palette
// or joined from three planes. The position in the file and the unfinished run carry over between
// rows, so rows can only be decoded in order.
constexpr size_t HeaderBytes = 128;
constexpr size_t EndPaletteBytes = 1 + 256 * 3;

}  // namespace

void DecodePcx(Bytes file, RowSink& sink) {
  if (file.size() < HeaderBytes) Truncated();
  const bool runLength = file[2] == 1;
  const int bits = file[3], planes = file[65];
  const size_t lineBytes = Le16(file, 66);
  // The header gives the first and last column, both included: 0 to 639 makes 640. In 64 bits a
  // reversed pair comes out zero or negative, which CheckImageSize refuses.
  const int64_t width = int64_t{Le16(file, 8)} - Le16(file, 4) + 1;
  const int64_t height = int64_t{Le16(file, 10)} - Le16(file, 6) + 1;
  const bool planar = bits == 1 && planes >= 1 && planes <= 4;
  const bool packed = (bits == 2 || bits == 4) && planes == 1;
  const bool mapped = bits == 8 && planes == 1, rgb = bits == 8 && planes == 3;
  if (!planar && !packed && !mapped && !rgb) {
    Unsupported("PCX of " + std::to_string(planes) + " planes of " + std::to_string(bits) + " bits");
  }
  CheckImageSize(width, height);
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  // Longer lines are padding and are allowed. Ten 1-bit pixels need (10 + 7) / 8 = 2 bytes; with
  // fewer, the pixel loop would index outside its plane.
  if (lineBytes < (w * static_cast<size_t>(bits) + 7) / 8) Damaged("scan lines shorter than the picture");
  std::vector<std::array<uint8_t, 4>> palette;
  size_t end = file.size();
  if (mapped) {
    if (file.size() < HeaderBytes + EndPaletteBytes || file[file.size() - EndPaletteBytes] != 12) {
      Damaged("the 256 colours at the end of the file are missing");
    }
    // The pixel data must stop before the palette, or a short file would have its colours read as
    // pixels.
    end -= EndPaletteBytes;
    for (size_t i = 0; i < 256; ++i) {
      const size_t at = end + 1 + 3 * i;
      palette.push_back({file[at], file[at + 1], file[at + 2], 255});
    }
  } else if (planar && planes == 1) {
    palette = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  } else {
    for (size_t i = 0; i < 16; ++i)
      palette.push_back({file[16 + 3 * i], file[17 + 3 * i], file[18 + 3 * i], 255});
  }
  const size_t planeCount = static_cast<size_t>(planes);
  std::vector<uint8_t> line(planeCount * lineBytes), rgba(w * 4);
  size_t at = HeaderBytes, runLeft = 0;
  uint8_t runValue = 0;
  sink.Start(static_cast<int>(w), static_cast<int>(h));
  for (size_t y = 0; y < h; ++y) {
    // A run that a writer carried past the end of a scan line goes on into the next one.
    for (size_t filled = 0; filled < line.size();) {
      if (runLeft == 0) {
        if (at >= end) Truncated();
        const uint8_t b = file[at++];
        if (runLength && (b & 0xC0) == 0xC0) {
          if (at >= end) Truncated();
          // The low six bits are the count: C5h 07h stands for five bytes of 07h. A count of zero
          // adds nothing, and the loop goes on to the next code.
          runLeft = b & 0x3Fu;
          runValue = file[at++];
          continue;
        }
        runLeft = 1;
        runValue = b;
      }
      const size_t n = std::min(runLeft, line.size() - filled);
      std::fill_n(line.begin() + static_cast<ptrdiff_t>(filled), n, runValue);
      filled += n;
      runLeft -= n;
    }
    for (size_t x = 0; x < w; ++x) {
      std::array<uint8_t, 4> c{};
      if (rgb) {
        c = {line[x], line[lineBytes + x], line[2 * lineBytes + x], 255};
      } else if (mapped) {
        c = palette[line[x]];
      } else if (planar) {
        size_t index = 0;
        // Plane p supplies bit p of the colour number, the leftmost pixel being the top bit of its
        // byte. Bits 1, 0, 1 in planes 0 to 2 give colour 5.
        for (size_t p = 0; p < planeCount; ++p)
          index |= ((line[p * lineBytes + x / 8] >> (7 - x % 8)) & 1u) << p;
        c = palette[index];
      } else {
        const size_t bit = x * static_cast<size_t>(bits);
        // With 2-bit pixels, x = 1 starts at bit 2 and is shifted down by 8 - 2 - 2 = 4 before the
        // mask.
        c = palette[(line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)];
      }
      std::copy(c.begin(), c.end(), rgba.begin() + static_cast<ptrdiff_t>(4 * x));
    }
    sink.Row(rgba.data());
  }
}

}  // namespace convert::formats
