#pragma once
// Photos the player hands the window (dropped on it, or named when the game was started): each
// converted into a new picture of the folder played in by the converter's rules, and what the
// window's title says of them.
#include <string>
#include <utility>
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
// One photo's own name (without its folder) with its picture or its reason: "holiday.jpg: HOLIDAY.PCX".
std::string AddedLine(const AddedPhoto& photo);
// The title's notice: each photo's line after the game's name.
std::string AddedNotice(const std::vector<AddedPhoto>& added);
// The name of the first picture made, without .PCX; empty when none was.
std::string FirstPictureName(const std::vector<AddedPhoto>& added);

// The photos handed to a window and the picture it offers the menu's wait: the photos named when
// the game started are added when the program first asks for an offer, dropped ones as they come,
// each time into the folder played in (the current directory).
class PhotoOffers {
 public:
  explicit PhotoOffers(std::vector<std::string> startPhotos) : start_(std::move(startPhotos)) {}

  // Adds the photos and offers the first picture made; the title's notice of them.
  std::string Add(const std::vector<std::string>& photos);
  // The picture offered, taken (empty when none); the start photos are added first, at the first
  // call, and their notice goes to notice (left alone otherwise).
  std::string Take(std::string& notice);
  // A read of input. The offer is for the menu's wait alone, which asks for it once a pass of its
  // two reads: a program that reads on twice without taking it was busy elsewhere.
  void NoteRead() {
    if (++reads_since_offer_ > 1) offered_.clear();
  }

 private:
  std::vector<std::string> start_;
  std::string offered_;
  int reads_since_offer_ = 0;  // input reads since offered_ was made
};
