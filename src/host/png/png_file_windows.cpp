// PNG files on Windows, where no libpng is at hand: the chunks written over zlib as libpng writes
// them for the same pictures (an indexed picture unfiltered, the default compression, the data in
// IDAT chunks of 8192 bytes), so that a shot is the same file on every system.
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/png/png_file.h"
#include "platform/plain/atomic_file.h"
#include "platform/plain/windows_calls.h"

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  PutWord(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(size + 4));
  PutWord(out, static_cast<uint32_t>(crc));
}

// The picture's rows, each after its filter byte 0, deflated; false when zlib fails.
bool Deflate(const PngPixels& pixels, size_t rowBytes, std::vector<uint8_t>& stream) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(pixels.height));
  for (int y = 0; y < pixels.height; ++y) {
    raw.push_back(0);
    const uint8_t* row = pixels.rows + static_cast<size_t>(y) * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  stream.resize(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  const int result = deflate(&z, Z_FINISH);
  stream.resize(z.total_out);
  deflateEnd(&z);
  return result == Z_STREAM_END;
}

bool Encode(const PngPixels& pixels, const std::string& title, std::vector<uint8_t>& out) {
  const bool indexed = pixels.palette != nullptr;
  const size_t rowBytes = static_cast<size_t>(pixels.width) * (indexed ? 1 : 3);
  std::vector<uint8_t> stream;
  if (pixels.width <= 0 || pixels.height <= 0 || !Deflate(pixels, rowBytes, stream)) return false;
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(Signature, Signature + 8);
  std::vector<uint8_t> header;
  PutWord(header, static_cast<uint32_t>(pixels.width));
  PutWord(header, static_cast<uint32_t>(pixels.height));
  header.insert(header.end(), {8, static_cast<uint8_t>(indexed ? 3 : 2), 0, 0, 0});
  PutChunk(out, "IHDR", header.data(), header.size());
  if (indexed) {
    std::vector<uint8_t> palette;
    for (int i = 0; i < 16; ++i)
      palette.insert(palette.end(), {pixels.palette[i].red, pixels.palette[i].green, pixels.palette[i].blue});
    PutChunk(out, "PLTE", palette.data(), palette.size());
  }
  std::vector<uint8_t> text = {'T', 'i', 't', 'l', 'e', 0};
  text.insert(text.end(), title.begin(), title.end());
  PutChunk(out, "tEXt", text.data(), text.size());
  constexpr size_t IdatBytes = 8192;
  size_t at = 0;
  do {
    const size_t size = std::min(IdatBytes, stream.size() - at);
    PutChunk(out, "IDAT", stream.data() + at, size);
    at += size;
  } while (at < stream.size());
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace

PngFailure WritePngFile(const std::string& path, const PngPixels& pixels, const std::string& title,
                        bool exclusive) {
  // Only a regular file is replaced: a folder under the name stays.
  windows_calls::PathInfo there;
  if (!exclusive && windows_calls::Stat(path, there) && there.directory) {
    errno = EEXIST;
    return PngFailure::NotRegular;
  }
  std::vector<uint8_t> bytes;
  if (!Encode(pixels, title, bytes)) return PngFailure::Encode;
  // Hidden, so that no one looking for the file's name or its kind takes the half-written one.
  const size_t slash = path.find_last_of("/\\");
  const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  const std::string base = path.substr(0, leaf) + "." + path.substr(leaf) + ".part";
  switch (WriteFileBeside(
      path, base, bytes, exclusive ? FileBeside::Placement::OnlyWhereNone : FileBeside::Placement::Replace)) {
    case FileBeside::Outcome::Placed: return PngFailure::None;
    case FileBeside::Outcome::TargetExists: errno = EEXIST; return PngFailure::Create;
    case FileBeside::Outcome::CreateFailed:
    case FileBeside::Outcome::RenameFailed: return PngFailure::Create;
    default: return PngFailure::Write;
  }
}
