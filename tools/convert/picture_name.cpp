/*
 * Turns a photo's file name into a stem, the stem into numbered candidates, and picks the first
 * candidate missing from a list of folder entries. Nothing here touches the disk or keeps state:
 * the caller supplies the listing and must cope with a name taken since. Letters are raised by
 * ASCII rules alone, whatever the locale.
 */
#include "picture_name.h"

#include <set>

namespace convert {

// Windows takes a backslash between a name's parts as well as a slash.
#if defined(_WIN32)
constexpr const char* PathSeparators = "/\\";
#else
constexpr const char* PathSeparators = "/";
#endif

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

constexpr size_t NameLength = 8;

}  // namespace

std::string PictureStem(const std::string& photoName) {
  const size_t slash = photoName.find_last_of(PathSeparators);
  std::string name = slash == std::string::npos ? photoName : photoName.substr(slash + 1);
  // A leading point starts a hidden name, not an extension.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string stem;
  for (const char c : name) {
    const char upper = AsciiUpper(c);
    // The bytes of a UTF-8 letter beyond ASCII fail this test and drop out: "Été 2024.jpg" gives
    // T2024.
    if (IsNameCharacter(upper) && stem.size() < NameLength) stem += upper;
  }
  return stem.empty() ? "PICTURE" : stem;
}

std::string NumberedPictureName(const std::string& stem, unsigned number) {
  if (number == 0) return stem + ".PCX";
  const std::string digits = std::to_string(number);
  if (digits.size() >= NameLength) return "";
  return stem.substr(0, NameLength - digits.size()) + digits + ".PCX";
}

std::string FreePictureName(const std::string& stem, const std::vector<std::string>& folderEntries) {
  std::set<std::string> taken;
  for (const std::string& entry : folderEntries) {
    std::string upper;
    for (const char c : entry) upper += AsciiUpper(c);
    taken.insert(std::move(upper));
  }
  for (unsigned number = 0;; ++number) {
    const std::string name = NumberedPictureName(stem, number);
    // The empty name comes at number 10000000, the first of eight digits, so the search ends even
    // when every candidate is taken.
    if (name.empty() || !taken.contains(name)) return name;
  }
}

}  // namespace convert
