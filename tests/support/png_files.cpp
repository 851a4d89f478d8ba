/*
 * Decodes PNG files through libpng into plain pixel arrays, with one reader for 8-bit RGB and one
 * for palette images. Both read the header, accept only their own colour type, then take the rows
 * and the text chunks. Once a file is open, success, a refused type and a libpng error all leave
 * through the same cleanup.
 */
#include "support/png_files.h"

#include <png.h>

#include <cstdio>

Png ReadRgbPng(const std::filesystem::path& file) {
  Png p;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return p;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, which skips the reading and
  // goes straight to the cleanup.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
      p.width = static_cast<int>(png_get_image_width(png, info));
      p.height = static_cast<int>(png_get_image_height(png, info));
      p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
      for (int y = 0; y < p.height; ++y)
        png_read_row(png, &p.rgb[static_cast<size_t>(y) * p.width * 3], nullptr);
      // Text chunks may follow the image data, so the texts are complete only after this call.
      png_read_end(png, info);
      png_textp text = nullptr;
      const int count = png_get_text(png, info, &text, nullptr);
      for (int i = 0; i < count; ++i)
        if (std::string(text[i].key) == "Title") p.title.assign(text[i].text, text[i].text_length);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return p;
}

IndexedPng ReadIndexedPng(const std::filesystem::path& file) {
  IndexedPng p;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return p;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      png_colorp colours = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &colours, &count);
      // Each entry is packed as 0xRRGGBB: red 0x12, green 0x34, blue 0x56 gives 0x123456.
      for (int i = 0; i < count; ++i)
        p.palette.push_back(static_cast<uint32_t>(colours[i].red) << 16 | colours[i].green << 8 |
                            colours[i].blue);
      // Spreads 1, 2 and 4-bit indices to one byte per pixel, so a row fills exactly width bytes;
      // the update call must come before the first row is read.
      png_set_packing(png);
      png_read_update_info(png, info);
      const int width = static_cast<int>(png_get_image_width(png, info));
      const int height = static_cast<int>(png_get_image_height(png, info));
      p.pixels.resize(static_cast<size_t>(width) * height);
      for (int y = 0; y < height; ++y) png_read_row(png, &p.pixels[static_cast<size_t>(y) * width], nullptr);
      png_read_end(png, info);
      png_textp text = nullptr;
      const int texts = png_get_text(png, info, &text, nullptr);
      for (int i = 0; i < texts; ++i)
        p.texts.emplace_back(text[i].key, std::string(text[i].text, text[i].text_length));
      p.width = width;
      p.height = height;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return p;
}
