#pragma once
// The picture converter's colour code: decoded rows scaled into the game's picture area and made
// a 16-colour, 4-plane PCX file, with colours 1-11 chosen for the image and the fixed colours 0
// and 12-15 used with their fixed meaning. It reads no image file itself (image_files.h does),
// so that whatever decodes an image can hand it the rows.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_reader.h"
#include "platform/plain/ega_colour.h"

namespace convert {

// The area the game stores a 4-plane picture into: screen columns 128-615, rows 40-329.
inline constexpr int PictureWidth = 488;
inline constexpr int PictureHeight = 290;
// Bytes of one plane in one scan line: 61 hold pixels, one filler keeps the count even.
inline constexpr int PlaneBytesPerLine = 62;
// Width over height of one screen pixel: 640 x 350 pixels fill a 4:3 screen.
inline constexpr double PixelAspect = (4.0 / 3.0) / (640.0 / 350.0);

// The screen's colour numbers that never change: 0 black, 12 green, 13 dark grey,
// 14 light grey, 15 white, as 6-bit EGA codes.
inline constexpr std::array<int, 5> FixedColourNumbers = {0, 12, 13, 14, 15};
inline constexpr std::array<uint8_t, 5> FixedColourCodes = {0, 2, 56, 7, 63};

// A problem the user must hear about; the program stops with exit code 1.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Linear-light RGB, each channel 0-1.
struct LinearRgb {
  float r = 0, g = 0, b = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<LinearRgb> pixels;  // row by row
  LinearRgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const LinearRgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The image scaled into the picture area as the screen shows it; covered[i] is false where
// a --fit bar lies.
struct ScaledImage {
  Image image;
  std::vector<uint8_t> covered;
};

enum class Fit { FillAndCrop, Letterbox };
enum class Dither { FloydSteinberg, None };

struct Options {
  Fit fit = Fit::FillAndCrop;
  Dither dither = Dither::FloydSteinberg;
};

// The converter's result: the EGA code of each colour number and the colour number of
// each pixel of the PictureWidth x PictureHeight area.
struct Picture {
  std::array<uint8_t, 16> codes{};
  std::vector<uint8_t> colours;
};

// sRGB byte <-> linear light.
float SrgbToLinear(uint8_t value);
uint8_t LinearToSrgb(float value);
// The header colour-map entry for a code: each channel at its level times 85, which reads
// back to the same code.
std::array<uint8_t, 3> ColourMapEntry(uint8_t code);
// CIELAB (D65) of a linear-light colour.
std::array<float, 3> ToLab(const LinearRgb& colour);
float DeltaE(const std::array<float, 3>& a, const std::array<float, 3>& b);

class LinearRows;

// Decoded rows kept whole, in linear light; transparent parts show black.
class WholeImage : public RowSink {
 public:
  WholeImage();
  ~WholeImage() override;
  void Start(int width, int height) override;
  void Row(const uint8_t* rgba) override;
  // Throws std::logic_error unless every row came.
  Image Finish();

 private:
  Image image_;
  int rows_ = 0;
  std::unique_ptr<LinearRows> linear_;
};

// Resamples (a tent filter in linear light) to width x height pixels of the given shape.
Image Resample(const Image& source, int width, int height);
// Scales the image for the picture area's pixel shape: filled and cropped around the centre,
// or whole between black bars.
ScaledImage ScaleToPictureArea(const Image& source, Fit fit);

// Decoded rows scaled into the picture area as they come, with the result of ScaleToPictureArea
// but without the image at full size.
class AreaScaler : public RowSink {
 public:
  explicit AreaScaler(Fit fit);
  ~AreaScaler() override;
  void Start(int width, int height) override;
  void Row(const uint8_t* rgba) override;
  // True when every picture pixel still has at least one source pixel across and down.
  bool HasEnough(int width, int height) const override;
  // Throws std::logic_error unless every row came.
  ScaledImage Finish();

 private:
  struct State;
  Fit fit_;
  std::unique_ptr<State> state_;
};

// Codes for colour numbers 1-11 that suit the image, the fixed numbers in place.
std::array<uint8_t, 16> ChooseCodes(const ScaledImage& scaled);
// Colour numbers for each pixel: error diffusion (serpentine Floyd-Steinberg in linear
// light) or the nearest colour; bars get colour 0.
std::vector<uint8_t> ReduceColours(const ScaledImage& scaled, const std::array<uint8_t, 16>& codes,
                                   Dither dither);

Picture ConvertImage(const Image& source, const Options& options);
// The same from an image already scaled into the picture area.
Picture ConvertScaledImage(const ScaledImage& scaled, Dither dither);

// The PCX file: a 128-byte header and run-length encoded scan lines of four planes.
std::vector<uint8_t> EncodePcx(const Picture& picture);
// Writes the bytes to a temporary file beside path and renames it into place, so that a
// failure leaves no file behind. Throws ConvertError.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// True when both names lead to one file (the same device and inode); false when either is missing.
bool SameFile(const std::string& a, const std::string& b);
// The same for a file that must not exist yet: false, and nothing written, when path names one
// already (even one made meanwhile by another program).
bool WriteNewFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes a new picture into a folder under the first free name made from the photo's name
// (picture_name.h), replacing nothing, and returns that name. Throws ConvertError.
std::string WriteUnderFreeName(const std::string& folder, const std::string& photoName,
                               const std::vector<uint8_t>& bytes);

}  // namespace convert
