// The 31 fill styles of hatched areas: the brush each paints with, the pattern
// brushes they share, and the two painters of a style sample, the control
// TStyleView and the grid-cell routine TStyleView::DrawStyle.
//
// Styles: 0 outline only (the null brush), 1 solid, 2 to 24 the 8 x 8
// patterns of the same number (drawing/fillpatterns.h), 25 to 30 hatches.
//
// The style table, the hatch kinds and the shared pattern brushes are
// constant data made once: any thread reads them, drawing threads included.
// TStyleView is a control: GUI thread only. DrawStyle paints on any canvas
// whose owner holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drawing/fillpatterns.h"
#include "platform/gui/controls/controls_custom.h"
#include "platform/paint/gdi.h"

inline constexpr std::int32_t kFillStyleOutline = 0;
inline constexpr std::int32_t kFillStyleSolid = 1;
inline constexpr std::int32_t kFirstPatternStyle = 2;
inline constexpr std::int32_t kLastPatternStyle = 24;
inline constexpr std::int32_t kFirstHatchStyle = 25;
inline constexpr std::int32_t kLastHatchStyle = 30;
inline constexpr std::int32_t kFillStyleCount = 31;

// The platform's hatch kinds, by their numbers: the brush style of kind K is
// bsHorizontal + K.
enum THatchKind : std::uint8_t {
  hkHorizontal = 0,
  hkVertical = 1,
  hkFallingDiagonal = 2,
  hkRisingDiagonal = 3,
  hkCross = 4,
  hkDiagonalCross = 5,
};

// The hatch kind of each hatch style, from style 25 on: rising diagonal,
// cross, diagonal cross, falling diagonal, horizontal, vertical.
inline constexpr std::array<THatchKind, kLastHatchStyle - kFirstHatchStyle + 1> kHatchKinds = {
    hkRisingDiagonal, hkCross, hkDiagonalCross, hkFallingDiagonal, hkHorizontal, hkVertical};

inline constexpr platform::TBrushStyle HatchBrushStyle(THatchKind Kind) {
  return static_cast<platform::TBrushStyle>(static_cast<int>(platform::bsHorizontal) + static_cast<int>(Kind));
}

// The pattern brushes of the 25 patterns, index = pattern number, made once
// on first use and never changed; their colour is black. A polygon paints
// with a copy given its own colour.
const std::array<platform::TBrush, kFillPatternCount>& FillPatternBrushes();

// The brush of Style in Colour: the null brush for style 0, a solid brush for
// 1, the shared pattern brush for 2 to 24 and the hatch brush for 25 to 30.
// A style without a brush (negative or above 30) gets the null brush.
platform::TBrush FillStyleBrush(std::int32_t Style, platform::TColor Colour);

// Pen colour and brush of one polygon. Colour is the value of its colour slot,
// negative for an unused slot: such a polygon is outlined in black with the
// null brush, whatever its style.
struct TFillPaint {
  platform::TColor PenColor = platform::clBlack;
  platform::TBrush Brush;
};
TFillPaint FillPaintOf(std::int64_t Colour, std::int32_t Style);

// A sample of one fill style. One field, the style (1 after construction).
class TStyleView : public platform::TCustomControl {
public:
  TStyleView();

  std::int32_t Style() const { return FStyle; }
  // Paints again when the style changes.
  void SetStyle(std::int32_t Value);

  // Paints a sample of style N - 1 into Rect of Canvas (a grid with a header
  // row passes its row number as N); N = 0 paints nothing. Patterns (up to
  // style 24) are sampled in pure green, hatches in pure red, either in pure
  // blue when Selected; the gaps of a pattern show the system window colour,
  // those of a hatch what is under them. The rectangle is outlined with the
  // canvas pen; the canvas gets its brush back afterwards.
  static void DrawStyle(platform::TCanvas& Canvas, std::int32_t N, const platform::TGdiRect& Rect,
                        bool Selected);

protected:
  // The sample of the style over the whole client area.
  void Paint() override;

private:
  std::int32_t FStyle = 1;
};
