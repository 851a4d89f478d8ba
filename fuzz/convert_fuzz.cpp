// Bytes handed to the picture converter's readers, as a file named *.tga so that a file without a
// signature is tried as TGA too. The reader refuses it with a reason, or announces a size within
// the limits once, then gives exactly that many rows. Pictures above a quarter megapixel stop after
// their announcement (their rows are decoded the same way, only more slowly); one in 64 of the
// others is also scaled into the picture area by the converter's own scaler, every value a colour
// in linear light. The structure checks the Windows readers make before the system's decoders see
// a file run on the bytes too, each refusing them or giving a size within the limits.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "image_reader.h"
#include "image_structure.h"
#include "picture_convert.h"

namespace {

constexpr int64_t FullyDecodedPixels = 250'000;

struct LargePicture {};

class CheckingSink : public convert::RowSink {
 public:
  explicit CheckingSink(bool scale) : scale_(scale) {}
  void Start(int width, int height) override {
    Require(!started_, "the size is announced once");
    Require(width > 0 && height > 0 && width <= convert::MaxImageSide && height <= convert::MaxImageSide &&
                int64_t{width} * height <= convert::MaxImagePixels,
            "the announced size is within the limits");
    started_ = true;
    height_ = height;
    if (int64_t{width} * height > FullyDecodedPixels) throw LargePicture{};
    if (scale_) scaler_.Start(width, height);
  }
  void Row(const uint8_t* rgba) override {
    Require(started_ && rows_ < height_, "rows come after the size, no more than it says");
    ++rows_;
    if (scale_) scaler_.Row(rgba);
  }
  void Finish() {
    Require(started_ && rows_ == height_, "a picture that is read gives every row");
    if (!scale_) return;
    const convert::ScaledImage scaled = scaler_.Finish();
    Require(scaled.image.width == convert::PictureWidth && scaled.image.height == convert::PictureHeight,
            "the scaled picture fills the area");
    for (const convert::LinearRgb& p : scaled.image.pixels) {
      for (float c : {p.r, p.g, p.b})
        Require(std::isfinite(c) && c >= 0 && c <= 1.0001f, "a colour in light");
    }
  }

 private:
  bool scale_;
  convert::AreaScaler scaler_{convert::Fit::FillAndCrop};
  bool started_ = false;
  int height_ = 0, rows_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace convert::formats;
  for (Structure (*check)(Bytes) :
       {PngStructure, JpegStructure, GifStructure, TiffStructure, WebpStructure}) {
    try {
      const Structure read = check(Bytes(data, size));
      Require(read.width > 0 && read.height > 0 && read.width * read.height <= convert::MaxImagePixels,
              "a structure taken has a size within the limits");
      Require(read.orientation >= 1 && read.orientation <= 8, "an orientation of the eight");
    } catch (const convert::ConvertError& refused) {
      Require(refused.what()[0] != '\0', "a refusal says why");
    }
  }
  // Which inputs are scaled follows from their bytes, so that a run repeats.
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum * 31 + data[i]);
  CheckingSink sink(sum % 64 == 0);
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
