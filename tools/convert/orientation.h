#pragma once
// The orientation a camera writes into a photo's EXIF data, and the rows of an image turned
// upright by it, as a photo viewer shows them.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image_reader.h"

namespace convert {

// EXIF's Orientation (tag 274 of the first image directory) in a TIFF-structured block,
// starting at its byte order mark; 1 (upright) when the block has none or a value outside 1-8.
int ExifOrientation(std::span<const uint8_t> tiff);
// The same from a JPEG APP1 or WebP EXIF payload, which may start with "Exif\0\0".
int ExifPayloadOrientation(std::span<const uint8_t> payload);

// The same from a WebP file's EXIF chunk (an extended file's); 1 when it has none.
int WebpOrientation(std::span<const uint8_t> file);

// Whether an orientation lays the stored rows out as columns (5-8), swapping width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Passes rows to the sink turned upright: at once for 1 and 2 (a row mirrored), otherwise kept
// until the last row has come, then handed on in the upright order.
class OrientedRows {
 public:
  OrientedRows(RowSink& sink, int orientation);
  void Start(int width, int height);
  void Row(const uint8_t* rgba);
  // Hands on the kept rows; call after the last row.
  void Finish();

 private:
  RowSink& sink_;
  int orientation_;
  int width_ = 0, height_ = 0, rowsIn_ = 0;
  std::vector<uint8_t> row_;
  std::unique_ptr<uint8_t[]> kept_;
};

}  // namespace convert
