/*
 * Turns a browser key name into the bytes a BIOS keyboard read would give, first by searching a
 * fixed table, then by computing F1 to F10. A name found in neither yields a count of 0, which
 * callers can take as nothing to deliver.
 */
#include "host/web/web_keys.h"

#include "platform/keyboard.h"

namespace {

struct NamedKey {
  std::string_view name;
  WebKeyCodes codes;
};

constexpr WebKeyCodes Code(uint8_t code) { return {{code, 0}, 1}; }
// An extended key is two bytes, a zero and then the scan code, so the order matters and count must
// be 2.
constexpr WebKeyCodes Extended(uint8_t scan) { return {{0, scan}, 2}; }

constexpr NamedKey Keys[] = {
    {"Enter", Code(13)},
    {"Backspace", Code(8)},
    {"Tab", Code(9)},
    {"Escape", Code(27)},
    {"ArrowLeft", Extended(ScanLeft)},
    {"ArrowRight", Extended(ScanRight)},
    {"ArrowUp", Extended(ScanUp)},
    {"ArrowDown", Extended(ScanDown)},
    {"Home", Extended(ScanHome)},
    {"End", Extended(ScanEnd)},
    {"PageUp", Extended(ScanPageUp)},
    {"PageDown", Extended(ScanPageDown)},
    {"Insert", Extended(ScanInsert)},
    {"Delete", Extended(ScanDelete)},
    // PLAY's undo and redo; the page passes no other key with Ctrl.
    {"Control+z", Code(26)},
    {"Control+y", Code(25)},
};

}  // namespace

WebKeyCodes TranslateWebKey(std::string_view key) {
  for (const NamedKey& named : Keys)
    if (named.name == key) return named.codes;
  // F1-F10: the function keys' scan codes follow each other.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int number = 0;
    for (const char c : key.substr(1)) {
      if (c < '0' || c > '9') return {};
      number = number * 10 + (c - '0');
    }
    // The leading-zero test turns away "F0" and "F05". "F10" gives 10 and so ScanF1 + 9, while
    // "F11" falls through to the empty result.
    if (key[1] != '0' && number >= 1 && number <= 10)
      return Extended(static_cast<uint8_t>(ScanF1 + number - 1));
  }
  return {};
}
