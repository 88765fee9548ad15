// The clipboard: what the user copied in this or another program, as plain
// text or, for a picture the program copies, as an SVG drawing and a PNG
// image of it. GUI thread only.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class TMetafile;

// The clipboard's text (UTF-8); empty when it holds no text.
std::string ClipboardText();
// Puts text on the clipboard, replacing what it held.
void SetClipboardText(std::string_view text);

// Puts a recording on the clipboard as a picture, replacing what it held:
// its SVG drawing ("image/svg+xml") and its PNG image ("image/png", also
// offered as an image to programs that take any picture). False, and the
// clipboard unchanged, for a recording with nothing to show.
bool SetClipboardPicture(const TMetafile& picture);
// The clipboard's data of a MIME type ("image/svg+xml", "image/png",
// "text/plain", ...); empty when it holds none of that type.
std::string ClipboardData(std::string_view mimeType);

}  // namespace platform
