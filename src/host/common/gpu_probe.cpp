/*
 * Decides from the environment and the device nodes alone: a request for software rendering wins,
 * otherwise one render node that opens for reading and writing is enough.
 */
#include "host/common/gpu_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

bool RealGpuPresent() {
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  // Unset, empty and "0" all count as no request.
  if (software != nullptr && *software != '\0' && std::string_view(software) != "0") return false;
  for (int node = 128; node < 192; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}
