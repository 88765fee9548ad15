// The raster window's map commands on the example set's view: the corner
// fit, the points fits with their list, adding fit points by pointing (the
// points window back by message 1054), the precision fit's guided walk, the
// cut by a pointed or a typed rectangle and the area to paint. However a
// tool ends, the window shows again, the fitting flag is cleared (the main
// form's "Raster" button comes back) and the view's right-click hook goes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "cadastre/view/example_window.h"
#include "drawing/windowdim.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "rasters/common/tiledkind.h"
#include "rasters/install.h"
#include "rasters/layers/rasters.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/windows/pointsfitwnd.h"
#include "rasters/windows/precparamwnd.h"
#include "rasters/windows/rasterfitwnd.h"
#include "rasters/windows/rasterwnd.h"
#include "shell/document/coordinatewnd.h"
#include "controls/toolbars/toolbarbutton.h"
#include "ui/viewer.h"
#include "view/tools/hinttools.h"
#include "view/core/viewwalkers.h"
#include "view/tools/krzyz.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace rastercmdtest {

using platform::TScriptedResponder;

// A two-colour tiled raster of 1000 x 800 pixels over the map rectangle Y
// 5000 to 6000, X 2000 to 2800 (one map unit a pixel) whose fits, cut and
// painting record what they were given.
class TFitRaster final : public TMonoRaster {
public:
  TFitRaster(const std::string& Name, TRasterReader& Reader)
      : TMonoRaster(Name, 0x0000FFu, Header(), Reader) {}

  static tvn::TTvnHeader Header() {
    tvn::TTvnHeader h = SmallHeader(1, 1000, 800);
    h.RealY1 = h.Y1 = 5000;
    h.RealY2 = h.Y2 = 6000;
    h.RealX1 = h.X1 = 2000;
    h.RealX2 = h.X2 = 2800;
    return h;
  }
  // The map point of pixel (Column, Row).
  static TRealPoint MapOf(int Column, int Row) { return TRealPoint{2000.0 + (800 - Row), 5000.0 + Column}; }

  bool FitByCorners() override {
    ++CornerFits;
    return true;
  }
  bool FitByPoints(const TPointFitList& Points, std::uint8_t Option, TOrtoLandDescr*) override {
    PointFits.push_back({Option, Points.size()});
    return true;
  }
  double ApplyFit(const TPointFitList&, std::uint8_t) override { return -1.0; }
  bool PrecisionFit() override {
    ++PrecisionFits;
    FittedGrid = Grid;
    return true;
  }
  bool Cut(const TMapRect& Area) override {
    Cuts.push_back(Area);
    return true;
  }
  bool EditFragment(const TMapRect& Area) override {
    Painted.push_back(Area);
    if (WhilePainting) WhilePainting();
    return true;
  }

  int CornerFits = 0;
  std::vector<std::pair<std::uint8_t, std::size_t>> PointFits;
  int PrecisionFits = 0;
  TPrecisionGrid FittedGrid;
  std::vector<TMapRect> Cuts;
  std::vector<TMapRect> Painted;
  // Called while the paint editor would be open.
  std::function<void()> WhilePainting;
};

class RasterCmdTest : public TExampleFrame {
protected:
  void SetUp() override {
    SetUpFrame(false);
    InstallRasters();
  }
  void TearDown() override {
    if (document_ != nullptr) {
      TScriptedResponder responder([](const std::string&) {});
      for (int i = 0; i < 4; ++i) responder.AnswerMessageBox(platform::IDYES);
      Close(document_);
    }
    TearDownFrame();
  }

  // The example set open, its raster window shown with two fit rasters,
  // the first selected.
  TRasterWnd& OpenWindow() {
    document_ = OpenExample();
    EXPECT_NE(document_, nullptr);
    view_ = &ViewOf(*document_);
    view_->ShowRasterWnd();
    TRasterWnd* window = RasterWindowOf(*view_);
    EXPECT_NE(window, nullptr);
    TGrupaWarstw* root = view_->Root();
    for (int i = 0; root != nullptr && i < root->GetCount(); ++i)
      if (root->GetItem(i)->Name == kRasterGroupName) group_ = dynamic_cast<TRasters*>(root->GetItem(i));
    for (const char* name : {"a.tvn", "b.tvn"}) {
      auto made = std::make_unique<TFitRaster>(name, group_->Reader());
      (name[0] == 'a' ? a_ : b_) = made.get();
      group_->AddRaster(std::move(made));
    }
    window->FillGrid();
    Select(*window, *a_);
    return *window;
  }

  void Select(TRasterWnd& W, TRasterBase& Raster) {
    for (int i = 0; i < group_->GetCount(); ++i) {
      if (group_->GetRaster(i) != &Raster) continue;
      W.Viewer->UserSelectCell(0, i + 1);
      W.ApplyCommandMask(i + 1);
    }
    ASSERT_EQ(W.Selected(), &Raster);
  }

  // A click on the view's tool as the view makes it: a tool whose callback
  // ends it is freed (not finished).
  void Click(const TRealPoint& P) {
    ASSERT_NE(view_->Krzyz(), nullptr);
    view_->Krzyz()->HandleMove(P);
    if (view_->Krzyz()->HandleClick(P)) {
      view_->FreeKrzyz();
      view_->SetDefaultKrzyz();
    }
  }
  void ClickPixel(int Column, int Row) { Click(TFitRaster::MapOf(Column, Row)); }
  void RightClick() {
    ASSERT_TRUE(view_->OnToolPopup);
    const auto popup = view_->OnToolPopup;
    popup(10, 10, view_->Krzyz());
  }
  std::string Hint() const {
    auto* tool = dynamic_cast<THintKrzyz*>(view_->Krzyz());
    return tool != nullptr ? tool->Hint() : std::string("(brak)");
  }

  static bool Shown(TRasterWnd& W) { return static_cast<platform::TForm&>(W).Visible(); }
  bool RasterButtonEnabled() const { return frame->Raster != nullptr && frame->Raster->Enabled(); }

  // While a fit's tool runs: the window hidden, the flag set, the main
  // form's button disabled, the right-click hook set; after it: the other
  // way round.
  void ExpectFitting(TRasterWnd& W, bool Running) {
    EXPECT_EQ(Shown(W), !Running);
    EXPECT_EQ(W.Fitting, Running);
    EXPECT_EQ(view_->RasterPicking(), Running);
    EXPECT_EQ(RasterButtonEnabled(), !Running);
    EXPECT_EQ(static_cast<bool>(view_->OnToolPopup), Running);
  }

  // Answers the sheet-frame window with OK.
  static void AnswerFrame(TScriptedResponder& R) {
    R.AnswerForm([](platform::TForm& F) { F.SetModalResult(platform::mrOk); }, kRasterFitCaption);
  }
  // Answers the counts window with V points across and H down.
  static void AnswerCounts(TScriptedResponder& R, const std::string& V, const std::string& H) {
    R.AnswerForm(
        [V, H](platform::TForm& F) {
          auto& counts = dynamic_cast<TPrecParamWnd&>(F);
          EXPECT_EQ(counts.V->Text(), "9");
          EXPECT_EQ(counts.H->Text(), "6");
          counts.V->SetText(V);
          counts.H->SetText(H);
          counts.SetModalResult(platform::mrOk);
        },
        kPrecParamCaption);
  }

  TNMDIChild* document_ = nullptr;
  TNTvView* view_ = nullptr;
  TRasters* group_ = nullptr;
  TFitRaster* a_ = nullptr;
  TFitRaster* b_ = nullptr;
};

TEST_F(RasterCmdTest, CornersArePickedInTurnAndTheFitWaitsForAllFour) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  AnswerFrame(responder);
  w.SimpleFitBtn->Click();
  ExpectFitting(w, true);
  EXPECT_EQ(w.Target, a_);
  EXPECT_EQ(Hint(), "Wskaż lewy dolny narożnik");

  // Before four corners "Wpasuj" stays disabled; OK keeps the corner.
  responder.AnswerForm([](platform::TForm& F) {
    auto& corners = dynamic_cast<TRasterFitCorners&>(F);
    EXPECT_EQ(corners.Corners->ItemIndex(), 0);
    EXPECT_TRUE(corners.Fit->Visible());
    EXPECT_FALSE(corners.Fit->Enabled());
    corners.SetModalResult(platform::mrOk);
  });
  RightClick();
  ExpectFitting(w, true);

  const TPoint picked[] = {{10, 790}, {12, 8}, {990, 6}, {995, 797}};
  const char* next[] = {"Wskaż lewy górny narożnik", "Wskaż prawy górny narożnik", "Wskaż prawy dolny narożnik",
                        "Wskaż lewy dolny narożnik"};
  for (int k = 0; k < 4; ++k) {
    ClickPixel(picked[k].X, picked[k].Y);
    EXPECT_EQ(Hint(), next[k]) << k;
  }
  EXPECT_EQ(w.PickedCorners, 15);
  EXPECT_EQ(a_->CornerPixels, (std::array<TPoint, 4>{picked[0], picked[1], picked[2], picked[3]}));
  // A fifth point overwrites the lower left corner.
  ClickPixel(20, 780);
  EXPECT_EQ(a_->CornerPixels[0], (TPoint{20, 780}));
  EXPECT_EQ(a_->CornerPixels[1], picked[1]);
  EXPECT_EQ(Hint(), "Wskaż lewy górny narożnik");
  EXPECT_EQ(a_->CornerFits, 0);

  // The corner dialog: the next corner preselected, "Wpasuj" enabled; the
  // fit runs, the tool ends.
  responder.AnswerForm([](platform::TForm& F) {
    auto& corners = dynamic_cast<TRasterFitCorners&>(F);
    EXPECT_EQ(corners.Corners->ItemIndex(), 1);
    EXPECT_TRUE(corners.Fit->Enabled());
    corners.Fit->Click();
  });
  RightClick();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(a_->CornerFits, 1);
  EXPECT_TRUE(a_->Changed);
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColEdited, w.Viewer->Row()), "tak");
  EXPECT_EQ(dynamic_cast<TWskPunktKrzyz*>(view_->Krzyz()), nullptr);
  ExpectFitting(w, false);
  EXPECT_EQ(w.Target, nullptr);
}

// Every way a fit's tool ends shows the window, clears the flag (the
// "Raster" button back) and the right-click hook. Mend: a tool the view
// frees without finishing it (its callback's true, the snapping window's
// right click) used to leave the window hidden and the button disabled.
TEST_F(RasterCmdTest, EveryWayAToolEndsShowsTheWindowAndClearsTheFlag) {
  TRasterWnd& w = OpenWindow();
  struct Case {
    const char* Name;
    std::function<void()> End;
  } cases[] = {
      {"view reset", [this] { view_->ResetKrzyz(); }},
      {"freed unfinished", [this] {
         view_->FreeKrzyz();
         view_->SetDefaultKrzyz();
       }},
      {"another tool", [this] { view_->StartRectKrzyz(0, [](TKrzyz*) { return false; }, "inne"); }},
      {"corner dialog cancelled", [this] {
         TScriptedResponder r([](const std::string& f) { ADD_FAILURE() << f; });
         r.AnswerForm(platform::mrCancel);
         RightClick();
       }},
      {"target removed", [this] { group_->RemoveRaster(*a_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(w, *a_);
    TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
    AnswerFrame(responder);
    w.SimpleFitBtn->Click();
    ExpectFitting(w, true);
    c.End();
    ExpectFitting(w, false);
    EXPECT_EQ(w.Target, nullptr);
  }
  // The removed raster went with its row.
  EXPECT_EQ(group_->GetCount(), 1);
  // A frame window cancelled starts nothing.
  Select(w, *b_);
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  responder.AnswerForm(platform::mrCancel);
  w.SimpleFitBtn->Click();
  ExpectFitting(w, false);
  EXPECT_EQ(w.Target, nullptr);
}

TEST_F(RasterCmdTest, ThePointListSurvivesTheSameRasterAndIsEmptiedForAnother) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  const auto answer = [&responder](std::size_t Expected, bool Fill) {
    responder.AnswerForm([Expected, Fill](platform::TForm& F) {
      auto& points = dynamic_cast<TPointsFitWnd&>(F);
      EXPECT_EQ(points.Points().size(), Expected);
      if (Fill)
        for (int k = 1; k <= 3; ++k)
          points.Points().push_back(std::make_unique<TPointFit>("p" + std::to_string(k), 2100.0 * k, 5100.0 * k, 0));
      points.SetModalResult(platform::mrCancel);
    });
  };
  answer(0, true);
  w.PointsFitBtn->Click();
  answer(3, false);
  w.AfiFitBtn->Click();
  EXPECT_EQ(w.FitKind, kPointsFitAffine);
  Select(w, *b_);
  answer(0, false);
  w.MoveFitBtn->Click();
  Select(w, *a_);
  answer(0, false);
  w.PointsFitBtn->Click();
  EXPECT_EQ(responder.Pending(), 0);
  ExpectFitting(w, false);
}

TEST_F(RasterCmdTest, FitPointsArePickedInTurnAndFittedFromTheRightClickWindow) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  responder.AnswerForm([](platform::TForm& F) {
    auto& points = dynamic_cast<TPointsFitWnd&>(F);
    points.Points().push_back(std::make_unique<TPointFit>("", 2100.5, 5100.25, 0));
    points.Points().push_back(std::make_unique<TPointFit>("B", 2200, 5200, 0));
    points.Points().push_back(std::make_unique<TPointFit>("C", 2300, 5300, 0));
    points.ShowPoints();
    points.Viewer->SetRow(2);
    points.SetModalResult(platform::mrOk);
  });
  w.PointsFitBtn->Click();
  ExpectFitting(w, true);
  EXPECT_EQ(Hint(), "Wskaż punkt nr 2: 2200.00, 5200.00 (B)");
  ClickPixel(100, 200);
  EXPECT_EQ(w.FitPoints[1]->PointedY, 100);
  EXPECT_EQ(w.FitPoints[1]->PointedX, 200);
  EXPECT_TRUE(w.FitPoints[1]->Pointed);
  EXPECT_EQ(Hint(), "Wskaż punkt nr 3: 2300.00, 5300.00 (C)");
  ClickPixel(300, 400);
  EXPECT_EQ(Hint(), "Wskaż punkt nr 1: 2100.50, 5100.25");
  ClickPixel(1, 2);
  EXPECT_EQ(Hint(), "Wskaż punkt nr 2: 2200.00, 5200.00 (B)");

  // The window again: no adding, the current point's row selected; "Wpasuj".
  responder.AnswerForm([](platform::TForm& F) {
    auto& points = dynamic_cast<TPointsFitWnd&>(F);
    EXPECT_FALSE(points.AddPoints->Enabled());
    EXPECT_EQ(points.Viewer->Row(), 2);
    points.SetModalResult(TPointsFitWnd::kMrFit);
  });
  RightClick();
  ASSERT_EQ(a_->PointFits.size(), 1u);
  EXPECT_EQ(a_->PointFits[0], (std::pair<std::uint8_t, std::size_t>{kPointsFitSimilarity, 3}));
  EXPECT_TRUE(a_->Changed);
  for (const auto& p : w.FitPoints) EXPECT_FALSE(p->Pointed);
  ExpectFitting(w, false);
  // An empty list starts no picking.
  w.FitPoints.clear();
  responder.AnswerForm(platform::mrOk);
  w.PointsFitBtn->Click();
  ExpectFitting(w, false);
}

TEST_F(RasterCmdTest, PointsAddedByPointingReopenThePointsWindowOnceWhenTheToolEnds) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  responder.AnswerForm([](platform::TForm& F) { dynamic_cast<TPointsFitWnd&>(F).AddPoints->Click(); });
  w.PointsFitBtn->Click();
  EXPECT_FALSE(Shown(w));
  EXPECT_TRUE(w.Fitting);
  EXPECT_EQ(frame->Raster != nullptr && frame->Raster->Enabled(), false);
  EXPECT_NE(Hint().find("Wskaż punkt, który będzie dodany do listy punktów do wpasowania"), std::string::npos);
  // A point confirmed in the point dialog joins the list, a cancelled one
  // does not; the tool goes on.
  responder.AnswerForm([](platform::TForm& F) {
    auto& add = dynamic_cast<TAddFitPoint&>(F);
    add.Descr->SetText("N1");
    add.SetModalResult(platform::mrOk);
  });
  Click(TRealPoint{2150, 5150});
  responder.AnswerForm(platform::mrCancel);
  Click(TRealPoint{2160, 5160});
  ASSERT_EQ(w.FitPoints.size(), 1u);
  EXPECT_EQ(w.FitPoints[0]->Name, "N1");
  EXPECT_NEAR(w.FitPoints[0]->X, 2150, 1e-6);
  EXPECT_NEAR(w.FitPoints[0]->Y, 5150, 1e-6);
  EXPECT_TRUE(w.Fitting);

  view_->ResetKrzyz();
  EXPECT_TRUE(Shown(w));
  EXPECT_FALSE(w.Fitting);
  EXPECT_EQ(platform::PostedMessageCount(w.Handle(), kMsgResumePointsFit), 1);
  // Asked again before it arrives: still one.
  EXPECT_TRUE(platform::PostMessageOnce(w.Handle(), kMsgResumePointsFit));
  EXPECT_EQ(platform::PostedMessageCount(w.Handle(), kMsgResumePointsFit), 1);
  responder.AnswerForm([](platform::TForm& F) {
    EXPECT_EQ(dynamic_cast<TPointsFitWnd&>(F).Points().size(), 1u);
    F.SetModalResult(platform::mrCancel);
  });
  platform::PumpPostedMessages();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(platform::PostedMessageCount(w.Handle(), kMsgResumePointsFit), 0);
  // A stray message opens nothing.
  w.WMResumePointsFit();
  ExpectFitting(w, false);
}

TEST_F(RasterCmdTest, ThePrecisionWalkAsksFourCornersThenFiftyPointsRowByRow) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  AnswerCounts(responder, "9", "6");
  AnswerFrame(responder);
  w.PrecisionFitBtn->Click();
  ExpectFitting(w, true);
  EXPECT_EQ(a_->Grid.LastRow, 8);
  EXPECT_EQ(a_->Grid.LastColumn, 5);
  // Crossing (j, i) of the sheet lies at pixel (100 + 100 j, 100 + 100 i).
  ClickPixel(100, 600);
  ClickPixel(100, 100);
  ClickPixel(900, 100);
  ClickPixel(900, 600);
  EXPECT_EQ(Hint(), "Wskaż punkt");
  std::vector<std::pair<int, int>> walk;
  for (int k = 0; k < 60 && w.Fitting; ++k) {
    walk.emplace_back(w.GridCol, w.GridRow);
    // Predicted exactly, marked and centred in the view.
    const TRealPoint expected = TFitRaster::MapOf(100 + 100 * w.GridCol, 100 + 100 * w.GridRow);
    ASSERT_TRUE(group_->MarkerShown());
    EXPECT_NEAR(group_->MarkerPoint().X, expected.X, 1e-9);
    EXPECT_NEAR(group_->MarkerPoint().Y, expected.Y, 1e-9);
    const TWindowDim& d = *view_->Dims();
    EXPECT_NEAR((d.X1 + d.X2) / 2, expected.X, 0.5);
    EXPECT_NEAR((d.Y1 + d.Y2) / 2, expected.Y, 0.5);
    Click(group_->MarkerPoint());
  }
  ASSERT_EQ(walk.size(), 50u);
  std::vector<std::pair<int, int>> rowByRow;
  for (int i = 0; i <= 5; ++i)
    for (int j = (i == 0 || i == 5) ? 1 : 0; j <= ((i == 0 || i == 5) ? 7 : 8); ++j) rowByRow.emplace_back(j, i);
  EXPECT_EQ(walk, rowByRow);
  ASSERT_EQ(a_->PrecisionFits, 1);
  for (int i = 0; i <= 5; ++i)
    for (int j = 0; j <= 8; ++j) EXPECT_EQ(a_->FittedGrid.At(j, i), (TPoint{100 + 100 * j, 100 + 100 * i})) << j << i;
  EXPECT_TRUE(a_->Changed);
  EXPECT_FALSE(group_->MarkerShown());
  ExpectFitting(w, false);
}

// The angle correction: corners of a raster turned by 180 degrees give
// angles near +pi and -pi, whose mean stays near pi.
TEST_F(RasterCmdTest, ATurnedRasterKeepsItsMeanCornerAngleAndItsPrediction) {
  struct Case {
    std::array<TPoint, 4> Corners;
    double Angle;
    TPoint Next;  // the predicted pixel of crossing (1, 0)
  } cases[] = {
      {{TPoint{100, 600}, {100, 100}, {900, 100}, {900, 600}}, 0.0, {200, 100}},
      {{TPoint{900, 100}, {900, 600}, {100, 600}, {100, 101}}, std::numbers::pi, {800, 600}},
      {{TPoint{900, 99}, {901, 600}, {100, 601}, {100, 100}}, std::numbers::pi, {801, 600}},
  };
  TRasterWnd& w = OpenWindow();
  for (const Case& c : cases) {
    EXPECT_NEAR(TRasterWnd::MeanCornerAngle(c.Corners), c.Angle, 0.01);
    a_->CornerPixels = c.Corners;
    a_->Grid.LastRow = 8;
    a_->Grid.LastColumn = 5;
    w.Target = a_;
    w.GridCol = 1;
    w.GridRow = 0;
    w.PredictGridPoint();
    const TRealPoint expected = TFitRaster::MapOf(c.Next.X, c.Next.Y);
    EXPECT_NEAR(group_->MarkerPoint().X, expected.X, 1.0);
    EXPECT_NEAR(group_->MarkerPoint().Y, expected.Y, 1.0);
  }
  w.Target = nullptr;
}

// Mend: the grid keeps a ring outside the crossings, so the fit takes at
// most 50 points a side; more are refused before the walk ("Zbyt wiele
// punktów") rather than by the fit after it.
TEST_F(RasterCmdTest, TooManyPointsASideAreRefusedBeforeTheWalk) {
  TRasterWnd& w = OpenWindow();
  struct Case {
    const char* V;
    const char* H;
    bool Refused;
  } cases[] = {{"52", "6", true}, {"9", "52", true}, {"51", "6", true}, {"50", "50", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.V) + " x " + c.H);
    TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
    AnswerCounts(responder, c.V, c.H);
    if (c.Refused)
      responder.AnswerMessageBox(platform::IDOK);
    else
      responder.AnswerForm(platform::mrCancel);
    w.PrecisionFitBtn->Click();
    EXPECT_EQ(responder.Pending(), 0);
    if (c.Refused) {
      ASSERT_EQ(responder.Shown().size(), 2u);
      EXPECT_EQ(responder.Shown()[1].text, "Zbyt wiele punktów");
      EXPECT_EQ(responder.Shown()[1].caption, "");
      EXPECT_EQ(responder.Shown()[1].flags & platform::MB_ICONERROR, platform::MB_ICONERROR);
    } else {
      EXPECT_EQ(a_->Grid.LastRow, 49);
      EXPECT_EQ(a_->Grid.LastColumn, 49);
    }
    ExpectFitting(w, false);
    EXPECT_EQ(w.Target, nullptr);
  }
}

TEST_F(RasterCmdTest, TheRightClickOfThePrecisionFitChoosesACornerOrAsksToAbort) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  AnswerCounts(responder, "9", "6");
  AnswerFrame(responder);
  w.PrecisionFitBtn->Click();
  // Corners missing: the corner dialog without "Wpasuj".
  responder.AnswerForm([](platform::TForm& F) {
    auto& corners = dynamic_cast<TRasterFitCorners&>(F);
    EXPECT_FALSE(corners.Fit->Visible());
    corners.Corners->SetItemIndex(1);
    corners.SetModalResult(platform::mrOk);
  });
  RightClick();
  EXPECT_EQ(Hint(), "Wskaż lewy górny narożnik");
  ClickPixel(100, 100);
  ClickPixel(900, 100);
  ClickPixel(900, 600);
  ClickPixel(100, 600);
  EXPECT_EQ(w.PickedCorners, 15);
  ASSERT_TRUE(group_->MarkerShown());
  // No: the walk goes on.
  responder.AnswerMessageBox(platform::IDNO);
  RightClick();
  ExpectFitting(w, true);
  EXPECT_TRUE(group_->MarkerShown());
  ClickPixel(200, 100);
  EXPECT_EQ(w.GridCol, 2);
  // Yes: the tool ends, the marker goes.
  responder.AnswerMessageBox(platform::IDYES);
  RightClick();
  ASSERT_EQ(responder.Shown().size(), 5u);
  EXPECT_EQ(responder.Shown()[4].text, "Przerwać wpasowanie ?");
  EXPECT_EQ(responder.Shown()[4].caption, "");
  EXPECT_EQ(responder.Shown()[4].flags & platform::MB_YESNO, platform::MB_YESNO);
  EXPECT_EQ(a_->PrecisionFits, 0);
  EXPECT_FALSE(group_->MarkerShown());
  ExpectFitting(w, false);
}

// Mend: a walk ended by the view (or by the group forgetting its raster)
// used to leave the marker on the map.
TEST_F(RasterCmdTest, AWalkEndedByTheViewTakesTheMarkerAway) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  AnswerCounts(responder, "3", "3");
  AnswerFrame(responder);
  w.PrecisionFitBtn->Click();
  for (const TPoint& p : {TPoint{100, 600}, {100, 100}, {900, 100}, {900, 600}}) ClickPixel(p.X, p.Y);
  ASSERT_TRUE(group_->MarkerShown());
  group_->RemoveRaster(*a_);
  EXPECT_FALSE(group_->MarkerShown());
  ExpectFitting(w, false);
}

TEST_F(RasterCmdTest, CutByAPointedOrATypedRectangleAndTheAreaToPaint) {
  TRasterWnd& w = OpenWindow();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  // Pointed: the rectangle tool, the window back, no fitting.
  w.CutByCross->Click();
  EXPECT_FALSE(Shown(w));
  EXPECT_FALSE(w.Fitting);
  EXPECT_EQ(Hint(), "Wskaż obszar do którego zostanie przycięty wybrany raster");
  Click(TRealPoint{2100, 5300});
  Click(TRealPoint{2050, 5200});
  EXPECT_TRUE(Shown(w));
  ASSERT_EQ(a_->Cuts.size(), 1u);
  EXPECT_EQ((std::vector<double>{a_->Cuts[0].Y1, a_->Cuts[0].X1, a_->Cuts[0].Y2, a_->Cuts[0].X2}),
            (std::vector<double>{5200, 2050, 5300, 2100}));
  EXPECT_TRUE(a_->Changed);
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColEdited, w.Viewer->Row()), "tak");
  EXPECT_TRUE(w.MapChanged);

  // Typed: the coordinates window with its edits "0"; the point numbers
  // only with a parcels base.
  Select(w, *b_);
  const bool parcels = view_->MainGroup() != nullptr;
  responder.AnswerForm(
      [parcels](platform::TForm& F) {
        auto& c = dynamic_cast<TCoordinateWnd&>(F);
        EXPECT_EQ(c.X1->Text(), "0");
        EXPECT_EQ(c.Y2->Text(), "0");
        EXPECT_EQ(c.PointTxt->Enabled(), parcels);
        c.X1->SetText("2400");
        c.Y1->SetText("5600");
        c.X2->SetText("2300");
        c.Y2->SetText("5500");
        c.BitBtn1->Click();
      },
      "Współrzędne okna");
  w.CutByWnd->Click();
  EXPECT_EQ(responder.Pending(), 0);
  ASSERT_EQ(b_->Cuts.size(), 1u);
  EXPECT_EQ((std::vector<double>{b_->Cuts[0].Y1, b_->Cuts[0].X1, b_->Cuts[0].Y2, b_->Cuts[0].X2}),
            (std::vector<double>{5500, 2300, 5600, 2400}));
  EXPECT_TRUE(b_->Changed);
  responder.AnswerForm(platform::mrCancel);
  w.CutByWnd->Click();
  EXPECT_EQ(b_->Cuts.size(), 1u);

  // Painting: the area given, the window back, the editor run above it
  // (the window no longer on top while the editor is open).
  ASSERT_TRUE(w.TopMost());
  bool topMostWhilePainting = true;
  b_->WhilePainting = [&w, &topMostWhilePainting] { topMostWhilePainting = w.TopMost(); };
  w.DrawBtn->Click();
  EXPECT_EQ(Hint(), "Wskaż obszar na rastrze do rysowania");
  Click(TRealPoint{2010, 5010});
  Click(TRealPoint{2020, 5030});
  EXPECT_TRUE(Shown(w));
  ASSERT_EQ(b_->Painted.size(), 1u);
  EXPECT_EQ((std::vector<double>{b_->Painted[0].Y1, b_->Painted[0].X1, b_->Painted[0].Y2, b_->Painted[0].X2}),
            (std::vector<double>{5010, 2010, 5030, 2020}));
  EXPECT_FALSE(topMostWhilePainting);
  EXPECT_TRUE(w.TopMost());
  b_->WhilePainting = nullptr;
  // A rectangle tool reset by the view: the window back, nothing cut.
  w.CutByCross->Click();
  view_->ResetKrzyz();
  EXPECT_TRUE(Shown(w));
  EXPECT_EQ(b_->Cuts.size(), 1u);
  EXPECT_EQ(w.Target, nullptr);
}

}  // namespace rastercmdtest
