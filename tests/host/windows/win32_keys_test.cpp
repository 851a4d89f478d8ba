// The Windows window's keys: each virtual key with its modifiers gives the codes the BIOS
// keyboard would have delivered, or the window's own request, as the Linux window's keys do.
#include "host/windows/win32_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "platform/keyboard.h"

namespace {

// One row of the table. The codes in first and second are compared only as far as count reaches,
// so the zeros in rows with a smaller count are fillers and not expected codes.
struct KeyCase {
  std::string name;
  unsigned key;
  KeyModifiers modifiers;
  KeyMeaning meaning;
  int count;
  uint8_t first;
  uint8_t second;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

constexpr KeyModifiers None{};
constexpr KeyModifiers Shift{true, false, false};
constexpr KeyModifiers Ctrl{false, true, false};
constexpr KeyModifiers Alt{false, false, true};
// Both flags at once, the same value that Ctrl and Alt held together give, so a test for Ctrl
// alone must also look at Alt.
constexpr KeyModifiers AltGr{false, true, true};

class VirtualKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(VirtualKeys, GiveTheBiosCodesOrTheWindowsOwnRequest) {
  const KeyCase& c = GetParam();
  const KeyTranslation t = TranslateVirtualKey(c.key, c.modifiers);
  EXPECT_EQ(t.meaning, c.meaning);
  // A wrong count stops the test here, before codes that were not delivered are compared.
  ASSERT_EQ(t.count, c.count);
  if (c.count > 0) {
    EXPECT_EQ(t.codes[0], c.first);
  }
  // Keys without a character give two codes, 0 and then the scan code: Left is 0, ScanLeft.
  if (c.count > 1) {
    EXPECT_EQ(t.codes[1], c.second);
  }
}

// Ctrl with a letter gives its place in the alphabet, A as 1 and Z as 26, while the plain letter
// gives no code here. F10 is expected nine above F1, so the scan codes from F1 to F10 are taken to
// be consecutive. The last argument makes each row's name part of its test's name, so a new row
// needs a unique name of letters and digits, such as AltEnter without a plus sign.
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualKeys,
    testing::Values(KeyCase{"Enter", VK_RETURN, None, KeyMeaning::Codes, 1, 13, 0},
                    KeyCase{"AltEnter", VK_RETURN, Alt, KeyMeaning::ToggleFullscreen, 0, 0, 0},
                    KeyCase{"F11", VK_F11, None, KeyMeaning::ToggleFullscreen, 0, 0, 0},
                    KeyCase{"F12", VK_F12, None, KeyMeaning::Screenshot, 0, 0, 0},
                    KeyCase{"ShiftF12", VK_F12, Shift, KeyMeaning::ScreenshotPixels, 0, 0, 0},
                    KeyCase{"CtrlQ", 'Q', Ctrl, KeyMeaning::Quit, 0, 0, 0},
                    // AltGr is Ctrl+Alt on Windows: it types, it never quits.
                    KeyCase{"AltGrQ", 'Q', AltGr, KeyMeaning::None, 0, 0, 0},
                    KeyCase{"CtrlA", 'A', Ctrl, KeyMeaning::Codes, 1, 1, 0},
                    KeyCase{"CtrlZ", 'Z', Ctrl, KeyMeaning::Codes, 1, 26, 0},
                    KeyCase{"PlainA", 'A', None, KeyMeaning::None, 0, 0, 0},
                    KeyCase{"Backspace", VK_BACK, None, KeyMeaning::Codes, 1, 8, 0},
                    KeyCase{"Tab", VK_TAB, None, KeyMeaning::Codes, 1, 9, 0},
                    KeyCase{"Escape", VK_ESCAPE, None, KeyMeaning::Codes, 1, 27, 0},
                    KeyCase{"Left", VK_LEFT, None, KeyMeaning::Codes, 2, 0, ScanLeft},
                    KeyCase{"Right", VK_RIGHT, None, KeyMeaning::Codes, 2, 0, ScanRight},
                    KeyCase{"Up", VK_UP, None, KeyMeaning::Codes, 2, 0, ScanUp},
                    KeyCase{"Down", VK_DOWN, None, KeyMeaning::Codes, 2, 0, ScanDown},
                    KeyCase{"Home", VK_HOME, None, KeyMeaning::Codes, 2, 0, ScanHome},
                    KeyCase{"End", VK_END, None, KeyMeaning::Codes, 2, 0, ScanEnd},
                    KeyCase{"PageUp", VK_PRIOR, None, KeyMeaning::Codes, 2, 0, ScanPageUp},
                    KeyCase{"PageDown", VK_NEXT, None, KeyMeaning::Codes, 2, 0, ScanPageDown},
                    KeyCase{"Insert", VK_INSERT, None, KeyMeaning::Codes, 2, 0, ScanInsert},
                    KeyCase{"Delete", VK_DELETE, None, KeyMeaning::Codes, 2, 0, ScanDelete},
                    KeyCase{"F1", VK_F1, None, KeyMeaning::Codes, 2, 0, ScanF1},
                    KeyCase{"F10", VK_F10, None, KeyMeaning::Codes, 2, 0, static_cast<uint8_t>(ScanF1 + 9)},
                    // With Num Lock on the keypad types digits, which come as text.
                    KeyCase{"Keypad4", VK_NUMPAD4, None, KeyMeaning::None, 0, 0, 0}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// The table above already expects codes 13, 8, 27 and 1 from the key itself; accepting the same
// characters as text too would let one press count twice.
TEST(TypedText, ControlCharactersComeAsKeysNotText) {
  EXPECT_FALSE(TypedAsText(u'\r'));
  EXPECT_FALSE(TypedAsText(u'\b'));
  EXPECT_FALSE(TypedAsText(0x1B));
  EXPECT_FALSE(TypedAsText(0x01));
  // Delete lies above the printable ASCII characters, so a check for values below the space alone
  // would let it through.
  EXPECT_FALSE(TypedAsText(0x7F));
  EXPECT_TRUE(TypedAsText(u' '));
  EXPECT_TRUE(TypedAsText(u'a'));
  // Text goes on past ASCII: é is 0xE9, above the refused 0x7F.
  EXPECT_TRUE(TypedAsText(u'\u00E9'));
}

}  // namespace
