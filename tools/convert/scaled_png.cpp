// The scaled image as an 8-bit sRGB PNG through libpng, for comparisons.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "image_files.h"

namespace convert {

// Encodes the whole PNG into memory and writes the file only once the encoder has finished, so an
// encoding error leaves path untouched.
void SaveImagePng(const Image& image, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error handler given, libpng reports an error by jumping back here, where setjmp then
  // returns nonzero. If either struct could not be made, info is null and the test stops before
  // png_jmpbuf needs a valid png.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw ConvertError("cannot write " + path + ": the PNG encoder failed");
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const LinearRgb& c = image.At(x, y);
      row[3 * static_cast<size_t>(x)] = LinearToSrgb(c.r);
      row[3 * static_cast<size_t>(x) + 1] = LinearToSrgb(c.g);
      row[3 * static_cast<size_t>(x) + 2] = LinearToSrgb(c.b);
    }
    png_write_row(png, row.data());
  }
  // Pushes the last compressed data and the end chunk into bytes, so it has to come before the
  // file is written.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  WriteFileAtomically(path, bytes);
}

}  // namespace convert
