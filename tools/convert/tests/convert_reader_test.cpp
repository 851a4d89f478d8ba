// Every picture the converter writes, and every bundled one, loaded by the game's own PCX
// reader as PATTERNS loads it: header fields, the colour numbers the converter meant, and the
// colour codes PATTERNS takes into the palette.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_files.h"
#include "pcx_check.h"
#include "picture/pcx_reader.h"
#include "picture_convert.h"
#include "platform/hosting/display.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace fs = std::filesystem;
using namespace convert;
using namespace convert_test;

namespace {

// A colourful test image: hue across, light down, with a dark disc and a bright corner.
Image Colourful(int width, int height) {
  Image image{width, height, std::vector<LinearRgb>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double hue = 6.0 * x / width, light = 1.0 - static_cast<double>(y) / height;
      const auto ramp = [&](double centre) {
        return static_cast<float>(light *
                                  std::clamp(2.0 - std::abs(std::fmod(hue - centre + 9, 6.0) - 3), 0.0, 1.0));
      };
      LinearRgb c{ramp(0), ramp(2), ramp(4)};
      if (std::hypot(x - width * 0.6, y - height * 0.5) < height * 0.2) c = {0.02f, 0.03f, 0.05f};
      if (x < width / 10 && y < height / 10) c = {1, 1, 0.9f};
      image.At(x, y) = c;
    }
  }
  return image;
}

// Graphics open with page 0 filled with a pattern, in a fresh current folder.
class ConvertedPictureTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    OpenGraphicsDevice();
    FreshScreen();
  }
  void TearDown() override {
    ResetPcxReader();
    PlatformTest::TearDown();
  }

  // Page 0 filled with a pattern that no picture leaves, and the reader as at start-up.
  void FreshScreen() {
    ResetPcxReader();
    Page& page = ActivePageForWriting();
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
    before_ = page;
  }

  // LoadPcx exactly as PATTERNS calls it.
  void LoadAsPatternsDoes(const std::string& name) {
    status = "unset";
    palette = "unchanged";
    LoadPcx(130, 40, 490, 290, name, status, palette);
  }

  // The header fields the converter promises, as the reader holds them.
  static void ExpectPictureHeader() {
    EXPECT_EQ(PcxHeader.Manufacturer, 10);
    EXPECT_EQ(PcxHeader.NPlanes, 4);
    EXPECT_EQ(PcxHeader.BitsPerPixel, 1);
    EXPECT_EQ(PcxHeader.Encoding, 1);
    EXPECT_EQ(PcxHeader.Xmin, 0);
    EXPECT_EQ(PcxHeader.Ymin, 0);
    EXPECT_EQ(PcxHeader.Xmax, PictureWidth - 1);
    EXPECT_EQ(PcxHeader.Ymax, PictureHeight - 1);
    EXPECT_GE(PcxHeader.BytesPerLine * 8, PictureWidth);
  }

  // The picture covers columns 128-615 and rows 40-329 with the given colour numbers, and
  // nothing else on the screen changed.
  void ExpectScreenShows(const std::vector<uint8_t>& colours) const {
    const Page& screen = ActivePageData();
    int wrong = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * ScreenWidth + x;
        const bool inArea = x >= 128 && x < 128 + PictureWidth && y >= 40 && y < 40 + PictureHeight;
        const uint8_t want =
            inArea ? colours[static_cast<size_t>(y - 40) * PictureWidth + (x - 128)] : before_[i];
        if (screen[i] != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  std::string status, palette;

 private:
  ScratchDirectory folder_;
  Page before_{};
};

}  // namespace

// Each code's colour-map entry converts back to the same code.
TEST(ConvertColourMap, EveryCodeReadsBackAsItself) {
  for (int code = 0; code < 64; ++code) {
    const auto rgb = ColourMapEntry(static_cast<uint8_t>(code));
    EXPECT_EQ(RgbToEgaCode(rgb[0], rgb[1], rgb[2]), code);
  }
}

TEST_F(ConvertedPictureTest, ReaderShowsWhatTheConverterMeant) {
  struct Case {
    const char* name;
    int width, height;
    Options options;
  };
  const Case cases[] = {
      {"fill, dithered", 640, 480, {Fit::FillAndCrop, Dither::FloydSteinberg}},
      {"fit, dithered (bars)", 900, 300, {Fit::Letterbox, Dither::FloydSteinberg}},
      {"fit, flat (bars)", 300, 600, {Fit::Letterbox, Dither::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture = ConvertImage(Colourful(c.width, c.height), c.options);
    WriteFileAtomically("PICTURE.PCX", EncodePcx(picture));
    LoadAsPatternsDoes("PICTURE.pcx");
    ASSERT_EQ(status, "None");
    ExpectPictureHeader();
    ExpectScreenShows(picture.colours);
    // PATTERNS takes characters 2-12 of the palette as colours 1-11.
    ASSERT_EQ(palette.size(), 16u);
    for (size_t i = 1; i <= 11; ++i) EXPECT_EQ(static_cast<uint8_t>(palette[i]), picture.codes[i]) << i;
    FreshScreen();
  }
}

#if !defined(_WIN32)
// The program writes the same picture the converter's own functions make from the same file.
TEST_F(ConvertedPictureTest, ProgramOutputLoadsAsMeant) {
  SaveImagePng(Colourful(500, 400), "photo.png");
  const Picture meant = ConvertImage(LoadImageFile("photo.png"), {});
  const std::string command =
      std::string("'") + TESSELIMBRA_CONVERT_BINARY + "' photo.png SHOWN.PCX >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LoadAsPatternsDoes("shown.pcx");
  ASSERT_EQ(status, "None");
  ExpectPictureHeader();
  ExpectScreenShows(meant.colours);
  for (size_t i = 1; i <= 11; ++i) EXPECT_EQ(static_cast<uint8_t>(palette[i]), meant.codes[i]) << i;
}
#endif

// The pictures shipped with the game: 8.3 names, credited, loaded whole by the game's reader,
// which shows what the format's own rules give, with eleven picture colours of their own.
TEST_F(ConvertedPictureTest, BundledPicturesLoad) {
  const fs::path bundled = fs::path(TESSELIMBRA_SOURCE_DIR) / "pictures";
  std::ifstream creditsFile(bundled / "CREDITS");
  const std::string credits{std::istreambuf_iterator<char>(creditsFile), std::istreambuf_iterator<char>()};
  int count = 0;
  for (const auto& entry : fs::directory_iterator(bundled)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".PCX") continue;
    SCOPED_TRACE(name);
    ++count;
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(!stem.empty() && stem.size() <= 8) << "not an 8.3 name";
    for (char ch : stem) EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'));
    EXPECT_NE(credits.find(name), std::string::npos) << "no credit";
    const std::vector<uint8_t> bytes = ReadBytes(entry.path());
    const DecodedPcx decoded = DecodePcxIndependently(bytes);
    fs::copy_file(entry.path(), name, fs::copy_options::overwrite_existing);
    LoadAsPatternsDoes(name);
    ASSERT_EQ(status, "None");
    ExpectPictureHeader();
    ExpectScreenShows(decoded.colours);
    std::set<uint8_t> pictureCodes;
    for (size_t i = 1; i <= 11; ++i) {
      const auto& rgb = decoded.colourMap[i];
      EXPECT_EQ(static_cast<uint8_t>(palette[i]), RgbToEgaCode(rgb[0], rgb[1], rgb[2]));
      pictureCodes.insert(static_cast<uint8_t>(palette[i]));
    }
    EXPECT_EQ(pictureCodes.size(), 11u);
    FreshScreen();
  }
  EXPECT_GE(count, 4);
}
