/*
 * Redraws only what changed between two frames. ChangedRects finds the differing screen areas,
 * OutputRectFor turns each into the output area it influences, and Draw recomputes those pixels.
 * Both of the latter read the per-axis sample tables that Fit builds, so Fit must run first and
 * again whenever the letterbox or the factors change.
 */
#include "host/common/sharp_scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/hosting/display.h"

// Adjacent changed rows merge into one rectangle spanning the union of their columns. If rows 10
// to 12 change, one in columns 3 to 6 and the others in 5 to 8, the result is x 3, y 10, width 6,
// height 3. Equal pages give an empty list.
std::vector<PixelRect> ChangedRects(const Page& before, const Page& after) {
  std::vector<PixelRect> rects;
  PixelRect run;
  int runLeft = 0, runRight = -1;
  const auto endRun = [&](int y) {
    if (runRight < runLeft) return;
    rects.push_back({runLeft, run.y, runRight - runLeft + 1, y - run.y});
    runRight = -1;
  };
  for (int y = 0; y < ScreenHeight; ++y) {
    const uint8_t* a = before.data() + static_cast<size_t>(y) * ScreenWidth;
    const uint8_t* b = after.data() + static_cast<size_t>(y) * ScreenWidth;
    if (std::memcmp(a, b, ScreenWidth) == 0) {
      endRun(y);
      continue;
    }
    // The comparison above found a difference in this row, so both scans stop before leaving it.
    int left = 0, right = ScreenWidth - 1;
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    if (runRight < runLeft) {
      run.y = y;
      runLeft = left;
      runRight = right;
    } else {
      runLeft = std::min(runLeft, left);
      runRight = std::max(runRight, right);
    }
  }
  // A run that reaches the last row has no unchanged row after it to close it.
  endRun(ScreenHeight);
  return rects;
}

// With 3 output pixels, 2 source pixels and factor 2, the centres are 42, 384 and 725. The first
// and last fall inside one source pixel and get weight 0; the middle one straddles both and gets
// weight 128, an even blend.
std::vector<AxisSample> SharpAxis(int outputPixels, int sourcePixels, int factor) {
  std::vector<AxisSample> samples(static_cast<size_t>(std::max(outputPixels, 0)));
  const int64_t blown = static_cast<int64_t>(sourcePixels) * factor;
  for (int o = 0; o < outputPixels; ++o) {
    // The centre of output pixel o in blown-up pixels, less half a pixel: in 256ths, rounded down.
    const int64_t centre_256 = ((2 * o + 1) * blown * 256) / (2 * static_cast<int64_t>(outputPixels)) - 128;
    // Division truncates towards zero, so a negative centre would give 0 here; -1 marks it for the
    // clamp to the first pixel.
    int64_t left = centre_256 >= 0 ? centre_256 / 256 : -1;
    int64_t fraction = centre_256 - left * 256;
    if (left < 0) {
      left = 0;
      fraction = 0;
    }
    int64_t right = std::min(left + 1, blown - 1);
    AxisSample& s = samples[static_cast<size_t>(o)];
    s.first = static_cast<uint16_t>(left / factor);
    s.second = static_cast<uint16_t>(right / factor);
    s.weight = s.first == s.second ? 0 : static_cast<uint16_t>(fraction);
    // A second pixel of no weight must not count as reached, or Reach would return output pixels
    // that do not depend on it.
    if (s.weight == 0) s.second = s.first;
  }
  return samples;
}

void SharpScaler::Fit(const Letterbox& box, ScaleFactors factors) {
  box_ = box;
  columns_ = SharpAxis(box.width, ScreenWidth, factors.x);
  rows_ = SharpAxis(box.height, ScreenHeight, factors.y);
}

namespace {

// The output pixels along one axis whose two source pixels meet [first, last].
void Reach(const std::vector<AxisSample>& axis, int first, int last, int& from, int& count) {
  // Binary search works because first and second never decrease along the axis.
  const auto begin = std::lower_bound(axis.begin(), axis.end(), first,
                                      [](const AxisSample& s, int value) { return s.second < value; });
  const auto end = std::upper_bound(begin, axis.end(), last,
                                    [](int value, const AxisSample& s) { return value < s.first; });
  from = static_cast<int>(begin - axis.begin());
  count = static_cast<int>(end - begin);
}

// a and b blended per channel, b weighing weight/256.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  // Red and blue share one multiplication: a channel times 256 is at most 65280, so blue never
  // carries into red.
  const uint32_t rb = ((a & 0xFF00FF) * (256 - weight) + (b & 0xFF00FF) * weight) >> 8;
  const uint32_t g = ((a & 0x00FF00) * (256 - weight) + (b & 0x00FF00) * weight) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

PixelRect SharpScaler::OutputRectFor(const PixelRect& screen) const {
  int x = 0, width = 0, y = 0, height = 0;
  Reach(columns_, screen.x, screen.x + screen.width - 1, x, width);
  Reach(rows_, screen.y, screen.y + screen.height - 1, y, height);
  if (width == 0 || height == 0) return {};
  return {box_.x + x, box_.y + y, width, height};
}

void SharpScaler::Draw(const Page& frame, const std::array<uint32_t, 16>& rgb, const PixelRect& output,
                       uint32_t* pixels, int pitch_pixels) const {
  // Clipped to the letterbox and made relative to it, since the sample tables are indexed from its
  // corner. A rectangle wholly outside draws nothing.
  const int left = std::max(output.x, box_.x) - box_.x;
  const int right = std::min(output.x + output.width, box_.x + box_.width) - box_.x;
  const int top = std::max(output.y, box_.y) - box_.y;
  const int bottom = std::min(output.y + output.height, box_.y + box_.height) - box_.y;
  for (int oy = top; oy < bottom; ++oy) {
    const AxisSample& row = rows_[static_cast<size_t>(oy)];
    const uint8_t* upper = frame.data() + static_cast<size_t>(row.first) * ScreenWidth;
    const uint8_t* lower = frame.data() + static_cast<size_t>(row.second) * ScreenWidth;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(box_.y + oy) * pitch_pixels + box_.x;
    for (int ox = left; ox < right; ++ox) {
      const AxisSample& column = columns_[static_cast<size_t>(ox)];
      uint32_t colour = rgb[upper[column.first] & 0x0F];
      if (column.weight != 0) colour = Blend(colour, rgb[upper[column.second] & 0x0F], column.weight);
      // Blends across first, then down; a zero weight skips its blend, which would return the
      // first colour unchanged.
      if (row.weight != 0) {
        uint32_t below = rgb[lower[column.first] & 0x0F];
        if (column.weight != 0) below = Blend(below, rgb[lower[column.second] & 0x0F], column.weight);
        colour = Blend(colour, below, row.weight);
      }
      out[ox] = colour;
    }
  }
}
