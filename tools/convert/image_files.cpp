/*
 * Passes a file's rows through ReadImageFile into a sink whose Finish gives the result, whole or
 * scaled; a photo then goes on to conversion and writing.
 */
#include "image_files.h"

#include "image_reader.h"

namespace convert {

Image LoadImageFile(const std::string& path) {
  WholeImage sink;
  ReadImageFile(path, sink);
  return sink.Finish();
}

ScaledImage LoadScaledImage(const std::string& path, Fit fit) {
  AreaScaler sink(fit);
  ReadImageFile(path, sink);
  return sink.Finish();
}

std::string AddPhotoToFolder(const std::string& folder, const std::string& photo, const Options& options) {
  const ScaledImage scaled = LoadScaledImage(photo, options.fit);
  // The picture is encoded before the write begins, so a photo that fails to load leaves the
  // folder alone.
  return WriteUnderFreeName(folder, photo, EncodePcx(ConvertScaledImage(scaled, options.dither)));
}

}  // namespace convert
