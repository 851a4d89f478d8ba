#pragma once
// The text files of the run-time over host files: what the file services keep of an open one,
// which the game's TextFile holds without seeing.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/dos_files.h"
#include "platform/files/host_lookup.h"

// The host file behind an open text file.
struct OpenTextFile {
  std::FILE* handle = nullptr;
  bool forWriting = false;
  uint64_t bytesMoved = 0;  // bytes read or written since the file was opened
};

// The text-file services' way to what a TextFile keeps from the game.
struct TextFileServices {
  static OpenTextFile* Opened(const TextFile& f) { return f.open_.get(); }
  static OpenTextFile& Attach(TextFile& f, std::FILE* handle, bool forWriting) {
    f.open_ = std::make_unique<OpenTextFile>(OpenTextFile{handle, forWriting, 0});
    return *f.open_;
  }
  static void Detach(TextFile& f) { f.open_.reset(); }
};

namespace file_services {

OpenTextFile* Opened(const TextFile& f);
// Closes f if it is open, writing nothing more and setting no error.
void CloseSilently(TextFile& f);
// Closes f and finds where its name leads for writing; nothing, and the error set, when no file
// can be made under that name.
std::optional<HostFile> LocateForWriting(TextFile& f);

}  // namespace file_services
