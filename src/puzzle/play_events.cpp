/*
 * Keeps the one listener pointer, which falls back to a listener that does nothing, so callers
 * need no null test.
 */
#include "puzzle/play_events.h"

namespace {

class NoListener final : public PlayEvents {
 public:
  void PictureLoaded(const std::string&) override {}
  void PictureFailed() override {}
  void Built() override {}
  void Loaded() override {}
  void Saved() override {}
  void PlayStarted() override {}
  void PlayPassed() override {}
  void PlayStopped() override {}
  void Moved() override {}
  void Hinted() override {}
  void Solved(const BoardKind&) override {}
};

NoListener Nobody;
PlayEvents* Listener = &Nobody;

}  // namespace

PlayEvents& PlayListener() { return *Listener; }

// The listener is borrowed, not owned: it must outlive its attachment.
void AttachPlayListener(PlayEvents* listener) { Listener = listener != nullptr ? listener : &Nobody; }
