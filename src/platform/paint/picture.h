// Pictures from files, as sheet-frame templates name them: SVG, enhanced
// metafiles (EMF) and placeable Windows metafiles (WMF). A metafile is
// turned into SVG in memory when it is loaded; every kind is then drawn by
// the toolkit's SVG renderer, stretched over a device rectangle of a canvas.
//
// The bytes come from files the user chooses and are treated as hostile:
// the headers are checked before a converter sees them, and a picture that
// does not convert or render fails its load with a reason in Polish.
//
// One thread at a time per picture; the picture owns its SVG text and its
// renderer. Loading and drawing on different threads is allowed once the
// load has returned.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/paint/gdi.h"

namespace platform {

enum class TPictureKind { Svg, Emf, Wmf };

class TPicture {
 public:
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The picture of path (found case-insensitively, '\' accepted); null with
  // error set when the file cannot be read or is no picture of the three
  // kinds.
  static std::unique_ptr<TPicture> LoadFromFile(const std::string& path, std::string& error);
  // The same from bytes in memory.
  static std::unique_ptr<TPicture> LoadFromBytes(std::string_view bytes, std::string& error);

  TPictureKind Kind() const { return kind_; }
  // Its own size in hundredths of a millimetre: an EMF header's frame, a
  // WMF header's box at its units per inch, an SVG's size in pixels taken
  // at 96 per inch. Never below 0.
  int WidthHmm() const { return widthHmm_; }
  int HeightHmm() const { return heightHmm_; }

  // Draws the picture stretched over r (device units) of canvas; false with
  // LastError when the canvas cannot be drawn on or r is empty.
  bool Draw(TCanvas& canvas, const TGdiRect& r) const;

 private:
  struct Impl;
  TPicture();
  std::unique_ptr<Impl> impl_;
  TPictureKind kind_ = TPictureKind::Svg;
  int widthHmm_ = 0;
  int heightHmm_ = 0;
};

}  // namespace platform
