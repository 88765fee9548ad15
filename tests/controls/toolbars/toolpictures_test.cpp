// The program's own button pictures and the references to the icon
// theme's: every drawing is there and renders, no two look alike, and a
// button given one shows it in place of its caption.
#include "controls/toolbars/toolpictures.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/toolbars/toolbarbutton.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/svgglyph.h"

namespace {

TEST(ToolPictures, EveryOwnDrawingRendersAndNoTwoLookAlike) {
  platform::EnsureApplication();
  const std::vector<std::string> names = OwnPictureNames();
  // Without a lower bound, an empty list of names would let the loop below pass without checking
  // anything.
  ASSERT_GE(names.size(), 50u);
  std::vector<std::unique_ptr<platform::TBitmap>> seen;
  // Serves both as the colour the drawing is laid over and as the one pixels are compared with, so
  // whatever differs from it counts as drawn.
  const platform::TColor behind = 0x00C8D0D4;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string svg = PictureSvg(name);
    ASSERT_FALSE(svg.empty());
    std::unique_ptr<platform::TBitmap> glyph = platform::SvgBitmap(svg, 16, 16, behind);
    ASSERT_NE(glyph, nullptr);
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += glyph->Pixel(x, y) != behind ? 1 : 0;
    // At least 13 of the 256 pixels must differ from the background, which rules out a drawing
    // that renders blank or nearly so.
    EXPECT_GT(drawn, 12);
    // Each picture is compared with all earlier ones, which covers every pair once. One bitmap is
    // kept per name, so seen[i] belongs to names[i].
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_FALSE(glyph->SameAs(*seen[i])) << names[i];
    seen.push_back(std::move(glyph));
  }
}

TEST(ToolPictures, ReferencesNameAnOwnDrawingOrTheThemes) {
  platform::EnsureApplication();
  EXPECT_NE(PictureSvg("pan").find("<svg"), std::string::npos);
  EXPECT_NE(PictureSvg("theme:zoom-in-symbolic").find("<svg"), std::string::npos);
  // The prefix alone decides where a name is looked up: a theme icon without it and an own drawing
  // with it are both unknown. Empty names and paths also give an empty string.
  for (const char* ref : {"", "zoom-in-symbolic", "theme:", "theme:pan", "theme:../pan", "absent"})
    EXPECT_EQ(PictureSvg(ref), "") << ref;
}

TEST(ToolPictures, AButtonShowsItsPictureAndKeepsItsCaption) {
  platform::EnsureApplication();
  TToolbarButton button;
  button.SetCaption("<>");
  ASSERT_TRUE(SetButtonPicture(button, "pan"));
  ASSERT_NE(button.Glyph(), nullptr);
  EXPECT_EQ(button.Glyph()->Width(), kButtonPictureSize);
  EXPECT_EQ(button.DisplayMode(), TButtonDisplayMode::dmGlyphOnly);
  EXPECT_EQ(button.Caption(), "<>");
  // A picture that cannot be had leaves the button as it was.
  TToolbarButton plain;
  plain.SetCaption("R");
  EXPECT_FALSE(SetButtonPicture(plain, "absent"));
  EXPECT_EQ(plain.DisplayMode(), TButtonDisplayMode::dmBoth);
  // Either no glyph or a bitmap at most one pixel wide counts as having no picture.
  EXPECT_TRUE(plain.Glyph() == nullptr || plain.Glyph()->Width() <= 1);
  platform::TSpeedButton speed;
  EXPECT_TRUE(SetButtonPicture(speed, "theme:document-save-symbolic"));
  EXPECT_NE(speed.Glyph(), nullptr);
  EXPECT_FALSE(SetButtonPicture(speed, "theme:absent"));
}

}  // namespace
