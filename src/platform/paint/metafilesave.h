// A recording (TMetafile) written out for other programs: an SVG drawing or
// a one-page PDF document, each at the recording's physical size and drawn
// by the painting layer from the recording itself, and the recording as SVG
// text and as a PNG image in memory (the clipboard's picture).
//
// A file is written under a temporary name in its folder and takes its own
// name only when it is complete and flushed, so a failed save leaves no file
// behind and an earlier file of that name stays as it was.
//
// GUI thread only (the toolkit's picture writers live there). Nothing given
// to these functions is kept.
#pragma once

#include <string>

#include "platform/paint/gdiprint.h"

namespace platform {

enum class TPictureFileFormat { Svg, Pdf };

// The longer side of the PNG image of a recording at most, in pixels: a
// recording larger than that is scaled down to it.
inline constexpr int kMaxPictureImageSide = 4096;

// Writes picture to path. False with LastError set and error saying why in
// Polish, naming the file: the folder refuses a new file, the disk refuses
// the data, or the recording has nothing to show (kErrorInvalidParameter).
bool SaveMetafileToFile(const TMetafile& picture, const std::string& path, TPictureFileFormat format,
                        std::string& error);

// The recording as the text of an SVG drawing (as the file would hold), or
// as the bytes of a PNG image on white at its frame size (kept within
// kMaxPictureImageSide); empty when it has nothing to show.
std::string MetafileToSvg(const TMetafile& picture);
std::string MetafileToPng(const TMetafile& picture);

}  // namespace platform
