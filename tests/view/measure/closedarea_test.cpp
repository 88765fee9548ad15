// Closed areas on hand-made sublayers: the chain of leftmost turns from the
// element the ray meets (squares, tails, shared sides, the outside of a
// square, a point on a side, a ray through a vertex, circles, zero-length
// and doubled lines, arcs), the scope of the junction searches, cancelling,
// the outline and the polygon of the area, the block operations and the
// keys FindInPolygon hands back.
#include "view/measure/closedarea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/messages.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blocks.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

constexpr char kMessage[] = "Szukanie obszaru";

// A cancel window whose user cancels at the N-th poll.
class CancelAt : public TCancel {
 public:
  explicit CancelAt(int N) : TCancel(2000, kMessage), n_(N) {}
  void CheckCanceled() override {
    if (++polls_ >= n_) SetCanceled();
    TCancel::CheckCanceled();
  }

 private:
  int n_;
  int polls_ = 0;
};

}  // namespace

// The small map with the line layer "LINIE" (number 3) of two sublayers,
// "LINIE"/0 and "LINIE"/1, both shown and drawn.
class ClosedAreaTest : public SmallMapTest {
 protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    notices_ = platform::RegisterWindow([](std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t { return 0; });
    SetMainFormWindow(notices_);
    sub0 = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    ASSERT_NE(sub0, nullptr);
    layer = dynamic_cast<TWarstwa*>(sub0->Owner);
    ASSERT_NE(layer, nullptr);
    layer->LayerNumber = 3;
    auto second = std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, 1, view->GetCanvas());
    sub1 = second.get();
    layer->AddChild(std::move(second));
    sub1->MarkLoaded();
    sub1->SetVisible(true);
    sub1->SetFlag(kNodeDrawn);
    ASSERT_TRUE(sub1->IsShown());
  }

  void ReleaseMore() override {
    FreeBlockManager();
    platform::PumpPostedMessages();
    SetMainFormWindow(0);
    platform::UnregisterWindow(notices_);
  }

  // A line with its own record number, owned by Sub.
  TEGraphObj* Line(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    return Put(Sub, new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2}));
  }
  TEGraphObj* Put(TPodwarstwa* Sub, TEGraphObj* Obj) {
    Obj->SetIndexUnchanged(++record_);
    Sub->AddObject(Obj);
    return Obj;
  }
  // The square X X1..X2, Y Y1..Y2 as four lines, as seen on the screen
  // (X up, Y right): 0 the left side upwards, 1 the top rightwards, 2 the
  // right side downwards, 3 the bottom leftwards.
  std::vector<TEGraphObj*> Square(TPodwarstwa* Sub, double X1, double Y1, double X2, double Y2) {
    return {Line(Sub, X1, Y1, X2, Y1), Line(Sub, X2, Y1, X2, Y2), Line(Sub, X2, Y2, X1, Y2),
            Line(Sub, X1, Y2, X1, Y1)};
  }

  std::unique_ptr<TPolygon> At(const TRealPoint& P, std::uint8_t Scope = TPolygon::kScopeSublayer) {
    return view->ClosedAreaAt(P, kMaskLine, nullptr, Scope, kMessage);
  }

  static std::unique_ptr<TPolygon> From(TEGraphObj* Obj, TPodwarstwa* Sub, TCancel* Cancel = nullptr,
                                        std::uint8_t Scope = TPolygon::kScopeSublayer) {
    TSearchHit hit;
    hit.Object = Obj;
    hit.Sublayer = Sub;
    return std::make_unique<TPolygon>(hit, Cancel, Scope);
  }

  static std::vector<TEGraphObj*> Objects(const TPolygon& P) {
    std::vector<TEGraphObj*> list;
    for (const auto& e : P.Elements) list.push_back(e->Obj);
    return list;
  }

  // The chain's invariant: each element's far point is the next one's
  // first point, the last one's the first one's.
  static void ExpectRing(const TPolygon& P) {
    for (std::int32_t i = 0; i < P.GetCount(); ++i) {
      const TElementEnds a = P.GetElementEnds(i);
      const TElementEnds b = P.GetElementEnds((i + 1) % P.GetCount());
      EXPECT_TRUE(SameRealPoint(a.Far, b.First)) << "element " << i;
    }
  }

  TPodwarstwa* sub0 = nullptr;
  TPodwarstwa* sub1 = nullptr;
  TWarstwa* layer = nullptr;

 private:
  std::uint32_t record_ = 0;
  std::uintptr_t notices_ = 0;
};

// --- The ray and the chain ---------------------------------------------------------

TEST_F(ClosedAreaTest, SquareAroundThePointClosesWithTheCrossedSideLastAndPositiveArea) {
  const auto sides = Square(sub0, 20, 20, 60, 80);  // 40 x 60
  const auto p = At(TRealPoint{40, 50});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  ASSERT_EQ(p->GetCount(), 4);
  EXPECT_EQ(p->Elements.back()->Obj, sides[2]);  // the right-hand side, crossed by the ray
  EXPECT_DOUBLE_EQ(p->Area(), 2400.0);
  EXPECT_DOUBLE_EQ(p->Perimeter(), 200.0);
  EXPECT_EQ(p->SearchNode, sub0);
  EXPECT_EQ(p->StartPoint, (TRealPoint{60, 80}));
  ExpectRing(*p);
  const TRealPoint mean = p->VertexMean();
  EXPECT_DOUBLE_EQ(mean.X, 40.0);
  EXPECT_DOUBLE_EQ(mean.Y, 50.0);

  // The polygon: element 0's first point, then the far points but the last.
  const auto poly = p->ToRealPolygon();
  ASSERT_NE(poly, nullptr);
  ASSERT_EQ(poly->Count(), 4);
  EXPECT_EQ(poly->GetPoint(0), p->GetElementEnds(0).First);
  EXPECT_EQ(poly->GetPoint(3), p->GetElementEnds(2).Far);
  EXPECT_TRUE(poly->ContainsPoint(TRealPoint{40, 50}));
  // The outline ends where it began: at element 0's first point.
  const auto outline = view->ClosedAreaOutline(TRealPoint{40, 50}, kMessage, 0);
  ASSERT_NE(outline, nullptr);
  ASSERT_EQ(outline->Count(), 4);
  EXPECT_EQ(outline->GetPoint(3), p->GetElementEnds(0).First);

  // Every element's own ends, with its length.
  double lengths = 0;
  int calls = 0;
  p->SumOverElements([&](const TRealPoint& S, const TRealPoint& E, double L) {
    EXPECT_DOUBLE_EQ(std::hypot(E.X - S.X, E.Y - S.Y), L);
    lengths += L;
    return ++calls == 1 ? 1.0 : 0.0;
  });
  EXPECT_EQ(calls, 4);
  EXPECT_DOUBLE_EQ(lengths, 200.0);
}

TEST_F(ClosedAreaTest, NoElementOnTheRayGivesNoPolygon) {
  Square(sub0, 20, 20, 60, 80);
  EXPECT_EQ(At(TRealPoint{40, 90}), nullptr);  // to the right of the square
  EXPECT_EQ(At(TRealPoint{70, 50}), nullptr);  // above it
}

TEST_F(ClosedAreaTest, OpenChainHasNoAreaNoKeysNoOutline) {
  const auto sides = Square(sub0, 20, 20, 60, 80);
  sub0->DeleteObject(sides[3]);  // the bottom side
  const auto p = At(TRealPoint{40, 50});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kOpen);
  EXPECT_EQ(p->Area(), 0.0);
  EXPECT_EQ(p->ElementKeys(), nullptr);
  EXPECT_EQ(p->ToRealPolygon(), nullptr);
  EXPECT_EQ(p->OutlinePoints(), nullptr);
  EXPECT_EQ(p->Elements.back()->Obj, sides[2]);  // the partial chain ends with the crossed side
  EXPECT_EQ(view->ClosedAreaOutline(TRealPoint{40, 50}, kMessage, 0), nullptr);
}

TEST_F(ClosedAreaTest, TailsAreTakenOnlyWhenNothingTurnsFurtherLeft) {
  // Square X 20..60, Y 20..80; the chain runs anticlockwise on the screen,
  // reaching the top right corner (60, 80) upwards, where a tail starts.
  struct Case {
    const char* name;
    double x2, y2;  // the tail's free end
    bool withTop;   // the top side is there
    std::uint8_t status;
    bool tailTaken;
  };
  const Case cases[] = {
      {"outward diagonal, top there", 90, 110, true, TPolygon::kClosed, false},
      {"outward straight on, top there", 90, 80, true, TPolygon::kClosed, false},
      {"outward diagonal, the only branch", 90, 110, false, TPolygon::kOpen, true},
      {"inward, turning further left than the top", 40, 50, true, TPolygon::kOpen, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sides = Square(sub0, 20, 20, 60, 80);
    if (!c.withTop) sub0->DeleteObject(sides[1]);
    TEGraphObj* tail = Line(sub0, 60, 80, c.x2, c.y2);
    const auto p = At(TRealPoint{30, 30});  // the ray meets the right side only
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Status, c.status);
    const auto objs = Objects(*p);
    EXPECT_EQ(std::count(objs.begin(), objs.end(), tail), c.tailTaken ? 1 : 0);
    if (c.status == TPolygon::kClosed) {
      EXPECT_EQ(p->GetCount(), 4);
      EXPECT_DOUBLE_EQ(p->Area(), 2400.0);
    }
    while (sub0->Objects()->Count() > 0) sub0->DeleteObject(sub0->Objects()->Get(0));
  }
}

TEST_F(ClosedAreaTest, TwoSquaresSharingASideGiveTheLeftOneOnly) {
  Square(sub0, 20, 20, 60, 60);
  // The right square shares the side Y = 60.
  Line(sub0, 20, 60, 20, 100);
  Line(sub0, 20, 100, 60, 100);
  Line(sub0, 60, 100, 60, 60);
  const auto p = At(TRealPoint{40, 40});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  EXPECT_EQ(p->GetCount(), 4);
  EXPECT_DOUBLE_EQ(p->Area(), 1600.0);
  // The right one, pointed inside it, is its own square too.
  const auto q = At(TRealPoint{40, 80});
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Status, TPolygon::kClosed);
  EXPECT_DOUBLE_EQ(q->Area(), 1600.0);
}

TEST_F(ClosedAreaTest, PointOutsideRunsAroundTheSquareClockwiseWithNegativeArea) {
  Square(sub0, 20, 60, 60, 100);
  const auto p = At(TRealPoint{40, 30});  // the square lies to the right
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  EXPECT_EQ(p->GetCount(), 4);
  EXPECT_DOUBLE_EQ(p->Area(), -1600.0);
  ExpectRing(*p);
}

TEST_F(ClosedAreaTest, PointOnASideOrRayThroughAVertexPicksTheFirstMet) {
  // A diamond about (50, 60); its right vertex (50, 80) lies on the ray
  // from the centre, where two sides meet at the same distance.
  TEGraphObj* lowerRight = Line(sub0, 30, 60, 50, 80);
  TEGraphObj* upperRight = Line(sub0, 50, 80, 70, 60);
  Line(sub0, 70, 60, 50, 40);
  TEGraphObj* lowerLeft = Line(sub0, 50, 40, 30, 60);
  struct Case {
    const char* name;
    TRealPoint p;
    TEGraphObj* crossed;
  };
  const Case cases[] = {
      {"ray through the right vertex", {50, 60}, lowerRight},
      {"point on the lower left side", {40, 50}, lowerLeft},
      {"point on the upper right side", {60, 70}, upperRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = At(c.p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Status, TPolygon::kClosed);
    ASSERT_EQ(p->GetCount(), 4);
    EXPECT_EQ(p->Elements.back()->Obj, c.crossed);
    EXPECT_DOUBLE_EQ(std::abs(p->Area()), 800.0);
  }
  // Inside, whichever side comes first, the area is the diamond's.
  EXPECT_DOUBLE_EQ(At(TRealPoint{50, 60})->Area(), 800.0);
}

TEST_F(ClosedAreaTest, CircleIsAOneElementArea) {
  TEGraphObj* circle = Put(sub0, new TOkrag(TPointRec{50, 100, 0}, 10));
  const auto p = At(TRealPoint{50, 95});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  ASSERT_EQ(p->GetCount(), 1);
  EXPECT_EQ(p->Elements[0]->Obj, circle);
  EXPECT_NEAR(p->Area(), std::numbers::pi * 100, 1e-9);
  EXPECT_NEAR(p->Perimeter(), 2 * std::numbers::pi * 10, 1e-9);
  EXPECT_EQ(p->ToRealPolygon(), nullptr);
  // Its outline is the circle alone, closed on itself (no spoke to the centre).
  const auto outline = p->OutlinePoints();
  ASSERT_NE(outline, nullptr);
  ASSERT_GT(outline->Count(), 8);
  EXPECT_TRUE(SameRealPoint(outline->GetPoint(0), outline->GetPoint(outline->Count() - 1)));
  for (std::int32_t i = 0; i < outline->Count(); ++i) {
    const TRealPoint q = outline->GetPoint(i);
    EXPECT_NEAR(std::hypot(q.X - 50, q.Y - 100), 10.0, 1e-6);
  }
}

TEST_F(ClosedAreaTest, JunctionSkipsCirclesZeroLengthLinesAndExactCopies) {
  // At the square's top right corner (60, 80): a circle centred there, a
  // zero-length line there, and a copy of the right side that leaves the
  // corner exactly as the right side arrives (angle 0).
  const auto sides = Square(sub0, 20, 20, 60, 80);
  Put(sub0, new TOkrag(TPointRec{60, 80, 0}, 5));
  TEGraphObj* dot = Line(sub0, 60, 80, 60, 80);
  TEGraphObj* copy = Line(sub0, 20, 80, 60, 80);
  const auto p = At(TRealPoint{40, 50});
  ASSERT_NE(p, nullptr);
  // The ray meets the right side and its copy at the same distance: the
  // first in the list is taken, and the copy is rejected at both ends.
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  ASSERT_EQ(p->GetCount(), 4);
  const auto objs = Objects(*p);
  EXPECT_EQ(std::count(objs.begin(), objs.end(), dot), 0);
  EXPECT_EQ(std::count(objs.begin(), objs.end(), copy), 0);
  EXPECT_EQ(objs.back(), sides[2]);
  EXPECT_DOUBLE_EQ(p->Area(), 2400.0);
}

TEST_F(ClosedAreaTest, ScopeSublayerStaysOpenWhereScopeLayerCloses) {
  // The right side and the top in LINIE/0, the left side and the bottom in
  // LINIE/1.
  TEGraphObj* right = Line(sub0, 20, 80, 60, 80);
  Line(sub0, 60, 80, 60, 20);
  Line(sub1, 60, 20, 20, 20);
  Line(sub1, 20, 20, 20, 80);
  EXPECT_EQ(From(right, sub0, nullptr, TPolygon::kScopeSublayer)->Status, TPolygon::kOpen);
  const auto layerWide = From(right, sub0, nullptr, TPolygon::kScopeLayer);
  EXPECT_EQ(layerWide->SearchNode, layer);
  EXPECT_EQ(layerWide->Status, TPolygon::kClosed);
  EXPECT_DOUBLE_EQ(layerWide->Area(), 2400.0);
  const auto treeWide = From(right, sub0, nullptr, TPolygon::kScopeTree);
  EXPECT_EQ(treeWide->SearchNode, view->Root());
  EXPECT_EQ(treeWide->Status, TPolygon::kClosed);
  // Through the view, with the sublayers' own elements.
  const auto p = At(TRealPoint{40, 50}, TPolygon::kScopeLayer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  ASSERT_EQ(p->GetCount(), 4);
  EXPECT_EQ(p->Elements[0]->Sublayer, sub0);  // the top
  EXPECT_EQ(p->Elements[1]->Sublayer, sub1);
  EXPECT_EQ(p->Elements[3]->Obj, right);
}

TEST_F(ClosedAreaTest, ScopeLayerWithoutAnOwnerIsAnInternalError) {
  auto loose = std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, 0, view->GetCanvas());
  TLinia line(TRealPoint{0, 0}, TRealPoint{10, 0});
  TSearchHit hit;
  hit.Object = &line;
  hit.Sublayer = loose.get();
  try {
    TPolygon p(hit, nullptr, TPolygon::kScopeLayer);
    FAIL() << "no error";
  } catch (const EInternalError& e) {
    EXPECT_STREQ(e.what(), "TPolygon.CreateT");
  }
}

TEST_F(ClosedAreaTest, CancelStopsTheChainWithWhatWasFound) {
  // A ring of 20 segments about (50, 100).
  std::vector<TEGraphObj*> ring;
  for (int i = 0; i < 20; ++i) {
    const double a = 2 * std::numbers::pi * i / 20, b = 2 * std::numbers::pi * (i + 1) / 20;
    ring.push_back(Line(sub0, 50 + 30 * std::cos(a), 100 + 30 * std::sin(a), 50 + 30 * std::cos(b),
                        100 + 30 * std::sin(b)));
  }
  CancelAt cancel(6);
  const auto p = From(ring[5], sub0, &cancel);
  EXPECT_EQ(p->Status, TPolygon::kCanceled);
  EXPECT_EQ(p->GetCount(), 5);  // the junctions polled before the cancel
  EXPECT_EQ(p->Area(), 0.0);
  EXPECT_EQ(p->ElementKeys(), nullptr);
  CancelAt never(1000);
  const auto whole = From(ring[5], sub0, &never);
  EXPECT_EQ(whole->Status, TPolygon::kClosed);
  EXPECT_EQ(whole->GetCount(), 20);
}

TEST_F(ClosedAreaTest, AreaBoundedByAnArc) {
  // X 20..40, Y 20..60, the right side replaced by a half circle bulging to
  // the right about (30, 60).
  Line(sub0, 20, 60, 20, 20);
  Line(sub0, 20, 20, 40, 20);
  Line(sub0, 40, 20, 40, 60);
  TEGraphObj* arc = Put(sub0, new TLuk(TPointRec{20, 60, 0}, TPointRec{40, 60, 0}, 10));
  const double expected = 20 * 40 + std::numbers::pi * 100 / 2;
  const auto p = At(TRealPoint{30, 40});  // the ray meets the arc at (30, 70)
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  ASSERT_EQ(p->GetCount(), 4);
  EXPECT_EQ(p->Elements.back()->Obj, arc);
  EXPECT_NEAR(p->Area(), expected, 1e-9);
  EXPECT_NEAR(p->Perimeter(), 40 + 20 + 40 + std::numbers::pi * 10, 1e-9);
  ExpectRing(*p);
  // The outline follows the arc; the polygon takes its chord.
  const auto outline = p->OutlinePoints();
  ASSERT_NE(outline, nullptr);
  EXPECT_GT(outline->Count(), 5);
  EXPECT_TRUE(SameRealPoint(outline->GetPoint(outline->Count() - 1), p->GetElementEnds(0).First));
  EXPECT_EQ(p->ToRealPolygon()->Count(), 4);
  // From outside on the left the chain runs round the area the other way,
  // the arc backwards.
  const auto q = At(TRealPoint{30, 10});
  ASSERT_NE(q, nullptr);
  EXPECT_NEAR(q->Area(), -expected, 1e-9);
}

TEST_F(ClosedAreaTest, ArcCrossedAgainstTheOrderOfItsEndsStillHoldsThePoint) {
  // The cap of the circle about (30, 60), radius 10, over its top (40, 60),
  // from P1 (36, 68) to P2 (35, 51.34), closed by its chord P2 -> P1. The
  // ray from inside meets the arc right of the centre, where it runs
  // upwards, although its ends taken in order (P2 before P1) would make it
  // run down there and the chain go round the outside.
  const TRealPoint p1{36, 68};
  const TRealPoint p2{35, 60 - std::sqrt(75.0)};
  TEGraphObj* arc = Put(sub0, new TLuk(TPointRec{p1.X, p1.Y, 0}, TPointRec{p2.X, p2.Y, 0}, 10));
  Put(sub0, new TLinia(p2, p1));
  const double theta = std::atan2(0.8, 0.6) + std::atan2(std::sqrt(0.75), 0.5);
  const double segment = 100 * (theta - std::sin(theta)) / 2;
  const auto p = At(TRealPoint{37, 60});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  ASSERT_EQ(p->GetCount(), 2);
  EXPECT_EQ(p->Elements.back()->Obj, arc);
  EXPECT_TRUE(p->Elements.back()->Forward);
  EXPECT_NEAR(p->Area(), segment, 1e-9);
  ExpectRing(*p);
  // Built from the element alone, its ends decide: the other way round.
  EXPECT_NEAR(From(arc, sub0)->Area(), -segment, 1e-9);
}

TEST_F(ClosedAreaTest, FirstElementReachedBackwardsIsNoContour) {
  // The ray meets the segment H (40, 60) - (60, 60), whose upper end
  // carries a square: the walk goes round the square's outside and comes
  // back along H the other way.
  Line(sub0, 40, 60, 60, 60);
  Square(sub0, 60, 60, 80, 80);
  const auto p = At(TRealPoint{50, 50});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Status, TPolygon::kLooped);
  EXPECT_EQ(p->Area(), 0.0);
  EXPECT_EQ(p->OutlinePoints(), nullptr);
}

TEST_F(ClosedAreaTest, FindClosedAreaUsesTheActiveSublayerWhenTheSettingSaysSo) {
  Line(sub0, 20, 80, 60, 80);
  Line(sub0, 60, 80, 60, 20);
  Line(sub1, 60, 20, 20, 20);
  Line(sub1, 20, 20, 20, 80);
  view->ActiveLine = dynamic_cast<TPodwarstwaLiniowa*>(sub1);
  view->AreaScope = TPolygon::kScopeLayer;
  TTvViewCfg& cfg = TvViewCfg();
  cfg.AreaOnActive = false;
  // The whole tree: the ray meets sub0's right side; the layer scope closes.
  auto p = view->FindClosedArea(TRealPoint{40, 50}, kMaskLine, true, kMessage);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Elements.back()->Sublayer, sub0);
  EXPECT_EQ(p->Status, TPolygon::kClosed);
  EXPECT_EQ(view->FindClosedArea(TRealPoint{40, 50}, kMaskLine, false, kMessage)->Status, TPolygon::kOpen);
  // Only the active sublayer: nothing of LINIE/1 lies on the ray from the
  // middle; from left of the square the ray meets its left side.
  cfg.AreaOnActive = true;
  EXPECT_EQ(view->FindClosedArea(TRealPoint{40, 50}, kMaskLine, true, kMessage), nullptr);
  p = view->FindClosedArea(TRealPoint{40, 10}, kMaskLine, true, kMessage);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Elements.back()->Sublayer, sub1);
  // Not in edit mode, or with a mask of other kinds: the whole tree again.
  view->State &= static_cast<std::uint8_t>(~TTvView::kEditMode);
  p = view->FindClosedArea(TRealPoint{40, 50}, kMaskLine, true, kMessage);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Elements.back()->Sublayer, sub0);
  cfg.AreaOnActive = false;
}

// --- Blocks and keys ---------------------------------------------------------------------

TEST_F(ClosedAreaTest, AddToBlockAndRemoveFromTheActiveBlock) {
  const auto sides = Square(sub0, 20, 20, 60, 80);
  TBlockManager& m = BlockManager();
  m.NewBlock("", view.get());
  TBlock* block = m.ActiveBlock();
  ASSERT_NE(block, nullptr);
  block->AddMember(sides[0], sub0);
  const auto p = At(TRealPoint{40, 50});
  ASSERT_NE(p, nullptr);
  p->AddToBlock(*block);
  EXPECT_EQ(block->Count(), 4);
  // An element that is no member (the right side taken out) is passed over.
  m.RemoveFromActiveBlock(sides[1]);
  EXPECT_NO_THROW(p->RemoveFromActiveBlock());
  EXPECT_EQ(block->Count(), 0);
  view->WaitForRedraw(false);
}

TEST_F(ClosedAreaTest, FindInPolygonHandsBackTheKeysOfAClosedAreaOnly) {
  // The square's left, top and right sides in LINIE/0, its bottom in LINIE/1.
  std::vector<TEGraphObj*> sides = {Line(sub0, 20, 20, 60, 20), Line(sub0, 60, 20, 60, 80),
                                    Line(sub0, 60, 80, 20, 80), Line(sub1, 20, 80, 20, 20)};
  TInPolygonResult r;
  // In the element's own sublayer the chain stays open: nothing.
  view->Search().FindInPolygon(TRealPoint{40, 50}, kMessage, r, true, nullptr);
  EXPECT_EQ(r.Keys, nullptr);
  EXPECT_EQ(r.Catalogue, nullptr);

  // Over the whole layer it closes.
  view->Search().FindInPolygon(TRealPoint{40, 50}, kMessage, r, false, nullptr);
  ASSERT_NE(r.Keys, nullptr);
  EXPECT_EQ(r.LayerNumber, 3);
  EXPECT_NE(r.Catalogue, nullptr);
  ASSERT_EQ(r.Keys->Count(), 4);
  for (TEGraphObj* s : sides) EXPECT_TRUE(r.Keys->Contains(s->GetIndex(), 3));
  EXPECT_FALSE(r.Keys->Contains(sides[0]->GetIndex(), 4));
  // Sorted by index.
  for (std::int32_t i = 1; i < r.Keys->Count(); ++i) EXPECT_LT(r.Keys->IndexAt(i - 1), r.Keys->IndexAt(i));
  EXPECT_EQ(r.Keys->LayerAt(0), 3);

  // A Check that refuses everything finds nothing, and the result is reset.
  view->Search().FindInPolygon(TRealPoint{40, 50}, kMessage, r, false, [](const TObiektPath&) { return false; });
  EXPECT_EQ(r.Keys, nullptr);
  EXPECT_EQ(r.Catalogue, nullptr);
  EXPECT_EQ(r.LayerNumber, 0);
}

TEST_F(ClosedAreaTest, DrawHighlightedPutsTheHighlightBack) {
  const auto sides = Square(sub0, 20, 20, 60, 80);
  sides[2]->SetHighlightIndex(0x08000000);
  view->SetBufferSize(200, 100);
  view->WaitForRedraw(false);
  const auto p = At(TRealPoint{40, 50});
  ASSERT_NE(p, nullptr);
  p->DrawHighlighted(*view->GetCanvas());
  p->Draw(*view->GetCanvas());
  EXPECT_EQ(sides[2]->GetHighlightIndex(), 0x08000000u);
  EXPECT_EQ(sides[0]->GetHighlightIndex(), 0u);
}
