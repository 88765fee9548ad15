// The splash window: borderless, its client area the size of the built-in
// picture, in the middle of the screen, shown at once; and the program icon
// that every window (and the About window's picture) gets.
#include "shell/startup/winieta.h"

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"

namespace {

using namespace platform;

TEST(WinietaTest, ShownAtOnceBorderlessCentredAndSizedToItsPicture) {
  auto splash = TWinieta::ShowSplash();
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->Showing());
  EXPECT_EQ(splash->BorderStyle(), TFormBorderStyle::None);
  ASSERT_FALSE(splash->Image1->Empty());
  EXPECT_EQ(splash->ClientWidth(), splash->Image1->PictureWidth());
  EXPECT_EQ(splash->ClientHeight(), splash->Image1->PictureHeight());
  EXPECT_GE(splash->Image1->PictureWidth(), 200);
  // The window's middle is the screen's (within a pixel of rounding).
  const int screenWidth = SystemMetric(TSystemMetric::ScreenWidth);
  const int screenHeight = SystemMetric(TSystemMetric::ScreenHeight);
  EXPECT_NEAR(splash->Left() + splash->Width() / 2, screenWidth / 2, 1);
  EXPECT_NEAR(splash->Top() + splash->Height() / 2, screenHeight / 2, 1);
  splash.reset();
  EXPECT_TRUE(VisibleForms().empty());
}

TEST(WinietaTest, ProgramIconReachesTheImagesThatShowIt) {
  TImage image;
  ASSERT_TRUE(InstallProgramIcon());
  EXPECT_TRUE(image.LoadApplicationIcon(32));
  EXPECT_EQ(image.PictureWidth(), 32);
  EXPECT_EQ(image.PictureHeight(), 32);
}

}  // namespace
