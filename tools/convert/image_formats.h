#pragma once
// One decoder per format over the whole file in memory, and what they share. Each reads the
// declared size first and passes it to CheckImageSize before it makes anything of that size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image_reader.h"

namespace convert::formats {

using Bytes = std::span<const uint8_t>;

// The bytes of a regular file, read whole, never waiting on a pipe or a device: the system's own
// part of ReadImageFile (image_file.cpp, image_file_windows.cpp). Throws ConvertError naming it.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// Throws ConvertError naming the file when it is larger than the converter reads.
void CheckFileSize(const std::string& path, int64_t size);

// Throws ConvertError unless width x height is a size the converter reads.
void CheckImageSize(int64_t width, int64_t height);
// Throws ConvertError saying that the file ends before its image does.
[[noreturn]] void Truncated();
// Throws ConvertError with the reason.
[[noreturn]] void Damaged(const std::string& reason);
// Throws ConvertError naming the kind of file this program does not read.
[[noreturn]] void Unsupported(const std::string& kind);

inline uint16_t Le16(Bytes b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline uint32_t Le32(Bytes b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void DecodePng(Bytes file, RowSink& sink);
void DecodeJpeg(Bytes file, RowSink& sink);
void DecodeGif(Bytes file, RowSink& sink);
void DecodeBmp(Bytes file, RowSink& sink);
void DecodeTga(Bytes file, RowSink& sink);
void DecodePcx(Bytes file, RowSink& sink);
void DecodeTiff(Bytes file, RowSink& sink);
void DecodeWebp(Bytes file, RowSink& sink);
void DecodePnm(Bytes file, RowSink& sink);
void DecodeQoi(Bytes file, RowSink& sink);

}  // namespace convert::formats
