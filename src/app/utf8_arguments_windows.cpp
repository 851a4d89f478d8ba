#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "app/utf8_names.h"

std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(TextOf(std::filesystem::path(wide[i])));
  LocalFree(wide);
  return arguments;
}
