// Photos handed to the window become pictures of the folder by the converter's rules, and the
// title tells each one's fate in a few words.
#include "host/common/photo_drop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/host_files.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

const fs::path Data = fs::path(TESSELIMBRA_SOURCE_DIR) / "tools/convert/tests/data";

}  // namespace

TEST(PhotoDrop, EachPhotoGetsAFreeNameAndAFailureIsOnlyReported) {
  const ScratchDirectory photos(ScratchDirectory::Aside), folder(ScratchDirectory::Aside);
  fs::copy_file(Data / "quadrants.jpg", photos.Path() / "holiday.jpg");
  WriteHostFile(photos.Path() / "holiday.txt", "a list of places\n");
  WriteHostFile(folder.Path() / "HOLIDAY.PCX", "the player's own");
  const std::vector<AddedPhoto> added =
      AddPhotos(folder.Path().string(),
                {(photos.Path() / "holiday.txt").string(), (photos.Path() / "holiday.jpg").string(),
                 (photos.Path() / "missing.png").string()});
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].picture, "");
  EXPECT_EQ(added[0].reason, "not an image");
  // HOLIDAY.PCX is taken, so the photo gets the number, and the player's file stays as it was.
  EXPECT_EQ(added[1].picture, "HOLIDAY1.PCX");
  EXPECT_EQ(ReadHostFile(folder.Path() / "HOLIDAY.PCX"), "the player's own");
  EXPECT_EQ(ReadHostFile(folder.Path() / "HOLIDAY1.PCX").substr(0, 1), "\x0A");
  EXPECT_EQ(added[2].reason, "No such file or directory");
  EXPECT_EQ(FirstPictureName(added), "HOLIDAY1");
  EXPECT_EQ(
      AddedNotice(added),
      "TESSELIMBRA - holiday.txt: not an image - holiday.jpg: HOLIDAY1.PCX - missing.png: No such file or "
      "directory");
  // Nothing but the two pictures: no temporary is left beside them.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(PhotoDrop, TheTitleHasTheReasonWithoutTheFileAndNamesShownSafely) {
  const struct Case {
    const char* name;
    std::vector<AddedPhoto> added;
    std::string notice, first;
  } cases[] = {
    {"none made", {{"/a/b.txt", "", "not an image"}}, "TESSELIMBRA - b.txt: not an image", ""},
    {"the first made is offered",
     {{"/a/x.gif", "", "the file ends before its image does"},
      {"/a/y.png", "Y.PCX", ""},
      {"z.jpg", "Z.PCX", ""}},
     "TESSELIMBRA - x.gif: the file ends before its image does - y.png: Y.PCX - z.jpg: Z.PCX",
     "Y"},
#if defined(_WIN32)
    {"a name after both slashes", {{"Z:\\a\\b/c.png", "C.PCX", ""}}, "TESSELIMBRA - c.png: C.PCX", "C"},
    {"a name in a Windows folder", {{"Z:\\a\\d.png", "D.PCX", ""}}, "TESSELIMBRA - d.png: D.PCX", "D"},
#endif
    {"a name with a control byte",
     {{"/a/\033[2Jx.jpg", "X.PCX", ""}},
     "TESSELIMBRA - \\x1B[2Jx.jpg: X.PCX",
     "X"},
    {"a name in UTF-8 as it is",
     {{"/a/S\xC3\xBC\xC3\x9F \xF0\x9F\x8C\x85.jpg", "SUSS.PCX", ""}},
     "TESSELIMBRA - S\xC3\xBC\xC3\x9F \xF0\x9F\x8C\x85.jpg: SUSS.PCX",
     "SUSS"},
    // Bytes of no character (a lone lead, a cut sequence, an overlong /, a surrogate, past U+10FFFF),
    // a C1 control and the marks that turn the text's direction, each byte shown as \xNN.
    {"bytes of no character or of controls escaped",
     {{"/a/\xC3x\xE2\x82\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xC2\x85\xE2\x80\xAEgpj.exe", "Y.PCX", ""}},
     "TESSELIMBRA - "
     "\\xC3x\\xE2\\x82\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xC2\\x85\\xE2\\x80\\xAEgpj.exe: Y.PCX",
     "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddedNotice(c.added), c.notice);
    EXPECT_EQ(FirstPictureName(c.added), c.first);
  }
  EXPECT_EQ(
      ShortReason("/p/h.txt", "cannot read /p/h.txt: not an image in a format this program reads (PNG)"),
      "not an image");
  EXPECT_EQ(ShortReason("/p/h.gif", "cannot read /p/h.gif: the file ends before its image does"),
            "the file ends before its image does");
  EXPECT_EQ(ShortReason("/p/h.png", "cannot open /p/h.png: Permission denied"), "Permission denied");
  EXPECT_EQ(ShortReason("/p/h.png", "cannot write into .: every name for H is taken"),
            "cannot write into .: every name for H is taken");
}

TEST(PhotoOffers, TheStartPhotosComeAtTheFirstAskAndAnOfferLastsOnePassOfTheMenusReads) {
  const ScratchDirectory photos(ScratchDirectory::Aside);
  const ScratchDirectory folder;  // the folder played in is the current directory
  fs::copy_file(Data / "quadrants.bmp", photos.Path() / "start.bmp");
  fs::copy_file(Data / "quadrants.bmp", photos.Path() / "dropped.bmp");
  PhotoOffers offers({(photos.Path() / "start.bmp").string()});
  offers.NoteRead();
  offers.NoteRead();
  EXPECT_FALSE(fs::exists("START.PCX")) << "added before the program asked";
  std::string notice;
  EXPECT_EQ(offers.Take(notice), "START");
  EXPECT_EQ(notice, "TESSELIMBRA - start.bmp: START.PCX");
  EXPECT_TRUE(fs::exists("START.PCX"));
  // Taken: the next ask has nothing, and the start photos are not added again.
  notice.clear();
  EXPECT_EQ(offers.Take(notice), "");
  EXPECT_EQ(notice, "");
  // A drop is offered to the ask after one read, not after two.
  EXPECT_EQ(offers.Add({(photos.Path() / "dropped.bmp").string()}), "TESSELIMBRA - dropped.bmp: DROPPED.PCX");
  offers.NoteRead();
  EXPECT_EQ(offers.Take(notice), "DROPPED");
  EXPECT_EQ(offers.Add({(photos.Path() / "dropped.bmp").string()}),
            "TESSELIMBRA - dropped.bmp: DROPPED1.PCX");
  offers.NoteRead();
  offers.NoteRead();
  EXPECT_EQ(offers.Take(notice), "");
  EXPECT_EQ(notice, "");
}
