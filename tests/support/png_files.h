#pragma once
// Reading back the PNG files the hosts write.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// An 8-bit RGB picture and its Title text.
struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::string title;
};

// An 8-bit RGB PNG with its Title text; width 0 when it cannot be read.
Png ReadRgbPng(const std::filesystem::path& file);
