#pragma once
// The DOS name a converted photo gets in a folder of pictures when the player names none.
#include <string>
#include <vector>

namespace convert {

// The name before the point, from the photo's file name (its last path component, without its
// last extension): its ASCII letters and digits in upper case, the first eight; "PICTURE" when
// none are left.
std::string PictureStem(const std::string& photoName);

// The stem's picture name for a number: STEM.PCX for 0, else the stem cut short to leave room
// for the number within eight characters: HOLIDAY1.PCX, HOLIDA10.PCX; empty once the number
// itself needs more than seven.
std::string NumberedPictureName(const std::string& stem, unsigned number);

// The first numbered name, from 0 up, that no entry of the folder has in any case of letters
// (the game lists HOLIDAY.PCX and holiday.pcx alike); empty when all are taken.
std::string FreePictureName(const std::string& stem, const std::vector<std::string>& folderEntries);

}  // namespace convert
