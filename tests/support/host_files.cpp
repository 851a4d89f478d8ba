/*
 * Reads and writes whole files in binary mode, so no line-end translation alters the bytes.
 */
#include "support/host_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::string ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  // A failed open leaves the stream in a failed state, so this check catches it too.
  if (!out.good()) ADD_FAILURE() << "cannot write " << file;
}
