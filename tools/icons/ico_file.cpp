// Build-time packer of the Windows icon: writes an ICO file that holds the given square PNG
// pictures whole, one entry each (Windows reads PNG entries of every size from Vista on).
//   ico_file OUT.ico PICTURE.png...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Picture {
  std::vector<uint8_t> bytes;
  uint32_t width = 0, height = 0;
};

uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A PNG file of at most 256 x 256 pixels, its size read from the header chunk that opens it.
Picture ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  Picture picture;
  picture.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const std::vector<uint8_t>& b = picture.bytes;
  if (b.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), b.begin()) ||
      std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
    throw std::runtime_error(path + " is not a PNG file");
  picture.width = BigEndian32(b, 16);
  picture.height = BigEndian32(b, 20);
  if (picture.width == 0 || picture.width > 256 || picture.height == 0 || picture.height > 256)
    throw std::runtime_error(path + ": an icon is 1 to 256 pixels wide and high");
  return picture;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// The icon directory (reserved 0, type 1, count), its 16-byte entries, then the pictures in order.
std::vector<uint8_t> IcoFile(const std::vector<Picture>& pictures) {
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(pictures.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
  for (const Picture& p : pictures) {
    // A side of 256 is written as 0.
    out.push_back(static_cast<uint8_t>(p.width & 0xff));
    out.push_back(static_cast<uint8_t>(p.height & 0xff));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // colour planes
    Put16(out, 32);  // bits per pixel: RGBA
    Put32(out, static_cast<uint32_t>(p.bytes.size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(p.bytes.size());
  }
  for (const Picture& p : pictures) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ico_file OUT.ico PICTURE.png...\n");
    return 2;
  }
  try {
    std::vector<Picture> pictures;
    for (int i = 2; i < argc; ++i) pictures.push_back(ReadPng(argv[i]));
    const std::vector<uint8_t> ico = IcoFile(pictures);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ico_file: %s\n", e.what());
    return 1;
  }
  return 0;
}
