/*
 * Turns photo files into pictures in a folder and builds the title text that reports them.
 * AddPhotos gives one result for each photo, in the order given, with a failure kept as its
 * reason, and AddedNotice joins the results into a single line. PhotoOffers holds the first
 * picture's name until Take hands it out, once, or NoteRead drops it.
 */
#include "host/common/photo_drop.h"

#include <exception>
#include <new>

#include "host/common/printable.h"
#include "image_files.h"

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::string BaseName(const std::string& path) {
#if defined(_WIN32)
  // Windows names a folder with either slash.
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.find_last_of('/');
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<AddedPhoto> AddPhotos(const std::string& folder, const std::vector<std::string>& photos) {
  std::vector<AddedPhoto> added;
  for (const std::string& photo : photos) {
    AddedPhoto result{photo, {}, {}};
    try {
      result.picture = convert::AddPhotoToFolder(folder, photo, convert::Options{});
    } catch (const convert::ConvertError& error) {
      result.reason = ShortReason(photo, error.what());
    } catch (const std::bad_alloc&) {
      result.reason = "too big for the memory there is";
    } catch (const std::exception& error) {
      // A fault of the converter's own is that photo's failure, never the game's end.
      result.reason = error.what();
    }
    added.push_back(std::move(result));
  }
  return added;
}

// The name must match as it was passed in: for a/b.jpg, "cannot open a/b.jpg: No such file"
// becomes "No such file". Text after a leading "not an image" is dropped too.
std::string ShortReason(const std::string& photo, const std::string& reason) {
  std::string words = reason;
  for (const std::string verb : {"cannot read ", "cannot open "}) {
    const std::string named = verb + photo + ": ";
    if (StartsWith(words, named)) {
      words = words.substr(named.size());
      break;
    }
  }
  if (StartsWith(words, "not an image")) return "not an image";
  return words;
}

std::string AddedLine(const AddedPhoto& photo) {
  return PrintableText(BaseName(photo.photo)) + ": " + (photo.picture.empty() ? photo.reason : photo.picture);
}

std::string AddedNotice(const std::vector<AddedPhoto>& added) {
  std::string notice = "TESSELIMBRA";
  for (const AddedPhoto& photo : added) notice += " - " + AddedLine(photo);
  return notice;
}

std::string FirstPictureName(const std::vector<AddedPhoto>& added) {
  for (const AddedPhoto& photo : added) {
    if (photo.picture.empty()) continue;
    const size_t dot = photo.picture.rfind('.');
    // Without a dot, rfind gives npos and substr keeps the whole name.
    return photo.picture.substr(0, dot);
  }
  return {};
}

std::string PhotoOffers::Add(const std::vector<std::string>& photos) {
  const std::vector<AddedPhoto> added = AddPhotos(".", photos);
  // Replaces an offer not yet taken, with an empty name when no photo of this batch was converted.
  offered_ = FirstPictureName(added);
  reads_since_offer_ = 0;
  return AddedNotice(added);
}

std::string PhotoOffers::Take(std::string& notice) {
  // The exchange empties start_, so the start photos are converted once; Add sets offered_, so it
  // has to run before the return.
  if (!start_.empty()) notice = Add(std::exchange(start_, {}));
  return std::exchange(offered_, {});
}
