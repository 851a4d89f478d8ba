// A PCX file read by the picture loader as PATTERNS calls it, into the graphics device.
// Afterwards every colour-map entry handed back is a 6-bit EGA code, page 1 is untouched, page 0
// is still the page drawn on and shown, and every pixel of it is a colour number.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "picture/pcx_reader.h"
#include "platform/graph.h"
#include "platform/hosting/display.h"
#include "platform/testing/file_faults.h"

namespace {

// The game once per process, page 1 with a pattern of its own so that any store into it shows.
struct Setting {
  QuietHost host;
  Page page1{};
  Setting() {
    StartGame(host);
    for (size_t i = 0; i < page1.size(); ++i) page1[i] = static_cast<uint8_t>((i * 7 + i / ScreenWidth) & 15);
    SetActivePage(1);
    ActivePageForWriting() = page1;
    SetActivePage(0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setting setting;
  const InScratchFolder scratch;
  WriteScratchFile("PICTURE.PCX", data, size);

  // As PATTERNS loads the picture it chose: origin, limits, the appended extension.
  std::string status;
  std::string palette = "unchanged";
  LoadPcx(130, 40, 490, 290, "PICTURE.pcx", status, palette);
  Require(status == PcxStatusNone || status == PcxStatusNotPcx, "the file opens and is read to its end");
  Require(palette.size() == 16, "the colour map has 16 entries");
  uint8_t codeBits = 0;
  for (char c : palette) codeBits |= static_cast<uint8_t>(c);
  Require((codeBits & 0xC0) == 0, "every colour-map entry is an EGA code");
  Require(!TextFileOpen(PcxFile), "the picture file is closed");
  Require(ActivePageNumber() == 0 && VisualPageNumber() == 0, "page 0 stays active and shown");
  // Eight pixels at a time: any bit above the four of a colour number shows in the sum of bits.
  const Page& page0 = ActivePageData();
  uint64_t pixelBits = 0;
  for (size_t i = 0; i < page0.size(); i += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, page0.data() + i, sizeof word);
    pixelBits |= word;
  }
  Require((pixelBits & 0xF0F0F0F0F0F0F0F0) == 0, "every pixel of page 0 is a colour number");
  SetActivePage(1);
  Require(std::memcmp(ActivePageData().data(), setting.page1.data(), setting.page1.size()) == 0,
          "page 1 is untouched");
  SetActivePage(0);
  return 0;
}
