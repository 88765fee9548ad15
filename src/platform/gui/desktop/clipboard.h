// The clipboard: what the user copied in this or another program, as plain
// text, as a bitmap picture or, for a drawing the program copies, as an SVG
// drawing and a PNG image of it; and a watch that hears every change of it.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class TBitmap;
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

// True when the clipboard holds a picture that ClipboardBitmap can take.
bool ClipboardHasBitmap();
// The clipboard's picture as a new bitmap (transparent pixels white), or
// null when it holds none. The caller owns the bitmap.
std::unique_ptr<TBitmap> ClipboardBitmap();
// Puts a copy of the bitmap's pixels on the clipboard as a picture,
// replacing what it held; false (the clipboard unchanged) when there is no
// clipboard.
bool SetClipboardBitmap(const TBitmap& bitmap);

// Hears the clipboard: Changed runs on the GUI thread after every change of
// the clipboard's content (by this program or another), from the watch's
// creation until it is freed; an exception of it goes to the application
// (TApplication::HandleException). The watch owns its callback.
class TClipboardWatch {
 public:
  explicit TClipboardWatch(std::function<void()> Changed);
  ~TClipboardWatch();
  TClipboardWatch(const TClipboardWatch&) = delete;
  TClipboardWatch& operator=(const TClipboardWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
