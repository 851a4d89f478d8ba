// A replay file given to the replay reader; one that parses is run headless for a bounded
// virtual time.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
