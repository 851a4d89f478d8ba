// An image file read whole into memory on POSIX, then decoded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "image_reader.h"
#include "picture_convert.h"

namespace convert {

namespace {

std::string SystemReason() { return std::strerror(errno); }

// Closes the descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

void ReadImageFile(const std::string& path, RowSink& sink) {
  // Non-blocking, so that a pipe or a device under the name is refused instead of waited on.
  Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) throw ConvertError("cannot open " + path + ": " + SystemReason());
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throw ConvertError("cannot read " + path + ": " + SystemReason());
  if (!S_ISREG(info.st_mode)) throw ConvertError("cannot read " + path + ": not a regular file");
  if (info.st_size > MaxImageFileBytes) {
    throw ConvertError("cannot read " + path + ": the file is larger than the 1 GiB this program reads");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ConvertError("cannot read " + path + ": " + SystemReason());
    if (n == 0) break;  // the file shrank meanwhile: what is there is checked like any short file
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  try {
    DecodeImage(bytes, path, sink);
  } catch (const ConvertError& error) {
    throw ConvertError("cannot read " + path + ": " + error.what());
  }
}

}  // namespace convert
