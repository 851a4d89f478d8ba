#include "host/png/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void SetTitle(png_structp png, png_infop info, const std::string& title) {
  std::string key = "Title", text = title;
  png_text chunk{};
  chunk.compression = PNG_TEXT_COMPRESSION_NONE;
  chunk.key = key.data();
  chunk.text = text.data();
  chunk.text_length = text.size();
  png_set_text(png, info, &chunk, 1);
}

// Removes the temporary, the only file a failed write made, keeping the errno of the failure.
PngFailure Discard(const std::string& temporary, PngFailure failure) {
  const int saved = errno;
  ::unlink(temporary.c_str());
  errno = saved;
  return failure;
}

// A temporary beside the file, under a hidden name no other process or write uses, made new
// (never through a symlink); -1 when it cannot be made.
int CreateTemporary(const std::string& path, std::string& temporary) {
  static unsigned long next = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Hidden, so that no one looking for the file's name or its kind takes the half-written one.
    const size_t slash = path.rfind('/');
    const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    temporary = path.substr(0, leaf) + "." + path.substr(leaf) + "." + std::to_string(::getpid()) + "." +
                std::to_string(++next) + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

PngFailure WritePngFile(const std::string& path, const PngPixels& pixels, const std::string& title,
                        bool exclusive) {
  // Only a regular file is replaced: a device, a FIFO, a folder or a symlink under the name stays.
  struct stat there {};
  if (!exclusive && ::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    errno = EEXIST;
    return PngFailure::NotRegular;
  }
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) return PngFailure::Create;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    ::close(fd);
    return Discard(temporary, PngFailure::Create);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return Discard(temporary, PngFailure::Encode);
  }
  png_init_io(png, f);
  const bool indexed = pixels.palette != nullptr;
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16]{};
  for (int i = 0; indexed && i < 16; ++i)
    palette[i] = {pixels.palette[i].red, pixels.palette[i].green, pixels.palette[i].blue};
  if (indexed) png_set_PLTE(png, info, palette, 16);
  SetTitle(png, info, title);
  png_write_info(png, info);
  const size_t rowBytes = static_cast<size_t>(pixels.width) * (indexed ? 1 : 3);
  for (int y = 0; y < pixels.height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels.rows + static_cast<size_t>(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) return Discard(temporary, PngFailure::Write);
  // Exclusive: the whole file appears under its name only when no other is there (EEXIST).
  if (exclusive) {
    if (::link(temporary.c_str(), path.c_str()) != 0) return Discard(temporary, PngFailure::Create);
    ::unlink(temporary.c_str());
    return PngFailure::None;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return Discard(temporary, PngFailure::Create);
  return PngFailure::None;
}
