#pragma once
// Helpers shared by the converter's tests: the PCX format read apart from the converter and the
// game, files on the host, the names in a folder, and a run of the converter program.
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace convert_test {

namespace fs = std::filesystem;

// The PCX file read by the format's own rules, apart from the converter: header fields and
// scan lines of four planes, each plane BytesPerLine bytes, its runs ending within it.
struct DecodedPcx {
  int manufacturer = 0, version = 0, encoding = 0, bitsPerPixel = 0, planes = 0;
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0, bytesPerLine = 0;
  std::array<std::array<uint8_t, 3>, 16> colourMap{};
  int width = 0, height = 0;
  std::vector<uint8_t> colours;
  bool runCrossesPlane = false;
  bool trailingBytes = false;
};

inline DecodedPcx DecodePcxIndependently(const std::vector<uint8_t>& file) {
  DecodedPcx d;
  const auto word = [&](size_t at) { return file.at(at) | file.at(at + 1) << 8; };
  d.manufacturer = file.at(0);
  d.version = file.at(1);
  d.encoding = file.at(2);
  d.bitsPerPixel = file.at(3);
  d.xmin = word(4);
  d.ymin = word(6);
  d.xmax = word(8);
  d.ymax = word(10);
  for (size_t k = 0; k < 16; ++k) {
    for (size_t c = 0; c < 3; ++c) d.colourMap[k][c] = file.at(16 + 3 * k + c);
  }
  d.planes = file.at(65);
  d.bytesPerLine = word(66);
  d.width = d.xmax - d.xmin + 1;
  d.height = d.ymax - d.ymin + 1;
  d.colours.assign(static_cast<size_t>(d.width) * d.height, 0);
  size_t at = 128;
  for (int y = 0; y < d.height; ++y) {
    for (int plane = 0; plane < d.planes; ++plane) {
      std::vector<uint8_t> bytes;
      while (static_cast<int>(bytes.size()) < d.bytesPerLine) {
        const uint8_t b = file.at(at++);
        int count = 1;
        uint8_t value = b;
        if ((b & 0xC0) == 0xC0) {
          count = b & 0x3F;
          value = file.at(at++);
        }
        for (int i = 0; i < count; ++i) bytes.push_back(value);
      }
      if (static_cast<int>(bytes.size()) > d.bytesPerLine) d.runCrossesPlane = true;
      for (int x = 0; x < d.width; ++x) {
        if (bytes[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) {
          d.colours[static_cast<size_t>(y) * d.width + x] |= static_cast<uint8_t>(1 << plane);
        }
      }
    }
  }
  d.trailingBytes = at != file.size();
  return d;
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder.
inline std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

#if !defined(_WIN32)
struct RunResult {
  int exitCode = -1;
  std::string output;
};

// Runs the converter with the arguments (already quoted where needed), output and errors together.
// The environment names no player's folder unless the test gives one (as "HOME='...'"), so that
// no run ever writes into the tester's own.
inline RunResult RunConverter(const std::string& arguments, const std::string& environment = "") {
  RunResult result;
  const std::string command = "env -u XDG_DATA_HOME -u HOME " + environment + " '" +
                              TESSELIMBRA_CONVERT_BINARY + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }
#endif

}  // namespace convert_test
