#pragma once
// What a file's own structure says before a decoder sees it, read by the converter itself for the
// system's decoders (wic_image.cpp): the declared size, checked with CheckImageSize as soon as it is
// read; whether the file is whole (a cut or damaged one throws ConvertError with the reason, as a
// decoder may show what it has); and the EXIF orientation, which those decoders leave to the program.
#include <cstdint>

#include "image_formats.h"

namespace convert::formats {

struct Structure {
  int64_t width = 0, height = 0;
  int orientation = 1;
};

// PNG: IHDR's size, every chunk whole up to IEND with the checksums of the critical ones right,
// and the orientation of an eXIf chunk before the image data.
Structure PngStructure(Bytes file);
// JPEG: every segment whole, each scan's data running on to a marker, the restart markers in their
// order and only where an interval is set, and the end marker; the frame's size, and the
// orientation of the first APP1 segment holding EXIF data.
Structure JpegStructure(Bytes file);
// GIF: the first picture's size from its descriptor, and its data whole up to its terminator.
Structure GifStructure(Bytes file);
// TIFF: the first directory's size, its strips or tiles lying within the file, and its orientation.
Structure TiffStructure(Bytes file);
// WebP: the file as long as its RIFF header says, the size of its first chunk, and the orientation
// of its EXIF chunk; an animation is refused.
Structure WebpStructure(Bytes file);

}  // namespace convert::formats
