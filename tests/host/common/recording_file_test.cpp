// The file a recording goes into, on every system: locked against a second recorder, emptied only
// once its lock is held, and only a regular file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/common/replay_recorder.h"
#include "support/host_files.h"
#include "support/scratch_directory.h"

namespace {

TEST(RecordingFile, ASecondRecorderIsRefusedAndTheFirstRecordingStaysWhole) {
  const ScratchDirectory folder(ScratchDirectory::Aside);
  const std::string path = (folder.Path() / "taken.rep").string();
  // What an earlier recording left is gone once the first recorder holds the file.
  WriteHostFile(path, std::string(500, 'x'));
  ReplayRecorder first, second;
  std::string error;
  ASSERT_TRUE(first.Open(path, HostDateTime{2027, 1, 4, 13, 5, 9, 0}, error)) << error;
  first.Move(250, 50, 40);
  EXPECT_FALSE(second.Open(path, HostDateTime{2027, 1, 4, 13, 5, 10, 0}, error));
  EXPECT_EQ(error, "another game is recording into it");
  EXPECT_FALSE(second.IsOpen());
  first.Key(300, 13);
  first.Close();
  EXPECT_EQ(ReadHostFile(path),
            "# recorded in the window\nclock 2027-01-04 13:05:09\nwait 250\nmove 50 40\nwait 50\nkey 13\n");
  // Once the first has ended, the file is free to record into.
  EXPECT_TRUE(second.Open(path, HostDateTime{2027, 1, 4, 13, 6, 0, 0}, error)) << error;
}

TEST(RecordingFile, ADeviceIsNoFileToRecordInto) {
#if defined(_WIN32)
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  RecordingFile file;
  std::string error;
  EXPECT_FALSE(file.Open(device, error));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
