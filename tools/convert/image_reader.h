#pragma once
// The image files the converter reads: PNG, JPEG, GIF, BMP, TGA, PCX, TIFF, WebP, PNM
// and QOI. Each format's
// header gives the declared size, which is checked before anything of the image's size is made; the pixels
// then come row by row from the top as 8-bit sRGB with alpha. A file that ends early or whose data is damaged
// is refused, never shown in part. A photo's EXIF orientation (JPEG, PNG, TIFF, WebP) is applied,
// so the rows come upright, as a photo viewer shows them.
#include <cstdint>
#include <span>
#include <string>

namespace convert {

// The largest image read: 50 megapixels, at most 65535 pixels a side.
inline constexpr int64_t MaxImagePixels = 50'000'000;
inline constexpr int64_t MaxImageSide = 65535;
// Files larger than this are not read at all.
inline constexpr int64_t MaxImageFileBytes = int64_t{1} << 30;

// Receives a decoded image: its size once, then each row from the top as width RGBA quadruples.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Start(int width, int height) = 0;
  virtual void Row(const uint8_t* rgba) = 0;
  // Whether an image of this size (as it will come to Start) still has all the pixels the sink
  // makes use of, so that a decoder may hand a reduced one; a sink that keeps every pixel says no.
  virtual bool HasEnough(int width, int height) const {
    (void)width, (void)height;
    return false;
  }
};

// Decodes the image held in bytes. The format comes from the bytes' signature; a file with none
// is read as TGA when its name ends in .tga, as the format has no signature. Throws ConvertError
// with the reason.
void DecodeImage(std::span<const uint8_t> bytes, const std::string& name, RowSink& sink);
// Reads a regular file (never waiting on a pipe or a device) and decodes it; errors name the file.
void ReadImageFile(const std::string& path, RowSink& sink);

}  // namespace convert
