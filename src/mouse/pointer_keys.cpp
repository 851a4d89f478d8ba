/*
 * Turns waiting key presses into pointer moves over a list of stops. ReadPointerKeys classifies
 * each key through PointerKeyOf, asks NextStop for the target and moves the mouse there. No
 * current stop is stored; it is worked out from the mouse position each time.
 */
#include "mouse/pointer_keys.h"

#include "mouse/mouse.h"
#include "platform/keyboard.h"

namespace {

constexpr uint8_t TabKey = 9, EnterKey = 13, SpaceKey = ' ';

bool Holds(const PointerStop& stop, int16_t x, int16_t y) {
  return stop.x1 <= x && x <= stop.x2 && stop.y1 <= y && y <= stop.y2;
}

}  // namespace

PointerKey PointerKeyOf(uint8_t code, uint8_t scan) {
  if (code == TabKey) return PointerKey::Next;
  if (code == EnterKey || code == SpaceKey) return PointerKey::Click;
  if (code != 0) return PointerKey::None;
  switch (scan) {
    case ScanDown: return PointerKey::Next;
    case ScanUp: return PointerKey::Previous;
    case ScanF1: return PointerKey::Help;
    default: return PointerKey::None;
  }
}

int NextStop(std::span<const PointerStop> stops, int16_t x, int16_t y, PointerKey key) {
  const int count = static_cast<int>(stops.size());
  if (count == 0) return -1;
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (Holds(stops[static_cast<size_t>(i)], x, y)) at = i;
  const bool forward = key != PointerKey::Previous;
  if (at < 0) return forward ? 0 : count - 1;
  // Adding count - 1 steps back without a negative remainder: with 4 stops, 0 goes to 3.
  return forward ? (at + 1) % count : (at + count - 1) % count;
}

PointerKey ReadPointerKeys(std::span<const PointerStop> stops) {
  while (KeyPressed()) {
    const uint8_t code = ReadKey();
    // An extended key arrives as 0 and then its scan code; both reads belong to one key.
    const uint8_t scan = code == 0 && KeyPressed() ? ReadKey() : 0;
    const PointerKey key = PointerKeyOf(code, scan);
    if (key == PointerKey::Click || key == PointerKey::Help) return key;
    if (key != PointerKey::Next && key != PointerKey::Previous) continue;
    // Asked again for every move, so a second waiting Down starts where the first put the pointer.
    GetMouseState(MouseInfo);
    const int next = NextStop(stops, MouseInfo.X, MouseInfo.Y, key);
    if (next >= 0) SetMousePos(stops[static_cast<size_t>(next)].aimX, stops[static_cast<size_t>(next)].aimY);
  }
  return PointerKey::None;
}
