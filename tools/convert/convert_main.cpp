// tesselimbra-convert: makes a picture the game can load from a common image file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "picture_convert.h"

namespace {

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

const char* const Help =
    "Usage: tesselimbra-convert [OPTIONS] INPUT OUTPUT.PCX\n"
    "\n"
    "Converts an image (PNG, JPEG, BMP, GIF, TGA, PCX, TIFF, WebP, PNM or QOI, of at most 50\n"
    "megapixels) into a 16-colour PCX picture that TESSELIMBRA loads with PATTERNS: 488 x 290\n"
    "pixels in four planes, the size of the picture area, scaled for the screen's tall pixels so\n"
    "that the image keeps its shape on a 4:3 screen.\n"
    "\n"
    "Colour 0 always shows black and colours 12-15 the game's green, dark grey, light grey and\n"
    "white; the converter chooses colours 1-11 from the 64 EGA colours to suit the image and\n"
    "dithers with all sixteen.\n"
    "\n"
    "Options:\n"
    "  --fit               keep the whole image, with black bars (default: fill the area and\n"
    "                      crop what overflows, around the centre)\n"
    "  --dither fs|none    error diffusion (fs, the default) or flat nearest colours (none,\n"
    "                      for drawings and flat art)\n"
    "  --keep-scaled FILE  also write the scaled image before colour reduction as a PNG, 488 x\n"
    "                      290 with the same pixel shape (for comparisons)\n"
    "  --help              show this text\n"
    "\n"
    "Name the output in the DOS form NAME.PCX (at most 8 letters) so that the game lists it as\n"
    "it is. The file is written complete or not at all.\n"
    "\n"
    "Exit codes: 0 done, 1 the input cannot be read or the output cannot be written, 2 a bad\n"
    "command line.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "tesselimbra-convert: %s\nTry 'tesselimbra-convert --help'.\n", problem.c_str());
  return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  convert::Options options;
  std::string keepScaled;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(Help, stdout);
      return 0;
    } else if (arg == "--fit") {
      options.fit = convert::Fit::Letterbox;
    } else if (arg == "--dither" || arg == "--keep-scaled") {
      if (i + 1 >= argc) return Usage("option " + arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--keep-scaled") {
        if (value.empty()) return Usage("--keep-scaled needs a file name");
        keepScaled = value;
      } else if (value == "fs") {
        options.dither = convert::Dither::FloydSteinberg;
      } else if (value == "none") {
        options.dither = convert::Dither::None;
      } else {
        return Usage("--dither takes fs or none, not '" + value + "'");
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return Usage("unknown option " + arg);
    } else {
      if (arg == "--") {
        for (++i; i < argc; ++i) files.emplace_back(argv[i]);
        break;
      }
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return Usage("give one input image and one output file");
  if (files[0].empty() || files[1].empty()) return Usage("a file name is empty");
  // Writing over the input (by any name, or a link to it) would lose the picture it is made from.
  for (const std::string& output : {files[1], keepScaled}) {
    if (!output.empty() && convert::SameFile(files[0], output)) {
      std::fprintf(stderr, "tesselimbra-convert: cannot write %s: it is the input image\n", output.c_str());
      return ExitError;
    }
  }
  if (!keepScaled.empty() && (keepScaled == files[1] || convert::SameFile(keepScaled, files[1]))) {
    return Usage("--keep-scaled names the output file");
  }
  try {
    const convert::ScaledImage scaled = convert::LoadScaledImage(files[0], options.fit);
    if (!keepScaled.empty()) convert::SaveImagePng(scaled.image, keepScaled);
    const convert::Picture picture = convert::ConvertScaledImage(scaled, options.dither);
    convert::WriteFileAtomically(files[1], convert::EncodePcx(picture));
    std::printf("%s: %d x %d, colours 1-11 are EGA codes", files[1].c_str(), convert::PictureWidth,
                convert::PictureHeight);
    for (int i = 1; i <= 11; ++i) std::printf(" %d", picture.codes[static_cast<size_t>(i)]);
    std::printf("\n");
  } catch (const convert::ConvertError& error) {
    std::fprintf(stderr, "tesselimbra-convert: %s\n", error.what());
    return ExitError;
  }
  return 0;
}
