// picture_quality REFERENCE CANDIDATE: the mean CIELAB colour difference (delta E 1976) of a
// 488 x 290 picture against its reference, both stretched to the shape the 4:3 screen gives
// them and lightly blurred in linear light, so that dithering is judged as the eye sees it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_files.h"
#include "picture_convert.h"

namespace {

convert::Image Blur(const convert::Image& image, double sigma) {
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel;
  float total = 0;
  for (int k = -radius; k <= radius; ++k) {
    kernel.push_back(static_cast<float>(std::exp(-k * k / (2 * sigma * sigma))));
    total += kernel.back();
  }
  for (float& k : kernel) k /= total;
  const auto pass = [&](const convert::Image& in, bool across) {
    convert::Image out = in;
    for (int y = 0; y < in.height; ++y) {
      for (int x = 0; x < in.width; ++x) {
        convert::LinearRgb sum;
        for (int k = -radius; k <= radius; ++k) {
          const int sx = across ? std::clamp(x + k, 0, in.width - 1) : x;
          const int sy = across ? y : std::clamp(y + k, 0, in.height - 1);
          const float w = kernel[static_cast<size_t>(k + radius)];
          sum.r += w * in.At(sx, sy).r;
          sum.g += w * in.At(sx, sy).g;
          sum.b += w * in.At(sx, sy).b;
        }
        out.At(x, y) = sum;
      }
    }
    return out;
  };
  return pass(pass(image, true), false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: picture_quality REFERENCE CANDIDATE [BLUR_SIGMA]\n");
    return 2;
  }
  const double sigma = argc == 4 ? std::atof(argv[3]) : 1.0;
  try {
    const convert::Image reference = convert::LoadImageFile(argv[1]);
    const convert::Image candidate = convert::LoadImageFile(argv[2]);
    if (reference.width != candidate.width || reference.height != candidate.height) {
      std::fprintf(stderr, "picture_quality: the two images differ in size\n");
      return 1;
    }
    // On the 4:3 screen a pixel is PixelAspect as wide as it is high: stretch the rows.
    const int shownHeight = static_cast<int>(std::lround(reference.height / convert::PixelAspect));
    const auto show = [&](const convert::Image& image) {
      return Blur(convert::Resample(image, image.width, shownHeight), sigma);
    };
    const convert::Image a = show(reference), b = show(candidate);
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      sum += convert::DeltaE(convert::ToLab(a.pixels[i]), convert::ToLab(b.pixels[i]));
    }
    std::printf("%.3f\n", sum / static_cast<double>(a.pixels.size()));
  } catch (const convert::ConvertError& error) {
    std::fprintf(stderr, "picture_quality: %s\n", error.what());
    return 1;
  }
  return 0;
}
