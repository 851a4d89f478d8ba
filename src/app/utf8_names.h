#pragma once
// Names as the program's UTF-8 text and as the file system's paths, and on Windows the command
// line as UTF-8: there the library would read and write narrow text in the system's code page.
#include <filesystem>
#include <string>
#include <vector>

inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#if defined(_WIN32)
// The command line as UTF-8 words, from the wide one Windows keeps, whatever the console's code
// page, in the form main's argc and argv have.
class Utf8Arguments {
 public:
  Utf8Arguments();
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;
  int Count() const { return static_cast<int>(words_.size()); }
  char** Words() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;  // to each word, then a null one
};
#endif
