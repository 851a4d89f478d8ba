// TIFF through libtiff: the file's first picture in any layout libtiff's RGBA interface reads
// (strips or tiles, palette, grey, RGB, CMYK, YCbCr, any compression it knows). Reading stops at
// the first error, which refuses the file; warnings are left unsaid. The rows are turned upright
// by the file's Orientation here, as for the other formats (libtiff's own turning only flips), and
// the alpha that libtiff hands multiplied into the colours is taken out of them again.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "image_formats.h"
#include "orientation.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// The most libtiff may take at once for its own buffers (a strip, a tile, a table).
constexpr tmsize_t MaxLibraryAllocation = tmsize_t{256} << 20;

struct TiffInput {
  Bytes file;
  toff_t at = 0;
  bool ranOut = false;
  std::string error{};
};

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
  auto& in = *static_cast<TiffInput*>(handle);
  const toff_t left = in.at < in.file.size() ? in.file.size() - in.at : 0;
  const toff_t wanted = size > 0 ? static_cast<toff_t>(size) : 0;
  const toff_t n = std::min(wanted, left);
  if (n < wanted) in.ranOut = true;
  if (n > 0) std::memcpy(buffer, in.file.data() + in.at, n);
  in.at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto& in = *static_cast<TiffInput*>(handle);
  const toff_t base = whence == SEEK_CUR ? in.at : whence == SEEK_END ? in.file.size() : 0;
  in.at = base + offset;
  return in.at;
}

int Close(thandle_t) { return 0; }

toff_t Size(thandle_t handle) { return static_cast<TiffInput*>(handle)->file.size(); }

int Map(thandle_t, void**, toff_t*) { return 0; }

void Unmap(thandle_t, void*, toff_t) {}

int Error(TIFF*, void* data, const char*, const char* format, va_list arguments) {
  auto& in = *static_cast<TiffInput*>(data);
  if (in.error.empty()) {
    char message[256];
    std::vsnprintf(message, sizeof message, format, arguments);
    in.error = message;
  }
  return 1;
}

int Warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

[[noreturn]] void Fail(const TiffInput& in) {
  if (in.ranOut) Truncated();
  Damaged(in.error.empty() ? "libtiff could not read it" : in.error);
}

}  // namespace

void DecodeTiff(Bytes file, RowSink& sink) {
  TiffInput in{file};
  const std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxLibraryAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Error, &in);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Warning, &in);
  // "m": read through the procedures above, never a mapping of the file.
  const std::unique_ptr<TIFF, TiffCloser> tiff(
      TIFFClientOpenExt("image", "rm", &in, Read, Write, Seek, Close, Size, Map, Unmap, options.get()));
  if (!tiff) Fail(in);
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
    Damaged("the picture's size is missing");
  }
  CheckImageSize(width, height);
  char reason[1024] = {};
  if (!TIFFRGBAImageOK(tiff.get(), reason)) Unsupported(std::string("TIFF: ") + reason);
  const size_t w = width, h = height;
  uint16_t stored = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &stored);
  // The rows come as stored; OrientedRows turns them.
  TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // Filled whole by the read below before any of it is used.
  const auto raster = std::make_unique_for_overwrite<uint32_t[]>(w * h);
  OrientedRows upright(sink, stored);
  upright.Start(static_cast<int>(width), static_cast<int>(height));
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.get(), ORIENTATION_TOPLEFT, 1)) Fail(in);
  if (!in.error.empty()) Fail(in);
  std::vector<uint8_t> rgba(w * 4);
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const uint32_t p = raster[y * w + x];
      const unsigned a = TIFFGetA(p);
      // Straight colours, as the sink takes them: libtiff's are multiplied by the alpha.
      const auto straight = [a](unsigned c) {
        return static_cast<uint8_t>(a == 0 || a == 255 ? c : std::min(255u, (c * 255 + a / 2) / a));
      };
      rgba[4 * x] = straight(TIFFGetR(p)), rgba[4 * x + 1] = straight(TIFFGetG(p));
      rgba[4 * x + 2] = straight(TIFFGetB(p)), rgba[4 * x + 3] = static_cast<uint8_t>(a);
    }
    upright.Row(rgba.data());
  }
  upright.Finish();
}

}  // namespace convert::formats
