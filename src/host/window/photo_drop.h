#pragma once
// Photos the player hands the window (dropped on it, or named when the game was started): each
// converted into a new picture of the folder played in by the converter's rules, and what the
// window's title says of them.
#include <string>
#include <vector>

struct AddedPhoto {
  std::string photo;    // the file as it was handed over
  std::string picture;  // the picture it became (HOLIDAY.PCX); empty when it could not be added
  std::string reason;   // why not, in a few words
};

// Converts each photo into the folder under a free name; a photo that cannot be converted is
// reported, never thrown.
std::vector<AddedPhoto> AddPhotos(const std::string& folder, const std::vector<std::string>& photos);
// The converter's reason in the few words the title has room for: the file's name left out, and
// a file in no format it reads "not an image".
std::string ShortReason(const std::string& photo, const std::string& reason);
// The title's notice: each photo's own name (without its folder) with its picture or its reason.
std::string AddedNotice(const std::vector<AddedPhoto>& added);
// The name of the first picture made, without .PCX; empty when none was.
std::string FirstPictureName(const std::vector<AddedPhoto>& added);
