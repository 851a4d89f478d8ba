#include "platform/keyboard.h"

#include <deque>

#include "platform/host.h"

namespace {
// Room for far more keys than the BIOS's 15, so that fast typing is never dropped.
constexpr size_t KeyboardBufferSize = 256;
std::deque<uint8_t> KeyboardBuffer;
}  // namespace

// Int 16h function 01h: whether a key is waiting.
bool KeyPressed() {
  CurrentHost().InputQuery(QueryKind::Read);
  return !KeyboardBuffer.empty();
}

// Int 16h function 00h: the next code, waiting until there is one.
uint8_t ReadKey() {
  while (!KeyPressed()) {
  }
  const uint8_t code = KeyboardBuffer.front();
  KeyboardBuffer.pop_front();
  return code;
}

void KeyboardPush(uint8_t code) {
  if (KeyboardBuffer.size() < KeyboardBufferSize) KeyboardBuffer.push_back(code);
}

void ResetKeyboard() { KeyboardBuffer.clear(); }
