// A new picture written into a folder of pictures under a free name.
#include <filesystem>
#include <system_error>

#include "picture_convert.h"
#include "picture_name.h"

namespace convert {

namespace {

// Paths from and to UTF-8 text, which the converter's names are on every system.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string WriteUnderFreeName(const std::string& folder, const std::string& photoName,
                               const std::vector<uint8_t>& bytes) {
  const std::string stem = PictureStem(photoName);
  std::vector<std::string> entries;
  for (;;) {
    std::error_code ec;
    entries.clear();
    for (std::filesystem::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(TextOf(it->path().filename()));
    if (ec) throw ConvertError("cannot list " + folder + ": " + ec.message());
    const std::string name = FreePictureName(stem, entries);
    if (name.empty())
      throw ConvertError("cannot write into " + folder + ": every name for " + stem + " is taken");
    // A file of that name made meanwhile is kept; the names are looked at again.
    if (WriteNewFileAtomically(TextOf(PathOf(folder) / name), bytes)) return name;
  }
}

}  // namespace convert
