/*
 * Finds the orientation in EXIF data and turns an image's rows upright. The WebP function walks
 * the file's chunks to the EXIF payload, the payload function drops an optional prefix, and the
 * TIFF parser reads the tag from what is left. OrientedRows needs Start, then Row once for each
 * stored row, then Finish; for orientations 3 to 8 the sink gets its rows only in Finish.
 */
#include "orientation.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace convert {

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;

}  // namespace

int ExifOrientation(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  // Bytes 01 12 read as 0x0112 in an MM block but 0x1201 in an II block. Neither lambda checks
  // bounds, so callers must check the offset first.
  const auto word = [&](size_t at) -> uint32_t {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  const auto dword = [&](size_t at) -> uint32_t {
    return little ? word(at) | word(at + 2) << 16 : word(at) << 16 | word(at + 2);
  };
  if (word(2) != 42) return 1;
  const size_t directory = dword(4);
  // The size is at least 8 here, so the subtraction cannot wrap, and two bytes remain for the
  // entry count.
  if (directory > tiff.size() - 2) return 1;
  const size_t entries = word(directory);
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = directory + 2 + 12 * i;
    if (at > tiff.size() - 12) return 1;
    if (word(at) != OrientationTag) continue;
    if (word(at + 2) != ShortType || dword(at + 4) != 1) return 1;
    // A single short fills the first two bytes of the four-byte value field in either byte order,
    // so a dword read would be wrong for MM.
    const uint32_t value = word(at + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

int ExifPayloadOrientation(std::span<const uint8_t> payload) {
  static constexpr uint8_t Mark[] = {'E', 'x', 'i', 'f', 0, 0};
  if (payload.size() >= sizeof Mark && std::equal(std::begin(Mark), std::end(Mark), payload.begin()))
    payload = payload.subspan(sizeof Mark);
  return ExifOrientation(payload);
}

int WebpOrientation(std::span<const uint8_t> file) {
  const auto le32 = [&](size_t at) {
    return static_cast<size_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                               uint32_t{file[at + 3]} << 24);
  };
  for (size_t at = 12; at + 8 <= file.size();) {
    const size_t length = le32(at + 4);
    // Compared by subtraction, which the loop condition keeps from wrapping, so a huge length
    // cannot overflow a sum.
    if (length > file.size() - at - 8) return 1;
    if (std::equal(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at) + 4, "EXIF"))
      return ExifPayloadOrientation(file.subspan(at + 8, length));
    // Chunks are padded to an even length: a length of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + length + (length & 1);
  }
  return 1;
}

OrientedRows::OrientedRows(RowSink& sink, int orientation) : sink_(sink), orientation_(orientation) {}

void OrientedRows::Start(int width, int height) {
  width_ = width, height_ = height;
  if (SwapsSides(orientation_))
    sink_.Start(height, width);
  else
    sink_.Start(width, height);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  if (orientation_ == 2) row_.resize(rowBytes);
  // Left uncleared: every row is written before any is read.
  if (orientation_ >= 3)
    kept_ = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * static_cast<size_t>(height));
}

void OrientedRows::Row(const uint8_t* rgba) {
  const size_t w = static_cast<size_t>(width_);
  if (orientation_ <= 1 || orientation_ > 8) {
    sink_.Row(rgba);
  } else if (orientation_ == 2) {
    for (size_t x = 0; x < w; ++x) std::memcpy(&row_[4 * x], rgba + 4 * (w - 1 - x), 4);
    sink_.Row(row_.data());
  } else {
    std::memcpy(kept_.get() + static_cast<size_t>(rowsIn_) * w * 4, rgba, w * 4);
  }
  ++rowsIn_;
}

void OrientedRows::Finish() {
  // Must come before kept_ is read, because rows that never came would be uninitialized memory.
  if (rowsIn_ != height_) throw std::logic_error("oriented rows: rows missing");
  if (orientation_ < 3 || orientation_ > 8) return;
  const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);
  const bool swap = SwapsSides(orientation_);
  const size_t outWidth = swap ? h : w, outHeight = swap ? w : h;
  std::vector<uint8_t> out(outWidth * 4);
  // For each upright pixel (u, v), the stored pixel (x, y) it shows.
  for (size_t v = 0; v < outHeight; ++v) {
    for (size_t u = 0; u < outWidth; ++u) {
      size_t x = 0, y = 0;
      // With orientation 6 and 3 x 2 stored pixels, the output is 2 x 3 and its top left pixel (0,
      // 0) comes from stored (0, 1), the bottom left.
      switch (orientation_) {
        case 3: x = w - 1 - u, y = h - 1 - v; break;  // turned half round
        case 4: x = u, y = h - 1 - v; break;          // upside down mirror
        case 5: x = v, y = u; break;                  // mirrored along the main diagonal
        case 6: x = v, y = h - 1 - u; break;          // stored turned a quarter to the left
        case 7: x = w - 1 - v, y = h - 1 - u; break;  // mirrored along the other diagonal
        default: x = w - 1 - v, y = u; break;         // 8: stored turned a quarter to the right
      }
      // The offset steps by the stored width w, not outWidth, since kept_ holds the rows as they
      // came.
      std::memcpy(&out[4 * u], kept_.get() + (y * w + x) * 4, 4);
    }
    sink_.Row(out.data());
  }
  kept_.reset();
}

}  // namespace convert
