#pragma once
// The converter on image files: read through image_reader.h's decoders, scaled and reduced by
// the colour code of picture_convert.h, written as a PCX picture or, for comparisons, a PNG.
#include <string>

#include "picture_convert.h"

namespace convert {

// Reads an image file (image_reader.h names the formats) whole into linear light (for small images
// and tools); transparent parts show black. Throws ConvertError with the reason.
Image LoadImageFile(const std::string& path);
// Reads the file and scales it into the picture area row by row, as ScaleToPictureArea does,
// without holding the image at full size.
ScaledImage LoadScaledImage(const std::string& path, Fit fit);
// Writes an image as an 8-bit sRGB PNG (used for comparisons), complete or not at all.
void SaveImagePng(const Image& image, const std::string& path);

// Converts a photo into a new picture in the folder, under the first free name made from the
// photo's name, and returns that name (HOLIDAY.PCX). Throws ConvertError with the reason.
std::string AddPhotoToFolder(const std::string& folder, const std::string& photo, const Options& options);

}  // namespace convert
