// The fill styles' brushes and the style samples, as tables and as pictures.
#include "fills/layers/styles.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/desktop/syscolors.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiimage.h"

using namespace platform;

namespace {

TEST(FillStyles, EachStyleHasItsBrush) {
  struct Case {
    std::int32_t style;
    TBrushStyle brush;
  } cases[] = {
      {0, bsClear},       {1, bsSolid},      {2, bsPattern},      {24, bsPattern},
      {25, bsBDiagonal},  {26, bsCross},     {27, bsDiagCross},   {28, bsFDiagonal},
      {29, bsHorizontal}, {30, bsVertical},
      // No style: the null brush rather than a read beyond the table.
      {-1, bsClear},      {31, bsClear},     {1000, bsClear},     {-32768, bsClear},
  };
  for (const Case& k : cases) {
    const TBrush b = FillStyleBrush(k.style, 0x123456);
    EXPECT_EQ(b.Style, k.brush) << "style " << k.style;
    if (k.brush != bsClear) {
      EXPECT_EQ(b.Color, 0x123456u) << "style " << k.style;
    }
  }
  // A pattern style paints the table's 0 bits: its rows are inverted.
  const TBrush b = FillStyleBrush(13, clRed);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(b.Pattern[i], static_cast<std::uint8_t>(~kFillPatterns[13][i]));
  EXPECT_EQ(FillPatternBrushes()[13].Style, bsPattern);
}

TEST(FillStyles, AnUnusedColourSlotOutlinesInBlackWithTheNullBrush) {
  for (std::int32_t style : {1, 5, 27}) {
    const TFillPaint unused = FillPaintOf(-1, style);
    EXPECT_EQ(unused.PenColor, clBlack);
    EXPECT_EQ(unused.Brush.Style, bsClear);
    const TFillPaint used = FillPaintOf(0x00C08040, style);
    EXPECT_EQ(used.PenColor, 0x00C08040u);
    EXPECT_NE(used.Brush.Style, bsClear);
  }
}

// Counts the pixels of a colour inside the rectangle's border.
int SampleCount(const TBitmap& b, TColor c, const TGdiRect& r) {
  int n = 0;
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
    for (int x = r.Left + 1; x < r.Right - 1; ++x) n += b.Pixel(x, y) == c ? 1 : 0;
  return n;
}

TEST(StyleSample, DrawStylePaintsStyleNMinusOne) {
  const TGdiRect r{2, 2, 34, 34};
  const int inner = 30 * 30;
  const TColor window = SystemColor(kSysColorWindow) & 0xFFFFFF;
  auto sample = [&](std::int32_t n, bool selected) {
    auto b = std::make_unique<TBitmap>(40, 40, clWhite);
    TStyleView::DrawStyle(b->Canvas(), n, r, selected);
    return b;
  };
  // n = 0: nothing.
  EXPECT_EQ(SampleCount(*sample(0, false), clWhite, {0, 0, 40, 40}), 38 * 38);
  // n = 1: the empty pattern, all of it in the window colour, outlined.
  const auto empty = sample(1, false);
  EXPECT_EQ(SampleCount(*empty, window, r), inner);
  EXPECT_EQ(empty->Pixel(r.Left, r.Top + 5), clBlack);
  // n = 2: the solid pattern in green, blue when selected.
  EXPECT_EQ(SampleCount(*sample(2, false), clLime, r), inner);
  EXPECT_EQ(SampleCount(*sample(2, true), clBlue, r), inner);
  // n = 26: style 25, red diagonals rising to the right with the canvas
  // showing between them.
  const auto hatch = sample(26, false);
  const int red = SampleCount(*hatch, clRed, r);
  EXPECT_GT(red, inner / 10);
  EXPECT_EQ(red + SampleCount(*hatch, clWhite, r), inner);
  for (int x = 10; x < 20; ++x)
    if (hatch->Pixel(x, 20) == clRed) {
      EXPECT_EQ(hatch->Pixel(x + 1, 19), clRed) << "rising to the right at " << x;
      EXPECT_NE(hatch->Pixel(x + 1, 21), clRed);
    }
}

// The control shows its style over its whole client area: solid green after
// construction, red horizontal lines for style 29.
TEST(StyleSample, TheControlPaintsItsStyle) {
  auto form = MakeForm<TForm>();
  form->SetBounds(0, 0, 100, 60);
  TStyleView* view = form->Create<TStyleView>(form.get(), "Styl");
  view->SetBounds(0, 0, 40, 20);
  EXPECT_EQ(view->Style(), 1);
  view->PaintNow();
  EXPECT_EQ(view->PixelAt(20, 10), clLime);
  view->SetStyle(29);
  view->PaintNow();
  int red = 0;
  for (int y = 1; y < 19; ++y) red += view->PixelAt(20, y) == clRed ? 1 : 0;
  EXPECT_GE(red, 2);
  EXPECT_LE(red, 3);
  for (int x = 1; x < 39; ++x) EXPECT_EQ(view->PixelAt(x, 8) == clRed, view->PixelAt(1, 8) == clRed) << x;
}

}  // namespace
