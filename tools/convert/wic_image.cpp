// PNG, JPEG, GIF, TIFF and WebP through the Windows Imaging Component, the system's own decoders:
// the first frame as straight 8-bit RGBA, copied out in strips of rows. The converter reads each
// file's structure itself first: the declared size (checked before anything of it is made), a cut
// or damaged file (refused, as a decoder may show what it has), and the EXIF orientation, which
// the system's decoders leave to the program.
#include <wincodec.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "image_formats.h"
#include "orientation.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// Rows copied out of the decoder at a time.
constexpr UINT StripRows = 64;

// What the file's own structure says before a decoder sees it.
struct Facts {
  int64_t width = 0, height = 0;
  int orientation = 1;
};

uint16_t Be16(Bytes b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
uint32_t Be32(Bytes b, size_t at) { return static_cast<uint32_t>(Be16(b, at)) << 16 | Be16(b, at + 2); }

// PNG: IHDR's size, every chunk whole up to IEND with the checksums of the critical ones right,
// and the orientation of an eXIf chunk before the image data.
Facts PngFacts(Bytes file) {
  Facts facts;
  bool sized = false, seenData = false;
  for (size_t at = 8;;) {
    if (file.size() - at < 8) Truncated();
    const size_t length = Be32(file, at);
    const std::string type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    if (length > 0x7FFFFFFF) Damaged(type + ": a chunk longer than the format allows");
    if (file.size() - at - 8 < length + 4) Truncated();
    const Bytes data = file.subspan(at + 8, length);
    if (!sized) {
      if (type != "IHDR" || length != 13) Damaged("the file does not start with its header chunk");
      facts.width = Be32(data, 0), facts.height = Be32(data, 4);
      CheckImageSize(facts.width, facts.height);
      sized = true;
    }
    const bool critical = type[0] >= 'A' && type[0] <= 'Z';
    if (critical &&
        crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4)) != Be32(file, at + 8 + length))
      Damaged(type + ": CRC error");
    if (type == "IDAT") seenData = true;
    if (type == "eXIf" && !seenData) facts.orientation = ExifOrientation(data);
    if (type == "IEND") return facts;
    at += 12 + length;
  }
}

bool IsStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG: every segment whole, each scan's data running on to a marker, the restart markers in
// their order and only where an interval is set, and the end marker; the frame's size, and the
// orientation of the first APP1 segment holding EXIF data.
Facts JpegFacts(Bytes file) {
  Facts facts;
  bool sized = false, exifSeen = false;
  unsigned restartInterval = 0;
  for (size_t at = 2;;) {
    if (at >= file.size()) Truncated();
    if (file[at] != 0xFF) Damaged("data where a marker belongs");
    while (at < file.size() && file[at] == 0xFF) ++at;  // fill bytes before a marker
    if (at >= file.size()) Truncated();
    const uint8_t marker = file[at++];
    if (marker == 0xD9) {
      if (!sized) Damaged("the file holds no picture");
      return facts;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) Damaged("a marker out of place");
    if (file.size() - at < 2) Truncated();
    const size_t length = Be16(file, at);
    if (length < 2) Damaged("a segment shorter than its length field");
    if (file.size() - at < length) Truncated();
    const Bytes segment = file.subspan(at + 2, length - 2);
    at += length;
    if (IsStartOfFrame(marker)) {
      if (segment.size() < 5) Damaged("a frame header too short");
      facts.height = Be16(segment, 1), facts.width = Be16(segment, 3);
      CheckImageSize(facts.width, facts.height);
      sized = true;
    } else if (marker == 0xE1 && !exifSeen && segment.size() >= 6 &&
               std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
      facts.orientation = ExifPayloadOrientation(segment);
      exifSeen = true;
    } else if (marker == 0xDD) {
      if (segment.size() < 2) Damaged("a restart interval too short");
      restartInterval = Be16(segment, 0);
    } else if (marker == 0xDA) {
      if (!sized) Damaged("a scan before the frame header");
      // The entropy-coded data: 0xFF is followed by 0 (a data byte) or a restart marker.
      unsigned nextRestart = 0;
      for (;;) {
        while (at < file.size() && file[at] != 0xFF) ++at;
        if (file.size() - at < 2) Truncated();
        const uint8_t next = file[at + 1];
        if (next == 0x00) {
          at += 2;
        } else if (next >= 0xD0 && next <= 0xD7) {
          if (restartInterval == 0 || next != 0xD0 + nextRestart)
            Damaged("a restart marker out of its order");
          nextRestart = (nextRestart + 1) % 8;
          at += 2;
        } else if (next == 0xFF) {
          ++at;
        } else {
          break;
        }
      }
    }
  }
}

// GIF: the first picture's size from its descriptor, and its data whole up to its terminator.
Facts GifFacts(Bytes file) {
  Facts facts;
  if (file.size() < 13) Truncated();
  size_t at = 13;
  if (file[10] & 0x80) at += size_t{3} << ((file[10] & 7) + 1);
  // Skips sub-blocks up to the empty one that ends them.
  const auto skipBlocks = [&] {
    for (;;) {
      if (at >= file.size()) Truncated();
      const size_t length = file[at++];
      if (length == 0) return;
      if (file.size() - at < length) Truncated();
      at += length;
    }
  };
  for (;;) {
    if (at >= file.size()) Truncated();
    const uint8_t introducer = file[at++];
    if (introducer == 0x3B) Damaged("the file holds no picture");
    if (introducer == 0x21) {
      if (at >= file.size()) Truncated();
      ++at;  // the extension's label
      skipBlocks();
    } else if (introducer == 0x2C) {
      if (file.size() - at < 9) Truncated();
      facts.width = Le16(file, at + 4), facts.height = Le16(file, at + 6);
      CheckImageSize(facts.width, facts.height);
      const uint8_t packed = file[at + 8];
      at += 9;
      if (packed & 0x80) at += size_t{3} << ((packed & 7) + 1);
      if (file.size() - at < 1) Truncated();
      ++at;  // the code size
      skipBlocks();
      return facts;
    } else {
      Damaged("a block of an unknown kind");
    }
  }
}

// TIFF: the first directory's size, its strips or tiles lying within the file, and its orientation.
Facts TiffFacts(Bytes file) {
  if (file.size() >= 4 && file[2] != file[3] && (file[2] == 43 || file[3] == 43))
    Unsupported("a BigTIFF file");
  Facts facts;
  const bool little = file[0] == 'I';
  const auto word = [&](size_t at) -> uint32_t { return little ? Le16(file, at) : Be16(file, at); };
  const auto dword = [&](size_t at) -> uint32_t { return little ? Le32(file, at) : Be32(file, at); };
  if (file.size() < 8) Truncated();
  const size_t directory = dword(4);
  if (directory > file.size() || file.size() - directory < 2) Truncated();
  const size_t entries = word(directory);
  if ((file.size() - directory - 2) / 12 < entries) Truncated();
  // The offsets and byte counts of the strips (or tiles), as read from their entries.
  std::vector<uint32_t> offsets, counts;
  const auto values = [&](size_t entry, std::vector<uint32_t>& out) {
    const uint32_t type = word(entry + 2), count = dword(entry + 4);
    const size_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
    if (size == 0) Damaged("strip offsets of an unknown type");
    if (count > file.size() / size + 1) Truncated();
    size_t at = entry + 8;
    if (count * size > 4) {
      at = dword(entry + 8);
      if (at > file.size() || (file.size() - at) / size < count) Truncated();
    }
    for (uint32_t i = 0; i < count; ++i) out.push_back(size == 2 ? word(at + 2 * i) : dword(at + 4 * i));
  };
  bool hasWidth = false, hasHeight = false;
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * i;
    const uint32_t tag = word(entry), type = word(entry + 2);
    const uint32_t value = type == 3 ? word(entry + 8) : dword(entry + 8);
    if (tag == 256) facts.width = value, hasWidth = true;
    if (tag == 257) facts.height = value, hasHeight = true;
    if (tag == 273 || tag == 324) values(entry, offsets);
    if (tag == 279 || tag == 325) values(entry, counts);
  }
  if (!hasWidth || !hasHeight) Damaged("the picture's size is missing");
  CheckImageSize(facts.width, facts.height);
  if (offsets.empty() || offsets.size() != counts.size()) Damaged("the strips' places are missing");
  for (size_t i = 0; i < offsets.size(); ++i)
    if (offsets[i] > file.size() || file.size() - offsets[i] < counts[i]) Truncated();
  facts.orientation = ExifOrientation(file);
  return facts;
}

// WebP: the file as long as its RIFF header says, the size of its first chunk, and the
// orientation of its EXIF chunk; an animation is refused as on every system.
Facts WebpFacts(Bytes file) {
  Facts facts;
  if (file.size() < 30) Truncated();
  if (Le32(file, 4) > file.size() - 8) Truncated();
  const std::string chunk(reinterpret_cast<const char*>(file.data() + 12), 4);
  if (chunk == "VP8X") {
    if (file[20] & 0x02) Unsupported("an animated WebP");
    facts.width = 1 + (file[24] | file[25] << 8 | file[26] << 16);
    facts.height = 1 + (file[27] | file[28] << 8 | file[29] << 16);
  } else if (chunk == "VP8L") {
    if (file[20] != 0x2F) Damaged("a lossless picture without its signature");
    const uint32_t bits = Le32(file, 21);
    facts.width = 1 + (bits & 0x3FFF), facts.height = 1 + (bits >> 14 & 0x3FFF);
  } else if (chunk == "VP8 ") {
    if (file[23] != 0x9D || file[24] != 0x01 || file[25] != 0x2A) Damaged("a picture without its start code");
    facts.width = Le16(file, 26) & 0x3FFF, facts.height = Le16(file, 28) & 0x3FFF;
  } else {
    Damaged("a first chunk of an unknown kind");
  }
  CheckImageSize(facts.width, facts.height);
  facts.orientation = WebpOrientation(file);
  return facts;
}

// Releases the interface when it goes.
template <typename T>
struct Com {
  T* p = nullptr;
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T** operator&() { return &p; }
};

// COM for this thread while the file is decoded; a thread that has it already keeps its own.
struct ComScope {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ComScope() = default;
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};

// A failed call of the imaging component as the converter's reason, in words.
void Check(HRESULT result, const char* kind) {
  if (SUCCEEDED(result)) return;
  switch (result) {
    case E_OUTOFMEMORY: throw std::bad_alloc();
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
      Unsupported(std::string(kind) + " (this system has no decoder for it)");
    case WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT:
    case WINCODEC_ERR_UNSUPPORTEDOPERATION:
      Unsupported(std::string(kind) + " of a layout the system's decoder does not read");
    case WINCODEC_ERR_STREAMREAD:
    case WINCODEC_ERR_STREAMNOTAVAILABLE: Truncated();
    case WINCODEC_ERR_BADHEADER: Damaged("the system's decoder finds its header damaged");
    case WINCODEC_ERR_FRAMEMISSING: Damaged("the file holds no picture");
    default: break;
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  Damaged(std::string("the system's decoder refuses it (error ") + code + ")");
}

// Decodes the first frame of the file with the system's decoder of its container, as the facts
// say, into the sink.
void DecodeWithSystem(Bytes file, const GUID& container, const char* kind, const Facts& facts,
                      RowSink& sink) {
  if (file.size() > UINT32_MAX) Unsupported("a file this large");
  const ComScope com;
  Com<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(&factory)),
        kind);
  Com<IWICStream> stream;
  Check(factory->CreateStream(&stream), kind);
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size())), kind);
  Com<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder), kind);
  GUID found{};
  Check(decoder->GetContainerFormat(&found), kind);
  if (found != container) Damaged("the system's decoder takes it for another format");
  Com<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, &frame), kind);
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), kind);
  if (width != facts.width || height != facts.height) Damaged("the decoder's size is not the file's");
  Com<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(&converter), kind);
  Check(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        kind);
  OrientedRows upright(sink, facts.orientation);
  upright.Start(static_cast<int>(width), static_cast<int>(height));
  const UINT stride = width * 4;
  std::vector<uint8_t> strip(static_cast<size_t>(stride) * std::min(StripRows, height));
  for (UINT y = 0; y < height; y += StripRows) {
    const UINT rows = std::min(StripRows, height - y);
    const WICRect rect{0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
    Check(converter->CopyPixels(&rect, stride, stride * rows, strip.data()), kind);
    for (UINT r = 0; r < rows; ++r) {
      uint8_t* row = strip.data() + static_cast<size_t>(r) * stride;
      for (UINT x = 0; x < width; ++x) std::swap(row[4 * x], row[4 * x + 2]);  // BGRA to RGBA
      upright.Row(row);
    }
  }
  upright.Finish();
}

}  // namespace

void DecodePng(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatPng, "PNG", PngFacts(file), sink);
}

void DecodeJpeg(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatJpeg, "JPEG", JpegFacts(file), sink);
}

void DecodeGif(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatGif, "GIF", GifFacts(file), sink);
}

void DecodeTiff(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatTiff, "TIFF", TiffFacts(file), sink);
}

void DecodeWebp(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatWebp, "WebP", WebpFacts(file), sink);
}

}  // namespace convert::formats
