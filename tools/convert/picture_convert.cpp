#include "picture_convert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "image_reader.h"

namespace convert {

namespace {

float LabCurve(float t) {
  constexpr float Epsilon = 216.0f / 24389.0f;
  constexpr float Kappa = 24389.0f / 27.0f;
  // The two branches meet at Epsilon: Kappa * Epsilon is 8, and (8 + 16) / 116 equals the cube
  // root of Epsilon, 6/29. The straight part avoids the cube root's endless steepness at black.
  return t > Epsilon ? std::cbrt(t) : (Kappa * t + 16.0f) / 116.0f;
}

LinearRgb CodeColour(uint8_t code) {
  const auto rgb = EgaCodeRgb(code);
  return {SrgbToLinear(rgb[0]), SrgbToLinear(rgb[1]), SrgbToLinear(rgb[2])};
}

// One axis of a resampling: destination pixel i takes its centre at source coordinate
// scale * (i + 0.5) + offset; a tent filter as wide as the footprint (at least one pixel).
struct AxisTaps {
  // weights[i][k] belongs to source pixel first[i] + k. Each list has at least one weight, and its
  // weights add up to one.
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

AxisTaps MakeTaps(int sourceLength, int destinationLength, double scale, double offset) {
  AxisTaps taps;
  // When enlarging, the radius stays 1 and the filter interpolates between neighbours. When
  // shrinking it grows with the scale, so that source pixels between the centres still count.
  const double radius = std::max(1.0, scale);
  std::vector<float> weights;
  for (int i = 0; i < destinationLength; ++i) {
    const double centre = scale * (i + 0.5) + offset;
    const int lo = static_cast<int>(std::floor(centre - radius - 0.5));
    const int hi = static_cast<int>(std::ceil(centre + radius - 0.5));
    // Only the source pixels within reach, however long the source.
    const int base = std::clamp(lo, 0, sourceLength - 1);
    // The buffer spans only clamped positions, while the loop below still runs over the unclamped
    // lo to hi.
    weights.assign(static_cast<size_t>(std::clamp(hi, 0, sourceLength - 1) - base + 1), 0.0f);
    int firstUsed = sourceLength, lastUsed = -1;
    double total = 0;
    for (int j = lo; j <= hi; ++j) {
      const double w = std::max(0.0, 1.0 - std::abs(j + 0.5 - centre) / radius);
      if (w <= 0) continue;
      // What falls outside the source counts for its edge pixel. Halving eight pixels to four,
      // destination 0 has centre 1 and radius 2: positions -1 to 2 weigh 0.25, 0.75, 0.75, 0.25,
      // and folding -1 onto 0 leaves 1, 0.75, 0.25.
      const int k = std::clamp(j, 0, sourceLength - 1);
      weights[static_cast<size_t>(k - base)] += static_cast<float>(w);
      firstUsed = std::min(firstUsed, k);
      lastUsed = std::max(lastUsed, k);
      total += w;
    }
    if (lastUsed < 0) {  // a point exactly between taps: take the nearest pixel
      firstUsed = lastUsed = std::clamp(static_cast<int>(centre), 0, sourceLength - 1);
      taps.first.push_back(firstUsed);
      taps.weights.push_back({1.0f});
      continue;
    }
    std::vector<float> used(weights.begin() + (firstUsed - base), weights.begin() + (lastUsed - base) + 1);
    // Dividing by the total keeps a flat colour at its brightness. The example above has the total
    // 2 and ends as 0.5, 0.375, 0.125.
    for (float& w : used) w = static_cast<float>(w / total);
    taps.first.push_back(firstUsed);
    taps.weights.push_back(std::move(used));
  }
  return taps;
}

// One row through the horizontal taps.
void ResampleRow(const LinearRgb* row, const AxisTaps& across, LinearRgb* out, int width) {
  for (int x = 0; x < width; ++x) {
    LinearRgb sum;
    const auto& w = across.weights[static_cast<size_t>(x)];
    // The taps hold only clamped positions, so p[k] stays inside the row without a test here.
    const LinearRgb* p = row + across.first[static_cast<size_t>(x)];
    for (size_t k = 0; k < w.size(); ++k) {
      sum.r += w[k] * p[k].r;
      sum.g += w[k] * p[k].g;
      sum.b += w[k] * p[k].b;
    }
    out[x] = sum;
  }
}

// Resamples rows as they come, top to bottom: each is resampled across at once and added into
// the destination rows whose taps reach it, so that only the destination is held. The sums run
// in the order of a two-pass resampling and give the same result.
class Resampler {
 public:
  // across must be made for the two widths and down for the two heights, because rows and results
  // are indexed straight from their taps.
  Resampler(int sourceWidth, int sourceHeight, int width, int height, AxisTaps across, AxisTaps down)
      : sourceWidth_(sourceWidth),
        sourceHeight_(sourceHeight),
        across_(std::move(across)),
        down_(std::move(down)),
        wide_(static_cast<size_t>(width)),
        result_{width, height, std::vector<LinearRgb>(static_cast<size_t>(width) * height)} {}

  void AddRow(const LinearRgb* row) {
    // The source row is known only by counting calls, so rows must come in order and none may be
    // left out.
    const int s = rowsIn_++;
    ResampleRow(row, across_, wide_.data(), result_.width);
    while (open_ < result_.height && Last(open_) < s) ++open_;
    // One source row may feed several destination rows. When eight rows become four, destination
    // row 0 takes source rows 0 to 2 and row 1 takes rows 1 to 4, so source row 1 is added to
    // both.
    for (int y = open_; y < result_.height; ++y) {
      const int first = down_.first[static_cast<size_t>(y)];
      if (s < first || s > Last(y)) continue;
      const float w = down_.weights[static_cast<size_t>(y)][static_cast<size_t>(s - first)];
      LinearRgb* out = &result_.At(0, y);
      for (int x = 0; x < result_.width; ++x) {
        out[x].r += w * wide_[static_cast<size_t>(x)].r;
        out[x].g += w * wide_[static_cast<size_t>(x)].g;
        out[x].b += w * wide_[static_cast<size_t>(x)].b;
      }
    }
  }
  int SourceWidth() const { return sourceWidth_; }
  Image Finish() {
    // With a row missing, some sums would lack part of their weight and come out too dark.
    if (rowsIn_ != sourceHeight_) throw std::logic_error("resampler: rows missing");
    // The image is moved out, so Finish can be called only once.
    return std::move(result_);
  }

 private:
  // The last source row that destination row y needs. Once AddRow has passed it, that row is
  // complete.
  int Last(int y) const {
    return down_.first[static_cast<size_t>(y)] +
           static_cast<int>(down_.weights[static_cast<size_t>(y)].size()) - 1;
  }

  int sourceWidth_, sourceHeight_;
  AxisTaps across_, down_;
  std::vector<LinearRgb> wide_;
  Image result_;
  int rowsIn_ = 0;
  int open_ = 0;  // destination rows before it have all their source rows
};

// Where the source lies in the picture area, in screen units (a pixel is 1 high, PixelAspect wide).
struct Placement {
  // left and top are the margins before the source. They are negative where the source sticks out
  // of the area and is cropped.
  double scale = 1, left = 0, top = 0;
};

Placement PlaceInArea(int width, int height, Fit fit) {
  const double areaWidth = PictureWidth * PixelAspect;
  const double areaHeight = PictureHeight;
  const double across = areaWidth / width, down = areaHeight / height;
  // The larger ratio covers the area, the smaller one fits inside it. For illustration, with an
  // area of 400 x 300 and a source of 200 x 100 the ratios are 2 and 3: filling takes 3 and gives
  // 600 x 300 with left = -100, fitting takes 2 and gives 400 x 200 with top = 50.
  const double scale = fit == Fit::FillAndCrop ? std::max(across, down) : std::min(across, down);
  return {scale, (areaWidth - width * scale) / 2, (areaHeight - height * scale) / 2};
}

// Picture pixel (x, y) has its centre at source ((x + 0.5) * PixelAspect - left, y + 0.5 - top) / scale.
Resampler AreaResampler(int width, int height, const Placement& at) {
  // The formula above is brought into the form MakeTaps expects: the factor of (i + 0.5) is the
  // pixel's size over at.scale, and the offset is the negated margin over at.scale.
  return Resampler(width, height, PictureWidth, PictureHeight,
                   MakeTaps(width, PictureWidth, PixelAspect / at.scale, -at.left / at.scale),
                   MakeTaps(height, PictureHeight, 1.0 / at.scale, -at.top / at.scale));
}

// Marks the picture pixels that the source does not cover (the --fit bars) and blacks them out.
ScaledImage WithBars(Image image, int width, int height, const Placement& at) {
  ScaledImage scaled;
  scaled.image = std::move(image);
  scaled.covered.assign(static_cast<size_t>(PictureWidth) * PictureHeight, 1);
  for (int y = 0; y < PictureHeight; ++y) {
    const double v = (y + 0.5 - at.top) / at.scale;
    for (int x = 0; x < PictureWidth; ++x) {
      const double u = ((x + 0.5) * PixelAspect - at.left) / at.scale;
      // The pixel's centre decides. Pixels outside must be cleared, because the resampler has
      // filled them with the colour of the source's nearest edge.
      if (u < 0 || u >= width || v < 0 || v >= height) {
        scaled.covered[static_cast<size_t>(y) * PictureWidth + x] = 0;
        scaled.image.At(x, y) = {};
      }
    }
  }
  return scaled;
}

}  // namespace

// 8-bit sRGB with alpha to linear light over black.
class LinearRows {
 public:
  LinearRows() {
    // A channel has just 256 possible values, so the power function runs once for each instead of
    // for every pixel.
    for (int v = 0; v < 256; ++v) linear_[static_cast<size_t>(v)] = SrgbToLinear(static_cast<uint8_t>(v));
  }
  void Convert(const uint8_t* rgba, LinearRgb* out, int width) const {
    for (int x = 0; x < width; ++x, rgba += 4) {
      // Alpha scales the linear light, not the sRGB value, and black adds nothing of its own.
      // White with alpha 128 keeps 128/255, about half, of its light.
      const float alpha = rgba[3] / 255.0f;
      out[x] = {linear_[rgba[0]] * alpha, linear_[rgba[1]] * alpha, linear_[rgba[2]] * alpha};
    }
  }

 private:
  std::array<float, 256> linear_{};
};

namespace {

LinearRgb Clamp01(LinearRgb c) {
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

float SquaredDistance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  // The square root is left out because it does not change which colour is nearest. ChooseCodes
  // also wants the square itself as its cost.
  const float dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
  return dl * dl + da * da + db * db;
}

int Nearest(const std::array<float, 3>& lab, const std::array<std::array<float, 3>, 16>& palette) {
  int best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (int i = 0; i < 16; ++i) {
    const float d = SquaredDistance(lab, palette[static_cast<size_t>(i)]);
    // The strict comparison gives a tie to the lower colour number, so the result does not depend
    // on chance.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Low byte first, as Le16 reads it: 639 is 027Fh and is stored as 7Fh 02h. The caller must have
// made room for both bytes.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, int value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

float SrgbToLinear(uint8_t value) {
  const float v = value / 255.0f;
  // A straight piece near black, then a power curve. The value 128 gives about 0.216, far less
  // than half the light.
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

uint8_t LinearToSrgb(float value) {
  // Sums of weights can end slightly above one, and without the clamp the cast to a byte could
  // wrap. For values in range this undoes SrgbToLinear: 0.216 returns to 128.
  const float v = std::clamp(value, 0.0f, 1.0f);
  const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  return static_cast<uint8_t>(std::lround(s * 255.0f));
}

std::array<uint8_t, 3> ColourMapEntry(uint8_t code) {
  // The shown channel is primary x AAh + secondary x 55h, that is its level (0-3) times 85.
  return EgaCodeRgb(code);
}

std::array<float, 3> ToLab(const LinearRgb& colour) {
  const float x = 0.4124564f * colour.r + 0.3575761f * colour.g + 0.1804375f * colour.b;
  const float y = 0.2126729f * colour.r + 0.7151522f * colour.g + 0.0721750f * colour.b;
  const float z = 0.0193339f * colour.r + 0.1191920f * colour.g + 0.9503041f * colour.b;
  // Dividing by the white point makes linear white (1, 1, 1) come out with lightness 100 and both
  // colour axes near zero, so greys stay neutral.
  const float fx = LabCurve(x / 0.95047f), fy = LabCurve(y), fz = LabCurve(z / 1.08883f);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

float DeltaE(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::sqrt(SquaredDistance(a, b));
}

void WholeImage::Start(int width, int height) {
  image_ = {width, height, std::vector<LinearRgb>(static_cast<size_t>(width) * height)};
  linear_ = std::make_unique<LinearRows>();
}

void WholeImage::Row(const uint8_t* rgba) {
  if (rows_ >= image_.height) throw std::logic_error("more rows than the image has");
  linear_->Convert(rgba, &image_.At(0, rows_++), image_.width);
}

Image WholeImage::Finish() {
  if (rows_ != image_.height || rows_ == 0) throw std::logic_error("no image was decoded");
  return std::move(image_);
}

WholeImage::WholeImage() = default;
WholeImage::~WholeImage() = default;

// Exists only from Start onwards, because the taps and the row buffer depend on the source size.
struct AreaScaler::State {
  int width = 0, height = 0;
  Placement at;
  Resampler resampler;
  LinearRows linear;
  std::vector<LinearRgb> row;
};

AreaScaler::AreaScaler(Fit fit) : fit_(fit) {}

AreaScaler::~AreaScaler() = default;

void AreaScaler::Start(int width, int height) {
  // Both sides must be above zero, as PlaceInArea divides by them. Decoders ensure this by calling
  // CheckImageSize before they start the sink.
  const Placement at = PlaceInArea(width, height, fit_);
  state_ = std::make_unique<State>(State{width,
                                         height,
                                         at,
                                         AreaResampler(width, height, at),
                                         {},
                                         std::vector<LinearRgb>(static_cast<size_t>(width))});
}

void AreaScaler::Row(const uint8_t* rgba) {
  // Start must have come first, since state_ is null until then. The row buffer is reused, so only
  // one source row is held at a time.
  state_->linear.Convert(rgba, state_->row.data(), state_->width);
  state_->resampler.AddRow(state_->row.data());
}

bool AreaScaler::HasEnough(int width, int height) const {
  // A picture pixel spans PixelAspect / scale source pixels across and 1 / scale down.
  return width > 0 && height > 0 && PlaceInArea(width, height, fit_).scale <= PixelAspect;
}

ScaledImage AreaScaler::Finish() {
  if (!state_) throw std::logic_error("no image was decoded");
  // The resampler throws here if the decoder delivered fewer rows than it announced.
  return WithBars(state_->resampler.Finish(), state_->width, state_->height, state_->at);
}

Image Resample(const Image& source, int width, int height) {
  // Offset zero with these scales lines up the outer edges of both images. The two axes are
  // independent, so the proportions change if the caller's size has others.
  const double sx = static_cast<double>(source.width) / width;
  const double sy = static_cast<double>(source.height) / height;
  Resampler resampler(source.width, source.height, width, height, MakeTaps(source.width, width, sx, 0),
                      MakeTaps(source.height, height, sy, 0));
  for (int y = 0; y < source.height; ++y) resampler.AddRow(&source.At(0, y));
  return resampler.Finish();
}

ScaledImage ScaleToPictureArea(const Image& source, Fit fit) {
  const Placement at = PlaceInArea(source.width, source.height, fit);
  Resampler resampler = AreaResampler(source.width, source.height, at);
  for (int y = 0; y < source.height; ++y) resampler.AddRow(&source.At(0, y));
  return WithBars(resampler.Finish(), source.width, source.height, at);
}

std::array<uint8_t, 16> ChooseCodes(const ScaledImage& scaled) {
  // A histogram of the covered pixels over 5 bits per sRGB channel, each bin at its mean colour.
  struct Bin {
    double weight = 0;
    double r = 0, g = 0, b = 0;
  };
  std::unordered_map<int, Bin> bins;
  for (size_t i = 0; i < scaled.image.pixels.size(); ++i) {
    if (!scaled.covered[i]) continue;
    const LinearRgb& c = scaled.image.pixels[i];
    const int key = (LinearToSrgb(c.r) >> 3) << 10 | (LinearToSrgb(c.g) >> 3) << 5 | (LinearToSrgb(c.b) >> 3);
    Bin& bin = bins[key];
    bin.weight += 1;
    bin.r += c.r;
    bin.g += c.g;
    bin.b += c.b;
  }
  std::vector<float> weights;
  std::vector<std::array<float, 3>> labs;
  for (const auto& [key, bin] : bins) {
    weights.push_back(static_cast<float>(bin.weight));
    labs.push_back(ToLab({static_cast<float>(bin.r / bin.weight), static_cast<float>(bin.g / bin.weight),
                          static_cast<float>(bin.b / bin.weight)}));
  }
  // Cost of a bin against a code: the squared colour difference, so that far colours weigh most.
  const size_t n = labs.size();
  std::vector<float> cost(n * 64);
  for (int code = 0; code < 64; ++code) {
    const auto lab = ToLab(CodeColour(static_cast<uint8_t>(code)));
    for (size_t i = 0; i < n; ++i) cost[i * 64 + static_cast<size_t>(code)] = SquaredDistance(labs[i], lab);
  }
  // Each bin's cost against the nearest of some codes, and the total with one code more: the same
  // sums as over every chosen code each time, in far fewer steps.
  const auto nearest = [&](const std::vector<int>& chosen, size_t leaveOut) {
    std::vector<float> best(n, std::numeric_limits<float>::max());
    for (size_t k = 0; k < chosen.size(); ++k) {
      if (k == leaveOut) continue;
      for (size_t i = 0; i < n; ++i)
        best[i] = std::min(best[i], cost[i * 64 + static_cast<size_t>(chosen[k])]);
    }
    return best;
  };
  const auto totalWith = [&](const std::vector<float>& best, int code) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
      sum += weights[i] * std::min(best[i], cost[i * 64 + static_cast<size_t>(code)]);
    return sum;
  };
  const size_t all = std::numeric_limits<size_t>::max();
  std::vector<int> chosen(FixedColourCodes.begin(), FixedColourCodes.end());
  // Greedy: add the code that lowers the cost most, eleven times.
  for (int pick = 0; pick < 11; ++pick) {
    const std::vector<float> best = nearest(chosen, all);
    int bestCode = -1;
    double bestCost = std::numeric_limits<double>::max();
    for (int code = 0; code < 64; ++code) {
      if (std::find(chosen.begin(), chosen.end(), code) != chosen.end()) continue;
      const double c = totalWith(best, code);
      if (c < bestCost) {
        bestCost = c;
        bestCode = code;
      }
    }
    chosen.push_back(bestCode);
  }
  // Then exchange a chosen code for an unused one while that lowers the cost.
  double current = totalWith(nearest(chosen, all), chosen.back());
  for (bool improved = true; improved;) {
    improved = false;
    for (size_t slot = FixedColourCodes.size(); slot < chosen.size(); ++slot) {
      const std::vector<float> others = nearest(chosen, slot);
      for (int code = 0; code < 64; ++code) {
        if (std::find(chosen.begin(), chosen.end(), code) != chosen.end()) continue;
        const double c = totalWith(others, code);
        if (c < current - 1e-6) {
          current = c;
          chosen[slot] = code;
          improved = true;
        }
      }
    }
  }
  std::array<uint8_t, 16> codes{};
  for (size_t i = 0; i < FixedColourNumbers.size(); ++i) {
    codes[static_cast<size_t>(FixedColourNumbers[i])] = FixedColourCodes[i];
  }
  std::vector<int> picked(chosen.begin() + static_cast<ptrdiff_t>(FixedColourCodes.size()), chosen.end());
  // Darkest first, so that the file's colour numbers run from dark to light.
  std::sort(picked.begin(), picked.end(), [](int a, int b) {
    return ToLab(CodeColour(static_cast<uint8_t>(a)))[0] < ToLab(CodeColour(static_cast<uint8_t>(b)))[0];
  });
  for (int i = 1; i <= 11; ++i)
    codes[static_cast<size_t>(i)] = static_cast<uint8_t>(picked[static_cast<size_t>(i - 1)]);
  return codes;
}

std::vector<uint8_t> ReduceColours(const ScaledImage& scaled, const std::array<uint8_t, 16>& codes,
                                   Dither dither) {
  std::array<LinearRgb, 16> colours{};
  std::array<std::array<float, 3>, 16> labs{};
  for (size_t i = 0; i < 16; ++i) {
    colours[i] = CodeColour(codes[i]);
    labs[i] = ToLab(colours[i]);
  }
  const int w = PictureWidth, h = PictureHeight;
  // Pixels of the bars are skipped in both modes and keep colour number 0.
  std::vector<uint8_t> result(static_cast<size_t>(w) * h, 0);
  if (dither == Dither::None) {
    for (size_t i = 0; i < result.size(); ++i) {
      if (scaled.covered[i]) result[i] = static_cast<uint8_t>(Nearest(ToLab(scaled.image.pixels[i]), labs));
    }
    return result;
  }
  // Serpentine Floyd-Steinberg: the error of each pixel, in linear light, goes 7/16 ahead,
  // 3/16, 5/16 and 1/16 to the row below; bars neither take nor pass on error.
  std::vector<LinearRgb> thisRow(static_cast<size_t>(w) + 2), nextRow(static_cast<size_t>(w) + 2);
  for (int y = 0; y < h; ++y) {
    // After the swap this buffer still holds the errors of the row just finished, which must not
    // be added again.
    std::fill(nextRow.begin(), nextRow.end(), LinearRgb{});
    // Changing direction with each row keeps the error from drifting to one side and showing as
    // slanted patterns.
    const bool leftToRight = y % 2 == 0;
    const int step = leftToRight ? 1 : -1;
    for (int k = 0; k < w; ++k) {
      const int x = leftToRight ? k : w - 1 - k;
      const size_t i = static_cast<size_t>(y) * w + x;
      if (!scaled.covered[i]) continue;
      const LinearRgb& e = thisRow[static_cast<size_t>(x + 1)];
      const LinearRgb& p = scaled.image.pixels[i];
      // Limits the error that can build up where the palette cannot reach a colour: 0.9 with an
      // error of 0.3 becomes 1.0, and the surplus of 0.2 is dropped.
      const LinearRgb wanted = Clamp01({p.r + e.r, p.g + e.g, p.b + e.b});
      const int colour = Nearest(ToLab(wanted), labs);
      result[i] = static_cast<uint8_t>(colour);
      const LinearRgb& got = colours[static_cast<size_t>(colour)];
      const LinearRgb error{wanted.r - got.r, wanted.g - got.g, wanted.b - got.b};
      const auto spread = [&](std::vector<LinearRgb>& row, int at, float share) {
        // The shift by one gives positions -1 and w a spare cell each, so the edges need no test.
        // What lands there is never read.
        LinearRgb& cell = row[static_cast<size_t>(at + 1)];
        cell.r += error.r * share;
        cell.g += error.g * share;
        cell.b += error.b * share;
      };
      spread(thisRow, x + step, 7.0f / 16);
      // Subtracting step means behind the direction of travel, so the pattern is mirrored on rows
      // that run to the left. The four shares add up to one.
      spread(nextRow, x - step, 3.0f / 16);
      spread(nextRow, x, 5.0f / 16);
      spread(nextRow, x + step, 1.0f / 16);
    }
    std::swap(thisRow, nextRow);
  }
  return result;
}

Picture ConvertImage(const Image& source, const Options& options) {
  return ConvertScaledImage(ScaleToPictureArea(source, options.fit), options.dither);
}

Picture ConvertScaledImage(const ScaledImage& scaled, Dither dither) {
  Picture picture;
  // The codes must be chosen first, because the colour numbers stored next are indexes into them.
  picture.codes = ChooseCodes(scaled);
  picture.colours = ReduceColours(scaled, picture.codes, dither);
  return picture;
}

std::vector<uint8_t> EncodePcx(const Picture& picture) {
  std::vector<uint8_t> bytes(128, 0);
  bytes[0] = 10;  // ZSoft
  bytes[1] = 5;   // version 3.0 and later
  bytes[2] = 1;   // run-length encoded
  bytes[3] = 1;   // bits per pixel in each plane
  PutWord(bytes, 4, 0);
  PutWord(bytes, 6, 0);
  // The format stores the last column and row, not the size, hence the subtraction.
  PutWord(bytes, 8, PictureWidth - 1);
  PutWord(bytes, 10, PictureHeight - 1);
  // Dots per inch in the ratio of the pixel shape, for other programs that show the file.
  PutWord(bytes, 12, 96);
  PutWord(bytes, 14, 70);
  for (size_t k = 0; k < 16; ++k) {
    const auto rgb = ColourMapEntry(picture.codes[k]);
    std::copy(rgb.begin(), rgb.end(), bytes.begin() + 16 + static_cast<ptrdiff_t>(3 * k));
  }
  bytes[65] = 4;  // planes
  PutWord(bytes, 66, PlaneBytesPerLine);
  PutWord(bytes, 68, 1);  // colour
  std::array<uint8_t, PlaneBytesPerLine> plane{};
  for (int y = 0; y < PictureHeight; ++y) {
    // Plane 0 holds the lowest bit of each colour number: colour 5 sets a bit in planes 0 and 2.
    // DecodePcx joins them in the same order.
    for (int bit = 0; bit < 4; ++bit) {
      plane.fill(0);
      for (int x = 0; x < PictureWidth; ++x) {
        if ((picture.colours[static_cast<size_t>(y) * PictureWidth + x] >> bit) & 1) {
          // The leftmost pixel is the top bit: x = 10 sets 20h in byte 1.
          plane[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
      // Runs of at most 63 within the plane; a lone byte of C0h or more needs a count too.
      for (size_t i = 0; i < plane.size();) {
        size_t run = 1;
        while (i + run < plane.size() && run < 63 && plane[i + run] == plane[i]) ++run;
        // Three bytes of FFh become C3h FFh and a lone C1h becomes C1h C1h, while a lone 12h is
        // written as it is. Uncounted, C1h would be read as a count.
        if (run > 1 || plane[i] >= 0xC0) bytes.push_back(static_cast<uint8_t>(0xC0 | run));
        bytes.push_back(plane[i]);
        i += run;
      }
    }
  }
  return bytes;
}

}  // namespace convert
