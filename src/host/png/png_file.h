#pragma once
// PNG files of 8-bit pixels, with the window's title in a tEXt chunk of keyword Title: the
// headless host's shots and the window's screenshots.
#include <cstdint>
#include <string>

struct PngColour {
  uint8_t red, green, blue;
};

struct PngPixels {
  int width = 0, height = 0;
  const uint8_t* rows = nullptr;       // height rows of width colour numbers, or of width RGB triples
  const PngColour* palette = nullptr;  // the 16 colours of the numbers; nullptr for RGB triples
};

// Where writing a PNG file failed.
enum class PngFailure { None, Create, Encode, Write, NotRegular };

// Writes the file whole beside its place, then puts it there; exclusive never replaces a file
// that is there, and without it only a regular file is replaced (NotRegular). On failure only
// what the write made is removed, never the file named, and errno is left as the failing step
// set it.
PngFailure WritePngFile(const std::string& path, const PngPixels& pixels, const std::string& title,
                        bool exclusive);
