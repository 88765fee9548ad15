/*
 * Exercises what raster nodes share apart from drawing: visibility, colour, description,
 * unloading, offered commands and the small bitmap helpers. A test raster stands in for the real
 * kinds, and a fake group counts the list refreshes and removals that the raster causes in its
 * parent. Questions to the user go to a scripted responder or to a fake description window, so no
 * test waits for input. The description window is installed globally and has to be taken out again
 * before the fake is destroyed.
 */
#include "rasters/layers/rasterbase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/tree/treehost.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "printing/preview/metacanvas.h"
#include "rasters/common/testraster.h"
#include "shell/config/config.h"
#include "shell/panel/layerpanel.h"
#include "view/core/viewwalkers.h"

namespace {

// A raster inside a group, with settings a test may change. The member order matters: the raster
// is built from the address of settings and is owned by group, so both are declared before the
// reference to it.
class RasterNodeTest : public ::testing::Test {
protected:
  RasterNodeTest() : raster(group.Add(std::make_unique<TTestRaster>(0x0000FF, &settings))) {
    // Counting starts from zero here, so refreshes caused by setting up the group don't enter the
    // tests' totals.
    group.Refills = 0;
  }

  TConfig settings;
  TFakeRasterGroup group;
  TTestRaster& raster;
};

// Setting the value it already has must leave Refills alone: of the first two calls only the
// hiding one counts, and hiding again keeps the total at 1.
TEST_F(RasterNodeTest, VisibilityRefreshesTheWindowListOnlyWhenItChanges) {
  EXPECT_TRUE(raster.IsVisible());
  raster.SetVisible(true);
  EXPECT_EQ(group.Refills, 0);
  raster.SetVisible(false);
  EXPECT_FALSE(raster.IsVisible());
  EXPECT_EQ(group.Refills, 1);
  EXPECT_FALSE(group.IsVisible()) << "the group heard that its only child is hidden";
  raster.SetVisible(false);
  EXPECT_EQ(group.Refills, 1);
  raster.SetVisible(true);
  EXPECT_TRUE(group.IsVisible());
}

// Unlike visibility, a colour call refreshes the list even when nothing changes, and only the
// result tells the difference. Two SetColor and two RestoreOriginal calls therefore give four
// refreshes, though just two of them changed the colour.
TEST_F(RasterNodeTest, AColourRefreshesTheListAndSaysWhetherItChanged) {
  EXPECT_FALSE(raster.SetColor(0x0000FF));
  EXPECT_EQ(group.Refills, 1) << "the same colour still refreshes the list";
  EXPECT_TRUE(raster.SetColor(0x00FF00));
  EXPECT_EQ(raster.GetColor(), 0x00FF00u);
  EXPECT_EQ(group.Refills, 2);
  // The raster reads the settings when it restores, so a colour changed after its construction is
  // the one it takes.
  settings.RasterColour = 0x123456;
  EXPECT_TRUE(raster.RestoreOriginal());
  EXPECT_EQ(raster.GetColor(), 0x123456u);
  EXPECT_FALSE(raster.RestoreOriginal());
  EXPECT_EQ(group.Refills, 4);
}

// A null settings pointer is allowed; the raster then answers with default settings rather than
// failing.
TEST(RasterNode, WithoutSettingsTheDefaultsApply) {
  TTestRaster raster(0x0000FF, nullptr);
  EXPECT_TRUE(raster.RestoreOriginal());
  EXPECT_EQ(raster.GetColor(), 0x404040u) << "\"Kolor rastrów\" by default";
  EXPECT_FALSE(raster.Settings().PointRasterPrint);
}

// Answers Edit with a fixed result and counts the calls, without touching the raster. A change of
// the Changed flag therefore comes from EditDescription itself.
class FakeDescriptionWindow : public TRasterDescriptionWindowI {
public:
  explicit FakeDescriptionWindow(bool Confirm) : confirm_(Confirm) {}
  bool Edit(TRasterBase& Raster) override {
    ++Shown;
    return confirm_;
  }
  int Shown = 0;

private:
  bool confirm_;
};

// Cancelling must not clear a flag that was already set: the third case starts changed, returns
// false and stays changed. A missing window counts as cancelling.
TEST_F(RasterNodeTest, OnlyAConfirmedDescriptionMarksTheRasterChanged) {
  struct Case {
    const char* Name;
    std::unique_ptr<FakeDescriptionWindow> Window;  // none: no window installed yet
    bool ChangedBefore;
    bool Result;
    bool ChangedAfter;
  };
  std::vector<Case> cases;
  cases.push_back({"no window: as Cancel", nullptr, false, false, false});
  cases.push_back({"cancelled", std::make_unique<FakeDescriptionWindow>(false), false, false, false});
  cases.push_back({"cancelled, changed before", std::make_unique<FakeDescriptionWindow>(false), true, false, true});
  cases.push_back({"confirmed", std::make_unique<FakeDescriptionWindow>(true), false, true, true});
  for (Case& k : cases) {
    // Only the raw pointer is handed over; the case keeps ownership, and the windows live until
    // the vector is destroyed at the end of the test.
    SetRasterDescriptionWindow(k.Window.get());
    raster.Changed = k.ChangedBefore;
    EXPECT_EQ(raster.EditDescription(), k.Result) << k.Name;
    EXPECT_EQ(raster.Changed, k.ChangedAfter) << k.Name;
    if (k.Window) {
      EXPECT_EQ(k.Window->Shown, 1) << k.Name;
    }
  }
  // Uninstalled before the vector frees the windows, so no later test can reach a dangling
  // pointer.
  SetRasterDescriptionWindow(nullptr);
  EXPECT_FALSE(raster.ChangeColors());
}

// The raster leaves through its group, which frees it, so the tests look at the group's count
// afterwards and not at the raster. Each answer gets a fresh group, because a yes empties it.
TEST(RasterNodeUnload, AsksOnlyWhenChangedAndTheGroupFreesTheRaster) {
  const std::string question = "Usuwany raster: 7.125.30.01 nie został zapisany. Usunąć ?";
  {
    TFakeRasterGroup group;
    group.Add(std::make_unique<TTestRaster>());
    platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
    group.GetItem(0)->Unload();
    EXPECT_TRUE(responder.Shown().empty()) << "an unchanged raster goes without a question";
    EXPECT_EQ(group.Removed, 1);
    EXPECT_EQ(group.GetCount(), 0);
  }
  for (int answer : {platform::IDNO, platform::IDYES}) {
    TFakeRasterGroup group;
    group.Add(std::make_unique<TTestRaster>()).Changed = true;
    platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
    responder.AnswerMessageBox(answer);
    group.GetItem(0)->Unload();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, question);
    // A no keeps the changed raster in the group, so the count stays 1; a yes brings it to 0.
    EXPECT_EQ(group.GetCount(), answer == platform::IDYES ? 0 : 1);
  }
  TTestRaster alone;
  alone.Changed = true;
  alone.Unload();  // no group: nothing asked, nothing freed
}

// Each set bit of the value disables one of the ten commands. 0x03E0 has five bits set and leaves
// five commands, 0x0001 leaves nine, and 0x039D has seven set and leaves three.
TEST(RasterNode, DisabledCommandsOfEachKind) {
  const std::uint16_t all[] = {rcShowRaster, rcColor,   rcRotate,  rcSavePicture, rcFit,
                               rcAfiFit,     rcMoveFit, rcOrtoFit, rcCut,         rcDraw};
  struct Case {
    const char* Kind;
    std::uint16_t Value;
    std::uint16_t Expected;
    std::vector<std::uint16_t> Offered;
  };
  const Case cases[] = {
      {"old raster", kDisabledOldRaster, 0x03E0, {rcShowRaster, rcColor, rcRotate, rcSavePicture, rcFit}},
      {"tiled raster", kDisabledTiledRaster, 0x0001,
       {rcColor, rcRotate, rcSavePicture, rcFit, rcAfiFit, rcMoveFit, rcOrtoFit, rcCut, rcDraw}},
      {"descriptive raster", kDisabledDescriptiveRaster, 0x039D, {rcColor, rcAfiFit, rcMoveFit}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.Value, k.Expected) << k.Kind;
    TTestRaster raster(0, nullptr, k.Value);
    // All ten commands are asked, so one wrongly offered is caught as well as one wrongly missing.
    for (std::uint16_t command : all) {
      const bool offered = std::find(k.Offered.begin(), k.Offered.end(), command) != k.Offered.end();
      EXPECT_EQ(raster.Offers(command), offered) << k.Kind << " command " << command;
    }
  }
}

// The arguments are mere placeholders, since each call is expected to throw before doing any work.
// The message has to contain the class and method name, which tells which kind lacks what.
TEST(RasterNode, AnOperationAKindLacksNamesTheKindAndTheOperation) {
  TTestRaster raster;
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"TTestRaster.SaveAs", [&] { raster.SaveAs(); }},
      {"TTestRaster.Generalize", [&] { raster.Generalize(0.0f); }},
      {"TTestRaster.Rotate90", [&] { raster.Rotate90(); }},
      {"TTestRaster.Mirror", [&] { raster.Mirror(); }},
      {"TTestRaster.ApplyFit", [&] { raster.ApplyFit({}, 0); }},
      {"TTestRaster.EditFragment", [&] { raster.EditFragment(TMapRect{}); }},
      {"TTestRaster.SetVisibleAll", [&] { raster.SetVisibleAll(true); }},
      {"TTestRaster.AddObject", [&] { raster.AddObject(nullptr); }},
  };
  for (const auto& [name, call] : calls) {
    try {
      call();
      // Reached only when the call didn't throw; an exception of another type isn't caught here
      // and fails the test.
      ADD_FAILURE() << name << " returned";
    } catch (const ENotImplemented& e) {
      EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
    }
  }
}

// The kind bit opens the layer panel's raster page and answers the
// visibility menus' kind 7; the information page shows the colour.
TEST(RasterNode, TheLayerPanelAndTheMenusKnowARaster) {
  TTestRaster raster(0x00A0B0C0);
  EXPECT_EQ(raster.GetTypeMask(), kMaskRaster);
  EXPECT_TRUE(PanelPageShown(TPanelPage::Raster, raster.GetTypeMaskEx()));
  EXPECT_FALSE(PanelPageShown(TPanelPage::Linie, raster.GetTypeMaskEx()));
  EXPECT_NE(MenuKindMask(7) & raster.GetTypeMask(), 0u);
  TLayerInfo info;
  raster.ShowInfo(info);
  EXPECT_EQ(info.Page, TLayerInfo::TPage::Raster);
  EXPECT_EQ(info.SampleColour, 0x00A0B0C0u);
  EXPECT_TRUE(raster.IsLoaded());
  EXPECT_EQ(raster.GetSortName(), "arkusz");
}

// Width 33 needs two 32-bit words, hence 8 bytes a row. Pixel (32, 1) is the top bit of byte 4 in
// the second row, so byte 8 + 4 becomes 0x80.
TEST(RasterNode, SetMonoPixelStaysInsideItsBitmap) {
  TMonoBitmap b(33, 2);
  EXPECT_EQ(b.RowBytes, 8) << "rows padded to 32 bits";
  EXPECT_TRUE(SetMonoPixel(b, 0, 0));
  EXPECT_TRUE(SetMonoPixel(b, 32, 1));
  // Each point lies just one step outside an edge. The comparison of all 16 bytes below shows that
  // the refused calls wrote nothing.
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{33, 0}, std::pair{0, 2}, std::pair{0, -1}})
    EXPECT_FALSE(SetMonoPixel(b, x, y)) << x << "," << y;
  std::vector<std::uint8_t> expected(16, 0);
  expected[0] = 0x80;
  expected[8 + 4] = 0x80;
  EXPECT_EQ(b.Bits, expected);
}

// A size below 0.2 asks for the neighbour on one side, above 0.8 for the other, and from 0.2 to
// 0.8 for none. A negative fraction swaps the sides: 0.1 gives -1 and -0.1 gives 1. The flag
// negates the result, so 0.1 then gives 1.
TEST(RasterNode, EdgeNeighbourOffsets) {
  struct Case {
    double F;
    int Offset;
  };
  const Case cases[] = {{0.1, -1}, {0.5, 0}, {0.9, 1}, {-0.1, 1}, {-0.9, -1}, {0.0, -1}, {0.2, 0},
                        {0.8, 0},  {-0.2, 0}, {-0.8, 0}, {-0.5, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(EdgeNeighbourOffset(false, k.F), k.Offset) << k.F;
    EXPECT_EQ(EdgeNeighbourOffset(true, k.F), -k.Offset) << k.F << " negated";
  }
}

// Raster drawing tells printed output by the canvas's IsPrinting; the
// preview's recording canvas is a printing one.
TEST(RasterNode, ThePreviewCanvasPrints) {
  TKonfiguracja konf;
  TMetafileWindowDim dims;
  TPreviewRealCanvas preview(dims, TPrinterGeometry{254.0, 254.0, 0, 0}, konf);
  EXPECT_TRUE(preview.IsPrinting());
  EXPECT_FALSE(dims.IsMirrored());
  dims.Mirror = true;
  // Drawing code holds a TWindowDim, so the answer must come through the virtual call on the base
  // type, not just from the derived class's field.
  const TWindowDim& plain = dims;
  EXPECT_TRUE(plain.IsMirrored()) << "asked through the plain window dimensions";
}

}  // namespace
