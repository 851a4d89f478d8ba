// An image file read whole into memory on POSIX, for the decoders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "image_formats.h"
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

std::vector<uint8_t> formats::ReadWholeFile(const std::string& path) {
  // Non-blocking, so that a pipe or a device under the name is refused instead of waited on.
  Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) throw ConvertError("cannot open " + path + ": " + SystemReason());
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throw ConvertError("cannot read " + path + ": " + SystemReason());
  if (!S_ISREG(info.st_mode)) throw ConvertError("cannot read " + path + ": not a regular file");
  formats::CheckFileSize(path, info.st_size);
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
  return bytes;
}

}  // namespace convert
