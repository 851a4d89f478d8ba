/*
 * Checks DosCodesFromText, which turns UTF-8 text into code page 437 bytes, in two ways. A
 * hand-written table covers ASCII, accented letters, characters without a code and malformed
 * sequences; a loop then has iconv spell the codes 128 to 255 in UTF-8 and expects each one back.
 * What has no code is dropped without ending the conversion, so the text after it still comes
 * through.
 */
#include "host/common/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace {

TEST(CodePage, TypedText) {
  struct Case {
    const char* name;
    std::string utf8;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"printable ascii", "Az~ !", {'A', 'z', '~', ' ', '!'}},
      {"latin-1 letters", "\xC3\xA9\xC3\x84\xC3\x9F\xC3\xB1", {0x82, 0x8E, 0xE1, 0xA4}},
      {"one half and pound", "\xC2\xBD\xC2\xA3", {0xAB, 0x9C}},
      {"greek pi from the upper half", "\xCF\x80", {0xE3}},
      {"euro sign has no code",
       "a\xE2\x82\xAC"
       "b",
       {'a', 'b'}},
      {"delete character is not printable", "\x7F", {}},
      {"stray byte skipped, text after it kept", "\xFFx", {'x'}},
      {"cut-off sequence dropped", "y\xC3", {'y'}},
      {"overlong form of a slash rejected", "\xC0\xAF", {}},
      {"emoji has no code", "\xF0\x9F\x98\x80", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DosCodesFromText(c.utf8), c.codes);
  }
}

// Every character of the code page's upper half, spelled by the C library's own converter,
// comes back as its code.
TEST(CodePage, UpperHalfAgreesWithIconv) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  // iconv_open reports failure as -1 cast to the handle type, not as null.
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter installed";
  for (int code = 128; code < 256; ++code) {
    SCOPED_TRACE(code);
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    char* inPointer = in;
    char* outPointer = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof(out);
    ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<size_t>(-1));
    // iconv moves outPointer past the bytes it wrote, so the range from out holds just this
    // character, two or three bytes long.
    EXPECT_EQ(DosCodesFromText(std::string(out, outPointer)),
              std::vector<uint8_t>{static_cast<uint8_t>(code)});
  }
  iconv_close(converter);
}

}  // namespace
