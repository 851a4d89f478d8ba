#pragma once
// Sharp scaling on the processor, for windows drawn without a GPU: the screen blown up by whole
// factors and smoothed down to the letterbox in one step, as a GPU draws it through a
// blown-up texture, but computed only for the output pixels that a changed rectangle reaches.
#include <array>
#include <cstdint>
#include <vector>

#include "host/common/letterbox.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"

// A rectangle of pixels by its top-left corner and size.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The rectangles of a frame that differ from the one before: each run of changed rows with the
// columns that changed in it.
std::vector<PixelRect> ChangedRects(const Page& before, const Page& after);

// One output pixel along an axis: the two source pixels it blends and the weight of the second
// in 256ths (0 inside a block, where both are the same pixel).
struct AxisSample {
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t weight = 0;
};
// Output pixel centres mapped into the source blown up by the factor, sampled linearly.
std::vector<AxisSample> SharpAxis(int outputPixels, int sourcePixels, int factor);

class SharpScaler {
 public:
  // Lays the screen into this letterbox of the output, with the factors of the blow-up.
  void Fit(const Letterbox& box, ScaleFactors factors);
  const Letterbox& Box() const { return box_; }
  // The output rectangle, in output coordinates, whose pixels a changed screen rectangle reaches.
  PixelRect OutputRectFor(const PixelRect& screen) const;
  // Writes the output pixels of a rectangle inside the letterbox as 0x00RRGGBB; pixels points at
  // output pixel (0, 0), rows pitch_pixels apart.
  void Draw(const Page& frame, const std::array<uint32_t, 16>& rgb, const PixelRect& output, uint32_t* pixels,
            int pitch_pixels) const;

 private:
  Letterbox box_{};
  std::vector<AxisSample> columns_;
  std::vector<AxisSample> rows_;
};
