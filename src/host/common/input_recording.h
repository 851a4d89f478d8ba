#pragma once
// What the player does in a window, delivered to the mouse driver and the keyboard in the
// screen's own pixels, and written to a recording when one is kept; whatever window system
// reports it.
#include <chrono>
#include <cstdint>

#include "host/common/replay_recorder.h"
#include "platform/hosting/input.h"

// Which pointer positions a recording writes: a position already written is skipped, unless
// the program has put the pointer elsewhere since (the driver no longer holds it where the
// last delivery left it).
struct RecordedPointer {
  int recordedX = -1;  // last position written, -1 before the first
  int recordedY = -1;
  int driverX = -1;  // where the driver held the pointer after the last delivery
  int driverY = -1;
};
bool ShouldRecordMove(const RecordedPointer& last, int screenX, int screenY, int driverXBefore,
                      int driverYBefore);

class InputRecording {
 public:
  // What the player does goes to the recorder, if there is one, timed from now on.
  explicit InputRecording(ReplayRecorder* recorder)
      : recorder_(recorder), start_(std::chrono::steady_clock::now()) {}

  // The pointer at a pixel of the 640x350 screen.
  void DeliverPointer(int screenX, int screenY);
  // One press or release the driver is told of; replays know the left and the right button only.
  void DeliverButtonChange(MouseButton button, bool down);
  void PushKey(uint8_t code);

 private:
  bool Recording() const { return recorder_ != nullptr && recorder_->IsOpen(); }
  int64_t Time_ms() const;

  ReplayRecorder* recorder_ = nullptr;
  std::chrono::steady_clock::time_point start_{};
  RecordedPointer pointer_;
};
