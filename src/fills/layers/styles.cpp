/*
 * Turns a colour and a style number into the pen colour and brush of a polygon, and paints samples
 * of the styles. FillPaintOf settles unused colours first and leaves the rest to FillStyleBrush,
 * which copies a shared pattern brush or builds a plain one. DrawStyle makes its own pattern
 * brushes, among which styles 0 and 1 are patterns too, and Paint calls it for the control.
 */
#include "fills/layers/styles.h"

#include "platform/gui/desktop/syscolors.h"
#include "platform/paint/gdiimage.h"

const std::array<platform::TBrush, kFillPatternCount>& FillPatternBrushes() {
  // A function-local static is initialised once even when several threads make the first call
  // together.
  static const std::array<platform::TBrush, kFillPatternCount> brushes = [] {
    std::array<platform::TBrush, kFillPatternCount> made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = FillPatternBrush(i, platform::clBlack);
    return made;
  }();
  return brushes;
}

platform::TBrush FillStyleBrush(std::int32_t Style, platform::TColor Colour) {
  platform::TBrush brush;
  brush.Color = Colour;
  if (Style == kFillStyleSolid) {
    brush.Style = platform::bsSolid;
  } else if (Style >= kFirstPatternStyle && Style <= kLastPatternStyle) {
    brush = FillPatternBrushes()[static_cast<std::size_t>(Style)];
    // The assignment above replaced the whole brush, colour included, so the shared black has to
    // be overwritten again.
    brush.Color = Colour;
  } else if (Style >= kFirstHatchStyle && Style <= kLastHatchStyle) {
    // Style 27 gives index 2, hkDiagonalCross (5), hence the brush style bsHorizontal + 5.
    brush.Style = HatchBrushStyle(kHatchKinds[static_cast<std::size_t>(Style - kFirstHatchStyle)]);
  } else {
    // Style 0, and any number without a brush.
    brush.Style = platform::bsClear;
  }
  return brush;
}

TFillPaint FillPaintOf(std::int64_t Colour, std::int32_t Style) {
  TFillPaint paint;
  if (Colour < 0) {
    paint.Brush.Style = platform::bsClear;
    paint.Brush.Color = platform::clBlack;
    return paint;
  }
  paint.PenColor = static_cast<platform::TColor>(Colour) & 0xFFFFFFu;
  paint.Brush = FillStyleBrush(Style, paint.PenColor);
  return paint;
}

TStyleView::TStyleView() { SetTabStop(false); }

void TStyleView::SetStyle(std::int32_t Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TStyleView::DrawStyle(platform::TCanvas& Canvas, std::int32_t N, const platform::TGdiRect& Rect,
                           bool Selected) {
  if (N == 0) return;
  const std::int32_t style = N - 1;
  const bool pattern = style <= kLastPatternStyle;
  platform::TColor colour = pattern ? platform::clLime : platform::clRed;
  if (Selected) colour = platform::clBlue;
  platform::TBrush brush;
  if (pattern) {
    // Styles 0 and 1 show the empty and the solid pattern.
    brush = FillPatternBrush(style >= 0 ? static_cast<std::size_t>(style) : 0, colour);
  } else {
    // Numbers past the last hatch are sampled as style 30, so N = 40 looks like N = 31.
    const std::int32_t hatch = style <= kLastHatchStyle ? style : kLastHatchStyle;
    brush = FillStyleBrush(hatch, colour);
  }
  platform::TCanvasLock lock(Canvas);
  const platform::TBrush before = Canvas.Brush();
  Canvas.SetBkMode(platform::TBkMode::Transparent);
  Canvas.SetBkColor(platform::SystemColor(platform::kSysColorWindow));
  Canvas.SetTextColor(colour);
  Canvas.SetBrush(brush);
  Canvas.Rectangle(Rect);
  Canvas.SetBrush(before);
}

void TStyleView::Paint() {
  platform::TSurfaceCanvas surface(Surface());
  // The + 1 cancels the N - 1 in DrawStyle.
  DrawStyle(surface.Canvas(), FStyle + 1, {0, 0, Width(), Height()}, false);
}
