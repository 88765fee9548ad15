#include "drawing/fillpatterns.h"

#include <gtest/gtest.h>

#include "platform/paint/gdiimage.h"

using namespace platform;

namespace {

// A pattern brush paints the 0 bits of its table row in the colour given and
// the 1 bits in the background colour, in the transparent mode too.
TEST(FillPatterns, BrushPaintsZeroBitsInTheColourAndOnesInTheBackground) {
  for (std::size_t number : {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{17}, std::size_t{24}}) {
    TBitmap b(8, 8, clWhite);
    TCanvas& c = b.Canvas();
    c.SetBkMode(TBkMode::Transparent);
    c.SetBkColor(clLime);
    ASSERT_TRUE(c.FillRect({0, 0, 8, 8}, FillPatternBrush(number, clBlue)));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool foreground = (kFillPatterns[number][static_cast<std::size_t>(y)] & (0x80u >> x)) == 0;
        EXPECT_EQ(b.Pixel(x, y), foreground ? clBlue : clLime) << number << " " << x << "," << y;
      }
  }
}

TEST(FillPatterns, ANumberOutsideTheTableGivesTheEmptyPattern) {
  const TBrush brush = FillPatternBrush(kFillPatternCount, clRed);
  EXPECT_EQ(brush.Style, bsPattern);
  for (std::uint8_t row : brush.Pattern) EXPECT_EQ(row, 0);
}

}  // namespace
