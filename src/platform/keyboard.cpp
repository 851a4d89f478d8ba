#include "platform/keyboard.h"

#include <deque>

#include "platform/hosting/host.h"
#include "platform/hosting/input.h"
#include "platform/testing/platform_state.h"

namespace {
// Room for far more keys than the BIOS's 15, so that fast typing is never dropped.
constexpr size_t KeyboardBufferSize = 256;
// Everything the keyboard keeps: the codes typed and not yet read.
struct KeyboardState {
  std::deque<uint8_t> buffer;
};
KeyboardState Keyboard;
}  // namespace

// Int 16h function 01h: whether a key is waiting.
bool KeyPressed() {
  CurrentHost().InputQuery(QueryKind::Read);
  return !Keyboard.buffer.empty();
}

// Int 16h function 00h: the next code, waiting until there is one.
uint8_t ReadKey() {
  while (!KeyPressed()) {
  }
  const uint8_t code = Keyboard.buffer.front();
  Keyboard.buffer.pop_front();
  return code;
}

void KeyboardPush(uint8_t code) {
  if (Keyboard.buffer.size() < KeyboardBufferSize) Keyboard.buffer.push_back(code);
}

void ResetKeyboard() { Keyboard = KeyboardState{}; }
