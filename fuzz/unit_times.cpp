// Runs a fuzz target's check on every file of the given folders, outside the fuzzer, and times
// each in CPU milliseconds: usage  PROGRAM LIMIT_MS FOLDER...  Lists the slowest units and fails
// when one took longer than the limit or a check failed (which ends the process).
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LIMIT_MS FOLDER...\n", argv[0]);
    return 2;
  }
  const double limit_ms = std::atof(argv[1]);
  std::vector<std::pair<double, std::string>> times;
  for (int i = 2; i < argc; ++i) {
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], missing)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      const double start_ms = CpuMilliseconds();
      LLVMFuzzerTestOneInput(data, bytes.size());
      times.emplace_back(CpuMilliseconds() - start_ms, entry.path().string());
    }
  }
  std::sort(times.rbegin(), times.rend());
  const auto over =
      std::count_if(times.begin(), times.end(), [&](const auto& t) { return t.first > limit_ms; });
  std::printf("%zu units, %td over %.0f ms of CPU; slowest:\n", times.size(), over, limit_ms);
  for (size_t i = 0; i < std::min<size_t>(times.size(), 3); ++i)
    std::printf("  %8.2f ms  %s\n", times[i].first, times[i].second.c_str());
  return over == 0 ? 0 : 1;
}
