/*
 * Builds a pattern brush in the given colour from a numbered bitmap, inverting its bits; an
 * unknown number selects pattern 0.
 */
#include "drawing/fillpatterns.h"

platform::TBrush FillPatternBrush(std::size_t Number, platform::TColor Colour) {
  const TFillPattern& rows = kFillPatterns[Number < kFillPatternCount ? Number : 0];
  platform::TBrush brush;
  brush.Style = platform::bsPattern;
  brush.Color = Colour;
  for (std::size_t i = 0; i < rows.size(); ++i) brush.Pattern[i] = static_cast<std::uint8_t>(~rows[i]);
  return brush;
}
