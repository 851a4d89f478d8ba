/*
 * Filters standard error one line at a time, dropping lines that match the symbolizer warning
 * pattern and copying the rest unchanged and in order.
 */
#include "support/game_output.h"

#include <regex>

std::string GameMessages(const std::string& standardError) {
  // "==1234==WARNING: invalid path to external symbolizer!" and its kin, one line each.
  static const std::regex ToolNotice(R"(^==[0-9]+==WARNING: [^\n]*[Ss]ymbolizer[^\n]*$)");
  std::string kept;
  size_t start = 0;
  while (start < standardError.size()) {
    size_t end = standardError.find('\n', start);
    // The end takes in the newline, so no line is empty and back() is defined.
    end = end == std::string::npos ? standardError.size() : end + 1;
    const std::string line = standardError.substr(start, end - start);
    const std::string text = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
    if (!std::regex_match(text, ToolNotice)) kept += line;
    start = end;
  }
  return kept;
}
