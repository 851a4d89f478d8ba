// PNG through libpng: every kind of PNG made 8-bit RGBA (16-bit channels keep their high byte,
// transparency becomes alpha), row by row; an interlaced file is put together whole first.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "image_formats.h"
#include "orientation.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// The most an ancillary chunk (text, a colour profile) may unpack to.
constexpr png_alloc_size_t MaxChunkBytes = 8 << 20;

struct PngState {
  Bytes file;
  size_t at = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string message;
  bool truncated = false;
  std::vector<uint8_t> row;
  std::unique_ptr<uint8_t[]> pixels;  // the whole picture, for an interlaced file
  std::vector<png_bytep> rows;
  std::optional<OrientedRows> upright;
  ~PngState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void Read(png_structp png, png_bytep data, png_size_t length) {
  auto& state = *static_cast<PngState*>(png_get_io_ptr(png));
  if (length > state.file.size() - state.at) {
    state.truncated = true;
    png_error(png, "the file ends early");
  }
  std::memcpy(data, state.file.data() + state.at, length);
  state.at += length;
}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto& state = *static_cast<PngState*>(png_get_error_ptr(png));
  if (state.message.empty()) state.message = message;
  png_longjmp(png, 1);
}

void Warn(png_structp, png_const_charp) {}

}  // namespace

void DecodePng(Bytes file, RowSink& sink) {
  const auto state = std::make_unique<PngState>();
  state->file = file;
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), Fail, Warn);
  if (!state->png) throw std::bad_alloc();
  state->info = png_create_info_struct(state->png);
  if (!state->info) throw std::bad_alloc();
  png_structp png = state->png;
  png_infop info = state->info;
  if (setjmp(png_jmpbuf(png))) {
    if (state->truncated) Truncated();
    Damaged(state->message);
  }
  png_set_read_fn(png, state.get(), Read);
  png_set_chunk_malloc_max(png, MaxChunkBytes);
  png_read_info(png, info);
  CheckImageSize(png_get_image_width(png, info), png_get_image_height(png, info));
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != width * 4) Damaged("an unexpected pixel layout");
  // An eXIf chunk before the image data turns the picture upright.
  int orientation = 1;
  png_uint_32 exifBytes = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifBytes, &exif) != 0 && exif)
    orientation = ExifOrientation({exif, static_cast<size_t>(exifBytes)});
  OrientedRows& upright = state->upright.emplace(sink, orientation);
  upright.Start(static_cast<int>(width), static_cast<int>(height));
  if (passes == 1) {
    state->row.resize(width * 4);
    for (size_t y = 0; y < height; ++y) {
      png_read_row(png, state->row.data(), nullptr);
      upright.Row(state->row.data());
    }
  } else {
    // Left uncleared: the first pass writes every row, and untouched memory costs nothing.
    state->pixels = std::make_unique_for_overwrite<uint8_t[]>(width * 4 * height);
    for (size_t y = 0; y < height; ++y) state->rows.push_back(state->pixels.get() + y * width * 4);
    png_read_image(png, state->rows.data());
    for (size_t y = 0; y < height; ++y) upright.Row(state->rows[y]);
  }
  // Reads on to the end chunk, so that a file cut after its image data is noticed too.
  png_read_end(png, nullptr);
  upright.Finish();
}

}  // namespace convert::formats
