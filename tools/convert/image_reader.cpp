/*
 * Holds the limits and the error wording that the decoders share, and picks the decoder for a
 * file. ReadImageFile loads the bytes and hands them to DecodeImage, which tries the signatures in
 * turn and passes the sink to the first decoder that matches; the name counts only when no
 * signature does. Refusals travel as ConvertError, and ReadImageFile puts the path in front of
 * those that come from decoding.
 */
#include "image_reader.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"

namespace convert {

namespace formats {

void CheckImageSize(int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0) throw ConvertError("the image has no pixels (" + size + ")");
  // The sides are tested first, so the product is at most 65535 x 65535 and cannot overflow. 10000
  // x 5000 is exactly the limit and passes; 10000 x 5001 does not.
  if (width > MaxImageSide || height > MaxImageSide || width * height > MaxImagePixels) {
    throw ConvertError("the image is " + size +
                       ", more than the 50 megapixels (65535 a side) this program reads");
  }
}

void CheckFileSize(const std::string& path, int64_t size) {
  if (size > MaxImageFileBytes)
    throw ConvertError("cannot read " + path + ": the file is larger than the 1 GiB this program reads");
}

void Truncated() { throw ConvertError("the file ends before its image does"); }

void Damaged(const std::string& reason) { throw ConvertError("the image data is damaged: " + reason); }

void Unsupported(const std::string& kind) {
  throw ConvertError("a kind of image this program does not read: " + kind);
}

}  // namespace formats

namespace {

// Compares as unsigned bytes: where char is signed, 0x89 would be negative and never equal the
// file's byte.
bool StartsWith(std::span<const uint8_t> bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

bool NamedTga(const std::string& name) {
  // Keeps size() - 4 from wrapping on a shorter name.
  if (name.size() < 4) return false;
  std::string ending = name.substr(name.size() - 4);
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ending == ".tga";
}

}  // namespace

void DecodeImage(std::span<const uint8_t> bytes, const std::string& name, RowSink& sink) {
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return formats::DecodePng(bytes, sink);
  if (StartsWith(bytes, "\xFF\xD8\xFF"sv)) return formats::DecodeJpeg(bytes, sink);
  if (StartsWith(bytes, "GIF87a"sv) || StartsWith(bytes, "GIF89a"sv)) return formats::DecodeGif(bytes, sink);
  if (StartsWith(bytes, "BM"sv)) return formats::DecodeBmp(bytes, sink);
  // The sv suffix keeps the zero bytes; as plain C strings the MM signatures would end after two
  // letters.
  if (StartsWith(bytes, "II*\0"sv) || StartsWith(bytes, "MM\0*"sv) || StartsWith(bytes, "II+\0"sv) ||
      StartsWith(bytes, "MM\0+"sv)) {
    return formats::DecodeTiff(bytes, sink);
  }
  // The length is tested before subspan(8), which must not start past the end.
  if (StartsWith(bytes, "RIFF"sv) && bytes.size() >= 12 && StartsWith(bytes.subspan(8), "WEBP"sv)) {
    return formats::DecodeWebp(bytes, sink);
  }
  if (StartsWith(bytes, "qoif"sv)) return formats::DecodeQoi(bytes, sink);
  // P1-P6, then white space or a comment.
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
      (std::isspace(bytes[2]) || bytes[2] == '#')) {
    return formats::DecodePnm(bytes, sink);
  }
  // ZSoft's mark, a version the format has known, run-length or plain scan lines.
  if (bytes.size() >= 3 && bytes[0] == 10 && (bytes[1] <= 5 && bytes[1] != 1) && bytes[2] <= 1) {
    return formats::DecodePcx(bytes, sink);
  }
  // Comes last, so a PNG renamed to .tga is still decoded as PNG.
  if (NamedTga(name)) return formats::DecodeTga(bytes, sink);
  throw ConvertError(
      "not an image in a format this program reads (PNG, JPEG, BMP, GIF, TGA, PCX, TIFF, WebP, PNM, QOI)");
}

void ReadImageFile(const std::string& path, RowSink& sink) {
  // Stays outside the try, as its errors already name the path and would otherwise name it twice.
  const std::vector<uint8_t> bytes = formats::ReadWholeFile(path);
  try {
    DecodeImage(bytes, path, sink);
  } catch (const ConvertError& error) {
    throw ConvertError("cannot read " + path + ": " + error.what());
  }
}

}  // namespace convert
