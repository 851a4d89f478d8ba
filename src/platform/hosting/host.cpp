/*
 * Holds one pointer to the caller's host, never deleted here; InstallHost must set it before
 * CurrentHost is called.
 */
#include "platform/hosting/host.h"

#include <exception>

#include "platform/hosting/standard_streams.h"

namespace {
Host* InstalledHost = nullptr;
}

void InstallHost(Host* host) { InstalledHost = host; }
bool HostInstalled() { return InstalledHost != nullptr; }
Host& CurrentHost() {
  if (InstalledHost == nullptr) {
    // Flushed by hand, since terminating does not flush streams and the message could be lost.
    StandardError() << "no host installed\n" << std::flush;
    std::terminate();
  }
  return *InstalledHost;
}
