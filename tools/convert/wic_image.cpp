// PNG, JPEG, GIF, TIFF and WebP through the Windows Imaging Component, the system's own decoders:
// the first frame as straight 8-bit RGBA, copied out in strips of rows, after the converter has read
// the file's structure itself (image_structure.h): its size checked, whole, and its orientation.
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "image_formats.h"
#include "image_structure.h"
#include "orientation.h"
#include "picture_convert.h"

namespace convert::formats {

namespace {

// Rows copied out of the decoder at a time.
constexpr UINT StripRows = 64;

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
void DecodeWithSystem(Bytes file, const GUID& container, const char* kind, const Structure& facts,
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
  DecodeWithSystem(file, GUID_ContainerFormatPng, "PNG", PngStructure(file), sink);
}

void DecodeJpeg(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatJpeg, "JPEG", JpegStructure(file), sink);
}

void DecodeGif(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatGif, "GIF", GifStructure(file), sink);
}

void DecodeTiff(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatTiff, "TIFF", TiffStructure(file), sink);
}

void DecodeWebp(Bytes file, RowSink& sink) {
  DecodeWithSystem(file, GUID_ContainerFormatWebp, "WebP", WebpStructure(file), sink);
}

}  // namespace convert::formats
