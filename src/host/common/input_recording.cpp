/*
 * Passes window input to the mouse driver or keyboard first, then to the recorder if one is open.
 * Between moves, pointer_ keeps the last written position and the driver's last one.
 */
#include "host/common/input_recording.h"

#include "platform/hosting/display.h"

bool ShouldRecordMove(const RecordedPointer& last, int screenX, int screenY, int driverXBefore,
                      int driverYBefore) {
  // If the last delivery left the driver at 50,50 and it now holds 10,10, even an unchanged screen
  // position is recorded again.
  const bool movedByProgram = driverXBefore != last.driverX || driverYBefore != last.driverY;
  return screenX != last.recordedX || screenY != last.recordedY || movedByProgram;
}

int64_t InputRecording::Time_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
      .count();
}

void InputRecording::DeliverPointer(int screenX, int screenY) {
  const MouseDriverView before = MouseDriverState();
  MouseDriverMoved(screenX, screenY);
  if (Recording() && ShouldRecordMove(pointer_, screenX, screenY, before.x, before.y)) {
    recorder_->Move(Time_ms(), screenX, screenY);
    pointer_.recordedX = screenX;
    pointer_.recordedY = screenY;
  }
  // Stored even when nothing is recorded, so the next call does not take this delivery for the
  // program's own move.
  const MouseDriverView after = MouseDriverState();
  pointer_.driverX = after.x;
  pointer_.driverY = after.y;
}

void InputRecording::DeliverButtonChange(MouseButton button, bool down) {
  MouseDriverButton(button, down);
  if (Recording() && button != MouseButton::Middle)
    recorder_->Button(Time_ms(), button == MouseButton::Right, down);
}

void InputRecording::PushKey(uint8_t code) {
  KeyboardPush(code);
  if (Recording()) recorder_->Key(Time_ms(), code);
}
