#pragma once
// Whole files of the host read and written by tests, byte for byte.
#include <filesystem>
#include <string>

// Every byte of the file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& file);
// Makes the file anew with the bytes; a test failure when it cannot be written.
void WriteHostFile(const std::filesystem::path& file, const std::string& bytes);
