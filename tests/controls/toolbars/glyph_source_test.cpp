// A glyph made on first need: made once, only when something reads or draws
// it, and the same in every state as the glyph given at once.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "controls/toolbars/buttonglyph.h"
#include "controls/toolbars/toolbarbutton.h"
#include "controls/toolbars/toolpictures.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/syscolors.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/svgglyph.h"

namespace {

using platform::TBitmap;

// A strip of two 16-pixel images on olive: a black and a red square.
std::unique_ptr<TBitmap> Strip() {
  auto bitmap = std::make_unique<TBitmap>(32, 16, 0x008080);
  platform::TBrush brush;
  brush.Color = platform::clBlack;
  bitmap->Canvas().FillRect({3, 3, 13, 13}, brush);
  brush.Color = 0x0000FF;
  bitmap->Canvas().FillRect({19, 2, 30, 12}, brush);
  return bitmap;
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.Pixel(x, y) != B.Pixel(x, y)) return false;
  return true;
}

// The glyph's image of State drawn over grey.
std::unique_ptr<TBitmap> Drawn(TButtonGlyph& Glyph, TButtonState State) {
  auto out = std::make_unique<TBitmap>(20, 20, 0x404040);
  Glyph.DrawButtonGlyph(out->Canvas(), {2, 2}, State);
  return out;
}

TEST(GlyphSource, MadeOnceOnFirstNeedAndDrawnAsAGlyphGivenAtOnce) {
  platform::EnsureApplication();
  const std::unique_ptr<TBitmap> strip = Strip();
  TButtonGlyph eager;
  eager.SetGlyph(strip.get());
  for (TButtonState state : {TButtonState::bsUp, TButtonState::bsDisabled, TButtonState::bsDown}) {
    SCOPED_TRACE(static_cast<int>(state));
    TButtonGlyph lazy;
    int made = 0, changes = 0;
    lazy.OnChange = [&] { ++changes; };
    lazy.SetGlyphSource([&] {
      ++made;
      return Strip();
    });
    EXPECT_EQ(changes, 1);  // the owner redraws once, at the setting
    EXPECT_TRUE(lazy.Pending());
    EXPECT_EQ(made, 0);
    const std::unique_ptr<TBitmap> drawn = Drawn(lazy, state);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(lazy.Pending());
    EXPECT_EQ(changes, 1);  // the making is no change
    EXPECT_TRUE(SamePixels(*drawn, *Drawn(eager, state)));
    EXPECT_EQ(lazy.NumGlyphs(), eager.NumGlyphs());
    EXPECT_EQ(lazy.TransparentColor(), eager.TransparentColor());
    ASSERT_NE(lazy.Strip(), nullptr);
    EXPECT_TRUE(SamePixels(*lazy.Strip(), *eager.Strip()));
    EXPECT_EQ(made, 1);
  }
}

TEST(GlyphSource, EveryReadMakesItAndAGlyphGivenLaterReplacesIt) {
  platform::EnsureApplication();
  const std::unique_ptr<TBitmap> strip = Strip();
  // Strip(), TransparentColor() and a layout each make the glyph first.
  {
    TButtonGlyph lazy;
    lazy.SetGlyphSource([] { return Strip(); });
    ASSERT_NE(lazy.Strip(), nullptr);
    EXPECT_EQ(lazy.Strip()->Width(), 32);
  }
  {
    TButtonGlyph lazy;
    lazy.SetGlyphSource([] { return Strip(); });
    EXPECT_EQ(lazy.TransparentColor(), 0x008080u);
  }
  {
    TButtonGlyph lazy;
    lazy.SetGlyphSource([] { return Strip(); });
    TBitmap canvas(40, 40);
    const TButtonLayoutResult at = lazy.CalcButtonLayout(canvas.Canvas(), {0, 0, 40, 40}, {0, 0}, true, false, "",
                                                         false, TButtonLayout::blGlyphLeft, -1, 4, false);
    EXPECT_FALSE(lazy.Pending());
    EXPECT_EQ(at.Glyph.X, (40 - 16) / 2);  // a 16-pixel image of the two
  }
  // A glyph set before the source was used wins; the source is never made.
  TButtonGlyph replaced;
  bool made = false;
  replaced.SetGlyphSource([&] {
    made = true;
    return Strip();
  });
  replaced.SetGlyph(nullptr);
  EXPECT_EQ(replaced.Strip(), nullptr);
  EXPECT_FALSE(made);
  // A source without a picture leaves the strip empty.
  TButtonGlyph none;
  none.SetGlyphSource([] { return std::unique_ptr<TBitmap>(); });
  EXPECT_EQ(none.Strip(), nullptr);
  EXPECT_EQ(Drawn(none, TButtonState::bsUp)->Pixel(5, 5), 0x404040u);
}

TEST(GlyphSource, ButtonDisabledBeforeItsFirstPaintMakesNoGlyph) {
  platform::EnsureApplication();
  TToolbarButton button;
  int made = 0;
  button.SetGlyphSource([&] {
    ++made;
    return Strip();
  });
  button.SetEnabled(false);
  button.SetEnabled(true);
  button.SetEnabled(false);
  EXPECT_EQ(made, 0);
  ASSERT_NE(button.Glyph(), nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(button.NumGlyphs(), 2);
}

// A button's picture made when first read is the drawing rendered over the
// face colour, as it was rendered at once before.
TEST(GlyphSource, ButtonPictureIsTheRenderedDrawing) {
  platform::EnsureApplication();
  for (const char* ref : {"pan", "zoom-area", "theme:zoom-in-symbolic"}) {
    SCOPED_TRACE(ref);
    const std::string svg = PictureSvg(ref);
    if (svg.empty()) continue;  // a theme picture the system lacks
    TToolbarButton button;
    ASSERT_TRUE(SetButtonPicture(button, ref));
    button.SetEnabled(false);
    const std::unique_ptr<TBitmap> expected = platform::SvgBitmap(
        svg, kButtonPictureSize, kButtonPictureSize, platform::SystemColor(platform::kSysColorButtonFace));
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(button.Glyph(), nullptr);
    EXPECT_TRUE(SamePixels(*button.Glyph(), *expected));
    EXPECT_EQ(button.DisplayMode(), TButtonDisplayMode::dmGlyphOnly);
  }
}

}  // namespace
