// Netpbm's PBM, PGM and PPM, as text (P1-P3) or binary (P4-P6), samples up to 16 bits scaled to
// 8; a bit that is set is black.
#include <array>
#include <string>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

bool Space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the header's and the text rasters' numbers, skipping white space and # comments.
class Numbers {
 public:
  Numbers(Bytes file, size_t at) : file_(file), at_(at) {}
  // Stops on the character after the number without consuming it, which DecodePnm relies on to
  // find where a binary raster begins.
  uint32_t Next(bool oneDigit = false) {
    for (;;) {
      if (at_ >= file_.size()) Truncated();
      if (file_[at_] == '#') {
        while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r') ++at_;
      } else if (Space(file_[at_])) {
        ++at_;
      } else {
        break;
      }
    }
    if (file_[at_] < '0' || file_[at_] > '9') Damaged("a number was expected");
    uint64_t value = 0;
    while (at_ < file_.size() && file_[at_] >= '0' && file_[at_] <= '9') {
      value = value * 10 + static_cast<uint64_t>(file_[at_++] - '0');
      // Checked after each digit, so value stays below 2^32 before the next multiplication and
      // cannot overflow its 64 bits.
      if (value > 0xFFFFFFFFu) Damaged("a number too large");
      if (oneDigit) break;  // a text bitmap's bits may stand without spaces between them
    }
    return static_cast<uint32_t>(value);
  }
  size_t At() const { return at_; }

 private:
  Bytes file_;
  size_t at_;
};

}  // namespace

void DecodePnm(Bytes file, RowSink& sink) {
  // Relies on the caller for a file of at least two bytes whose second is a digit from 1 to 6.
  const int kind = file[1] - '0';
  const bool bitmap = kind == 1 || kind == 4, colour = kind == 3 || kind == 6, text = kind <= 3;
  Numbers numbers(file, 2);
  const int64_t width = numbers.Next(), height = numbers.Next();
  const uint32_t top = bitmap ? 1 : numbers.Next();
  CheckImageSize(width, height);
  if (top == 0 || top > 65535) Damaged("the largest sample value is " + std::to_string(top));
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t channels = colour ? 3 : 1, sampleBytes = top > 255 ? 2 : 1;
  // Packed bitmap rows start on a whole byte: 10 pixels take 2 bytes, the last 6 bits unused.
  const size_t rowBytes = bitmap ? (w + 7) / 8 : w * channels * sampleBytes;
  // One white-space character ends a binary file's header.
  if (!text && (numbers.At() >= file.size() || !Space(file[numbers.At()]))) Truncated();
  // Skips exactly one character, since the first pixel bytes may themselves look like white space.
  const size_t at = numbers.At() + 1;
  // Testing at first keeps the subtraction from wrapping below zero. A short binary file thus
  // fails before the sink starts, a short text file only when its numbers run out.
  if (!text && (at > file.size() || h * rowBytes > file.size() - at)) Truncated();
  const auto scaled = [top](uint32_t v) {
    if (v > top) Damaged("a sample above the largest value");
    // Rounds to the nearest: with top 4, a sample of 2 gives (510 + 2) / 4 = 128. With top at most
    // 65535 the sum fits 32 bits.
    return static_cast<uint8_t>((v * 255 + top / 2) / top);
  };
  std::vector<uint8_t> rgba(w * 4);
  sink.Start(static_cast<int>(w), static_cast<int>(h));
  for (size_t y = 0; y < h; ++y) {
    // Text samples have no fixed width, so they are taken in file order from numbers instead of by
    // position.
    const uint8_t* row = text ? nullptr : file.data() + at + y * rowBytes;
    for (size_t x = 0; x < w; ++x) {
      std::array<uint8_t, 3> c{};
      for (size_t k = 0; k < channels; ++k) {
        uint32_t v = 0;
        if (bitmap) {
          // The leftmost pixel is the highest bit: for x = 2 the byte A0h is shifted right by 5,
          // giving 1.
          v = text ? numbers.Next(true) : (row[x / 8] >> (7 - x % 8)) & 1u;
          if (v > 1) Damaged("a bit that is neither 0 nor 1");
          // Turns a set bit into sample 0, so that scaled gives 0 for black and 255 for white.
          v = 1 - v;
        } else if (text) {
          v = numbers.Next();
        } else {
          const uint8_t* s = row + (x * channels + k) * sampleBytes;
          // Two-byte samples store the high byte first.
          v = sampleBytes == 2 ? uint32_t{s[0]} << 8 | s[1] : s[0];
        }
        c[k] = scaled(v);
      }
      if (channels == 1) c[1] = c[2] = c[0];
      rgba[4 * x] = c[0], rgba[4 * x + 1] = c[1], rgba[4 * x + 2] = c[2], rgba[4 * x + 3] = 255;
    }
    sink.Row(rgba.data());
  }
}

}  // namespace convert::formats
