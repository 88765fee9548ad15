#include "platform/gui/desktop/clipboard.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "platform/paint/metafilesave.h"

namespace {

using namespace platform;

TEST(ClipboardTest, HoldsTheLastTextPutOnIt) {
  for (const char* text : {"5000,25 -12.5", "zażółć\tgęślą\r\njaźń", ""}) {
    SetClipboardText(text);
    EXPECT_EQ(ClipboardText(), text);
  }
}

}  // namespace

namespace {

using namespace platform;

TEST(ClipboardTest, HoldsAPictureAsSvgAndPngInPlaceOfText) {
  TMetafile meta(120, 60);
  meta.BeginRecording().FillRect(TGdiRect{0, 0, 60, 60}, TBrush{clBlack});
  meta.EndRecording();
  SetClipboardText("poprzedni tekst");
  ASSERT_TRUE(SetClipboardPicture(meta));
  EXPECT_EQ(ClipboardText(), "");
  const std::string svg = ClipboardData("image/svg+xml");
  EXPECT_EQ(svg, MetafileToSvg(meta));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  const std::string png = ClipboardData("image/png");
  std::unique_ptr<TBitmap> image = BitmapFromData(png.data(), png.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 120);
  EXPECT_EQ(image->Pixel(30, 30), clBlack);
  EXPECT_EQ(image->Pixel(90, 30), clWhite);

  // A recording with nothing to show leaves the clipboard as it was.
  TMetafile empty(0, 0);
  EXPECT_FALSE(SetClipboardPicture(empty));
  EXPECT_EQ(ClipboardData("image/svg+xml"), svg);
  SetClipboardText("tekst");
  EXPECT_EQ(ClipboardData("image/png"), "");
  EXPECT_EQ(ClipboardData("text/plain"), "tekst");
}

}  // namespace

namespace {

using namespace platform;

// A bitmap put on the clipboard comes back with its pixels; text or nothing
// is no bitmap.
TEST(ClipboardTest, HoldsABitmapPicture) {
  TBitmap picture(7, 5, clWhite);
  picture.Canvas().FillRect(TGdiRect{0, 0, 3, 2}, TBrush{RGB(10, 200, 30)});
  ASSERT_TRUE(SetClipboardBitmap(picture));
  EXPECT_TRUE(ClipboardHasBitmap());
  // Later changes of the bitmap do not reach the clipboard.
  picture.Canvas().FillRect(TGdiRect{0, 0, 7, 5}, TBrush{clBlack});
  std::unique_ptr<TBitmap> back = ClipboardBitmap();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Width(), 7);
  EXPECT_EQ(back->Height(), 5);
  EXPECT_EQ(back->Pixel(2, 1), RGB(10, 200, 30));
  EXPECT_EQ(back->Pixel(3, 1), clWhite);
  EXPECT_EQ(back->Pixel(2, 2), clWhite);

  SetClipboardText("tekst");
  EXPECT_FALSE(ClipboardHasBitmap());
  EXPECT_EQ(ClipboardBitmap(), nullptr);
}

// The watch hears every change, whoever made it, and nothing once freed.
TEST(ClipboardTest, AWatchHearsEveryChangeWhileItLives) {
  int changes = 0;
  {
    TClipboardWatch watch([&] { ++changes; });
    SetClipboardText("pierwszy");
    EXPECT_EQ(changes, 1);
    TBitmap picture(2, 2);
    ASSERT_TRUE(SetClipboardBitmap(picture));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(ClipboardHasBitmap());
  }
  SetClipboardText("po zwolnieniu");
  EXPECT_EQ(changes, 2);
}

}  // namespace
