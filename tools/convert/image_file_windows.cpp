// An image file read whole into memory on Windows, through the wide API, for the decoders.
#include <io.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "image_formats.h"
#include "picture_convert.h"
#include "platform/plain/windows_calls.h"

namespace convert {

namespace {

std::string SystemReason() { return std::strerror(errno); }

// Closes the descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) _close(fd);
  }
};

}  // namespace

std::vector<uint8_t> formats::ReadWholeFile(const std::string& path) {
  windows_calls::PathInfo info;
  if (!windows_calls::Stat(path, info)) throw ConvertError("cannot open " + path + ": " + SystemReason());
  if (info.directory) throw ConvertError("cannot read " + path + ": not a regular file");
  // Only a file on a disk opens: a device or a pipe under the name is refused instead of waited on.
  Descriptor file{
      windows_calls::OpenDescriptor(path, windows_calls::Open::Read, windows_calls::Create::Never)};
  if (file.fd < 0) throw ConvertError("cannot open " + path + ": " + SystemReason());
  const int64_t size = _filelengthi64(file.fd);
  if (size < 0) throw ConvertError("cannot read " + path + ": " + SystemReason());
  formats::CheckFileSize(path, size);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
    const int n = _read(file.fd, bytes.data() + done, static_cast<unsigned>(chunk));
    if (n < 0) throw ConvertError("cannot read " + path + ": " + SystemReason());
    if (n == 0) break;  // the file shrank meanwhile: what is there is checked like any short file
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace convert
