// The browsers of the cadastral view on the example set in the program's
// main form: the point browser redraws the map when it closes only after an
// edit changed a point loaded on the map; the parcel browser of a view with
// a projection zone has the corrected area's column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/lotbrowser.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/database.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/fail.h"
#include "controls/edits/numedit.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/remote/batchfile.h"
#include "ui/navigator.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace viewbrowsers_test {

using namespace platform;

using ViewBrowsersTest = ExampleWindowTest;

TEST_F(ViewBrowsersTest, ThePointBrowserRedrawsOnlyAfterALoadedPointChanged) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  // No question for the active survey document.
  view.OperatService().Active = 0;
  bool mark = false;
  TBatchExtent extent;
  std::string message;
  ASSERT_EQ(view.MainGroup()->LoadBatchLine(ParseBatchLine("0012-106"), false, mark, extent, message),
            TLotsDBI::TBatchLoad::Loaded)
      << message;
  // A point of the loaded parcel, and one of a parcel far from it.
  auto ringPoint = [&](const std::string& Lot) {
    TLotsService lots(*view.MainBase());
    TLotClass lot;
    EXPECT_TRUE(lots.FindLotEx(Lot, lot, true)) << Lot;
    TObjList ring;
    EXPECT_TRUE(lots.ReadLotRing(lot.Rec, kRingPoints, ring)) << Lot;
    const auto* point = ring.Count() > 0 ? ring.ItemAs<TPointGClass>(0) : nullptr;
    return point != nullptr ? point->Rec.Number : std::string();
  };
  const std::string loaded = ringPoint("0012-106");
  const struct {
    const char* name;
    std::string number;  // empty: the window closed at once
    bool redraw;
  } cases[] = {{"nothing changed", "", false}, {"a loaded point moved", loaded, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = view.FullRedraws();
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [&](TForm& form) {
          auto& w = dynamic_cast<TPointViewer&>(form);
          if (!c.number.empty()) {
            w.Navigator->Button(nbSearch)->Click();
            ASSERT_EQ(w.Browser->Cells(0, 1), c.number);
            w.Navigator->Button(nbEdit)->Click();
          }
          w.OkBtn->Click();
        },
        "Przeglądarka punktów");
    if (!c.number.empty()) {
      responder.AnswerForm([&](TForm& form) {
        auto& d = dynamic_cast<TPointNameWnd&>(form);
        d.Point->SetText(c.number);
        d.OkBtn->Click();
      });
      responder.AnswerForm(
          [](TForm& form) {
            auto& d = dynamic_cast<TEditPoint&>(form);
            d.Wpx->SetText(std::to_string(std::stod(d.Wpx->Text()) + 0.25));
            d.OkBtn->Click();
          },
          "Edycja punktu");
    }
    view.ShowPointViewer();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(view.FullRedraws() > before, c.redraw);
  }
}

TEST_F(ViewBrowsersTest, TheParcelBrowserFollowsTheZone) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  view.OperatService().Active = 0;
  TScriptedResponder responder(Fail);
  int cols = 0;
  std::string title;
  bool corrected = false;
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TLotViewer&>(form);
    corrected = dynamic_cast<TLotViewerC*>(&w) != nullptr;
    cols = w.Browser->ColCount();
    title = w.Browser->Cells(2, 0);
    w.OkBtn->Click();
  });
  view.ShowLotViewer();
  EXPECT_EQ(corrected, view.Zone() != 0);
  EXPECT_EQ(cols, view.Zone() != 0 ? 4 : 3);
  EXPECT_EQ(title, view.Zone() != 0 ? "Pole z poprawką" : "Ilość pkt.");
}

}  // namespace viewbrowsers_test
