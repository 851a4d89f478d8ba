#pragma once
// A file written whole beside its place and put there in one step, on host paths: whoever opens
// the place finds either what was there or all of the new bytes, never a mix. The platform's file
// services write the game's files through it, and the picture converter its pictures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A new regular file beside its place, named BASE.<pid>.<n>: made new (never one already there,
// never through a symlink) under a name that no other process sharing the folder uses. Closed
// and erased when it goes out of scope, unless it was put in place.
class FileBeside {
 public:
  enum class Placement {
    Replace,        // whatever file has the target's name is replaced
    OnlyWhereNone,  // nothing is put in place when the target's name is taken, even meanwhile
    KeepReplaced,   // the file it replaces stays under another name beside it until Erase
  };
  enum class Outcome {
    Placed,
    TargetExists,
    CreateFailed,
    WriteFailed,
    OpenFailed,
    SyncFailed,
    RenameFailed
  };

  FileBeside() = default;
  ~FileBeside();
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  // Makes BASE.<pid>.<n> for writing; false, with errno set, when no such file could be made.
  bool Create(const std::string& base);
  const std::string& Path() const { return path_; }
  // Hands the open descriptor over to whoever writes and closes it from then on.
  int TakeDescriptor();
  // Writes all the bytes after those written before; false, with errno set, when not all went.
  bool Write(const uint8_t* bytes, size_t count);
  // Makes the file's bytes reach the disk and closes it; false, with errno set, when they did not.
  bool Sync();
  // Puts the file in place of target: its bytes reach the disk first, then it takes the target's
  // name in one step, then the folder's entry reaches the disk if it can. Anything but Placed
  // leaves the file where it was, errno telling why (none for TargetExists).
  Outcome PutInPlace(const std::string& target, Placement placement);
  // After a KeepReplaced placement: the host path the replaced file has now (a name of the
  // same BASE.<pid>.<n> form); empty when nothing had the target's name.
  const std::string& Replaced() const { return replaced_; }
  // Takes a KeepReplaced placement back: the replaced file has the target's name again (or the
  // name is free again) and this file is a temporary again; false when that cannot be done.
  bool Undo();
  // Closes and erases the file now; nothing when it was put in place, but then the file it
  // replaced and kept goes.
  void Erase();

 private:
  // Makes the bytes reach the disk and closes the file: Placed when they did.
  Outcome SyncNow();
  // Puts the file in place of target keeping what it replaces; false with errno set.
  bool ExchangeInto(const std::string& target);
  // Back to a FileBeside that holds nothing, the files left as they are.
  void Forget();

  std::string base_;
  std::string path_;       // where the file is now
  std::string temporary_;  // the name it was made under
  std::string replaced_;
  std::string target_;
  int fd_ = -1;
  bool placed_ = false;
  bool synced_ = false;
  bool exchanged_ = false;   // the replaced file took this file's name in the same step
  bool targetFree_ = false;  // nothing had the target's name when the file took it
};

// Renames only when nothing has the target's name; false with errno EEXIST when something has.
bool RenameWhereNone(const std::string& from, const std::string& to);

// Writes bytes whole in place of path through a FileBeside made beside it from base; anything
// but Placed leaves no new file behind, with errno telling why (none for TargetExists).
FileBeside::Outcome WriteFileBeside(const std::string& path, const std::string& base,
                                    const std::vector<uint8_t>& bytes, FileBeside::Placement placement);
