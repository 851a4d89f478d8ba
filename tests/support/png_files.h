#pragma once
// Reading back the PNG files the hosts write.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// An 8-bit RGB picture and its Title text.
struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::string title;
};

// An 8-bit RGB PNG with its Title text; width 0 when it cannot be read.
Png ReadRgbPng(const std::filesystem::path& file);

// A palette PNG as the headless host writes its shots: one byte a pixel holding its colour
// number, the palette's colours as 0xRRGGBB, and every text chunk (key, text) in file order.
struct IndexedPng {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;
  std::vector<std::pair<std::string, std::string>> texts;
};

// Width 0 when the file cannot be read or is not a palette PNG.
IndexedPng ReadIndexedPng(const std::filesystem::path& file);
