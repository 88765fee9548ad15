// The pictures of the program's buttons: the program's own drawings (SVG
// files of src/controls/pictures, built in) and, for the common actions
// (zoom, print, undo, find, save ...), the pictures of the desktop's icon
// theme (platform/paint/svgglyph.h).
//
// A picture is named by a reference: "theme:NAME" for the icon theme's
// picture NAME, any other text for the own drawing of that name.
//
// GUI thread only (the pictures are rendered with the toolkit); the built-in
// bytes are read-only data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TSpeedButton;
}
class TToolbarButton;

// The side in pixels of a button's picture.
inline constexpr int kButtonPictureSize = 16;

// The SVG bytes of a reference; empty when there is no such picture (an own
// drawing the program lacks, or a theme picture the system lacks).
std::string PictureSvg(std::string_view Ref);

// The names of the own drawings, sorted.
std::vector<std::string> OwnPictureNames();

// The picture of Ref as the button's glyph, shown in place of its caption
// (the caption and the hint stay as they were). False, and the button left
// as it was, when the picture cannot be had. A toolbar button renders the
// drawing when it is first shown or its glyph read (buttons of hidden
// toolbars never do): bytes that turn out to be no drawing then leave its
// glyph empty.
bool SetButtonPicture(TToolbarButton& Button, std::string_view Ref);
bool SetButtonPicture(platform::TSpeedButton& Button, std::string_view Ref);
