#pragma once
// Photos as a camera stores them under each EXIF Orientation, and the check that a converted
// picture shows them upright, for the converter's tests on every system.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_files.h"
#include "picture_convert.h"

namespace orientation_test {

namespace fs = std::filesystem;
using namespace convert;

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb Red{255, 0, 0}, Blue{0, 0, 255}, Green{0, 255, 0}, White{255, 255, 255};

// An 8-bit RGB image, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<Rgb> rgb;
  Rgb& At(int x, int y) { return rgb[static_cast<size_t>(y) * width + x]; }
};

// The photo as a viewer shows it: 96 x 64, red top left, blue top right, green bottom left, white
// bottom right (no two of the eight turns and mirrors give the same arrangement).
inline Pixels Upright() {
  Pixels p{96, 64, std::vector<Rgb>(96 * 64)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.At(x, y) = y < 32 ? (x < 48 ? Red : Blue) : (x < 48 ? Green : White);
  return p;
}

// A quarter turn clockwise.
inline Pixels TurnClockwise(Pixels in) {
  Pixels out{in.height, in.width, std::vector<Rgb>(in.rgb.size())};
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) out.At(in.height - 1 - y, x) = in.At(x, y);
  return out;
}

// Left and right swapped.
inline Pixels Mirror(Pixels in) {
  Pixels out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) out.At(in.width - 1 - x, y) = in.At(x, y);
  return out;
}

inline Pixels Turns(Pixels p, int quarters) {
  for (int i = 0; i < quarters; ++i) p = TurnClockwise(std::move(p));
  return p;
}

// What a camera stores for an upright photo under each Orientation. EXIF's rule names what the
// viewer does to the stored rows: 2 mirrors, 3 turns half round, 4 flips upside down, 5 mirrors
// then turns a quarter anticlockwise, 6 turns a quarter clockwise, 7 mirrors then turns a quarter
// clockwise, 8 turns a quarter anticlockwise; the camera stores the reverse of that.
inline Pixels Stored(int orientation) {
  const Pixels up = Upright();
  switch (orientation) {
    case 2: return Mirror(up);
    case 3: return Turns(up, 2);
    case 4: return Mirror(Turns(up, 2));
    case 5: return Mirror(Turns(up, 1));  // undone by a quarter anticlockwise, then a mirror
    case 6: return Turns(up, 3);
    case 7: return Mirror(Turns(up, 3));  // undone by a quarter clockwise, then a mirror
    case 8: return Turns(up, 1);
    default: return up;
  }
}

// A TIFF block with one directory holding the Orientation, in either byte order.
inline std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian) {
  std::vector<uint8_t> b;
  const auto put16 = [&](unsigned v) {
    b.push_back(static_cast<uint8_t>(bigEndian ? v >> 8 : v & 0xFF));
    b.push_back(static_cast<uint8_t>(bigEndian ? v & 0xFF : v >> 8));
  };
  const auto put32 = [&](unsigned v) {
    put16(bigEndian ? v >> 16 : v & 0xFFFF);
    put16(bigEndian ? v & 0xFFFF : v >> 16);
  };
  put16(bigEndian ? 0x4D4D : 0x4949);  // "MM" or "II"
  put16(42), put32(8);                 // the first directory right after the header
  put16(2);                            // two entries: a resolution unit, then the orientation
  put16(0x0128), put16(3), put32(1), put16(2), put16(0);
  put16(0x0112), put16(3), put32(1), put16(static_cast<unsigned>(orientation)), put16(0);
  put32(0);  // no next directory
  return b;
}

inline std::vector<uint8_t> WithExifMark(std::vector<uint8_t> block) {
  std::vector<uint8_t> payload(6 + block.size());
  const char mark[] = "Exif\0";
  for (size_t i = 0; i < 6; ++i) payload[i] = static_cast<uint8_t>(mark[i]);
  for (size_t i = 0; i < block.size(); ++i) payload[6 + i] = block[i];
  return payload;
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The converted picture shows the four colours in its quarters (top left, top right, bottom left,
// bottom right): at the centre of each quarter of the picture area the colour number's EGA colour
// is nearer the wanted colour than any of the other three.
inline void ExpectQuarters(const fs::path& path, const std::array<Rgb, 4>& quarters) {
  const Picture picture = ConvertScaledImage(LoadScaledImage(path.string(), Fit::FillAndCrop), Dither::None);
  struct Spot {
    int x, y;
    Rgb want;
    const char* where;
  };
  const Spot spots[] = {{PictureWidth / 4, PictureHeight / 4, quarters[0], "top left"},
                        {3 * PictureWidth / 4, PictureHeight / 4, quarters[1], "top right"},
                        {PictureWidth / 4, 3 * PictureHeight / 4, quarters[2], "bottom left"},
                        {3 * PictureWidth / 4, 3 * PictureHeight / 4, quarters[3], "bottom right"}};
  for (const Spot& spot : spots) {
    const uint8_t number = picture.colours[static_cast<size_t>(spot.y) * PictureWidth + spot.x];
    const auto shown = EgaCodeRgb(picture.codes[number]);
    const auto distance = [&](const Rgb& c) {
      int d = 0;
      for (size_t i = 0; i < 3; ++i) d += (shown[i] - c[i]) * (shown[i] - c[i]);
      return d;
    };
    for (const Rgb& other : {Red, Blue, Green, White}) {
      if (other == spot.want) continue;
      EXPECT_LT(distance(spot.want), distance(other)) << spot.where << " of " << path.filename();
    }
  }
}

// The converted picture shows the upright photo: red top left, blue top right, green bottom left,
// white bottom right.
inline void ExpectUpright(const fs::path& path) { ExpectQuarters(path, {Red, Blue, Green, White}); }

}  // namespace orientation_test
