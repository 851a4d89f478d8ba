// Build-time converter: reads two PSF1 console fonts (8 x 8 and 8 x 14) with their Unicode
// tables and writes the 256 glyphs of code page 437 for each as C++ arrays.
#include <iconv.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One font in memory: glyphs[g] holds height bytes, one per pixel row, and glyphOfCodePoint leads
// from a Unicode code point to an index into glyphs. ReadPsf1 fills all three; WriteTable only
// looks things up.
struct PsfFont {
  int height = 0;
  std::vector<std::vector<uint8_t>> glyphs;
  std::map<uint32_t, int> glyphOfCodePoint;
};

// zlib passes a file without a gzip header through unchanged, so an uncompressed font loads as
// well.
std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t chunk[4096];
  int n = 0;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + n);
  gzclose(f);
  return data;
}

PsfFont ReadPsf1(const std::string& path) {
  const std::vector<uint8_t> d = ReadGzip(path);
  // The size test comes first because the four header bytes are indexed directly from here on.
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) throw std::runtime_error(path + ": not a PSF1 font");
  const int mode = d[2];
  PsfFont font;
  font.height = d[3];
  // Bit 0 of the mode selects the glyph count and bit 1 tells whether a Unicode table follows:
  // mode 3 means 512 glyphs with a table.
  const int count = (mode & 1) ? 512 : 256;
  if ((mode & 2) == 0) throw std::runtime_error(path + ": no Unicode table");
  size_t pos = 4;
  for (int g = 0; g < count; ++g) {
    // With 256 glyphs of height 14 the bitmaps end at 4 + 256 * 14 = 3588, which is where the
    // Unicode table then starts.
    if (pos + font.height > d.size()) throw std::runtime_error(path + ": truncated");
    font.glyphs.emplace_back(d.begin() + pos, d.begin() + pos + font.height);
    pos += font.height;
  }
  // Unicode table: per glyph, 16-bit code points, 0xFFFE starts sequences, 0xFFFF ends the entry.
  int glyph = 0;
  bool inSequence = false;
  // Stopping at count keeps every stored index valid for glyphs. A table that ends early just
  // leaves the later glyphs unmapped.
  while (glyph < count && pos + 1 < d.size()) {
    // Low byte first: 0x3A, 0x26 gives 0x263A.
    const uint32_t u = d[pos] | (d[pos + 1] << 8);
    pos += 2;
    if (u == 0xFFFF) {
      ++glyph;
      inSequence = false;
    } else if (u == 0xFFFE) {
      // The map is keyed by single code points, so everything from here to the end of the entry is
      // skipped.
      inSequence = true;
    } else if (!inSequence) {
      // emplace keeps the first glyph when a code point turns up again.
      font.glyphOfCodePoint.emplace(u, glyph);
    }
  }
  return font;
}

// Code page 437 to Unicode: 0-31 and 127 are the display symbols, 128-255 come from iconv.
std::vector<uint32_t> CodePage437() {
  static const uint32_t low[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                   0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                   0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                   0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  std::vector<uint32_t> map(256);
  for (int c = 0; c < 32; ++c) map[c] = low[c];
  for (int c = 32; c < 127; ++c) map[c] = static_cast<uint32_t>(c);
  map[127] = 0x2302;
  // Naming the byte order keeps iconv from writing a byte order mark, which would not fit beside
  // the character in the 4-byte buffer.
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP437");
  for (int c = 128; c < 256; ++c) {
    char in = static_cast<char>(c);
    uint8_t out[4] = {};
    // iconv advances both pointers and counts both sizes down, so they are set afresh for each
    // code.
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = 4;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
      throw std::runtime_error("iconv failed on code " + std::to_string(c));
    // Code 219 comes back as 88 25 00 00 and becomes 0x2588. The top byte is cast before its shift
    // so that it cannot reach the sign bit of an int.
    map[c] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
  }
  iconv_close(cd);
  return map;
}

void WriteTable(std::ofstream& out, const std::string& name, const PsfFont& font,
                const std::vector<uint32_t>& cp437) {
  out << "const std::array<std::array<uint8_t, " << font.height << ">, 256> " << name << " = {{\n";
  for (int c = 0; c < 256; ++c) {
    auto it = font.glyphOfCodePoint.find(cp437[c]);
    // Printable ASCII and these three codes must have a glyph, or the build stops; any other
    // missing code is written as blank rows.
    const bool required = (c >= 32 && c <= 126) || c == 177 || c == 219 || c == 255;
    if (it == font.glyphOfCodePoint.end() && required)
      throw std::runtime_error(name + ": no glyph for code " + std::to_string(c));
    out << "  {{";
    for (int r = 0; r < font.height; ++r) {
      const int bits = it == font.glyphOfCodePoint.end() ? 0 : font.glyphs[it->second][r];
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", bits);
      out << (r ? ", " : "") << hex;
    }
    out << "}},  // " << c << "\n";
  }
  out << "}};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontgen FONT8x8.psf.gz FONT8x14.psf.gz OUT.cpp\n");
    return 2;
  }
  try {
    const PsfFont font8 = ReadPsf1(argv[1]);
    const PsfFont font14 = ReadPsf1(argv[2]);
    // Also catches the two fonts being given in the wrong order.
    if (font8.height != 8 || font14.height != 14) throw std::runtime_error("unexpected font heights");
    const std::vector<uint32_t> cp437 = CodePage437();
    // Opened only after both fonts and the code page have loaded, so a failure there leaves an
    // existing output file untouched.
    std::ofstream out(argv[3]);
    out << "// Generated at build time from " << argv[1] << " and " << argv[2] << ".\n";
    out << "#include \"platform/glyphs.h\"\n\n";
    WriteTable(out, "Glyphs8x8", font8, cp437);
    WriteTable(out, "Glyphs8x14", font14, cp437);
    // A stream that failed to open stays failed through the writes, so this test covers the
    // opening too.
    if (!out) throw std::runtime_error("cannot write output");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
