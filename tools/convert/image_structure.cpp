/*
 * Walks the containers of PNG, JPEG, GIF, TIFF and WebP files without decoding a pixel, to learn
 * size and orientation and to refuse files that are cut short. Each walk takes the whole file,
 * compares the bytes left with what it is about to read, and ends in a Structure or a
 * ConvertError. Signatures are not verified here, so the caller must have matched the format
 * first. Sizes go through CheckImageSize before they are returned.
 */
#include "image_structure.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "orientation.h"

namespace convert::formats {

namespace {

// Neither big-endian reader checks bounds; the caller makes sure that 2 or 4 bytes are there.
uint16_t Be16(Bytes b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
uint32_t Be32(Bytes b, size_t at) { return static_cast<uint32_t>(Be16(b, at)) << 16 | Be16(b, at + 2); }

// C4, C8 and CC lie in the range but are no frame headers (Huffman tables, a reserved code,
// arithmetic conditioning), so their bytes must not be taken for a size.
bool IsStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

Structure PngStructure(Bytes file) {
  if (file.size() < 8) Truncated();
  Structure facts;
  bool sized = false, seenData = false;
  for (size_t at = 8;;) {
    if (file.size() - at < 8) Truncated();
    const size_t length = Be32(file, at);
    const std::string type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    if (length > 0x7FFFFFFF) Damaged(type + ": a chunk longer than the format allows");
    // The extra 4 bytes are the CRC behind the data. With length capped above, the sum cannot wrap
    // even where size_t has 32 bits.
    if (file.size() - at - 8 < length + 4) Truncated();
    const Bytes data = file.subspan(at + 8, length);
    if (!sized) {
      if (type != "IHDR" || length != 13) Damaged("the file does not start with its header chunk");
      facts.width = Be32(data, 0), facts.height = Be32(data, 4);
      CheckImageSize(facts.width, facts.height);
      sized = true;
    }
    // An upper-case first letter marks a chunk that decoders cannot do without. The CRC covers
    // type and data but not the length field; a wrong one in any other chunk is let pass.
    const bool critical = type[0] >= 'A' && type[0] <= 'Z';
    if (critical &&
        crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4)) != Be32(file, at + 8 + length))
      Damaged(type + ": CRC error");
    if (type == "IDAT") seenData = true;
    if (type == "eXIf" && !seenData) facts.orientation = ExifOrientation(data);
    if (type == "IEND") return facts;
    // Length, type and CRC take 4 bytes each: the header chunk with its 13 bytes of data moves the
    // position from 8 to 33.
    at += 12 + length;
  }
}

Structure JpegStructure(Bytes file) {
  Structure facts;
  bool sized = false, exifSeen = false;
  unsigned restartInterval = 0;
  for (size_t at = 2;;) {
    // Stray bytes before a marker are passed over, as decoders do, and so are its fill bytes.
    while (at < file.size() && file[at] != 0xFF) ++at;
    while (at < file.size() && file[at] == 0xFF) ++at;
    if (at >= file.size()) Truncated();
    const uint8_t marker = file[at++];
    if (marker == 0xD9) {
      if (!sized) Damaged("the file holds no picture");
      return facts;
    }
    // These markers carry no length field, so the two bytes after them must not be read as one.
    // Restart markers belong inside a scan, where the loop below takes them.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) Damaged("a marker out of place");
    if (file.size() - at < 2) Truncated();
    const size_t length = Be16(file, at);
    // The length counts its own two bytes but not the marker, so 16 means 14 bytes of data, and
    // less than 2 would make the subtraction below wrap.
    if (length < 2) Damaged("a segment shorter than its length field");
    if (file.size() - at < length) Truncated();
    const Bytes segment = file.subspan(at + 2, length - 2);
    at += length;
    if (IsStartOfFrame(marker)) {
      if (segment.size() < 5) Damaged("a frame header too short");
      facts.height = Be16(segment, 1), facts.width = Be16(segment, 3);
      CheckImageSize(facts.width, facts.height);
      sized = true;
    } else if (marker == 0xE1 && !exifSeen && segment.size() >= 6 &&
               std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
      facts.orientation = ExifPayloadOrientation(segment);
      exifSeen = true;
    } else if (marker == 0xDD) {
      if (segment.size() < 2) Damaged("a restart interval too short");
      restartInterval = Be16(segment, 0);
    } else if (marker == 0xDA) {
      if (!sized) Damaged("a scan before the frame header");
      // The entropy-coded data: 0xFF is followed by 0 (a data byte) or a restart marker.
      unsigned nextRestart = 0;
      for (;;) {
        while (at < file.size() && file[at] != 0xFF) ++at;
        if (file.size() - at < 2) Truncated();
        const uint8_t next = file[at + 1];
        if (next == 0x00) {
          at += 2;
        } else if (next >= 0xD0 && next <= 0xD7) {
          // Restart markers run from D0 to D7 and round again, starting at D0 in each scan, so a
          // gap in the count shows lost data.
          if (restartInterval == 0 || next != 0xD0 + nextRestart)
            Damaged("a restart marker out of its order");
          nextRestart = (nextRestart + 1) % 8;
          at += 2;
        } else if (next == 0xFF) {
          // Steps over one byte only, as the second 0xFF may itself begin the marker.
          ++at;
        } else {
          // The position stays on the 0xFF, so that the outer loop reads this marker; it may open
          // another scan.
          break;
        }
      }
    }
  }
}

Structure GifStructure(Bytes file) {
  Structure facts;
  if (file.size() < 13) Truncated();
  size_t at = 13;
  // The low three bits give the size of the colour table: 0 means 3 << 1 = 6 bytes, 7 means 3 << 8
  // = 768.
  if (file[10] & 0x80) at += size_t{3} << ((file[10] & 7) + 1);
  // Skips sub-blocks up to the empty one that ends them.
  const auto skipBlocks = [&] {
    for (;;) {
      if (at >= file.size()) Truncated();
      const size_t length = file[at++];
      if (length == 0) return;
      if (file.size() - at < length) Truncated();
      at += length;
    }
  };
  for (;;) {
    if (at >= file.size()) Truncated();
    const uint8_t introducer = file[at++];
    if (introducer == 0x3B) Damaged("the file holds no picture");
    if (introducer == 0x21) {
      if (at >= file.size()) Truncated();
      ++at;  // the extension's label
      skipBlocks();
    } else if (introducer == 0x2C) {
      if (file.size() - at < 9) Truncated();
      facts.width = Le16(file, at + 4), facts.height = Le16(file, at + 6);
      CheckImageSize(facts.width, facts.height);
      const uint8_t packed = file[at + 8];
      at += 9;
      if (packed & 0x80) at += size_t{3} << ((packed & 7) + 1);
      if (file.size() - at < 1) Truncated();
      ++at;  // the code size
      skipBlocks();
      // Whatever follows the first picture is not looked at.
      return facts;
    } else {
      Damaged("a block of an unknown kind");
    }
  }
}

Structure TiffStructure(Bytes file) {
  if (file.size() < 8) Truncated();
  if (file[2] != file[3] && (file[2] == 43 || file[3] == 43)) Unsupported("a BigTIFF file");
  Structure facts;
  const bool little = file[0] == 'I';
  const auto word = [&](size_t at) -> uint32_t { return little ? Le16(file, at) : Be16(file, at); };
  const auto dword = [&](size_t at) -> uint32_t { return little ? Le32(file, at) : Be32(file, at); };
  const size_t directory = dword(4);
  if (directory > file.size() || file.size() - directory < 2) Truncated();
  const size_t entries = word(directory);
  if ((file.size() - directory - 2) / 12 < entries) Truncated();
  // The offsets and byte counts of the strips (or tiles), as read from their entries.
  std::vector<uint32_t> offsets, counts;
  const auto values = [&](size_t entry, std::vector<uint32_t>& out) {
    const uint32_t type = word(entry + 2), count = dword(entry + 4);
    const size_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
    if (size == 0) Damaged("strip offsets of an unknown type");
    // Bounds the count before it is multiplied, so that count * size cannot wrap where size_t has
    // 32 bits.
    if (count > file.size() / size + 1) Truncated();
    size_t at = entry + 8;
    // Values of up to 4 bytes stand in the entry itself. Two shorts fit there; three take 6 bytes,
    // so the field holds their offset instead.
    if (count * size > 4) {
      at = dword(entry + 8);
      if (at > file.size() || (file.size() - at) / size < count) Truncated();
    }
    for (uint32_t i = 0; i < count; ++i) out.push_back(size == 2 ? word(at + 2 * i) : dword(at + 4 * i));
  };
  bool hasWidth = false, hasHeight = false;
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * i;
    const uint32_t tag = word(entry), type = word(entry + 2);
    // A short fills just the first two bytes of the field. Read as four bytes in a big-endian
    // file, a width of 640 would come out as 640 << 16.
    const uint32_t value = type == 3 ? word(entry + 8) : dword(entry + 8);
    if (tag == 256) facts.width = value, hasWidth = true;
    if (tag == 257) facts.height = value, hasHeight = true;
    if (tag == 273 || tag == 324) values(entry, offsets);
    if (tag == 279 || tag == 325) values(entry, counts);
  }
  if (!hasWidth || !hasHeight) Damaged("the picture's size is missing");
  CheckImageSize(facts.width, facts.height);
  // Offsets and counts are paired by index below, so both lists must have the same length.
  if (offsets.empty() || offsets.size() != counts.size()) Damaged("the strips' places are missing");
  for (size_t i = 0; i < offsets.size(); ++i)
    if (offsets[i] > file.size() || file.size() - offsets[i] < counts[i]) Truncated();
  facts.orientation = ExifOrientation(file);
  return facts;
}

Structure WebpStructure(Bytes file) {
  Structure facts;
  // The RIFF size leaves out the first 8 bytes. Files under 20 bytes are refused first, so the
  // subtraction cannot wrap.
  if (file.size() < 20 || Le32(file, 4) > file.size() - 8) Truncated();
  const std::string chunk(reinterpret_cast<const char*>(file.data() + 12), 4);
  // Each first chunk's header up to its size: 10 bytes of an extended file's, 5 of a lossless
  // picture's, 10 of a lossy one's.
  if (file.size() < (chunk == "VP8L" ? 25u : 30u)) Truncated();
  if (chunk == "VP8X") {
    if (file[20] & 0x02) Unsupported("an animated WebP");
    // Each side is stored less one in 24 bits, low byte first: 7F 02 00 is 639, a width of 640.
    facts.width = 1 + (file[24] | file[25] << 8 | file[26] << 16);
    facts.height = 1 + (file[27] | file[28] << 8 | file[29] << 16);
  } else if (chunk == "VP8L") {
    if (file[20] != 0x2F) Damaged("a lossless picture without its signature");
    const uint32_t bits = Le32(file, 21);
    // Two 14-bit fields, each holding the side less one, so a side runs from 1 to 16384.
    facts.width = 1 + (bits & 0x3FFF), facts.height = 1 + (bits >> 14 & 0x3FFF);
  } else if (chunk == "VP8 ") {
    if (file[23] != 0x9D || file[24] != 0x01 || file[25] != 0x2A) Damaged("a picture without its start code");
    // The low 14 bits are the side itself, with nothing to add; the two above them are a scaling
    // hint and are masked off.
    facts.width = Le16(file, 26) & 0x3FFF, facts.height = Le16(file, 28) & 0x3FFF;
  } else {
    Damaged("a first chunk of an unknown kind");
  }
  CheckImageSize(facts.width, facts.height);
  facts.orientation = WebpOrientation(file);
  return facts;
}

}  // namespace convert::formats
