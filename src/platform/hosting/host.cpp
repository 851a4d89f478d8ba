#include "platform/host.h"

#include <exception>
#include <iostream>

namespace {
Host* InstalledHost = nullptr;
}

void InstallHost(Host* host) { InstalledHost = host; }
bool HostInstalled() { return InstalledHost != nullptr; }
Host& CurrentHost() {
  if (InstalledHost == nullptr) {
    std::cerr << "no host installed\n";
    std::terminate();
  }
  return *InstalledHost;
}
