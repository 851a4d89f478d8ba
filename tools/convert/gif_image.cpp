// GIF through giflib: the first picture of the file at its own size, its transparent colour
// (from the graphic control block before it) made transparent.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// The read position giflib advances through the callback. It stays within the file's size, and
// ranOut remembers that more was asked for than was left.
struct GifInput {
  Bytes file;
  size_t at = 0;
  bool ranOut = false;
};

int Read(GifFileType* gif, GifByteType* buffer, int length) {
  auto& input = *static_cast<GifInput*>(gif->UserData);
  const size_t wanted = static_cast<size_t>(std::max(length, 0));
  const size_t n = std::min(wanted, input.file.size() - input.at);
  // With 10 bytes left and 16 wanted, 10 are copied and returned, and the flag is set. giflib sees
  // just a short read; the flag lets Fail call the file truncated rather than damaged.
  if (n < wanted) input.ranOut = true;
  std::memcpy(buffer, input.file.data() + input.at, n);
  input.at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void Fail(const GifInput& input, int error) {
  if (input.ranOut) Truncated();
  // GifErrorString gives null for a code it does not know, so the number stands in.
  const char* reason = GifErrorString(error);
  Damaged(reason ? reason : "giflib error " + std::to_string(error));
}

}  // namespace

void DecodeGif(Bytes file, RowSink& sink) {
  GifInput input{file};
  int error = 0;
  const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, Read, &error));
  if (!gif) Fail(input, error);
  // No colour index equals -1, so by default nothing is transparent.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) Fail(input, gif->Error);
    if (type == TERMINATE_RECORD_TYPE) Damaged("the file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) Fail(input, gif->Error);
      // Byte 0 is the block's length, bit 0 of byte 1 says whether a transparent colour is given,
      // and byte 4 is its index. A later control block without that bit clears an earlier choice.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparent = block[1] & 1 ? block[4] : -1;
      // An extension's remaining blocks must be read up to the null that ends them before the next
      // record can be asked for.
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) Fail(input, gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) Fail(input, gif->Error);
    const GifImageDesc& image = gif->Image;
    // Checked before the size is used to allocate the indices.
    CheckImageSize(image.Width, image.Height);
    const size_t width = static_cast<size_t>(image.Width), height = static_cast<size_t>(image.Height);
    // Colours the file does not give show black.
    std::array<std::array<uint8_t, 4>, 256> palette{};
    // The picture's own colour map takes precedence over the file's shared one; with neither,
    // every entry is black.
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    for (int i = 0; i < 256; ++i) {
      auto& entry = palette[static_cast<size_t>(i)];
      if (map && i < map->ColorCount) {
        const GifColorType& c = map->Colors[i];
        entry = {c.Red, c.Green, c.Blue, 255};
      } else {
        entry = {0, 0, 0, 255};
      }
      if (i == transparent) entry[3] = 0;
    }
    sink.Start(image.Width, image.Height);
    // Written line by line before any is read: no need to clear it first.
    const auto indices = std::make_unique_for_overwrite<GifByteType[]>(width * height);
    // An interlaced picture comes as every 8th line from 0, every 8th from 4, every 4th from 2, every 2nd
    // from 1.
    struct Pass {
      size_t first, step;
    };
    const std::vector<Pass> passes =
        image.Interlace ? std::vector<Pass>{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : std::vector<Pass>{{0, 1}};
    // For an interlaced height of 10 the passes fill rows 0, 8, then 4, then 2, 6, then 1, 3, 5,
    // 7, 9: each row once.
    for (const Pass& pass : passes) {
      for (size_t y = pass.first; y < height; y += pass.step) {
        if (DGifGetLine(gif.get(), indices.get() + y * width, image.Width) == GIF_ERROR) {
          Fail(input, gif->Error);
        }
      }
    }
    std::vector<uint8_t> rgba(width * 4);
    // Rows go out from the top only after all lines are in, since interlaced ones arrive out of
    // order. The palette has 256 entries, so any index byte finds one.
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < width; ++x) std::memcpy(&rgba[4 * x], palette[indices[y * width + x]].data(), 4);
      sink.Row(rgba.data());
    }
    // Later pictures in the file are left unread.
    return;
  }
}

}  // namespace convert::formats
