/*
 * Checks the window host's arithmetic and input translation without opening a window. FitScreen
 * places the picture in a window, and WindowToScreen maps a window position back through such a
 * box, so the boxes of its table are results that the FitScreen table also expects. On the
 * keyboard side, keys that TranslateKey reports as None can still arrive as typed text, which
 * DosCodesFromText turns from UTF-8 into code page 437 bytes.
 */
#include "host/window_host.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "host/window_input.h"

namespace {

TEST(Letterbox, FitScreen) {
  struct Case {
    const char* name;
    int windowWidth;
    int windowHeight;
    // False shapes the picture 4:3, true 640:350.
    bool squarePixels;
    Letterbox expected;
  };
  // The picture fills the window in one direction; the other side is rounded to the nearest pixel
  // and the rest is split between two bars, rounding the first one down. For the 1:1 window of
  // 2000 columns that is (2000 - 1829) / 2 = 85.5, so x is 85. In the single pixel window 0.75
  // rows round up to 1, which keeps the box from being empty.
  const Case cases[] = {
      // 4:3 at 2x: 700 rows, 933.33 columns rounded down to 933; the window is exactly that.
      {"exact 2x window", 933, 700, false, {0, 0, 933, 700}},
      {"exact 1x window", 467, 350, false, {0, 0, 467, 350}},
      // 1080 rows wide: 1440 columns, 240 on each side for the bars.
      {"wide window, side bars", 1920, 1080, false, {240, 0, 1440, 1080}},
      // 800 columns: 600 rows, 200 above and below.
      {"tall window, top and bottom bars", 800, 1000, false, {0, 200, 800, 600}},
      // 1001 * 3 / 4 = 750.75 rows, rounded up; the odd bar pixel goes below.
      {"height rounded to nearest", 1001, 2000, false, {0, 624, 1001, 751}},
      // 2000 * 4 / 3 = 2666.67 columns, rounded up; (2700 - 2667) / 2 = 16.5, the odd pixel right.
      {"width rounded to nearest", 2700, 2000, false, {16, 0, 2667, 2000}},
      {"1:1 exact 2x window", 1280, 700, true, {0, 0, 1280, 700}},
      // 1920 columns of 640:350 are 1050 rows, 15 above and below.
      {"1:1 in a 16:9 window", 1920, 1080, true, {0, 15, 1920, 1050}},
      // 1000 rows of 640:350 are 1828.57 columns, rounded up to 1829.
      {"1:1 wide window", 2000, 1000, true, {85, 0, 1829, 1000}},
      {"1:1 tall window", 640, 480, true, {0, 65, 640, 350}},
      {"single pixel window", 1, 1, false, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Letterbox box = FitScreen(c.windowWidth, c.windowHeight, c.squarePixels);
    EXPECT_EQ(box.x, c.expected.x);
    EXPECT_EQ(box.y, c.expected.y);
    EXPECT_EQ(box.width, c.expected.width);
    EXPECT_EQ(box.height, c.expected.height);
  }
}

TEST(Letterbox, WindowToScreen) {
  struct Case {
    const char* name;
    Letterbox box;
    int windowX;
    int windowY;
    int screenX;
    int screenY;
    // False in the bars and outside the window, where the screen position is still set, to the
    // nearest edge.
    bool inside;
  };
  const Letterbox square2x{0, 0, 1280, 700};
  const Letterbox monitor2x{0, 0, 933, 700};
  const Letterbox sideBars{240, 0, 1440, 1080};
  const Letterbox topBars{0, 200, 800, 600};
  // A column is (windowX - box.x) * 640 / width and a row (windowY - box.y) * 350 / height, both
  // rounded down: with topBars, (500 - 200) * 350 / 600 = 175. The far edge of a box is outside
  // it, so sideBars ends at column 240 + 1440 - 1 = 1679, and 1680 is held at 639.
  const Case cases[] = {
      {"2x top left corner", square2x, 0, 0, 0, 0, true},
      {"2x bottom right corner", square2x, 1279, 699, 639, 349, true},
      {"2x second window pixel is still the first screen pixel", square2x, 1, 1, 0, 0, true},
      {"2x centre", square2x, 641, 351, 320, 175, true},
      // 932 * 640 / 933 = 639.31: the last column still maps to the last screen pixel.
      {"4:3 bottom right corner", monitor2x, 932, 699, 639, 349, true},
      // 466 * 640 / 933 = 319.66, rounded down.
      {"4:3 columns round down", monitor2x, 466, 350, 319, 175, true},
      {"side bars top left corner", sideBars, 240, 0, 0, 0, true},
      // 1439 * 640 / 1440 = 639.56 and 1079 * 350 / 1080 = 349.68.
      {"side bars bottom right corner", sideBars, 1679, 1079, 639, 349, true},
      // 500 * 350 / 1080 = 162.04.
      {"in the left bar, held at the left edge", sideBars, 239, 500, 0, 162, false},
      {"in the right bar, held at the right edge", sideBars, 1680, 0, 639, 0, false},
      {"top and bottom bars centre", topBars, 400, 500, 320, 175, true},
      {"in the top bar, held at the top edge", topBars, 400, 199, 320, 0, false},
      {"in the bottom bar, held at the bottom edge", topBars, 400, 800, 320, 349, false},
      {"outside the window", topBars, -50, -50, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No screen pixel is -1, so a result left unset fails the checks below, also for positions in
    // the bars.
    int screenX = -1, screenY = -1;
    EXPECT_EQ(WindowToScreen(c.box, c.windowX, c.windowY, screenX, screenY), c.inside);
    EXPECT_EQ(screenX, c.screenX);
    EXPECT_EQ(screenY, c.screenY);
  }
}

TEST(WindowKeys, TranslateKey) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    uint16_t modifiers;
    KeyMeaning meaning;
    std::vector<uint8_t> codes;
  };
  // A leading 0 marks a key without a character, and the scan code follows. Keypad 9 gives 0, 73
  // like page up only while Num Lock is off; the keypad's Enter gives 13 even with it on.
  const Case cases[] = {
      {"backspace", SDLK_BACKSPACE, KMOD_NONE, KeyMeaning::Codes, {8}},
      {"tab", SDLK_TAB, KMOD_NONE, KeyMeaning::Codes, {9}},
      {"enter", SDLK_RETURN, KMOD_NONE, KeyMeaning::Codes, {13}},
      {"keypad enter", SDLK_KP_ENTER, KMOD_NUM, KeyMeaning::Codes, {13}},
      {"escape", SDLK_ESCAPE, KMOD_NONE, KeyMeaning::Codes, {27}},
      {"left", SDLK_LEFT, KMOD_NONE, KeyMeaning::Codes, {0, 75}},
      {"right", SDLK_RIGHT, KMOD_NONE, KeyMeaning::Codes, {0, 77}},
      {"up", SDLK_UP, KMOD_NONE, KeyMeaning::Codes, {0, 72}},
      {"down", SDLK_DOWN, KMOD_NONE, KeyMeaning::Codes, {0, 80}},
      {"home", SDLK_HOME, KMOD_NONE, KeyMeaning::Codes, {0, 71}},
      {"end", SDLK_END, KMOD_NONE, KeyMeaning::Codes, {0, 79}},
      {"page up", SDLK_PAGEUP, KMOD_NONE, KeyMeaning::Codes, {0, 73}},
      {"page down", SDLK_PAGEDOWN, KMOD_NONE, KeyMeaning::Codes, {0, 81}},
      {"insert", SDLK_INSERT, KMOD_NONE, KeyMeaning::Codes, {0, 82}},
      {"delete", SDLK_DELETE, KMOD_NONE, KeyMeaning::Codes, {0, 83}},
      {"F1", SDLK_F1, KMOD_NONE, KeyMeaning::Codes, {0, 59}},
      {"F5", SDLK_F5, KMOD_NONE, KeyMeaning::Codes, {0, 63}},
      {"F10", SDLK_F10, KMOD_NONE, KeyMeaning::Codes, {0, 68}},
      {"F11 switches full screen", SDLK_F11, KMOD_NONE, KeyMeaning::ToggleFullscreen, {}},
      {"alt+enter switches full screen", SDLK_RETURN, KMOD_LALT, KeyMeaning::ToggleFullscreen, {}},
      {"alt+keypad enter switches full screen", SDLK_KP_ENTER, KMOD_RALT, KeyMeaning::ToggleFullscreen, {}},
      {"F12 has no code", SDLK_F12, KMOD_NONE, KeyMeaning::None, {}},
      {"letters come as text", SDLK_a, KMOD_NONE, KeyMeaning::None, {}},
      {"keypad 4 with num lock types a digit", SDLK_KP_4, KMOD_NUM, KeyMeaning::None, {}},
      {"keypad 4 without num lock is left", SDLK_KP_4, KMOD_NONE, KeyMeaning::Codes, {0, 75}},
      {"keypad 9 without num lock is page up", SDLK_KP_9, KMOD_NONE, KeyMeaning::Codes, {0, 73}},
      {"keypad point without num lock is delete", SDLK_KP_PERIOD, KMOD_NONE, KeyMeaning::Codes, {0, 83}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyTranslation key = TranslateKey(c.key, c.modifiers);
    EXPECT_EQ(key.meaning, c.meaning);
    // Stops before the loop could read codes that the translation did not supply.
    ASSERT_EQ(key.count, static_cast<int>(c.codes.size()));
    for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(key.codes[i], c.codes[i]);
  }
}

TEST(WindowKeys, TypedText) {
  struct Case {
    const char* name;
    std::string utf8;
    std::vector<uint8_t> codes;
  };
  // Bytes are decoded to a character first, then looked up: C3 A9 is U+00E9, which has code 0x82.
  // Characters without a code vanish and the text around them stays. C0 AF would decode to 0x2F, a
  // slash, but is refused for being longer than needed. The euro literal is split because b is a
  // hex digit and would otherwise become part of the \xAC escape.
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
TEST(WindowKeys, UpperHalfAgreesWithIconv) {
  // The target encoding comes first and the source second. Failure is reported as -1 cast to the
  // handle type, not as null, and skips the test.
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter installed";
  for (int code = 128; code < 256; ++code) {
    SCOPED_TRACE(code);
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    // iconv moves the pointers and lowers the counts it is given, so it gets variables of its own,
    // set up afresh for each code.
    char* inPointer = in;
    char* outPointer = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof(out);
    ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<size_t>(-1));
    // outPointer now stands just past the last byte written, so the string holds exactly one
    // character: two bytes for code 0x82, three for a box-drawing character.
    EXPECT_EQ(DosCodesFromText(std::string(out, outPointer)),
              std::vector<uint8_t>{static_cast<uint8_t>(code)});
  }
  iconv_close(converter);
}

}  // namespace
