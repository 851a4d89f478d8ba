/*
 * Encodes 8-bit pixels as a PNG through libpng, as palette indexes when a palette is given and as
 * RGB triples otherwise. libpng reports an error by jumping back to the setjmp in WritePngFile,
 * which then frees the structures, closes the file and has Discard delete the partial picture. The
 * title is set before png_write_info, which writes the chunks that precede the pixels.
 */
#include "host/png_file.h"

#include <cerrno>
#include <cstdio>

namespace {

void SetTitle(png_structp png, png_infop info, const std::string& title) {
  // png_text wants pointers to writable characters, hence the copies; libpng makes its own, so
  // these need only outlive the call.
  std::string key = "Title", text = title;
  png_text chunk{};
  chunk.compression = PNG_TEXT_COMPRESSION_NONE;
  chunk.key = key.data();
  chunk.text = text.data();
  chunk.text_length = text.size();
  png_set_text(png, info, &chunk, 1);
}

// Removes what was written of the file, keeping the errno of the failure.
PngFailure Discard(const std::string& path, PngFailure failure) {
  const int saved = errno;
  std::remove(path.c_str());
  errno = saved;
  return failure;
}

}  // namespace

PngFailure WritePngFile(const std::string& path, const PngPixels& pixels, const std::string& title,
                        bool exclusive) {
  std::FILE* f = std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
  if (f == nullptr) return PngFailure::Create;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return Discard(path, PngFailure::Encode);
  }
  png_init_io(png, f);
  const bool indexed = pixels.palette != nullptr;
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, pixels.palette, 16);
  SetTitle(png, info, title);
  png_write_info(png, info);
  // Rows are packed without padding: 640 pixels take 640 bytes indexed and 1920 as RGB.
  const size_t rowBytes = static_cast<size_t>(pixels.width) * (indexed ? 1 : 3);
  for (int y = 0; y < pixels.height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels.rows + static_cast<size_t>(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered bytes, so a full disk may show only here.
  if (std::fclose(f) != 0) return Discard(path, PngFailure::Write);
  return PngFailure::None;
}
