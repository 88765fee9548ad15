#include "controls/toolbars/imageglyph.h"

#include "platform/paint/gdiimage.h"

using namespace platform;

namespace {

constexpr TColor kTransparent = 0xFFFFFFFF;

// A colour the image does not use, to stand for its transparent pixels.
TColor UnusedColour(const TImageList& List, int Index) {
  static constexpr TColor kCandidates[] = {0x00FF00FF, 0x0000FF00, 0x00FEFE01, 0x00010203, 0x00C0C0C0};
  for (TColor candidate : kCandidates) {
    bool used = false;
    for (int y = 0; y < List.Height() && !used; ++y)
      for (int x = 0; x < List.Width() && !used; ++x) used = List.Pixel(Index, x, y) == candidate;
    if (!used) return candidate;
  }
  return kCandidates[0];
}

}  // namespace

bool SetGlyphFromImageList(TToolbarButton& Button, const TImageList& List, int Index) {
  if (Index < 0 || Index >= List.Count()) return false;
  // The glyph's transparent colour is that of its bottom-left pixel: the
  // image's transparent pixels get a colour of their own, unused by it.
  const TColor key = UnusedColour(List, Index);
  TBitmap glyph(List.Width(), List.Height(), key);
  for (int y = 0; y < List.Height(); ++y)
    for (int x = 0; x < List.Width(); ++x) {
      const TColor c = List.Pixel(Index, x, y);
      glyph.Canvas().SetPixel(x, y, c == kTransparent ? key : c);
    }
  Button.SetGlyph(&glyph);
  Button.SetNumGlyphs(1);
  return true;
}
