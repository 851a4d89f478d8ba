#include "files/selector.h"

#include "files/file_list.h"
#include "files/selector_support.h"

namespace {

// Dialog-relative points inside each area.
constexpr int NameBoxX = 40, NameBoxY = 34;
constexpr int EnterX = 145, EnterY = 41;
constexpr int UpX = 145, UpY = 90;
constexpr int DownX = 145, DownY = 130;
constexpr int CancelX = 145, CancelY = 180;
// The middle pixel row of list row k.
constexpr int ListX = 40;
constexpr int RowY(int k) { return 62 + 14 * k; }

TEST(SelectFile, Smoke) {
  ScratchDirectory dir;
  MakeFiles({"B.PCX", "A.PCX"});
  const SelectorRun run = RunSelector("*.PCX", PressAt(ListX, RowY(1)) + PressAt(EnterX, EnterY));
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.result, "B");
  EXPECT_EQ(run.fileCount, 2);
}

}  // namespace
