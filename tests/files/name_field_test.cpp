/*
 * Feeds scripted key codes to ReadName and checks the string it returns, the eight text cells it
 * leaves on the screen and the keys still waiting afterwards. The fixture paints the ground around
 * the field in colour 5, and Read pushes all codes before the call, then reports whether ReadName
 * returned or the host had to halt it. The cells are read back from pixels through CellText, so a
 * wrong colour or a stray character shows as well as a wrong letter.
 */
#include "files/name_field.h"

#include "files/selector_support.h"
#include "platform/hosting/display.h"
#include "platform/hosting/host.h"
#include "platform/hosting/input.h"

namespace {

// Ends a test that waits for a key that never comes.
class KeysRunOutHost : public QuietHost {
 public:
  void InputQuery(QueryKind kind) override {
    QuietHost::InputQuery(kind);
    if (queries > 100000) Halt(99);
  }
};

class NameFieldTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    InstallHost(&keysHost);
    OpenGraphicsDevice();
    UseBiosOutput();
    // Colour under and around the field, to see which cells it writes.
    for (int y = 84; y < 140; ++y)
      for (int x = 60; x < 180; ++x) PutPixel(x, y, 5);
  }
  // Pushes the codes, reads the name at cell (10, 8); false when ReadName did not return.
  bool Read(const std::string& codes, std::string& s, int16_t colour = 15) {
    // The cast keeps codes of 128 and above from becoming negative where char is signed.
    for (char c : codes) KeyboardPush(static_cast<uint8_t>(c));
    try {
      ReadName(10, 8, colour, s, 8);
    } catch (const ProgramHalt&) {
      return false;
    }
    return true;
  }
  KeysRunOutHost keysHost;
};

const std::string Shade(1, static_cast<char>(177));
std::string Shades(int n) { return std::string(static_cast<size_t>(n), static_cast<char>(177)); }

TEST_F(NameFieldTest, KeysAsTheFieldTakesThem) {
  struct Case {
    const char* name;
    // A std::string, since the arrow and F1 cases begin with a 0: they give their length of 3, or
    // the text would end before the scan code.
    std::string keys;
    std::string result;
    std::string field;  // the 8 cells afterwards
  } cases[] = {
      {"lower case becomes upper case", "25piece\r", "25PIECE", "25PIECE "},
      {"only a-z change case", "az{}`~\r", "AZ{}`~", "AZ{}`~  "},
      {"a ninth and tenth key are ignored", "abcdefghij\r", "ABCDEFGH", "ABCDEFGH"},
      {"Backspace still works when full", "abcdefghi\b\r", "ABCDEFG", "ABCDEFG "},
      {"Enter on an empty field", "\r", "", "        "},
      {"Escape after typing", "ab\x1b", "", "AB" + Shades(6)},
      {"Escape at once", "\x1b", "", Shades(8)},
      {"Backspace on an empty field does nothing", "\b\b\x1b", "", Shades(8)},
      {"typing after Backspace on empty starts at the first cell", "\b\bx\r", "X", "X       "},
      {"Backspace blanks the cell, no shade", "ab\b\x1b", "", "A " + Shades(6)},
      {"the next key goes into the blanked cell", "ab\bc\r", "AC", "AC      "},
      {"space, '!', Tab, 127 and above are ignored", std::string(" !\t\x7f\x80\xb1\xff\"#\r", 10), "\"#",
       "\"#      "},
      {"an arrow key is a 0 and its scan code", std::string("\0\x4b\r", 3), "K", "K       "},
      {"F1 types its scan code 59", std::string("\0\x3b\r", 3), ";", ";       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover value, so that the empty results show ReadName clearing the string itself.
    std::string s = "OLD";
    ASSERT_TRUE(Read(c.keys, s));
    EXPECT_EQ(s, c.result);
    EXPECT_EQ(CellText(ActivePageData(), 10, 8, 8), c.field);
    // Cell 18 covers x 136 to 143 and y 98 to 111, inside the painted block. Solid colour 5 reads
    // as the full block 0xDB; a ninth character would break it.
    EXPECT_EQ(CellText(ActivePageData(), 18, 8, 1, 5), "\xDB") << "the cell after the field keeps its colour";
    EXPECT_FALSE(KeyPressed()) << "every key was read";
  }
}

TEST_F(NameFieldTest, PlaceholderAndTextAreInTheGivenColour) {
  std::string s;
  ASSERT_TRUE(Read("ok\x1b", s, 12));
  EXPECT_EQ(CellText(ActivePageData(), 10, 8, 8, 12), "OK" + Shades(6));
  // Seen in colour 15, the pixels of colour 12 are neither ink nor 0, so every cell reads as '?'.
  EXPECT_EQ(CellText(ActivePageData(), 10, 8, 8, 15), std::string(8, '?'));
}

TEST_F(NameFieldTest, KeysAfterEnterStayForLater) {
  std::string s;
  ASSERT_TRUE(Read("ab\rcd", s));
  EXPECT_EQ(s, "AB");
  EXPECT_EQ(ReadKey(), 'c');
}

TEST_F(NameFieldTest, WaitsUntilEnterOrEscape) {
  std::string s = "OLD";
  // No Enter or Escape follows, so the call ends only through the host's Halt. The letters are on
  // the screen by then, but s has not received them.
  EXPECT_FALSE(Read("abc", s));
  EXPECT_EQ(s, "") << "emptied when typing begins";
  EXPECT_EQ(CellText(ActivePageData(), 10, 8, 8), "ABC" + Shades(5));
}

}  // namespace
