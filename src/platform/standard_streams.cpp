#include "platform/hosting/standard_streams.h"

#include <iostream>

namespace {
// The process's wiring, when whoever runs the program set other streams.
std::ostream* OutStream = nullptr;
std::ostream* ErrStream = nullptr;
}  // namespace

std::ostream& StandardOutput() { return OutStream ? *OutStream : std::cout; }
std::ostream& StandardError() { return ErrStream ? *ErrStream : std::cerr; }
void SetStandardStreams(std::ostream* out, std::ostream* err) {
  OutStream = out;
  ErrStream = err;
}
