#pragma once
// The file services DOS never had, which only the commands that keep files whole use: a file, or
// a pair of them, written beside its place and put there in one step, the temporaries a stopped
// write left, and the renames that finish or set aside what it left. Not the game's face: only
// the saved game's and the keeper's rooms include it.
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_files.h"

// Writes a new file with write and puts it in place of name in one step: whoever opens name
// finds either its old content or all of the new, never a mix, and the new bytes reach the disk
// before they take its place. The new file is a temporary of its own beside name (newName, the
// process id and a number: NEWNAME.<pid>.<n>, so that no other process writes it), made new and
// never through a symlink. An existing name keeps its host spelling, a new one gets the upper-case
// name; a read-only name or a directory is not replaced. False when any step failed, with the
// temporary gone and name untouched; never stops the program.
bool WriteFileInPlace(const std::string& name, const std::string& newName,
                      const std::function<void(TextFile&)>& write);
// One file of a pair written in place: its name, its temporary's, and what it holds.
struct FileInPlace {
  std::string name;
  std::string newName;
  std::function<void(TextFile&)> write;
};
// Writes two files in place as one: both temporaries are written whole and reach the disk, then
// the first takes its name (the file it replaces kept under a temporary's name), then the second
// takes its; when the second cannot, the first goes back. True when both are in place; false
// with both names as they were and no temporary left. A stop between the two steps leaves the
// second's temporary whole beside the first, for the next start to put in place.
bool WritePairInPlace(const FileInPlace& first, const FileInPlace& second);
// The host names (which open them) of the temporaries NEWNAME.<pid>.<n> in the current
// directory; at start-up, with the folder the game's alone, all are of games that are gone.
std::vector<std::string> LeftTemporaries(const std::string& newName);
// Puts the named file in place of name in one step, replacing it; false when it could not.
bool PutFileInPlace(const std::string& from, const std::string& name);
// Gives the named file the new name only when no entry has it (any case); false when it did not.
bool RenameFileWhereNone(const std::string& from, const std::string& name);
