// Bytes handed to the picture converter's readers, as a file named *.tga so that a file without a
// signature is tried as TGA too. The reader refuses it with a reason, or announces a size within
// the limits once, then gives exactly that many rows, which the converter's own scaler takes into
// the picture area with every value a colour in linear light. Pictures above a megapixel stop after
// their announcement (their rows are decoded the same way, only more slowly).
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "image_reader.h"
#include "picture_convert.h"

namespace {

constexpr int64_t FullyDecodedPixels = 1'000'000;

struct LargePicture {};

class CheckingSink : public convert::RowSink {
 public:
  void Start(int width, int height) override {
    Require(!started_, "the size is announced once");
    Require(width > 0 && height > 0 && width <= convert::MaxImageSide && height <= convert::MaxImageSide &&
                int64_t{width} * height <= convert::MaxImagePixels,
            "the announced size is within the limits");
    started_ = true;
    height_ = height;
    if (int64_t{width} * height > FullyDecodedPixels) throw LargePicture{};
    scaler_.Start(width, height);
  }
  void Row(const uint8_t* rgba) override {
    Require(started_ && rows_ < height_, "rows come after the size, no more than it says");
    ++rows_;
    scaler_.Row(rgba);
  }
  void Finish() {
    Require(started_ && rows_ == height_, "a picture that is read gives every row");
    const convert::ScaledImage scaled = scaler_.Finish();
    Require(scaled.image.width == convert::PictureWidth && scaled.image.height == convert::PictureHeight,
            "the scaled picture fills the area");
    for (const convert::LinearRgb& p : scaled.image.pixels) {
      for (float c : {p.r, p.g, p.b})
        Require(std::isfinite(c) && c >= 0 && c <= 1.0001f, "a colour in light");
    }
  }

 private:
  convert::AreaScaler scaler_{convert::Fit::FillAndCrop};
  bool started_ = false;
  int height_ = 0, rows_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingSink sink;
  try {
    convert::DecodeImage(std::span<const uint8_t>(data, size), "picture.tga", sink);
  } catch (const convert::ConvertError& refused) {
    Require(refused.what()[0] != '\0', "a refusal says why");
    return 0;
  } catch (const LargePicture&) {
    return 0;
  }
  sink.Finish();
  return 0;
}
