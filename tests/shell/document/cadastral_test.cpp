/*
 * Checks what CadastralOf hands out when no view stands behind it: the shared null object with
 * empty or false answers, until InstallCadastralFake puts a fake in its place for the lifetime of
 * the returned guard. The last test covers the packing of the JPEG defaults and the sink InitJpeg
 * reports them to.
 */
#include "shell/document/cadastral.h"

#include <gtest/gtest.h>

#include "common/cadastral_fake.h"

namespace {

TEST(CadastralStandIn, NullViewHasNoBasesAndDoesNothing) {
  TCadastralViewI& view = CadastralOf(nullptr);
  EXPECT_EQ(&view, &NullCadastralView());
  EXPECT_EQ(view.LotsDB(), nullptr);
  EXPECT_TRUE(view.ExtraLots().empty());
  EXPECT_TRUE(view.ContourLots().empty());
  EXPECT_TRUE(view.FailedBaseDirectory().empty());
  EXPECT_FALSE(view.NewLotsDatabase());
  EXPECT_FALSE(view.RasterPicking());
  // Starts at true because CanClose answers through the reference; a null view must not veto
  // closing.
  bool canClose = true;
  view.CanClose(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(view.Operats().GetActiveOperat(), 0);
}

TEST(CadastralStandIn, InstalledSourceAnswersForEveryViewUntilRemoved) {
  TFakeCadastralView fake;
  {
    auto guard = InstallCadastralFake(fake);
    TCadastralViewI& view = CadastralOf(nullptr);
    ASSERT_EQ(&view, &fake);
    ASSERT_NE(view.LotsDB(), nullptr);
    EXPECT_EQ(view.ExtraLots().size(), 2u);
    EXPECT_EQ(view.ContourLots().size(), 1u);
    TToolbarButton button;
    button.SetGroupIndex(1);
    button.SetAllowAllUp(true);
    button.SetDown(true);
    view.LotsDB()->Points().TogglePoints(button);
    // Position 1 in the list is Extra(2) of the fake, which counts from one.
    view.ExtraLots()[1]->SetOption(TLotsDBI::kConnections, false);
    EXPECT_EQ(fake.Log.Calls, (std::vector<std::string>{"main.TogglePoints(1)", "extra2.SetOption4(0)"}));
    EXPECT_FALSE(fake.Extra(2).Option(TLotsDBI::kConnections));
  }
  EXPECT_EQ(&CadastralOf(nullptr), &NullCadastralView());
}

TEST(CadastralStandIn, JpegDefaultsArePackedLowByteFirst) {
  // 0x4B fills bits 0-7, 0x02 bits 8-15, and the flag sets bit 16.
  EXPECT_EQ(PackJpegDefaults(0x4B, 0x02, true), 0x0001024Bu);
  EXPECT_EQ(PackJpegDefaults(0xFF, 0x00, false), 0x000000FFu);
  std::uint32_t seen = 0;
  SetJpegDefaultsSink([&seen](std::uint32_t Packed) { seen = Packed; });
  InitJpeg(75, 3, true);
  SetJpegDefaultsSink({});
  EXPECT_EQ(seen, PackJpegDefaults(75, 3, true));
  InitJpeg(1, 1, false);  // no sink: nothing happens
  EXPECT_EQ(seen, PackJpegDefaults(75, 3, true));
}

}  // namespace
