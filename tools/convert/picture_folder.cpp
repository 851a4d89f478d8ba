// A new picture written into a folder of pictures under a free name.
#include <filesystem>
#include <system_error>

#include "picture_convert.h"
#include "picture_name.h"

namespace convert {

std::string WriteUnderFreeName(const std::string& folder, const std::string& photoName,
                               const std::vector<uint8_t>& bytes) {
  const std::string stem = PictureStem(photoName);
  std::vector<std::string> entries;
  for (;;) {
    std::error_code ec;
    entries.clear();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path().filename().string());
    if (ec) throw ConvertError("cannot list " + folder + ": " + ec.message());
    const std::string name = FreePictureName(stem, entries);
    if (name.empty())
      throw ConvertError("cannot write into " + folder + ": every name for " + stem + " is taken");
    // A file of that name made meanwhile is kept; the names are looked at again.
    if (WriteNewFileAtomically((std::filesystem::path(folder) / name).string(), bytes)) return name;
  }
}

}  // namespace convert
