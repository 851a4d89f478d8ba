// QOI ("Quite OK Image"): its six operations decoded row by row, and the end mark checked, so that
// a file cut anywhere is noticed.
#include <array>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

constexpr size_t HeaderBytes = 14;
constexpr std::array<uint8_t, 8> EndMark = {0, 0, 0, 0, 0, 0, 0, 1};

uint32_t Be32(Bytes b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

void DecodeQoi(Bytes file, RowSink& sink) {
  if (file.size() < HeaderBytes) Truncated();
  const int64_t width = Be32(file, 4), height = Be32(file, 8);
  const int channels = file[12];
  if (channels != 3 && channels != 4) Damaged("a QOI file of " + std::to_string(channels) + " channels");
  CheckImageSize(width, height);
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::array<std::array<uint8_t, 4>, 64> seen{};
  std::array<uint8_t, 4> pixel = {0, 0, 0, 255};
  size_t at = HeaderBytes, run = 0;
  const auto next = [&] {
    if (at >= file.size()) Truncated();
    return file[at++];
  };
  std::vector<uint8_t> rgba(w * 4);
  sink.Start(static_cast<int>(w), static_cast<int>(h));
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      if (run > 0) {
        --run;
      } else {
        const uint8_t op = next();
        if (op == 0xFE || op == 0xFF) {  // the channels as they are
          pixel[0] = next(), pixel[1] = next(), pixel[2] = next();
          if (op == 0xFF) pixel[3] = next();
        } else if ((op & 0xC0) == 0x00) {  // a colour seen before
          pixel = seen[op];
        } else if ((op & 0xC0) == 0x40) {  // small differences, each -2..1
          pixel[0] = static_cast<uint8_t>(pixel[0] + ((op >> 4) & 3) - 2);
          pixel[1] = static_cast<uint8_t>(pixel[1] + ((op >> 2) & 3) - 2);
          pixel[2] = static_cast<uint8_t>(pixel[2] + (op & 3) - 2);
        } else if ((op & 0xC0) == 0x80) {  // green's difference, red's and blue's beside it
          const uint8_t second = next();
          const int green = (op & 0x3F) - 32;
          pixel[0] = static_cast<uint8_t>(pixel[0] + green - 8 + ((second >> 4) & 15));
          pixel[1] = static_cast<uint8_t>(pixel[1] + green);
          pixel[2] = static_cast<uint8_t>(pixel[2] + green - 8 + (second & 15));
        } else {  // this pixel again, and as many more as the low bits say
          run = op & 0x3Fu;
        }
        seen[(pixel[0] * 3u + pixel[1] * 5u + pixel[2] * 7u + pixel[3] * 11u) % 64] = pixel;
      }
      rgba[4 * x] = pixel[0], rgba[4 * x + 1] = pixel[1], rgba[4 * x + 2] = pixel[2];
      rgba[4 * x + 3] = channels == 4 ? pixel[3] : uint8_t{255};
    }
    sink.Row(rgba.data());
  }
  for (uint8_t mark : EndMark) {
    if (next() != mark) Damaged("the end mark is missing");
  }
}

}  // namespace convert::formats
