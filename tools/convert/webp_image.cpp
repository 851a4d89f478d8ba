// WebP through libwebp: a still picture, lossy or lossless, with its alpha.
#include <webp/decode.h>

#include <memory>
#include <string>
#include <vector>

#include "image_formats.h"
#include "orientation.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// Does not return: a status that is neither of the two named ones ends as damage, with libwebp's
// number in the message.
[[noreturn]] void Fail(VP8StatusCode status) {
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) Truncated();
  if (status == VP8_STATUS_UNSUPPORTED_FEATURE) Unsupported("a WebP feature libwebp does not decode");
  Damaged("libwebp status " + std::to_string(static_cast<int>(status)));
}

}  // namespace

void DecodeWebp(Bytes file, RowSink& sink) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config))
    throw std::logic_error("libwebp: a version this program was not built for");
  // Reads only the header, so an animation or a refused size stops the work before the pixel
  // buffer is allocated.
  VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &config.input);
  if (status != VP8_STATUS_OK) Fail(status);
  if (config.input.has_animation) Unsupported("an animated WebP");
  CheckImageSize(config.input.width, config.input.height);
  const size_t w = static_cast<size_t>(config.input.width), h = static_cast<size_t>(config.input.height);
  // Filled whole by the decoder before any of it is used.
  const auto pixels = std::make_unique_for_overwrite<uint8_t[]>(w * h * 4);
  config.output.colorspace = MODE_RGBA;
  // libwebp writes straight into pixels, so stride and size must match that allocation: a 10 x 4
  // picture has a stride of 40 bytes and a size of 160.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixels.get();
  config.output.u.RGBA.stride = static_cast<int>(w * 4);
  config.output.u.RGBA.size = w * h * 4;
  OrientedRows upright(sink, WebpOrientation(file));
  upright.Start(static_cast<int>(w), static_cast<int>(h));
  status = WebPDecode(file.data(), file.size(), &config);
  // Comes before the status check because Fail does not return; external memory is left alone, so
  // pixels stays valid for the rows below.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) Fail(status);
  for (size_t y = 0; y < h; ++y) upright.Row(pixels.get() + y * w * 4);
  upright.Finish();
}

}  // namespace convert::formats
