// The raster windows' fill-style picker over the hatched areas' style dialog
// and samples: installed by InstallFills, the dialog cut to the styles
// offered and opened at the style given, and the samples the style grids
// paint.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fills/install.h"
#include "fills/layers/styles.h"
#include "fills/windows/rasterstylepicker.h"
#include "fills/windows/styledialog.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiimage.h"
#include "rasters/windows/stylepicker.h"

namespace rasterstylepickertest {
namespace {

using namespace platform;

TEST(RasterStylePicker, InstalledByTheHatchedAreas) {
  InstallFills();
  EXPECT_NE(dynamic_cast<TRasterStylePicker*>(&FillStylePicker()), nullptr);
  SetFillStylePicker(nullptr);
  EXPECT_EQ(dynamic_cast<TRasterStylePicker*>(&FillStylePicker()), nullptr);
}

TEST(RasterStylePicker, ListsTheStylesOfferedFromTheOneGiven) {
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  TRasterStylePicker picker;
  struct {
    std::int32_t Start, Count, Shown, Rows, Pick;
    bool Ok;
    std::int32_t After;
    bool Answer;
  } const cases[] = {
      {3, 25, 3, 26, 7, true, 7, true},      // chosen
      {30, 25, 0, 26, 24, true, 24, true},   // a style not offered opens at the first
      {12, 25, 12, 26, 5, false, 12, false}, // cancelled
      {2, 0, 2, 32, 30, true, 30, true},     // no count: every style
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    responder.AnswerForm(
        [&c](TForm& f) {
          auto& d = dynamic_cast<TStyleDialog&>(f);
          EXPECT_EQ(d.Viewer->RowCount(), c.Rows);
          EXPECT_EQ(d.ChosenStyle(), c.Shown);
          d.SelectStyle(c.Pick);
          (c.Ok ? d.BitBtn1 : d.BitBtn2)->Click();
        },
        "Wybierz styl");
    std::int32_t style = c.Start;
    EXPECT_EQ(picker.PickStyle(style, c.Count), c.Answer);
    EXPECT_EQ(style, c.Answer ? c.After : c.Start);
  }
}

TEST(RasterStylePicker, PaintsTheSamplesOfTheStyleGrids) {
  TRasterStylePicker picker;
  for (const std::int32_t style : {0, 1, 5, 24, 27}) {
    for (const bool selected : {false, true}) {
      TBitmap ours(40, 16), theirs(40, 16);
      ASSERT_TRUE(picker.PaintStyle(ours.Canvas(), style, {0, 0, 40, 16}, selected));
      TStyleView::DrawStyle(theirs.Canvas(), style + 1, {0, 0, 40, 16}, selected);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(ours.Pixel(x, y), theirs.Pixel(x, y)) << style << " " << x << "," << y;
    }
  }
  TBitmap none(8, 8);
  EXPECT_FALSE(picker.PaintStyle(none.Canvas(), kFillStyleCount, {0, 0, 8, 8}, false));
  EXPECT_FALSE(picker.PaintStyle(none.Canvas(), -1, {0, 0, 8, 8}, false));
}

}  // namespace
}  // namespace rasterstylepickertest
