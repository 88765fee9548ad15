#include "platform/paint/gdiimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

namespace {

using namespace platform;

// Rows of 1, 8 and 24 bits, bottom-up and top-down, with rows longer than
// the pixels need: each pixel lands where its row says and comes back the
// same; a colour drawn over goes back as the nearest palette entry; the
// rows' bytes beyond the bitmap stay as they were.
TEST(GdiImage, DibRowsGoIntoABitmapAndBack) {
  struct TCase {
    std::uint16_t Bits;
    std::int32_t Height;  // < 0: top-down
    std::size_t RowBytes;
    std::vector<TColor> Palette;
  };
  const std::vector<TColor> colours = {clWhite, clBlack, RGB(200, 0, 0), RGB(0, 0, 200)};
  const TCase cases[] = {{1, 3, 2, {clWhite, clBlack}},
                         {1, -3, 3, {clWhite, clBlack}},
                         {8, 3, 12, colours},
                         {8, -3, 11, colours},
                         {24, 3, 33, {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bits << " bits, height " << c.Height);
    const int w = 10, h = 3;
    TDibInfo info{w, c.Height, c.Bits, c.Palette};
    // Pixel (x, y) from the top: index (x + y) % count, or its colour.
    const auto top = [&](int y) {
      return c.Height > 0 ? static_cast<std::size_t>(h - 1 - y) : static_cast<std::size_t>(y);
    };
    std::vector<std::uint8_t> rows(c.RowBytes * h, 0);
    const std::size_t count = c.Bits == 24 ? colours.size() : c.Palette.size();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(x + y) % count;
        std::uint8_t* row = rows.data() + top(y) * c.RowBytes;
        const auto ux = static_cast<std::size_t>(x);
        if (c.Bits == 1) {
          if (i) row[ux / 8] |= static_cast<std::uint8_t>(0x80 >> (ux % 8));
        } else if (c.Bits == 8) {
          row[ux] = static_cast<std::uint8_t>(i);
        } else {
          row[3 * ux] = static_cast<std::uint8_t>(GetBValue(colours[i]));
          row[3 * ux + 1] = static_cast<std::uint8_t>(GetGValue(colours[i]));
          row[3 * ux + 2] = static_cast<std::uint8_t>(GetRValue(colours[i]));
        }
      }
    std::unique_ptr<TBitmap> bitmap = BitmapFromDibRows(info, c.RowBytes, rows);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), w);
    ASSERT_EQ(bitmap->Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(x + y) % count;
        ASSERT_EQ(bitmap->Pixel(x, y), c.Bits == 24 ? colours[i] : c.Palette[i]) << x << "," << y;
      }
    std::vector<std::uint8_t> back(rows.size(), 0);
    ASSERT_TRUE(BitmapToDibRows(*bitmap, info, c.RowBytes, back));
    EXPECT_EQ(back, rows);

    // A smaller bitmap goes to the top left; a near colour to its entry.
    TBitmap corner(2, 1, RGB(190, 20, 10));
    std::vector<std::uint8_t> filled(rows.size(), 0x55);
    ASSERT_TRUE(BitmapToDibRows(corner, info, c.RowBytes, filled));
    std::vector<std::uint8_t> want(rows.size(), 0x55);
    std::uint8_t* first = want.data() + top(0) * c.RowBytes;
    if (c.Bits == 1) {
      first[0] = 0xD5;  // both black (the nearer), the rest as it was
    } else if (c.Bits == 8) {
      first[0] = first[1] = 2;
    } else {
      for (int p = 0; p < 2; ++p) {
        first[3 * p] = 10;
        first[3 * p + 1] = 20;
        first[3 * p + 2] = 190;
      }
    }
    EXPECT_EQ(filled, want);
  }
}

TEST(GdiImage, DibRowsRefuseWhatTheyCannotHold) {
  std::vector<std::uint8_t> rows(64, 0);
  const std::vector<TColor> mono = {clWhite, clBlack};
  EXPECT_EQ(BitmapFromDibRows(TDibInfo{8, 4, 4, mono}, 4, rows), nullptr) << "4 bits a pixel";
  EXPECT_EQ(BitmapFromDibRows(TDibInfo{8, 4, 8, {}}, 8, rows), nullptr) << "no palette";
  EXPECT_EQ(BitmapFromDibRows(TDibInfo{8, 4, 24, {}}, 23, rows), nullptr) << "rows too short";
  EXPECT_EQ(BitmapFromDibRows(TDibInfo{8, 9, 8, mono}, 8, rows), nullptr) << "bytes too few";
  EXPECT_EQ(BitmapFromDibRows(TDibInfo{0, 4, 8, mono}, 8, rows), nullptr) << "no width";
  EXPECT_EQ(BitmapFromDibRows(TDibInfo{8, 0, 8, mono}, 8, rows), nullptr) << "no height";
  TBitmap large(9, 2);
  std::vector<std::uint8_t> out(64, 7);
  EXPECT_FALSE(BitmapToDibRows(large, TDibInfo{8, 4, 8, mono}, 8, out)) << "wider than the rows";
  EXPECT_EQ(out, std::vector<std::uint8_t>(64, 7));
}

}  // namespace
