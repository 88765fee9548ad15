// Small pictures for buttons and lists: the program's own SVG drawings and
// the pictures of the desktop's icon theme, rendered at the size a button
// or a list shows them.
//
// The icon theme is the freedesktop theme "Adwaita" of the system's data
// folders (docs/dependencies.md names its package and licence). A missing
// theme, or a picture it lacks, gives empty bytes; the callers then keep
// what the button showed before.
//
// Any thread for ThemeIconData; the rendering functions on the GUI thread
// (or one thread at a time). The returned bitmaps belong to the caller.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"

namespace platform {

// The SVG bytes of the icon theme's picture Name (a freedesktop icon name
// such as "zoom-in-symbolic"), looked up in "icons/Adwaita" under each
// folder of XDG_DATA_DIRS in turn (/usr/local/share and /usr/share when it
// is unset or empty): first the scalable and symbolic folders of every
// context. Empty when no folder has it, or the file is over 256 KiB. Which
// of the folders exist is looked up once for each value of XDG_DATA_DIRS;
// the pictures in them are read at every call.
std::string ThemeIconData(std::string_view Name);

// The folders ThemeIconData searches, in order (tests and the messages that
// name what is missing).
std::vector<std::string> ThemeIconFolders();

// The SVG drawing rendered to Width by Height pixels over the colour Behind.
// The bottom-left pixel is always Behind, so that a button glyph made of it
// takes Behind as its transparent colour (the glyph's rule). nullptr when
// the bytes are no SVG drawing or a size is below 1 or above 256.
std::unique_ptr<TBitmap> SvgBitmap(std::string_view Svg, int Width, int Height, TColor Behind);

// One SVG drawing placed in a composed picture: its bytes, its place and
// size in the picture's pixels, and its opacity (0 to 1).
struct TSvgLayer {
  std::string_view Svg;
  int X = 0;
  int Y = 0;
  int Width = 16;
  int Height = 16;
  double Opacity = 1.0;
};

}  // namespace platform
