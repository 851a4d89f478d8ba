#pragma once
// The window's title in a PNG picture, as a tEXt chunk of keyword Title.
#include <png.h>

#include <string>

inline void SetPngTitle(png_structp png, png_infop info, const std::string& title) {
  std::string key = "Title", text = title;
  png_text chunk{};
  chunk.compression = PNG_TEXT_COMPRESSION_NONE;
  chunk.key = key.data();
  chunk.text = text.data();
  chunk.text_length = text.size();
  png_set_text(png, info, &chunk, 1);
}
