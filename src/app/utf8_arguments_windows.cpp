/*
 * Fills words_ from the process's wide command line as UTF-8.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "app/utf8_names.h"

Utf8Arguments::Utf8Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; i < count; ++i) words_.push_back(TextOf(std::filesystem::path(wide[i])));
  LocalFree(wide);
  // Starts once words_ is complete, as its growth could move the strings' bytes.
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}
