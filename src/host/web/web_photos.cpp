#include "host/web/web_photos.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

#include "picture_convert.h"

// The page's side, each a function of Module.web in web_glue.js: the photo opened (decoded by the
// page), its name, its pixels a band of rows at a time or a PCX file's bytes, and what it became.
EM_ASYNC_JS(int, web_photo_open, (int index, int* fields),
            { return await Module.web.openPhoto(index, fields); });
EM_JS(int, web_photo_text_length, (int which), { return lengthBytesUTF8(Module.web.photoText(which)); });
EM_JS(void, web_photo_text, (int which, char* text, int capacity),
      { stringToUTF8(Module.web.photoText(which), text, capacity); });
EM_JS(void, web_photo_rows, (int top, int count, uint8_t* rgba), { Module.web.photoRows(top, count, rgba); });
EM_JS(void, web_photo_bytes, (uint8_t * bytes), { Module.web.photoBytes(bytes); });
EM_JS(void, web_photo_done, (const char* picture, const char* reason),
      { Module.web.photoDone(UTF8ToString(picture), UTF8ToString(reason)); });

namespace {

// What the page made of a photo it opened (web_glue.js uses the same numbers).
enum class Opened : int { Refused = 0, Pixels = 1, PcxFile = 2 };
// The texts the page gives about the photo open now.
enum class PhotoText : int { Name = 0, Reason = 1 };

// The bytes handed over for one band of rows at most: the pixels never come all at once.
constexpr int64_t BandBytes = 4 << 20;

std::string PhotoTextNow(PhotoText which) {
  const int length = web_photo_text_length(static_cast<int>(which));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  web_photo_text(static_cast<int>(which), text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The picture the converter makes of the page's pixels, as tesselimbra-convert makes one of a file:
// scaled into the picture area row by row, its colours chosen, dithered and encoded.
std::vector<uint8_t> PictureOfPixels(int width, int height) {
  if (width <= 0 || height <= 0 || width > convert::MaxImageSide || height > convert::MaxImageSide ||
      int64_t{width} * height > convert::MaxImagePixels)
    throw convert::ConvertError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels, more than the 50 megapixels (65535 a side) this program reads");
  const convert::Options options;
  convert::AreaScaler scaler(options.fit);
  scaler.Start(width, height);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  const int bandRows = static_cast<int>(std::max<int64_t>(1, BandBytes / static_cast<int64_t>(rowBytes)));
  std::vector<uint8_t> band(rowBytes * static_cast<size_t>(std::min(bandRows, height)));
  for (int top = 0; top < height; top += bandRows) {
    const int count = std::min(bandRows, height - top);
    web_photo_rows(top, count, band.data());
    for (int row = 0; row < count; ++row) scaler.Row(band.data() + rowBytes * static_cast<size_t>(row));
  }
  return convert::EncodePcx(convert::ConvertScaledImage(scaler.Finish(), options.dither));
}

// The picture one opened photo became in the folder played in (HOLIDAY.PCX). Throws with the reason.
std::string AddOpenedPhoto(Opened opened, const int (&fields)[2]) {
  const std::string name = PhotoTextNow(PhotoText::Name);
  std::vector<uint8_t> bytes;
  if (opened == Opened::PcxFile) {
    bytes.resize(static_cast<size_t>(fields[0]));
    web_photo_bytes(bytes.data());
  } else {
    bytes = PictureOfPixels(fields[0], fields[1]);
  }
  return convert::WriteUnderFreeName(".", name, bytes);
}

}  // namespace

std::string AddPhotosFromPage(int count) {
  std::string first;
  for (int index = 0; index < count; ++index) {
    int fields[2] = {0, 0};
    const auto opened = static_cast<Opened>(web_photo_open(index, fields));
    std::string picture, reason;
    try {
      if (opened == Opened::Refused)
        reason = PhotoTextNow(PhotoText::Reason);
      else
        picture = AddOpenedPhoto(opened, fields);
    } catch (const convert::ConvertError& error) {
      reason = error.what();
    } catch (const std::bad_alloc&) {
      reason = "too big for the memory there is";
    } catch (const std::exception& error) {
      // A fault of the converter's own is that photo's failure, never the game's end.
      reason = error.what();
    }
    web_photo_done(picture.c_str(), reason.c_str());
    if (first.empty() && !picture.empty()) first = picture.substr(0, picture.rfind('.'));
  }
  return first;
}
