#include "platform/paint/gdiimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "platform/memory/largepages.h"
#include "platform/paint/gdi.h"

namespace {

using platform::RGB;

std::size_t Advice() { return platform::largepages::AdvisedBlocks() + platform::largepages::RefusedBlocks(); }

// Bitmaps of a window's size lie in blocks advised as large pages; small ones
// are the toolkit's own. Either way the bitmap has its size, is filled with
// its colour to the last pixel, takes drawing, and keeps it when resized (the
// block is freed with the image: the leak checker would see it kept).
TEST(GdiImage, BitmapsOfAWindowsSizeLieInAdvisedBlocks) {
  struct TCase {
    int Width, Height;
    bool Advised;
  };
  const TCase cases[] = {{1920, 1080, true}, {1024, 1024, true}, {700, 700, false}, {64, 64, false}, {0, 0, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    const std::size_t before = Advice();
    platform::TBitmap bitmap(c.Width, c.Height, RGB(1, 2, 3));
    EXPECT_EQ(Advice() - before, c.Advised ? 1u : 0u);
    const int w = std::max(c.Width, 1), h = std::max(c.Height, 1);
    ASSERT_EQ(bitmap.Width(), w);
    ASSERT_EQ(bitmap.Height(), h);
    EXPECT_EQ(bitmap.Pixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(bitmap.Pixel(w - 1, h - 1), RGB(1, 2, 3));
    bitmap.Canvas().SetPixel(0, 0, RGB(10, 20, 30));
    EXPECT_EQ(bitmap.Pixel(0, 0), RGB(10, 20, 30));
    bitmap.SetSize(w + 1, h + 1, RGB(4, 5, 6));
    EXPECT_EQ(bitmap.Pixel(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(bitmap.Pixel(w, h), RGB(4, 5, 6));
  }
}

}  // namespace
