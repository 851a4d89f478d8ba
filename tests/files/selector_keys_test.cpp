// The selector by keys: Up, Down and Tab move the pointer over the name box, the listed names
// and the buttons; Enter and Space press where the pointer is.
#include <gtest/gtest.h>

#include "files/selector_support.h"
#include "support/scratch_directory.h"

namespace {

std::string KeyLines(int code, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += "key " + std::to_string(code) + "\nwait 30\n";
  return lines;
}
std::string Scans(int scan, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += "key 0\nkey " + std::to_string(scan) + "\nwait 30\n";
  return lines;
}
const std::string Tab = KeyLines(9, 1), Enter = KeyLines(13, 1), Space = KeyLines(32, 1);
std::string Down(int n) { return Scans(80, n); }
std::string Up(int n) { return Scans(72, n); }

TEST(SelectFileByKeys, TheKeysPressWhereTheyPutThePointer) {
  ScratchDirectory dir;
  MakeFiles(NumberedNames(15, ".PCX"));
  // From the opening click's place, on no stop: the stops are the name box, ten rows, ENTER,
  // UP, DOWN and CANCEL.
  const struct {
    const char* name;
    std::string replay;
    const char* result;
    int topIndex;
  } cases[] = {
      {"the second row taken with Space, then ENTER", Tab + Tab + Tab + Space + Down(9) + Enter, "N02", 1},
      {"Up round the end to CANCEL", Up(1) + Enter, "CANCEL", 1},
      {"UP pressed by Enter scrolls one name each time", Up(3) + Enter + Enter + Space + Down(2) + Enter,
       "CANCEL", 4},
      {"after a scroll the first row is the later name", Up(3) + Enter + Down(4) + Enter + Down(10) + Enter,
       "N02", 2},
      {"DOWN scrolls back", Up(3) + Enter + Enter + Down(1) + Enter + Down(1) + Enter, "CANCEL", 2},
  };
  for (const auto& c : cases) {
    const SelectorRun run = RunSelector("*.PCX", c.replay);
    EXPECT_TRUE(run.returned) << c.name;
    EXPECT_EQ(run.result, c.result) << c.name;
    EXPECT_EQ(run.topIndex, c.topIndex) << c.name;
  }
}

TEST(SelectFileByKeys, OnlyRowsWithANameAreStops) {
  ScratchDirectory dir;
  MakeFiles({"A.PCX", "B.PCX"});
  // Name box, A, B, then ENTER.
  const SelectorRun run = RunSelector("*.PCX", Down(3) + Space + Down(1) + Enter);
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.result, "B");
}

}  // namespace
