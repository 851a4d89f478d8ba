// The DOS name a photo's picture gets in a folder when the player names none: the photo's
// letters and digits in upper case, at most eight, a number at the end when the name is taken.
#include "picture_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/plain/dos_names.h"

using namespace convert;

namespace {

// Each row passes a path through PictureStem and hands the stem to FreePictureName with a folder
// listing held in memory, so no file is touched. The rows fix both halves of the rule: which
// characters survive from the path, and which number is picked when names in the listing clash.
// The test after this one checks the numbering step alone.
TEST(PictureName, MadeFromThePhotosNameAndFreeInTheFolder) {
  const struct Case {
    const char* name;
    std::string photo;
    std::vector<std::string> folder;
    std::string expected;
  } cases[] = {
      {"a short name", "holiday.jpg", {}, "HOLIDAY.PCX"},
      {"the folders of the path left out", "/home/me/Pictures 2024/holiday.jpg", {}, "HOLIDAY.PCX"},
      {"no extension", "holiday", {}, "HOLIDAY.PCX"},
      {"spaces dropped, cut at eight", "my holiday.jpg", {}, "MYHOLIDA.PCX"},
      {"points and other marks dropped", "IMG_2024.05-01.jpeg", {}, "IMG20240.PCX"},
      {"a long name", "a very long name for a photograph.png", {}, "AVERYLON.PCX"},
      {"letters beyond ASCII dropped", "\xC3\x89t\xC3\xA9 \xC3\xA0 Paris.png", {}, "TPARIS.PCX"},
      {"digits alone make a name", "2024.jpg", {}, "2024.PCX"},
      {"a hidden name keeps its letters", ".jpg", {}, "JPG.PCX"},
      {"no letters or digits", "---.png", {}, "PICTURE.PCX"},
      {"only letters beyond ASCII", "\xE6\x97\xA5\xE6\x9C\xAC.png", {}, "PICTURE.PCX"},
      {"the name taken", "holiday.jpg", {"HOLIDAY.PCX"}, "HOLIDAY1.PCX"},
      {"taken in small letters", "holiday.jpg", {"holiday.pcx"}, "HOLIDAY1.PCX"},
      {"taken twice", "holiday.jpg", {"HOLIDAY.PCX", "Holiday1.Pcx"}, "HOLIDAY2.PCX"},
      {"a gap is filled", "holiday.jpg", {"HOLIDAY.PCX", "HOLIDAY2.PCX"}, "HOLIDAY1.PCX"},
      {"eight letters taken: the digit replaces the last", "holidays.jpg", {"HOLIDAYS.PCX"}, "HOLIDAY1.PCX"},
      {"ten taken: two digits",
       "holidays.jpg",
       {"HOLIDAYS.PCX", "HOLIDAY1.PCX", "HOLIDAY2.PCX", "HOLIDAY3.PCX", "HOLIDAY4.PCX", "HOLIDAY5.PCX",
        "HOLIDAY6.PCX", "HOLIDAY7.PCX", "HOLIDAY8.PCX", "HOLIDAY9.PCX"},
       "HOLIDA10.PCX"},
      {"other names of the stem do not count",
       "holiday.jpg",
       {"HOLIDAY", "HOLIDAY.PNG", "HOLIDAY.PCX.BAK"},
       "HOLIDAY.PCX"},
      {"no letters, the fallback taken", "---.png", {"PICTURE.PCX"}, "PICTURE1.PCX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For "IMG_2024.05-01.jpeg" only the last point starts an extension, so the letters and digits
    // are IMG20240501, and eight of them remain: IMG20240. With HOLIDAY.PCX and HOLIDAY2.PCX in
    // the folder the answer is HOLIDAY1.PCX, the lowest free number and not one past the highest.
    const std::string name = FreePictureName(PictureStem(c.photo), c.folder);
    EXPECT_EQ(name, c.expected);
    // The game lists it under that very name.
    EXPECT_TRUE(IsValid83Name(name)) << name;
  }
}

// Calls NumberedPictureName directly, with no folder. Zero means no digits at all; any other
// number keeps its digits whole and the stem gives way, so HOLIDAYS with 100 keeps five letters
// and becomes HOLID100. Seven digits still leave one letter, but 10000000 fills all eight places
// and the expected result is an empty string.
TEST(PictureName, TheNumberTakesTheEndOfTheStemWithinEightCharacters) {
  const struct Case {
    std::string stem;
    unsigned number;
    std::string expected;
  } cases[] = {
      {"HOLIDAY", 0, "HOLIDAY.PCX"},         {"HOLIDAY", 1, "HOLIDAY1.PCX"},
      {"HOLIDAYS", 1, "HOLIDAY1.PCX"},       {"HOLIDAYS", 99, "HOLIDA99.PCX"},
      {"HOLIDAYS", 100, "HOLID100.PCX"},     {"A", 12, "A12.PCX"},
      {"HOLIDAYS", 1234567, "H1234567.PCX"}, {"HOLIDAYS", 10000000, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberedPictureName(c.stem, c.number), c.expected) << c.stem << c.number;
}

}  // namespace
