// Measuring: the number display, the sums of the two windows, the length of
// a picked element, the distance between two points with its segments on
// the map, the area of a closed area pointed inside, the polygon marker's
// area result, and the end of every measuring tool.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/geometry/polygon.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/linestylelib.h"
#include "objects/interfaces/scalecorri.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/desktop/sound.h"
#include "view/small_map_fixture.h"
#include "view/measure/closedarea.h"
#include "view/measure/measure.h"
#include "view/core/viewcfg.h"

namespace {

using platform::TForm;

// One per cent a unit of X: the correction tells where it was asked.
class SlopedCorrection : public IScaleCorrection {
 public:
  double GetCorrectionAt(const TRealPoint& P) const override { return P.X * 10000.0; }
};

// A line sublayer of the boundary connections of a parcel base.
class BoundaryLines : public TPodwarstwaLiniowa {
 public:
  using TPodwarstwaLiniowa::TPodwarstwaLiniowa;
  std::uint32_t GetTypeMask() override { return 0x1000 | kMaskSublayer; }
};

// Its layer, which takes their kind in.
class BoundaryLayer : public TWarstwa {
 public:
  using TWarstwa::TWarstwa;
  std::uint32_t GetTypeMask() override { return TWarstwa::GetTypeMask() | 0x1000; }
};

bool WaitForTones(int Count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (platform::ToneRequests() < Count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What a measuring window showed: its panels' texts by name.
struct Shown {
  std::string dist, corrDist, sum, corrSum, dx, dy;
};

}  // namespace

TEST(MeasureFormat, DecimalsFollowTheSettingAndShortLengthsGetFourMore) {
  const struct {
    double value;
    int decimals;
    bool small;
    const char* text;
  } cases[] = {
      {1234.567, 2, true, "1234.57"},
      {0.1, 2, true, "0.10"},          // 10^(1 - 2) itself is not below
      {0.05, 2, true, "0.050000"},     // below 0.1: 6 decimals
      {0.0, 2, true, "0.000000"},
      {0.05, 2, false, "0.05"},        // the area window: always d
      {0.005, 3, true, "0.0050000"},   // below 0.01 with 3
      {0.05, 0, true, "0.0500"},       // below 10 with 0
      {12.4, 0, true, "12"},
      {-0.001, 2, false, "0.00"},      // no sign on a zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMeasure(c.value, c.decimals, c.small), c.text) << c.value << " " << c.decimals;
  }
}

// The small map with a line layer "LINIE" and a back buffer.
class MeasureTest : public SmallMapTest {
 protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    view->SetBufferSize(200, 100);
    const auto styled = [](TPodwarstwaLiniowa& S) { S.LineStyle = LineManager().GetLine(1); };
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE", styled);
    ASSERT_NE(lines, nullptr);
  }

  void ReleaseMore() override {
    TvViewCfg().AreaOnActive = false;
  }

  TEGraphObj* AddLine(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
    Sub->AddObject(line);  // the sublayer owns it from here
    return line;
  }

  // A square of four lines, corners (X, Y) and (X + Side, Y + Side).
  void AddSquare(TPodwarstwa* Sub, double X, double Y, double Side, bool Closed = true) {
    AddLine(Sub, X, Y, X, Y + Side);
    AddLine(Sub, X, Y + Side, X + Side, Y + Side);
    AddLine(Sub, X + Side, Y + Side, X + Side, Y);
    if (Closed) AddLine(Sub, X + Side, Y, X, Y);
  }

  void Click(double X, double Y) {
    using E = TTvView::TExternalPointerEvent;
    view->HandleExternalPointer({0, E::kMoved, TRealPoint{X, Y}});
    view->HandleExternalPointer({1, E::kButton, TRealPoint{X, Y}});
  }

  // The next length window is read into Into and closed with Result; Check
  // runs meanwhile (the window is still open).
  void AnswerLength(Shown& Into, platform::TModalResult Result, const std::function<void(TPomiarD&)>& Check = {}) {
    responder->AnswerForm(
        [&Into, Result, Check](TForm& Form) {
          auto& d = dynamic_cast<TPomiarD&>(Form);
          if (Check) Check(d);
          Into = Shown{d.DistP->Caption(), d.PoprDistP->Caption(), d.SumP->Caption(),
                       d.PoprSumP->Caption(), d.DeltaXP->Caption(), d.DeltaYP->Caption()};
          Form.SetModalResult(Result);
        },
        "Pomiar długości");
  }

  void AnswerArea(Shown& Into, platform::TModalResult Result, const std::function<void(TPowierzchniaD&)>& Check = {}) {
    responder->AnswerForm(
        [&Into, Result, Check](TForm& Form) {
          auto& d = dynamic_cast<TPowierzchniaD&>(Form);
          if (Check) Check(d);
          // dx and dy: the perimeter and its corrected value.
          Into = Shown{d.DistP->Caption(), d.PoprDistP->Caption(), d.SumP->Caption(),
                       d.PoprSumP->Caption(), d.ObwP->Caption(), d.PoprObwP->Caption()};
          Form.SetModalResult(Result);
        },
        "Pomiar powierzchni");
  }

  // Counts the finishes of the current tool (its own finish still runs).
  void CountFinishes(int& Count) {
    TKrzyz* tool = view->Krzyz();
    ASSERT_NE(tool, nullptr);
    TKrzyzFinishEvent own = tool->OnFinish;
    tool->OnFinish = [&Count, own](TKrzyz* Sender, std::int32_t Result) {
      ++Count;
      if (own) own(Sender, Result);
    };
  }

  TPolygonsWarstwa* AreaNode() {
    TGrupaWarstw* group = view->TopGroup();
    for (int i = 0; i < group->GetCount(); ++i)
      if (auto* node = dynamic_cast<TPolygonsWarstwa*>(group->GetItem(i))) return node;
    return nullptr;
  }

  int DistanceLines() {
    int n = 0;
    for (const auto& item : view->PaintItems)
      if (dynamic_cast<TDlugoscLine*>(item.get()) != nullptr) ++n;
    return n;
  }

  TPodwarstwaLiniowa* lines = nullptr;
};

// --- The windows' sums -----------------------------------------------------------

TEST_F(MeasureTest, SumsFollowTheSumRuleAndPrzepisz) {
  // Each case: whether "Sumuj" is ticked before the value comes, then what
  // the user does in the shown window; the sum it leaves.
  const struct {
    const char* what;
    bool tickedBefore;
    std::function<void(TPomiarD&)> act;
    const char* sum;
  } cases[] = {
      {"tick after showing adds once", false,
       [](TPomiarD& d) {
         d.SumCB->Click();
         d.SumCB->Click();
         d.SumCB->Click();
       },
       "105.00"},
      {"ticked before: added as set, untick adds again", true, [](TPomiarD& d) { d.SumCB->Click(); }, "110.00"},
      {"ticked before, nothing clicked", true, [](TPomiarD&) {}, "105.00"},
      {"Przepisz: the sum is the measurement, a tick adds nothing", false,
       [](TPomiarD& d) {
         d.BitBtn1->Click();
         d.SumCB->Click();
       },
       "5.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = platform::MakeForm<TPomiarD>();
    d->SetSum(100);
    d->SetCorrSum(100);
    if (c.tickedBefore) d->SumCB->SetChecked(true);
    d->SetDistance(5);
    d->SetCorrDistance(5);
    std::string sum;
    std::string corrSum;
    responder->AnswerForm([&](TForm&) {
      c.act(*d);
      sum = d->SumP->Caption();
      corrSum = d->PoprSumP->Caption();
      d->SetModalResult(platform::mrOk);
    });
    EXPECT_EQ(d->ShowModal(), platform::mrOk);
    EXPECT_EQ(sum, c.sum);
    EXPECT_EQ(corrSum, c.sum);
  }
  EXPECT_EQ(platform::MakeForm<TPomiarD>()->BitBtn1->Hint(), "Przepisz zmierzoną ");
}

TEST_F(MeasureTest, AreaWindowSumsEveryValueAndPrzepiszCopiesThem) {
  auto d = platform::MakeForm<TPowierzchniaD>();
  d->SetAreaSum(1000);
  d->SumCB->SetChecked(true);  // set in code before the values: each adds
  d->SetArea(400);
  d->SetCorrArea(399);
  d->SetPerimeter(80);
  d->SetCorrPerimeter(79.5);
  EXPECT_EQ(d->SumP->Caption(), "1400.00");
  EXPECT_EQ(d->PoprSumP->Caption(), "399.00");
  EXPECT_EQ(d->SumObwP->Caption(), "80.00");
  EXPECT_EQ(d->PoprSumObwP->Caption(), "79.50");
  responder->AnswerForm([&](TForm&) {
    d->BitBtn1->Click();
    d->SumCB->Click();  // Przepisz counted as summed: nothing more
    d->SetModalResult(platform::mrOk);
  });
  d->ShowModal();
  EXPECT_EQ(d->SumP->Caption(), "400.00");
  EXPECT_EQ(d->PoprSumP->Caption(), "399.00");
  EXPECT_EQ(d->SumObwP->Caption(), "80.00");
  EXPECT_EQ(d->PoprSumObwP->Caption(), "79.50");
  // Areas keep their decimals even when small.
  d->SetArea(0.05);
  EXPECT_EQ(d->DistP->Caption(), "0.05");
}

// --- Length ----------------------------------------------------------------------

TEST_F(MeasureTest, ArcIsMeasuredAlongTheArcWithTheChordsExtents) {
  auto* arc = new TLuk(TPointRec{40, 100, 0}, TPointRec{70, 140, 0}, 30);
  lines->AddObject(arc);
  const double length = arc->GetLength();
  ASSERT_GT(length, 50.5);  // longer than the chord of 50
  SlopedCorrection correction;
  view->DistanceParam = &correction;
  view->CmdMeasureLength();
  Shown shown;
  AnswerLength(shown, platform::mrOk);
  Click(40, 100);
  EXPECT_EQ(shown.dist, FormatMeasure(length, 2, true));
  // Corrected at the chord's midpoint (55, 120): 55 per cent off.
  EXPECT_EQ(shown.corrDist, FormatMeasure(length * 0.45, 2, true));
  EXPECT_EQ(shown.dx, "30.00");
  EXPECT_EQ(shown.dy, "40.00");
  // The element is drawn in its own colour word again.
  EXPECT_EQ(arc->GetHighlightIndex(), 0u);
  view->ResetKrzyz();
  view->DistanceParam = nullptr;
}

TEST_F(MeasureTest, ElementPickedTwiceIsListedOnceAndBothMeasurementsAreSummed) {
  AddLine(lines, 10, 20, 10, 50);
  view->CmdMeasureLength();
  int finishes = 0;
  CountFinishes(finishes);
  Shown first;
  AnswerLength(first, platform::mrOk, [](TPomiarD& d) { d.SumCB->Click(); });
  Click(10, 30);
  EXPECT_EQ(first.dist, "30.00");
  EXPECT_EQ(first.sum, "30.00");
  size_t picked = 0;
  Shown second;
  AnswerLength(second, platform::mrCancel,
               [&](TPomiarD&) { picked = dynamic_cast<TLengthKrzyz&>(*view->Krzyz()).Picked.size(); });
  Click(10, 40);
  EXPECT_EQ(picked, 1u);
  EXPECT_EQ(second.sum, "60.00");
  EXPECT_EQ(second.corrSum, "60.00");  // no zone: the same values
  // Cancelled: the command ended once and its window went.
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(view->MeasureDialog(), nullptr);
  EXPECT_EQ(dynamic_cast<TLengthKrzyz*>(view->Krzyz()), nullptr);
}

TEST_F(MeasureTest, LengthClickOnNothingShowsNothing) {
  AddLine(lines, 10, 20, 10, 50);
  view->CmdMeasureLength();
  Click(80, 150);  // no window is answered: one shown would fail the test
  EXPECT_NE(dynamic_cast<TLengthKrzyz*>(view->Krzyz()), nullptr);
  EXPECT_TRUE(dynamic_cast<TLengthKrzyz&>(*view->Krzyz()).Picked.empty());
}

// --- Distance --------------------------------------------------------------------

TEST_F(MeasureTest, DistanceSegmentsStayDrawnUntilTheCommandEnds) {
  view->CmdMeasureDistance();
  int finishes = 0;
  CountFinishes(finishes);
  Shown first;
  int drawn = 0;
  AnswerLength(first, platform::mrOk, [&](TPomiarD&) { drawn = DistanceLines(); });
  Click(10, 20);
  Click(40, 60);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(first.dist, "50.00");
  EXPECT_EQ(first.dx, "30.00");
  EXPECT_EQ(first.dy, "40.00");

  // The next two clicks measure the next segment; a short one shows more
  // decimals.
  Shown second;
  TRealPoint p1;
  TRealPoint p2;
  AnswerLength(second, platform::mrCancel, [&](TPomiarD&) {
    drawn = DistanceLines();
    for (const auto& item : view->PaintItems)
      if (auto* line = dynamic_cast<TDlugoscLine*>(item.get())) {
        p1 = line->P1;
        p2 = line->P2;
      }
  });
  Click(10, 20);
  Click(10.03, 20.04);
  EXPECT_EQ(drawn, 2);
  EXPECT_EQ(p1, (TRealPoint{10, 20}));
  EXPECT_EQ(p2, (TRealPoint{10.03, 20.04}));
  EXPECT_EQ(second.dist, "0.050000");
  EXPECT_EQ(second.dx, "0.030000");
  // Cancelled: the segments went with the command, which ended once.
  EXPECT_EQ(DistanceLines(), 0);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(view->MeasureDialog(), nullptr);
}

TEST_F(MeasureTest, EveryMeasuringToolEndsOnceWhenAnotherReplacesIt) {
  AddLine(lines, 10, 20, 10, 50);
  const struct {
    const char* what;
    std::function<void()> start;
    std::function<void()> measure;
  } cases[] = {
      {"length", [this] { view->CmdMeasureLength(); },
       [this] {
         Shown s;
         AnswerLength(s, platform::mrOk);
         Click(10, 30);
       }},
      {"distance", [this] { view->CmdMeasureDistance(); },
       [this] {
         Shown s;
         AnswerLength(s, platform::mrOk);
         Click(10, 20);
         Click(40, 60);
       }},
      {"area", [this] { view->CmdPickClosedArea2(); }, [this] { Click(80, 150); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.start();
    int finishes = 0;
    CountFinishes(finishes);
    c.measure();
    view->CmdMeasureLength();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(DistanceLines(), 0);
    EXPECT_EQ(AreaNode(), nullptr);
    EXPECT_EQ(view->AreaDialog(), nullptr);
    view->ResetKrzyz();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(view->MeasureDialog(), nullptr);
  }
}

// --- Area ------------------------------------------------------------------------

TEST_F(MeasureTest, AreaClickWithNothingToTheRightDoesNothing) {
  AddSquare(lines, 20, 20, 20);
  view->CmdPickClosedArea2();
  ASSERT_NE(AreaNode(), nullptr);
  EXPECT_TRUE(AreaNode()->Highlighted);
  Click(30, 150);  // right of the square: no window may show
  EXPECT_TRUE(AreaNode()->Polygons.empty());
  EXPECT_NE(dynamic_cast<TAreaKrzyz*>(view->Krzyz()), nullptr);
  EXPECT_EQ(AreaNode()->GetObszar().Right, 0.0);
}

TEST_F(MeasureTest, ClosedSquareShowsItsAreaAndPerimeterHighlightedUntilTheEnd) {
  AddSquare(lines, 20, 20, 20);
  view->CmdPickClosedArea2();
  int finishes = 0;
  CountFinishes(finishes);
  Shown shown;
  size_t held = 0;
  AnswerArea(shown, platform::mrOk, [&](TPowierzchniaD&) { held = AreaNode()->Polygons.size(); });
  Click(30, 30);
  EXPECT_EQ(held, 1u);
  EXPECT_EQ(shown.dist, "400.00");
  EXPECT_EQ(shown.corrDist, "400.00");
  EXPECT_EQ(shown.dx, "80.00");
  EXPECT_EQ(shown.dy, "80.00");
  // Cancelled: the node leaves the top group, the window goes.
  AnswerArea(shown, platform::mrCancel);
  Click(30, 30);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(AreaNode(), nullptr);
  EXPECT_EQ(view->AreaDialog(), nullptr);
}

TEST_F(MeasureTest, OpenContourGivesZeroAreaAndABeep) {
  AddSquare(lines, 20, 20, 20, false);
  view->CmdPickClosedArea2();
  const int tones = platform::ToneRequests();
  Shown shown;
  AnswerArea(shown, platform::mrCancel);
  Click(30, 30);
  EXPECT_EQ(shown.dist, "0.00");
  EXPECT_TRUE(WaitForTones(tones + 1));
}

TEST_F(MeasureTest, ModeOneSearchesOnlyTheBoundaryConnections) {
  AddSquare(lines, 20, 20, 20);
  // A layer of its own, as a parcel base keeps its connections.
  TMainWarstwaHeader header;
  header.Kind = 1;
  auto layer = std::make_unique<BoundaryLayer>(nullptr, nullptr, header, "GRANICE", view->GetCanvas());
  auto boundary = std::make_unique<BoundaryLines>(nullptr, nullptr, 0, view->GetCanvas());
  BoundaryLines* connections = boundary.get();
  layer->AddChild(std::move(boundary));
  TWarstwa* made = layer.get();
  lines->Owner->Owner->AddChild(std::move(layer));
  connections->MarkLoaded();
  made->SetVisible(true);
  connections->SetVisible(true);
  connections->SetFlag(kNodeDrawn);
  AddSquare(connections, 60, 20, 10);

  view->CmdPickClosedArea(1);
  Click(30, 30);  // the line square is not looked at: no window
  Shown shown;
  AnswerArea(shown, platform::mrCancel);
  Click(65, 25);
  EXPECT_EQ(shown.dist, "100.00");
}

TEST_F(MeasureTest, AreaOnTheActiveLayerOnlyInEditMode) {
  AddSquare(lines, 20, 20, 20);
  const auto styled = [](TPodwarstwaLiniowa& S) { S.LineStyle = LineManager().GetLine(1); };
  TPodwarstwaLiniowa* other = AddLayer<TPodwarstwaLiniowa>(1, "DRUGA", styled);
  ASSERT_NE(other, nullptr);
  AddSquare(other, 60, 20, 10);
  view->SetActivePodwarstwa(lines);
  TvViewCfg().AreaOnActive = true;
  view->SetEditMode(true);

  view->CmdPickClosedArea2();
  Click(65, 25);  // not the active sublayer's: no window
  Shown shown;
  AnswerArea(shown, platform::mrOk);
  Click(30, 30);
  EXPECT_EQ(shown.dist, "400.00");

  // Outside edit mode the setting does not hold.
  view->SetEditMode(false);
  AnswerArea(shown, platform::mrCancel);
  Click(65, 25);
  EXPECT_EQ(shown.dist, "100.00");
}

// --- The polygon marker's area result --------------------------------------------

TEST_F(MeasureTest, AreaResultOfAPolygonIsCorrectedAtTheFirstCornerAndAlongTheEdges) {
  TRealPolygon square;
  for (const TRealPoint& p : {TRealPoint{10, 20}, TRealPoint{10, 40}, TRealPoint{30, 40}, TRealPoint{30, 20}})
    square.AddPoint(p);
  SlopedCorrection correction;
  view->DistanceParam = &correction;
  Shown shown;
  AnswerArea(shown, platform::mrOk, [](TPowierzchniaD& d) { d.SumCB->Click(); });
  view->ShowAreaResult(square);
  EXPECT_EQ(shown.dist, "400.00");
  EXPECT_EQ(shown.sum, "400.00");
  // At (10, 20), 10 per cent: twice that for an area.
  EXPECT_EQ(shown.corrDist, "320.00");
  EXPECT_EQ(shown.dx, "80.00");
  // Each edge at its midpoint: X 10 (20 less 10%), 20 (two edges, 20 less
  // 20%), 30 (20 less 30%).
  EXPECT_EQ(shown.dy, "64.00");
  // Closed with "Zamknij": the window stays for the next result, its sums
  // with it; cancelled, it goes.
  TPowierzchniaD* window = view->AreaResultDialog();
  ASSERT_NE(window, nullptr);
  AnswerArea(shown, platform::mrCancel);
  view->ShowAreaResult(square);
  EXPECT_EQ(shown.sum, "800.00");
  EXPECT_EQ(view->AreaResultDialog(), nullptr);
  view->DistanceParam = nullptr;
}

TEST_F(MeasureTest, AreaResultOfADegeneratePolygonBeeps) {
  TRealPolygon flat;
  for (const TRealPoint& p : {TRealPoint{0, 0}, TRealPoint{0, 10}, TRealPoint{0, 20}}) flat.AddPoint(p);
  const int tones = platform::ToneRequests();
  Shown shown;
  AnswerArea(shown, platform::mrCancel);
  view->ShowAreaResult(flat);
  EXPECT_EQ(shown.dist, "0.00");
  EXPECT_EQ(shown.dx, "40.00");
  EXPECT_TRUE(WaitForTones(tones + 1));
}
