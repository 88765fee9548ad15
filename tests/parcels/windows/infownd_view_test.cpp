// The information windows in the program's cadastral view of the example
// set: the context a tool gives them (base name, the view's survey-document
// service, the document's decimals), the short parcel window drawing its
// outline through the real map view and closing, the element information
// maker giving a cadastral view the window with the survey-document
// buttons, and the browsers' information button opening the short windows
// of the main base.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadastre/windows/lotbrowser.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/fail.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/paint/gdiimage.h"
#include "parcels/tools/grobjinfooperat.h"
#include "parcels/windows/infownd.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "foundation/settings/settings.h"
#include "shell/config/config.h"
#include "ui/navigator.h"
#include "ui/viewer.h"
#include "view/core/viewhost.h"
#include "view/tools/eleminfo.h"

namespace infownd_view_test {

using namespace platform;

class InfoViewTest : public ExampleWindowTest {
 protected:
  void SetUp() override {
    ExampleWindowTest::SetUp();
    LotAreaSum() = TLotAreaSum{};
  }
  void TearDown() override {
    LotAreaSum() = TLotAreaSum{};
    ExampleWindowTest::TearDown();
  }
};

TEST_F(InfoViewTest, WindowsOfTheExampleSetsMainBase) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  const TInfoWindowContext context = InfoContextOf(*group);
  EXPECT_EQ(context.BaseName, "Główna baza");
  EXPECT_EQ(context.Operats, &view.OperatService());
  EXPECT_EQ(context.Decimals, group->Settings().Decimals);

  TLotClass lot;
  ASSERT_TRUE(group->LotsService().FirstLot(lot));
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [&](TForm& form) {
          auto& w = static_cast<TLotShortInfo&>(form);
          EXPECT_EQ(w.NumberLab->Caption(), lot.Rec.Number);
          EXPECT_GE(w.Ring().size(), 4u);
          EXPECT_TRUE(w.OutlineDrawn());
          w.Sum->Click();
          w.BitBtn1->Click();
        },
        "Podstawowe informacje o działce");
    ShowLotShortInfo(lot.Rec, *group, context);
  }
  EXPECT_GT(LotAreaSum().Plane, 0);

  const TElementInfoMaker& maker = ElementInfoMaker();
  ASSERT_TRUE(static_cast<bool>(maker));
  std::unique_ptr<TGrObjInfo> info = maker(view, 0);
  auto* withOperat = dynamic_cast<TGrObjInfoOperat*>(info.get());
  ASSERT_NE(withOperat, nullptr);
  EXPECT_FALSE(withOperat->OperatInfo->Enabled());
  EXPECT_FALSE(withOperat->OperatSet->Enabled());
}

// A digest of every pixel of Bitmap.
std::uint64_t PixelsDigest(const TBitmap& Bitmap) {
  std::uint64_t digest = 1469598103934665603ull;
  for (int y = 0; y < Bitmap.Height(); ++y)
    for (int x = 0; x < Bitmap.Width(); ++x) digest = (digest ^ Bitmap.Pixel(x, y)) * 1099511628211ull;
  return digest;
}

// The short parcel window's outline shows over the map image while the
// window is open and goes with it; the image is never drawn on, and no
// sublayer is drawn again for it (a redraw of the connections alone would
// paint them over the precinct boundary).
TEST_F(InfoViewTest, TheOutlineShowsOverTheMapAndGoesWithTheWindow) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  view.WaitForRedraw(false);
  TLotClass lot;
  ASSERT_TRUE(group->LotsService().FirstLot(lot));
  const std::size_t items = view.PaintItems.size();
  const int queued = view.QueuedRedraws();
  const int full = view.FullRedraws();
  ASSERT_NE(view.BackBitmap(), nullptr);
  const std::uint64_t image = PixelsDigest(*view.BackBitmap());
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = static_cast<TLotShortInfo&>(form);
        EXPECT_TRUE(w.OutlineDrawn());
        EXPECT_TRUE(w.OutlineOverlaid());
        ASSERT_EQ(view.PaintItems.size(), items + 1);
        EXPECT_EQ(PixelsDigest(*view.BackBitmap()), image);
        // The figure the window paints over the map is the outline.
        TBitmap over(view.BackBitmap()->Width(), view.BackBitmap()->Height());
        const TColor blank = over.Pixel(0, 0);
        TDefRealCanvas canvas(&over.Canvas(), *view.LocalConfig(), view.Dims());
        canvas.ApplyPen();
        view.PaintItems.back()->Paint(canvas);
        canvas.FlushLines();
        int drawn = 0;
        for (int y = 0; y < over.Height(); ++y)
          for (int x = 0; x < over.Width(); ++x) drawn += over.Pixel(x, y) != blank ? 1 : 0;
        EXPECT_GT(drawn, 10);
        w.BitBtn1->Click();
      },
      "Podstawowe informacje o działce");
  ShowLotShortInfo(lot.Rec, *group, InfoContextOf(*group));
  view.WaitForRedraw(false);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(view.PaintItems.size(), items);
  EXPECT_EQ(view.QueuedRedraws(), queued);
  EXPECT_EQ(view.FullRedraws(), full);
  EXPECT_EQ(PixelsDigest(*view.BackBitmap()), image);
}

// "Informacja o elemencie" of either browser: the short window of the
// current row (the first), its base named "Główna baza"; the parcel's
// outline drawn on the view.
TEST_F(InfoViewTest, TheBrowsersInformationButtonShowsTheCurrentRow) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  view.OperatService().Active = 0;
  const struct {
    const char* name;
    bool lots;
  } cases[] = {{"point browser", false}, {"parcel browser", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedResponder responder(Fail);
    std::string row;
    std::string shownNumber;
    std::string shownBase;
    responder.AnswerForm([&](TForm& form) {
      TViewer* grid = nullptr;
      TNavigator* navigator = nullptr;
      TButton* ok = nullptr;
      if (c.lots) {
        auto& w = dynamic_cast<TLotViewer&>(form);
        grid = w.Browser;
        navigator = w.Navigator;
        ok = w.OkBtn;
      } else {
        auto& w = dynamic_cast<TPointViewer&>(form);
        grid = w.Browser;
        navigator = w.Navigator;
        ok = w.OkBtn;
      }
      row = grid->Cells(0, 1);
      navigator->Button(nbInfo)->Click();
      ok->Click();
    });
    if (c.lots)
      responder.AnswerForm(
          [&](TForm& form) {
            auto& w = dynamic_cast<TLotShortInfo&>(form);
            shownNumber = w.NumberLab->Caption();
            shownBase = w.BaseLab->Caption();
            EXPECT_TRUE(w.OutlineDrawn());
            w.BitBtn1->Click();
          },
          "Podstawowe informacje o działce");
    else
      responder.AnswerForm(
          [&](TForm& form) {
            auto& w = dynamic_cast<TPointShortInfo&>(form);
            shownNumber = w.NumberLab->Caption();
            shownBase = w.BaseLab->Caption();
            w.BitBtn1->Click();
          },
          "Podstawowe informacje o punkcie");
    if (c.lots)
      view.ShowLotViewer();
    else
      view.ShowPointViewer();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_FALSE(row.empty());
    EXPECT_EQ(shownNumber, row);
    EXPECT_EQ(shownBase, "Główna baza");
  }
}

}  // namespace infownd_view_test
