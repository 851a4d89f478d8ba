/*
 * Checks that screenshot names are built from a given local time and that two saves within one
 * second leave two separate files.
 */
#include "host/png/shot_files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "host/common/screenshot.h"
#include "platform/hosting/display.h"
#include "support/png_files.h"
#include "support/scratch_directory.h"

namespace {

TEST(Screenshot, NamesFollowTheLocalTimeAndLaterOnesOfASecondGetANumber) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  // Months in std::tm count from 0, so 11 is December and appears as 12 in the name.
  t.tm_mon = 11;
  t.tm_mday = 2;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(ScreenshotName(t), "tesselimbra-20261202-070509.png");
  EXPECT_EQ(ScreenshotName(t, 2), "tesselimbra-20261202-070509-2.png");
  // Two in one second: the second does not replace the first.
  const ScratchDirectory folder;
  Page page{};
  std::string first, second, error;
  EXPECT_TRUE(SaveScreenshot(page, {}, 640, 350, "one", t, first, error)) << error;
  // The same time asks for a name already taken, which must lead to the "-2" name; the titles read
  // back below show which save filled which file.
  EXPECT_TRUE(SaveScreenshot(page, {}, 640, 350, "two", t, second, error)) << error;
  EXPECT_EQ(first, "tesselimbra-20261202-070509.png");
  EXPECT_EQ(second, "tesselimbra-20261202-070509-2.png");
  EXPECT_EQ(ReadRgbPng(first).title, "one");
  EXPECT_EQ(ReadRgbPng(second).title, "two");
}

}  // namespace
