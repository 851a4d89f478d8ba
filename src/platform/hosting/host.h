#pragma once
// The one seam between the platform and whatever runs it (a window or a replay).
// The host delivers input through the notification calls of the mouse driver and the
// keyboard, tells the time, waits, presents the visible page, shows what the program tells the
// desktop (the title, whether PLAY runs), offers the pictures the player handed over and asks
// for the game in progress to be kept; nothing else.
#include <cstdint>
#include <string>

struct HostDateTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// What a mouse-driver call or keyboard test does: only reading input counts as asking for it.
enum class QueryKind {
  Control,  // reset, show, hide, position, ranges, cursor shape
  Read,     // button state and position, press and release counts, key waiting
};

class Host {
 public:
  virtual ~Host() = default;
  // Whether a pointing device exists: the mouse driver's reset reports it.
  virtual bool HasPointingDevice() = 0;
  // Brings up the display behind the graphics device; false with a reason when there is none.
  virtual bool OpenDisplay(std::string& reason) = 0;
  virtual void CloseDisplay() = 0;
  // Called on every mouse-driver call and keyboard test: deliver pending input, present the
  // visible page when it changed, and wait a little when the program is only polling.
  // Ends the program (Halt 0) when the player closed the window or, on a read, when the
  // replay ran out.
  virtual void InputQuery(QueryKind kind) = 0;
  // Lets delay_ms milliseconds pass, still delivering input and presenting the screen.
  virtual void Delay(int delay_ms) = 0;
  virtual HostDateTime Now() = 0;
  // Milliseconds on a clock that never goes back, for the time played.
  virtual int64_t SteadyMs() = 0;
  // The title of the window around the screen; a host without one keeps it for its shots.
  virtual void SetTitle(const std::string& title) = 0;
  // Whether PLAY runs, for a host that shows PLAY's keys as buttons; the others have no use for it.
  virtual void SetPlayRunning(bool) {}
  // The picture (its name without .PCX) that the player handed over from outside since the
  // program's last read of input, already in the folder, for the program to load now; empty when
  // there is none. A host without a desktop to hand files over has none.
  virtual std::string TakeOfferedPicture() { return {}; }
  // True, once, when the player may be gone before the next way out (the page was hidden or is
  // closing) and the game in progress should be kept now; a window has its ways out and asks never.
  virtual bool TakeKeepRequest() { return false; }
};

void InstallHost(Host* host);
Host& CurrentHost();
bool HostInstalled();
