#pragma once
// A virtual X server (Xvfb) for tests of the real window, on a display number it picks itself,
// so that tests running side by side never share one.
#include <sys/types.h>

#include <string>

// Whether the command is on the PATH.
bool OnPath(const std::string& tool);

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server with one screen of this size (WIDTHxHEIGHT); false with the reason when
  // none can be started here.
  bool Start(std::string& why, const std::string& size = "1280x1024");
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};
