#pragma once
// The system's own calls of a file beside its place, made by atomic_file.cpp (POSIX) and
// atomic_file_windows.cpp; file_beside.cpp builds what is alike on every system on them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace beside_calls {

// The process's id, which with NextNumber makes a name no other process sharing the folder uses.
long ProcessId();
// A number no other file beside of this process has had (file_beside.cpp).
uint64_t NextNumber();
// Makes the file new for writing, never one already there, never through a link: its
// descriptor, or -1 with errno set (EEXIST when the name is taken).
int CreateNew(const std::string& path);
// Opens the file written before, to make its bytes reach the disk: its descriptor, or -1.
int OpenToSync(const std::string& path);
// Writes some of the bytes: how many went, or -1 with errno set; an interrupted write is tried again.
int64_t WriteSome(int fd, const uint8_t* bytes, size_t count);
// Makes the bytes reach the disk; false with errno set.
bool Flush(int fd);
// Closes the descriptor; false with errno set.
bool Close(int fd);
// Renames over whatever file has the target's name, in one step; false with errno set.
bool RenameReplacing(const std::string& from, const std::string& to);
// Removes the file; nothing when it cannot.
void Remove(const std::string& path);
// Best effort: the folder's entry of a file just put at this path reaches the disk.
void SyncEntryOf(const std::string& path);

}  // namespace beside_calls
