#include "parcels/intersection/crossgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

using crossgeom::TCrossBaseTrap;
using crossgeom::TCrossCutter;
using crossgeom::TCrossPiece;
using crossgeom::TCrossPieces;
using crossgeom::TCrossPoint;
using crossgeom::TCrossSlabOverlay;

constexpr double kGeomInf = std::numeric_limits<double>::infinity();

// The pieces of one slab of a cut polygon.
struct GeomSlab {
  double Lower = 0;
  double Upper = 0;
  std::vector<TCrossPiece> Pieces;
};

// Cuts Ring (open, (Y, X) vertices) at the nodes above its lowest X up to
// its highest, as the cutting stage does; the slabs by their upper line.
std::map<double, GeomSlab> GeomCut(const std::vector<TCrossPoint>& Ring, const std::vector<double>& Nodes) {
  std::map<double, GeomSlab> slabs;
  TCrossCutter cutter;
  cutter.Ring() = Ring;
  double minX = 0, maxX = 0;
  if (!cutter.Start(minX, maxX)) return slabs;
  for (double x : Nodes) {
    if (x <= minX || x > maxX) continue;
    cutter.CutAt(x, -kGeomInf, kGeomInf);
    if (cutter.Pieces().empty()) continue;
    GeomSlab& slab = slabs[x];
    slab.Lower = cutter.Lower();
    slab.Upper = x;
    slab.Pieces = cutter.Pieces();
  }
  return slabs;
}

double GeomTrapArea(const TCrossPiece& P, double Lower, double Upper) {
  return 0.5 * ((P.S3 - P.S0) + (P.S2 - P.S1)) * (Upper - Lower);
}

double GeomRingArea(const std::vector<TCrossPoint>& Ring) {
  return crossgeom::PieceArea(Ring.data(), Ring.size());
}

// Every distinct X of the rings, ascending.
std::vector<double> GeomNodes(const std::vector<std::vector<TCrossPoint>>& Rings) {
  std::vector<double> nodes;
  for (const auto& ring : Rings)
    for (const TCrossPoint& p : ring) nodes.push_back(p.X);
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

void ExpectPiece(const TCrossPiece& Got, const TCrossPiece& Want) {
  EXPECT_DOUBLE_EQ(Got.S0, Want.S0);
  EXPECT_DOUBLE_EQ(Got.S1, Want.S1);
  EXPECT_DOUBLE_EQ(Got.S2, Want.S2);
  EXPECT_DOUBLE_EQ(Got.S3, Want.S3);
}

// A counter-clockwise star-shaped ring of N corners around (Y0, X0), the
// coordinates on a grid of 0.01 as the reduced coordinates are.
std::vector<TCrossPoint> GeomStar(std::mt19937& Random, int N, double Y0, double X0, double R) {
  std::uniform_real_distribution<double> radius(0.3 * R, R);
  std::vector<TCrossPoint> ring;
  for (int k = 0; k < N; ++k) {
    const double a = 2 * M_PI * k / N;
    const double r = radius(Random);
    ring.push_back({std::round((Y0 + r * std::cos(a)) * 100) / 100, std::round((X0 + r * std::sin(a)) * 100) / 100});
  }
  return ring;
}

// --- Cutting -------------------------------------------------------------------------------

TEST(CrossGeometryCut, CrossingYOfAnEdge) {
  const TCrossPoint a{1, 0}, b{5, 10};
  EXPECT_EQ(crossgeom::CrossingY(a, b, 0), 1);
  EXPECT_EQ(crossgeom::CrossingY(a, b, 10), 5);
  EXPECT_DOUBLE_EQ(crossgeom::CrossingY(a, b, 2.5), 2);
  EXPECT_DOUBLE_EQ(crossgeom::CrossingY(b, a, 2.5), 2);
  // A horizontal edge at another X gives its start.
  EXPECT_EQ(crossgeom::CrossingY({3, 4}, {8, 4}, 7), 3);
}

TEST(CrossGeometryCut, RectangleGivesOneTrapezoidInEachSlab) {
  // Y 2..7, X 10..40, nodes of other polygons below, inside and above it.
  const std::vector<TCrossPoint> ring{{2, 10}, {7, 10}, {7, 40}, {2, 40}};
  const auto slabs = GeomCut(ring, {0, 10, 20, 25, 40, 50});
  ASSERT_EQ(slabs.size(), 3u);
  const double lowers[] = {10, 20, 25};
  int k = 0;
  for (const auto& [upper, slab] : slabs) {
    SCOPED_TRACE(upper);
    EXPECT_EQ(slab.Lower, lowers[k++]);
    ASSERT_EQ(slab.Pieces.size(), 1u);
    ExpectPiece(slab.Pieces[0], {2, 2, 7, 7});
  }
}

TEST(CrossGeometryCut, PolygonOfOneXGivesNoTrapezoid) {
  const std::vector<TCrossPoint> ring{{0, 10}, {5, 10}, {9, 10}};
  TCrossCutter cutter;
  cutter.Ring() = ring;
  double minX = 0, maxX = 0;
  ASSERT_TRUE(cutter.Start(minX, maxX));
  EXPECT_EQ(minX, 10);
  EXPECT_EQ(maxX, 10);
  EXPECT_TRUE(GeomCut(ring, {0, 10, 20}).empty());
  // Fewer than two vertices: nothing to cut at all.
  cutter.Ring() = {{1, 1}, {1, 1}};
  EXPECT_FALSE(cutter.Start(minX, maxX));
}

TEST(CrossGeometryCut, NotchOpeningNorthwardsIsFixedIntoTwoArms) {
  // A U: Y 0..30, X 0..20, the notch Y 10..20 from X 10 up. In the slab
  // above the notch's bottom the cut finds the run along the bottom
  // (inverted) beside the run that encloses it.
  const std::vector<TCrossPoint> ring{{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
  const auto slabs = GeomCut(ring, {0, 10, 20});
  ASSERT_EQ(slabs.size(), 2u);
  ASSERT_EQ(slabs.at(10).Pieces.size(), 1u);
  ExpectPiece(slabs.at(10).Pieces[0], {0, 0, 30, 30});
  const GeomSlab& arms = slabs.at(20);
  EXPECT_EQ(arms.Lower, 10);
  ASSERT_EQ(arms.Pieces.size(), 2u);
  std::vector<TCrossPiece> pieces = arms.Pieces;
  std::sort(pieces.begin(), pieces.end(), [](const TCrossPiece& A, const TCrossPiece& B) { return A.S0 < B.S0; });
  ExpectPiece(pieces[0], {0, 0, 10, 10});
  ExpectPiece(pieces[1], {20, 20, 30, 30});

  // The exchange as a table: two notches inside one enclosing run give
  // three arms; an inverted piece nothing encloses stays as it is.
  std::vector<TCrossPiece> table{{0, 0, 50, 50}, {20, 20, 10, 10}, {40, 40, 30, 30}};
  crossgeom::FixInvertedPieces(table);
  std::sort(table.begin(), table.end(), [](const TCrossPiece& A, const TCrossPiece& B) { return A.S0 < B.S0; });
  ASSERT_EQ(table.size(), 3u);
  ExpectPiece(table[0], {0, 0, 10, 10});
  ExpectPiece(table[1], {20, 20, 30, 30});
  ExpectPiece(table[2], {40, 40, 50, 50});
  std::vector<TCrossPiece> alone{{20, 20, 10, 10}, {30, 30, 40, 40}};
  crossgeom::FixInvertedPieces(alone);
  ExpectPiece(alone[0], {20, 20, 10, 10});
  ExpectPiece(alone[1], {30, 30, 40, 40});
}

TEST(CrossGeometryCut, NotchOpeningSouthwardsGivesTwoRuns) {
  // Y 0..30, X 0..20, the notch Y 10..20 from X 0 up to 10: two legs.
  const std::vector<TCrossPoint> ring{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}, {30, 0}, {30, 20}, {0, 20}};
  TCrossCutter cutter;
  cutter.Ring() = ring;
  double minX = 0, maxX = 0;
  ASSERT_TRUE(cutter.Start(minX, maxX));
  cutter.CutAt(10, -kGeomInf, kGeomInf);
  std::vector<TCrossPiece> legs = cutter.Pieces();
  ASSERT_EQ(legs.size(), 2u);
  std::sort(legs.begin(), legs.end(), [](const TCrossPiece& A, const TCrossPiece& B) { return A.S0 < B.S0; });
  ExpectPiece(legs[0], {0, 0, 10, 10});
  ExpectPiece(legs[1], {20, 20, 30, 30});
  cutter.CutAt(20, -kGeomInf, kGeomInf);
  ASSERT_EQ(cutter.Pieces().size(), 1u);
  ExpectPiece(cutter.Pieces()[0], {0, 0, 30, 30});
}

TEST(CrossGeometryCut, ZeroWidthPieceIsNotKept) {
  // A square X 10..20 with a spike down to X 0 and back: the spike is a
  // piece without width in the slab below the square.
  const std::vector<TCrossPoint> ring{{0, 10}, {5, 10}, {5, 0}, {5, 10}, {10, 10}, {10, 20}, {0, 20}};
  const auto slabs = GeomCut(ring, {0, 10, 20});
  ASSERT_EQ(slabs.at(10).Pieces.size(), 1u);
  const TCrossPiece spike = slabs.at(10).Pieces[0];
  ExpectPiece(spike, {5, 5, 5, 5});
  for (bool main : {true, false}) {
    float minY = main ? 3.4e38f : 0, maxY = main ? -3.4e38f : 10;
    EXPECT_FALSE(crossgeom::KeepSlabPiece(main, spike, minY, maxY)) << main;
  }
  ExpectPiece(slabs.at(20).Pieces.at(0), {0, 0, 10, 10});
}

TEST(CrossGeometryCut, SecondBasePiecesBeyondTheMainRangeAreNotKept) {
  float minY = 3.4e38f, maxY = -3.4e38f;
  // No main piece yet: nothing of a second base is kept.
  EXPECT_FALSE(crossgeom::KeepSlabPiece(false, {0, 0, 5, 5}, minY, maxY));
  EXPECT_TRUE(crossgeom::KeepSlabPiece(true, {10, 12, 20, 18}, minY, maxY));
  EXPECT_EQ(minY, 9);
  EXPECT_EQ(maxY, 21);
  struct Case {
    TCrossPiece Piece;
    bool Kept;
  };
  const Case cases[] = {
      {{0, 0, 8.9, 8.5}, false},    // wholly west, more than 1 m away
      {{0, 0, 9.5, 8.5}, true},     // its upper corner within the metre
      {{21.5, 21.1, 30, 30}, false},  // wholly east
      {{20.5, 22, 30, 30}, true},
      {{12, 12, 14, 14}, true},     // inside
      {{0, 0, 40, 40}, true},       // over the whole range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Piece.S0);
    float lo = minY, hi = maxY;
    EXPECT_EQ(crossgeom::KeepSlabPiece(false, c.Piece, lo, hi), c.Kept);
    EXPECT_EQ(lo, minY);  // a second base never widens the range
    EXPECT_EQ(hi, maxY);
  }
  // Far from the origin a single is 2 m coarse: the range is rounded
  // outwards, so a piece within the metre is still kept.
  float farMin = 3.4e38f, farMax = -3.4e38f;
  EXPECT_TRUE(crossgeom::KeepSlabPiece(true, {30000000.3, 30000000.3, 30000010.7, 30000010.7}, farMin, farMax));
  EXPECT_LE(farMin, 30000000.3 - 1);
  EXPECT_GE(farMax, 30000010.7 + 1);
  EXPECT_TRUE(crossgeom::KeepSlabPiece(false, {29999990, 29999990, 29999999.5, 29999999.5}, farMin, farMax));
  EXPECT_TRUE(crossgeom::KeepSlabPiece(false, {30000011.5, 30000011.5, 30000020, 30000020}, farMin, farMax));
}

TEST(CrossGeometryCut, ManyPiecesInOneCut) {
  // A comb of 500 teeth pointing south: one cut gives 500 pieces, more than
  // the 200 a fixed table held; none is lost.
  std::vector<TCrossPoint> ring;
  const int teeth = 500;
  for (int k = 0; k < teeth; ++k) {
    ring.push_back({2.0 * k, 0});
    ring.push_back({2.0 * k + 1, 0});
    ring.push_back({2.0 * k + 1, 10});
  }
  ring.back() = {2.0 * teeth - 1, 20};
  ring.push_back({0, 20});
  const auto slabs = GeomCut(ring, {0, 10, 20});
  ASSERT_EQ(slabs.at(10).Pieces.size(), static_cast<std::size_t>(teeth));
  double area = 0;
  for (const auto& [upper, slab] : slabs)
    for (const TCrossPiece& p : slab.Pieces) area += GeomTrapArea(p, slab.Lower, slab.Upper);
  EXPECT_NEAR(area, GeomRingArea(ring), 1e-9 * area);
}

TEST(CrossGeometryCut, TrapezoidsOfRandomPolygonsAddUpToTheirArea) {
  std::mt19937 random(98);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int corners = 3 + round % 40;
    const auto ring = GeomStar(random, corners, 100, 200, 50);
    const auto other = GeomStar(random, 7, 120, 190, 60);
    // Its own nodes and those of another polygon, as in a pass.
    const auto slabs = GeomCut(ring, GeomNodes({ring, other}));
    double area = 0;
    for (const auto& [upper, slab] : slabs) {
      for (const TCrossPiece& p : slab.Pieces) {
        EXPECT_LE(p.S0, p.S3 + 1e-9);
        EXPECT_LE(p.S1, p.S2 + 1e-9);
        area += GeomTrapArea(p, slab.Lower, slab.Upper);
      }
    }
    EXPECT_NEAR(area, GeomRingArea(ring), 1e-8 * GeomRingArea(ring));
  }
}

// --- Clipping ------------------------------------------------------------------------------

TEST(CrossGeometryClip, SideOfLine) {
  const TCrossPoint a{0, 0}, b{10, 10};
  EXPECT_EQ(crossgeom::SideOfLine({2, 5}, a, b), 1);
  EXPECT_EQ(crossgeom::SideOfLine({8, 5}, a, b), 2);
  EXPECT_EQ(crossgeom::SideOfLine({5, 5}, a, b), 0);
  // A line of one X has no sides.
  EXPECT_EQ(crossgeom::SideOfLine({8, 5}, {0, 3}, {10, 3}), 0);
}

TEST(CrossGeometryClip, LineCrossingStaysOnTheEdge) {
  // An ordinary crossing: the edge from (0, 5) to (10, 5) meets the line
  // Y = X at (5, 5).
  TCrossPoint p = crossgeom::AddLineCrossing({0, 5}, {10, 5}, {0, 0}, {10, 10});
  EXPECT_DOUBLE_EQ(p.Y, 5);
  EXPECT_DOUBLE_EQ(p.X, 5);
  // An edge of 1e-6 almost along the side Y = 5 (X 0..10), crossing it: the
  // determinant of the two lines is far below 1e-10, and the crossing is
  // still on the edge, not at the middle of the side (5, 5).
  const TCrossPoint from{5 - 1e-12, 3}, to{5 + 1e-12, 3 + 1e-6};
  p = crossgeom::AddLineCrossing(from, to, {5, 0}, {5, 10});
  EXPECT_GE(p.X, 3);
  EXPECT_LE(p.X, 3 + 1e-6);
  EXPECT_NEAR(p.Y, 5, 1e-11);
}

TEST(CrossGeometryClip, ClipByTrapezoid) {
  const TCrossPoint square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  std::vector<TCrossPoint> out, work;
  struct Case {
    const char* What;
    TCrossPiece Trap;
    double Area;
  };
  const Case cases[] = {
      {"inside", {2, 2, 8, 8}, 60},
      {"slanted", {0, 10, 10, 10}, 50},      // the start edge the diagonal
      {"wider", {-5, -5, 20, 20}, 100},
      {"crossing edges", {0, 10, 0, 10}, 25},  // start and end lines cross at X 5: a triangle
      {"beyond", {20, 20, 30, 30}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    crossgeom::ClipByTrapezoid(square, 4, c.Trap, 0, 10, out, work);
    EXPECT_NEAR(crossgeom::PieceArea(out.data(), out.size()), c.Area, 1e-9);
  }
  // Lines inside the polygon cut it too, with the edges or alone; a clip
  // that a boundary leaves unchanged still gives its result in Out, whatever
  // the scratch held before.
  const Case between[] = {
      {"lines alone", {-5, -5, 20, 20}, 40},
      {"lines and both edges", {2, 2, 8, 8}, 24},
      {"lines and the start edge", {5, 5, 20, 20}, 20},
      {"lines and a slanted end edge", {-5, -5, 3, 7}, 20},
  };
  for (const Case& c : between) {
    SCOPED_TRACE(c.What);
    out.assign(7, TCrossPoint{99, 99});
    work.assign(5, TCrossPoint{-99, -99});
    crossgeom::ClipByTrapezoid(square, 4, c.Trap, 3, 7, out, work);
    EXPECT_NEAR(crossgeom::PieceArea(out.data(), out.size()), c.Area, 1e-9);
    for (const TCrossPoint& q : out) {
      EXPECT_GE(q.X, 3);
      EXPECT_LE(q.X, 7);
    }
  }
  // A touching edge or corner leaves two vertices or fewer.
  crossgeom::ClipByTrapezoid(square, 4, {10, 10, 20, 20}, 0, 10, out, work);
  EXPECT_LE(out.size(), 2u);
  crossgeom::ClipByTrapezoid(square, 4, {10, 20, 30, 30}, 0, 10, out, work);
  EXPECT_LE(out.size(), 2u);
}

TEST(CrossGeometryClip, PieceAreaIsOfEitherOrientation) {
  std::vector<TCrossPoint> ring{{0, 0}, {4, 0}, {4, 3}};
  EXPECT_DOUBLE_EQ(crossgeom::PieceArea(ring.data(), ring.size()), 6);
  std::reverse(ring.begin(), ring.end());
  EXPECT_DOUBLE_EQ(crossgeom::PieceArea(ring.data(), ring.size()), 6);
  EXPECT_EQ(crossgeom::PieceArea(ring.data(), 2), 0);
}

// --- Overlay -------------------------------------------------------------------------------

constexpr std::uint32_t kGeomHeader2 = 100, kGeomHeader3 = 200;

TEST(CrossGeometryOverlay, GapsOfABaseGoToItsHeader) {
  struct Case {
    const char* What;
    std::vector<TCrossBaseTrap> Traps;
    std::vector<TCrossBaseTrap> Want;
  };
  const Case cases[] = {
      {"none", {}, {{9, {0, 0, 50, 50}}}},
      {"middle", {{1, {10, 12, 20, 22}}}, {{9, {0, 0, 12, 10}}, {1, {10, 12, 20, 22}}, {9, {22, 20, 50, 50}}}},
      {"whole", {{1, {0, 0, 50, 50}}}, {{1, {0, 0, 50, 50}}}},
      {"two apart",
       {{2, {30, 30, 40, 40}}, {1, {0, 0, 10, 10}}},
       {{1, {0, 0, 10, 10}}, {9, {10, 10, 30, 30}}, {2, {30, 30, 40, 40}}, {9, {40, 40, 50, 50}}}},
      {"two side by side", {{1, {0, 0, 10, 10}}, {2, {10, 10, 50, 50}}}, {{1, {0, 0, 10, 10}}, {2, {10, 10, 50, 50}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TCrossBaseTrap> traps = c.Traps;
    crossgeom::PrepareBasePieces(traps, 9, 0, 50);
    ASSERT_EQ(traps.size(), c.Want.size());
    for (std::size_t k = 0; k < traps.size(); ++k) {
      EXPECT_EQ(traps[k].Poly, c.Want[k].Poly) << k;
      ExpectPiece(traps[k].Piece, c.Want[k].Piece);
    }
  }
}

// The pieces of an overlay by combination: the summed areas.
std::map<std::vector<std::uint32_t>, double> GeomAreas(const TCrossPieces& Pieces) {
  std::map<std::vector<std::uint32_t>, double> areas;
  for (std::size_t i = 0; i < Pieces.Size(); ++i) {
    std::vector<std::uint32_t> combo(Pieces.Combo(i), Pieces.Combo(i) + Pieces.Width());
    areas[combo] += crossgeom::PieceArea(Pieces.Points(i), Pieces.Entry(i).Count);
  }
  return areas;
}

TEST(CrossGeometryOverlay, BasePieceOverTheMiddleGivesThreePieces) {
  TCrossSlabOverlay overlay({0, 1, kGeomHeader2});
  overlay.Start(0, 10);
  overlay.AddTrapezoid(1, 7, {0, 0, 30, 30});
  overlay.AddTrapezoid(2, 40, {10, 10, 20, 20});
  ASSERT_TRUE(overlay.HasMain());
  const TCrossPieces& pieces = overlay.Overlay(-5, 35);
  ASSERT_EQ(pieces.Size(), 3u);
  int empty = 0;
  for (std::size_t i = 0; i < pieces.Size(); ++i) {
    EXPECT_EQ(pieces.Combo(i)[0], 7u);
    EXPECT_DOUBLE_EQ(crossgeom::PieceArea(pieces.Points(i), pieces.Entry(i).Count), 100);
    if (pieces.Combo(i)[1] == kGeomHeader2) ++empty;
    else EXPECT_EQ(pieces.Combo(i)[1], 40u);
  }
  EXPECT_EQ(empty, 2);
}

TEST(CrossGeometryOverlay, SlabWithoutTheBaseGivesTheHeader) {
  TCrossSlabOverlay overlay({0, 1, kGeomHeader2});
  overlay.Start(0, 10);
  overlay.AddTrapezoid(1, 7, {0, 5, 30, 25});
  const auto areas = GeomAreas(overlay.Overlay(0, 30));
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_DOUBLE_EQ(areas.at({7, kGeomHeader2}), 250);
  // Without a main trapezoid there is nothing to overlay.
  overlay.Start(10, 20);
  overlay.AddTrapezoid(2, 40, {0, 0, 30, 30});
  EXPECT_FALSE(overlay.HasMain());
}

TEST(CrossGeometryOverlay, ClippingThatLeavesTwoVerticesAddsNothing) {
  TCrossPieces current(2), next(2);
  const std::uint32_t combo[] = {7, kGeomHeader2};
  const TCrossPoint square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  current.Add(combo, 0, 7, square, 4);
  current.SortByMinY();
  std::vector<TCrossPoint> out, work;
  std::size_t start = 0;
  // Along the east edge, at the north-east corner only.
  crossgeom::IntersectBasePiece(current, start, {40, {10, 10, 20, 20}}, 10, 1, 0, 10, next, out, work);
  start = 0;
  crossgeom::IntersectBasePiece(current, start, {41, {10, 20, 30, 30}}, 10, 1, 0, 10, next, out, work);
  EXPECT_EQ(next.Size(), 0u);
  start = 0;
  crossgeom::IntersectBasePiece(current, start, {42, {5, 5, 20, 20}}, 5, 1, 0, 10, next, out, work);
  ASSERT_EQ(next.Size(), 1u);
  EXPECT_EQ(next.Combo(0)[1], 42u);
}

TEST(CrossGeometryOverlay, TwoSecondBasesSplitEachPart) {
  // Base 2 splits the main piece at Y 10, base 3 at Y 20 (with a gap from
  // 25 on): four parts.
  TCrossSlabOverlay overlay({0, 1, kGeomHeader2, kGeomHeader3});
  overlay.Start(0, 10);
  overlay.AddTrapezoid(1, 7, {0, 0, 30, 30});
  overlay.AddTrapezoid(2, 40, {-10, -10, 10, 10});
  overlay.AddTrapezoid(2, 41, {10, 10, 40, 40});
  overlay.AddTrapezoid(3, 50, {-10, -10, 20, 20});
  overlay.AddTrapezoid(3, 51, {20, 20, 25, 25});
  const auto areas = GeomAreas(overlay.Overlay(0, 30));
  const std::map<std::vector<std::uint32_t>, double> want{
      {{7, 40, 50}, 100}, {{7, 41, 50}, 100}, {{7, 41, 51}, 50}, {{7, 41, kGeomHeader3}, 50}};
  ASSERT_EQ(areas.size(), want.size());
  for (const auto& [combo, area] : want) EXPECT_NEAR(areas.at(combo), area, 1e-9) << combo[1] << " " << combo[2];
}

TEST(CrossGeometryOverlay, GapAtTheExtentSortedFirstDoesNotHideTheLastTrapezoid) {
  // The last trapezoid of the base leans east beyond the pass's extent
  // (maximum Y 127): the gap piece after it, cut at the extent, sorts
  // before it by S0 + S1 + S2 + S3 and reaches no lower than Y 125.2, while
  // the trapezoid meets the main piece from Y 115.3 on. Its part of the main
  // piece must not be lost.
  TCrossSlabOverlay overlay({0, 1, kGeomHeader2});
  overlay.Start(61, 86.5);
  const TCrossPiece main{110, 96.5, 117.10655737704919, 110};
  overlay.AddTrapezoid(2, 44, {69.293046357615893, 49.872516556291387, 89.206953642384107, 124.07947019867549});
  overlay.AddTrapezoid(2, 45, {124.07947019867549, 89.206953642384107, 105.47516556291393, 146.68046357615896});
  overlay.AddTrapezoid(2, 46, {146.68046357615893, 105.4751655629139, 115.33609271523179, 160.34105960264901});
  overlay.AddTrapezoid(2, 47, {160.34105960264901, 115.33609271523179, 125.19701986754967, 174.00165562913907});
  overlay.AddTrapezoid(1, 7, main);
  const auto areas = GeomAreas(overlay.Overlay(81, 127));
  double sum = 0;
  for (const auto& [combo, area] : areas) sum += area;
  EXPECT_NEAR(sum, GeomTrapArea(main, 61, 86.5), 1e-9);
  ASSERT_TRUE(areas.count({7, 47}));
  EXPECT_NEAR(areas.at({7, 47}), 0.766922, 1e-6);
}

TEST(CrossGeometryOverlay, ManyPiecesInOneSlab) {
  // 4000 main trapezoids side by side (more than the 2954 current pieces a
  // fixed table held), 2500 second-base trapezoids over part of them (more
  // than 1805): every main trapezoid keeps its area, split between its
  // covering trapezoids and the header.
  TCrossSlabOverlay overlay({0, 1, kGeomHeader2});
  overlay.Start(0, 1);
  const int mains = 4000, seconds = 2500;
  for (int k = 0; k < mains; ++k) overlay.AddTrapezoid(1, static_cast<std::uint32_t>(k), {k + 0.0, k + 0.5, k + 1.5, k + 1.0});
  for (int k = 0; k < seconds; ++k)
    overlay.AddTrapezoid(2, static_cast<std::uint32_t>(10000 + k), {1.3 * k, 1.3 * k, 1.3 * k + 1.3, 1.3 * k + 1.3});
  const auto areas = GeomAreas(overlay.Overlay(0, mains + 1));
  std::vector<double> perMain(mains, 0);
  double empty = 0;
  for (const auto& [combo, area] : areas) {
    perMain[combo[0]] += area;
    if (combo[1] == kGeomHeader2) empty += area;
  }
  for (int k = 0; k < mains; ++k) EXPECT_NEAR(perMain[k], 1.0, 1e-9) << k;
  // Covered: Y 0..3250 at the lower line, 0.5..3250 at the upper.
  EXPECT_NEAR(empty, mains - (3250 + 3249.5) / 2, 1e-6);
}

TEST(CrossGeometryOverlay, RandomSlabsKeepTheirArea) {
  // Main trapezoids and a second base's trapezoids, each side by side
  // without overlap, at random: every main part's pieces add up to it.
  std::mt19937 random(1998);
  std::uniform_real_distribution<double> step(0.1, 5);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    TCrossSlabOverlay overlay({0, 1, kGeomHeader2});
    overlay.Start(3, 4.5);
    // Boundaries of a partition along the slab, at the lower and the upper line.
    auto partition = [&](int n) {
      std::vector<std::pair<double, double>> cuts;
      double lo = 0, hi = step(random);
      for (int k = 0; k <= n; ++k) {
        cuts.push_back({lo, hi});
        lo += step(random);
        hi += step(random);
      }
      return cuts;
    };
    const auto main = partition(20);
    std::vector<double> want;
    for (std::size_t k = 0; k + 1 < main.size(); k += 2) {
      const TCrossPiece p{main[k].first, main[k].second, main[k + 1].second, main[k + 1].first};
      overlay.AddTrapezoid(1, static_cast<std::uint32_t>(want.size()), p);
      want.push_back(GeomTrapArea(p, 3, 4.5));
    }
    const auto second = partition(30);
    for (std::size_t k = 0; k + 1 < second.size(); ++k) {
      if (random() % 3 == 0) continue;  // a gap
      overlay.AddTrapezoid(2, 500 + static_cast<std::uint32_t>(k),
                           {second[k].first, second[k].second, second[k + 1].second, second[k + 1].first});
    }
    const auto areas = GeomAreas(overlay.Overlay(-1, 1000));
    std::vector<double> got(want.size(), 0);
    for (const auto& [combo, area] : areas) got[combo[0]] += area;
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9 * (1 + want[k])) << k;
  }
}

// The base pieces of a slab in the order of S0 + S1 + S2 + S3, equal sums
// in the order they came: short lists (sorted in place) and long ones, and
// a list with a sum that is no number, give what the library's stable sort
// gives.
TEST(CrossGeometryOverlay, BasePiecesSortAsTheStableSortDoes) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coarse(0, 6);
  for (const std::size_t size : {0u, 1u, 2u, 7u, 63u, 64u, 65u, 200u}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<crossgeom::TCrossBaseTrap> traps;
      for (std::size_t k = 0; k < size; ++k) {
        // Few distinct sums, so that many are equal.
        const double a = coarse(rng), b = coarse(rng);
        traps.push_back({static_cast<std::uint32_t>(k), {a, b, a + 1, b + 1}});
      }
      if (round == 19 && size > 2) traps[size / 2].Piece.S2 = std::nan("");
      std::vector<crossgeom::TCrossBaseTrap> expected = traps;
      std::stable_sort(expected.begin(), expected.end(), [](const auto& A, const auto& B) {
        return A.Piece.S0 + A.Piece.S1 + A.Piece.S2 + A.Piece.S3 < B.Piece.S0 + B.Piece.S1 + B.Piece.S2 + B.Piece.S3;
      });
      crossgeom::SortBasePieces(traps);
      ASSERT_EQ(traps.size(), expected.size());
      for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(traps[k].Poly, expected[k].Poly) << size << " " << round << " " << k;
    }
  }
}

}  // namespace
