// The scaled image as an 8-bit sRGB PNG over zlib (there is no libpng on Windows), for comparisons:
// a header chunk, the filtered rows in one zlib stream, the end chunk.
#include <zlib.h>

#include <string_view>
#include <vector>

#include "image_files.h"

namespace convert {

namespace {

void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

void SaveImagePng(const Image& image, const std::string& path) {
  const size_t rowBytes = static_cast<size_t>(image.width) * 3 + 1;
  // Each row behind filter type 0, none.
  std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    uint8_t* out = raw.data() + static_cast<size_t>(y) * rowBytes;
    *out++ = 0;
    for (int x = 0; x < image.width; ++x, out += 3) {
      const LinearRgb& c = image.At(x, y);
      out[0] = LinearToSrgb(c.r), out[1] = LinearToSrgb(c.g), out[2] = LinearToSrgb(c.b);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw ConvertError("cannot write " + path + ": the PNG encoder failed");
  packed.resize(packedSize);
  std::vector<uint8_t> header;
  PutBe32(header, static_cast<uint32_t>(image.width));
  PutBe32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, not interlaced
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(bytes, "IHDR", header);
  PutChunk(bytes, "IDAT", packed);
  PutChunk(bytes, "IEND", {});
  WriteFileAtomically(path, bytes);
}

}  // namespace convert
