/*
 * Checks the point list and the polygon built on it: editing, bounds, orientation, area, searches,
 * clipping and offsetting. A ring is stored without repeating its first point, and edge i runs
 * from point i to the next one, the last edge closing the ring. Methods such as AddPoint keep
 * Bounds current, while plain list edits leave them stale until RecalcBounds. Offset also marks
 * bridge edges, the doubled cuts that join a hole to the outer ring; ClipSegment ignores marked
 * edges and Orient carries the marks along.
 */
#include "foundation/geometry/polygon.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/planegeom.h"

namespace {

// AddPoint, unlike the list's Add, extends Bounds with each point, so the polygon is ready for use
// without RecalcBounds.
TRealPolygon MakePolygon(std::initializer_list<TRealPoint> points) {
  TRealPolygon p;
  for (const TRealPoint& pt : points) p.AddPoint(pt);
  return p;
}

std::vector<TRealPoint> PointsOf(const TRealPointsList& l) {
  std::vector<TRealPoint> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.GetPoint(i));
  return v;
}

// The unit square in the orientation Orient gives.
TRealPolygon UnitSquarePolygon() { return MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); }

void ExpectPointsNear(const std::vector<TRealPoint>& got, const std::vector<TRealPoint>& want,
                      double tolerance) {
  // Must come first, because the loop indexes both vectors by the size of one. A failure here ends
  // only this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, tolerance) << "point " << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, tolerance) << "point " << i;
  }
}

TEST(RealPointsListTest, EditingAndCopy) {
  TRealPointsList l;
  for (int i = 0; i < 20; ++i) l.Add(RealPoint(i, -i));
  EXPECT_EQ(l.Capacity(), 28);  // 4, 8, 12, then 16 more
  l.Insert(0, RealPoint(100, 100));
  l.Insert(l.Count(), RealPoint(200, 200));
  // Removes the original (0, 0), which the insertion at the front had pushed to index 1. The
  // exchange then puts (1, -1) before (100, 100).
  l.Delete(1);
  l.Exchange(0, 1);
  EXPECT_EQ(l.GetPoint(0), RealPoint(1, -1));
  EXPECT_EQ(l.GetPoint(1), RealPoint(100, 100));
  EXPECT_EQ(l.GetPoint(l.Count() - 1), RealPoint(200, 200));
  // The pointer leads into the list's own storage, so the write changes the stored point.
  l.PointPtr(2)->X = 7;
  EXPECT_EQ(l.GetPoint(2), RealPoint(7, -2));

  l.GrowStep = 5;
  const TRealPointsList copy(l);
  EXPECT_EQ(copy.Count(), l.Count());
  // A copy takes only the places it needs, yet keeps the growth step for later additions.
  EXPECT_EQ(copy.Capacity(), l.Count());
  EXPECT_EQ(copy.GrowStep, 5);
  EXPECT_EQ(PointsOf(copy), PointsOf(l));

  EXPECT_THROW(l.GetPoint(l.Count()), EListError);
  // Count itself is a valid insert position and appends, as used above; one more is out of range.
  EXPECT_THROW(l.Insert(l.Count() + 1, RealPoint(0, 0)), EListError);
  EXPECT_THROW(l.Exchange(0, -1), EListError);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
}

TEST(RealPolygonTest, BoundsFollowAddedPoints) {
  TRealPolygon p;
  p.AddPoint(RealPoint(5, 7));
  // The first point alone sets the bounds. Merging it with the initial zero rectangle would give
  // {0, 0, 5, 7}.
  EXPECT_EQ(p.Bounds, (TRealRect{5, 7, 5, 7}));
  p.AddPoint(RealPoint(2, 9));
  EXPECT_EQ(p.Bounds, (TRealRect{2, 7, 5, 9}));
  p.InsertPoint(0, RealPoint(3, 1));
  p.AddPoint(RealPoint(8, 8));
  EXPECT_EQ(p.Bounds, (TRealRect{2, 1, 8, 9}));

  // This replaces (8, 8), the only point that held the right edge at 8; after the recalculation
  // (5, 7) sets it to 5.
  p.SetPoint(3, RealPoint(4, 4));  // through the list: bounds stay until recomputed
  EXPECT_EQ(p.Bounds.Right, 8);
  p.RecalcBounds();
  EXPECT_EQ(p.Bounds, (TRealRect{2, 1, 5, 9}));

  const auto clone = p.Clone();
  EXPECT_EQ(PointsOf(*clone), PointsOf(p));
  EXPECT_EQ(clone->Bounds, p.Bounds);

  p.ClearPoints();
  EXPECT_EQ(p.Count(), 0);
  EXPECT_EQ(p.Bounds, (TRealRect{}));
  p.RecalcBounds();
  EXPECT_EQ(p.Bounds, (TRealRect{}));
}

TEST(RealPolygonTest, OrientAndArea) {
  TRealPolygon a = UnitSquarePolygon();
  a.Orient();
  EXPECT_EQ(PointsOf(a), PointsOf(UnitSquarePolygon()));
  // The sign of the area tells the direction of the ring. Orient aims at the negative one, so it
  // leaves this square as it is.
  EXPECT_DOUBLE_EQ(a.Area(), -1.0);

  TRealPolygon b = MakePolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  EXPECT_DOUBLE_EQ(b.Area(), 1.0);
  b.Orient();
  // The whole list is reversed, so the first point becomes the last and point indices held from
  // before no longer apply.
  EXPECT_EQ(PointsOf(b), (std::vector<TRealPoint>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  EXPECT_DOUBLE_EQ(b.Area(), -1.0);

  // An odd count and the rightmost point in the middle.
  TRealPolygon t = MakePolygon({{0, 0}, {0, 4}, {3, 2}, {1, -1}, {-1, 1}});
  // The area starts at +8.5, so the ring has to be reversed: two pairs of points swap and the
  // middle one, (3, 2), stays in place.
  t.Orient();
  EXPECT_LT(t.Area(), 0.0);

  EXPECT_EQ(MakePolygon({{0, 0}, {5, 5}}).Area(), 0.0);
}

TEST(RealPolygonTest, PerimeterWalkOutlineAndMean) {
  const TRealPolygon sq = UnitSquarePolygon();
  EXPECT_DOUBLE_EQ(sq.Perimeter(), 4.0);
  // Two points still form a closed ring, so the edge of length 5 counts once in each direction.
  EXPECT_DOUBLE_EQ(MakePolygon({{0, 0}, {3, 4}}).Perimeter(), 10.0);
  EXPECT_EQ(MakePolygon({{1, 1}}).Perimeter(), 0.0);

  std::vector<TRealPoint> starts;
  // The walk passes both ends and the length of each edge to the callback and adds up what it
  // returns, here 4 * 1 * 10. It begins with the closing edge, which is why (0, 1) is the first
  // start.
  const double sum = sq.WalkOutline([&](const TRealPoint& a, const TRealPoint&, double len) {
    starts.push_back(a);
    return len * 10;
  });
  EXPECT_DOUBLE_EQ(sum, 40.0);
  EXPECT_EQ(starts, (std::vector<TRealPoint>{{0, 1}, {0, 0}, {1, 0}, {1, 1}}));

  EXPECT_EQ(sq.VertexMean(), RealPoint(0.5, 0.5));
  // An empty polygon gives the origin instead of dividing by a count of zero.
  EXPECT_EQ(TRealPolygon().VertexMean(), RealPoint(0, 0));
}

TEST(RealPolygonTest, ContainsPoint) {
  const TRealPolygon sq = UnitSquarePolygon();
  EXPECT_TRUE(sq.ContainsPoint(RealPoint(0.5, 0.5)));
  EXPECT_FALSE(sq.ContainsPoint(RealPoint(1.5, 0.5)));
  EXPECT_FALSE(sq.ContainsPoint(RealPoint(-0.5, 0.5)));
  EXPECT_FALSE(sq.ContainsPoint(RealPoint(0.5, 1.5)));
  EXPECT_FALSE(TRealPolygon().ContainsPoint(RealPoint(0, 0)));

  // A diamond: a point level with the vertices (1, 0) and (1, 2) is counted
  // once across the two edges meeting there.
  const TRealPolygon diamond = MakePolygon({{0, 1}, {1, 2}, {2, 1}, {1, 0}});
  EXPECT_TRUE(diamond.ContainsPoint(RealPoint(1, 1)));
  EXPECT_FALSE(diamond.ContainsPoint(RealPoint(-1, 1)));
  EXPECT_FALSE(diamond.ContainsPoint(RealPoint(3, 1)));
  EXPECT_TRUE(diamond.ContainsPoint(RealPoint(0.5, 1)));

  // A concave U: the notch is outside.
  const TRealPolygon u = MakePolygon({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  EXPECT_TRUE(u.ContainsPoint(RealPoint(0.5, 2)));
  EXPECT_FALSE(u.ContainsPoint(RealPoint(1.5, 2)));
  EXPECT_TRUE(u.ContainsPoint(RealPoint(2.5, 2)));

  EXPECT_FALSE(sq.ContainsPointFast(RealPoint(5, 0.5)));
  EXPECT_TRUE(sq.ContainsPointFast(RealPoint(0.25, 0.75)));
}

TEST(RealPolygonTest, VertexAndEdgeSearch) {
  const TRealPolygon sq = UnitSquarePolygon();
  // The tolerance is a distance per axis, to either side, so the search area around a vertex is a
  // box and not a circle.
  const TRealPoint d{0.1, 0.1};
  EXPECT_EQ(sq.FindVertexNear(RealPoint(1.05, 0.95), d), 2);
  EXPECT_EQ(sq.FindVertexNear(RealPoint(1.1, 1.1), d), 2);  // border of the box
  EXPECT_EQ(sq.FindVertexNear(RealPoint(0.5, 0.5), d), -1);

  EXPECT_EQ(sq.FindEdgeNear(RealPoint(0.5, -0.05), d), 0);
  EXPECT_EQ(sq.FindEdgeNear(RealPoint(1.05, 0.5), d), 1);
  EXPECT_EQ(sq.FindEdgeNear(RealPoint(-0.05, 0.5), d), 3);  // the closing edge
  EXPECT_EQ(sq.FindEdgeNear(RealPoint(0.5, 0.5), d), -1);

  // The box covers a vertex and its two neighbours, wrapping around at the ends: for vertex 0
  // these are (0, 1) and (1, 0).
  EXPECT_EQ(sq.VertexBounds(0), (TRealRect{0, 0, 1, 1}));
  EXPECT_EQ(MakePolygon({{0, 0}, {5, 1}, {9, 9}}).VertexBounds(1), (TRealRect{0, 0, 9, 9}));
  // A single point has no neighbours and gives the zero rectangle, not a box at (3, 3).
  EXPECT_EQ(MakePolygon({{3, 3}}).VertexBounds(0), (TRealRect{}));
}

TEST(RealPolygonTest, ClosestPointOnEdge) {
  const TRealPolygon p = MakePolygon({{0, 0}, {4, 0}, {4, 4}});
  // The foot of the perpendicular is limited to the edge. From (3, 1) it falls on (2, 2), inside
  // the diagonal; from (-5, -3) it would fall on (-4, -4), beyond the end, so (0, 0) is returned.
  const struct {
    TRealPoint from;
    int edge;
    TRealPoint want;
  } cases[] = {
      {{2, -3}, 0, {2, 0}},   // foot inside the edge
      {{-1, 5}, 0, {0, 0}},   // before the start
      {{9, 1}, 0, {4, 0}},    // past the end
      {{5, 2}, 1, {4, 2}},
      {{3, 1}, 2, {2, 2}},    // the closing edge (4, 4) -> (0, 0)
      {{-5, -3}, 2, {0, 0}},
  };
  for (const auto& c : cases) {
    const TRealPoint r = p.ClosestPointOnEdge(c.from, c.edge);
    EXPECT_NEAR(r.X, c.want.X, 1e-12) << c.from.X << "," << c.from.Y;
    EXPECT_NEAR(r.Y, c.want.Y, 1e-12) << c.from.X << "," << c.from.Y;
  }
}

// The closing edge index that FindEdgeNear returns used to read past the points.
TEST(RealPolygonTest, ClosestPointOnClosingEdgeStaysInside) {
  const TRealPolygon sq = UnitSquarePolygon();
  const int edge = sq.FindEdgeNear(RealPoint(-0.05, 0.5), RealPoint(0.1, 0.1));
  ASSERT_EQ(edge, 3);
  EXPECT_EQ(sq.ClosestPointOnEdge(RealPoint(-0.05, 0.5), edge), RealPoint(0, 0.5));
  // Four points have edges 0 to 3, so index 4 must raise instead of wrapping around.
  EXPECT_THROW(sq.ClosestPointOnEdge(RealPoint(0, 0), 4), EListError);
}

TEST(RealPolygonTest, CrossedEdges) {
  const TRealPolygon sq = UnitSquarePolygon();
  // The last argument names a vertex whose two edges are skipped; -1 skips none.
  EXPECT_EQ(sq.FindCrossedEdge(RealPoint(0.5, 0.5), RealPoint(0.5, -1), -1), 0);
  EXPECT_EQ(sq.FindCrossedEdge(RealPoint(0.5, 0.5), RealPoint(-1, 0.5), -1), 3);
  EXPECT_EQ(sq.FindCrossedEdge(RealPoint(0.2, 0.2), RealPoint(0.8, 0.8), -1), -1);
  // From vertex 1 outwards across edge 3 only: its own edges 0 and 1 are left out.
  EXPECT_EQ(sq.FindCrossedEdge(RealPoint(1, 0), RealPoint(-1, 0.5), 1), 3);
  // Vertex 0 belongs to edges 3 and 0. The segment reaches X = 1 at Y = 0.25, which is on edge 1.
  EXPECT_EQ(sq.FindCrossedEdge(RealPoint(0, 0), RealPoint(2, 0.5), 0), 1);
  EXPECT_EQ(MakePolygon({{0, 0}}).FindCrossedEdge(RealPoint(-1, 0), RealPoint(1, 0), -1), -1);

  const TRealPolygon convex = MakePolygon({{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}});
  for (int i = 0; i < convex.Count(); ++i) EXPECT_FALSE(convex.VertexEdgesCross(i)) << i;
  // Vertex 2 moved across the opposite side: its edges now cross edge 4.
  TRealPolygon bent = MakePolygon({{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}});
  // Edge 1 now runs from (2, 0) to (-2, 0.5) and meets edge 4, from (-1, 2) to (0, 0), near
  // (-0.13, 0.27).
  bent.SetPoint(2, RealPoint(-2, 0.5));
  EXPECT_TRUE(bent.VertexEdgesCross(2));
  const TRealPolygon triangle = MakePolygon({{0, 0}, {2, 0}, {1, 2}});
  // In a triangle the one remaining edge only shares end points with the vertex's own edges, and
  // such contact must not count as a crossing.
  EXPECT_FALSE(triangle.VertexEdgesCross(0));
}

TEST(RealPolygonTest, ClipSegment) {
  const TRealPolygon sq = UnitSquarePolygon();
  // The result lists points in pairs, each pair being one piece inside the polygon. A segment with
  // no part inside gives null.
  auto through = sq.ClipSegment(RealPoint(-1, 0.5), RealPoint(2, 0.5));
  ASSERT_NE(through, nullptr);
  ExpectPointsNear(PointsOf(*through), {{0, 0.5}, {1, 0.5}}, 1e-6);

  auto inside = sq.ClipSegment(RealPoint(0.2, 0.5), RealPoint(0.8, 0.5));
  ASSERT_NE(inside, nullptr);
  ExpectPointsNear(PointsOf(*inside), {{0.2, 0.5}, {0.8, 0.5}}, 1e-6);

  auto leaving = sq.ClipSegment(RealPoint(0.5, 0.5), RealPoint(0.5, 3));
  ASSERT_NE(leaving, nullptr);
  ExpectPointsNear(PointsOf(*leaving), {{0.5, 0.5}, {0.5, 1}}, 1e-6);

  EXPECT_EQ(sq.ClipSegment(RealPoint(2, 2), RealPoint(3, 3)), nullptr);
  EXPECT_EQ(sq.ClipSegmentFast(RealPoint(2, 2), RealPoint(3, 3)), nullptr);
  // A check that demands a box of positive width would wrongly drop this vertical segment.
  auto fast = sq.ClipSegmentFast(RealPoint(0.5, -1), RealPoint(0.5, 2));  // zero width box
  ASSERT_NE(fast, nullptr);
  ExpectPointsNear(PointsOf(*fast), {{0.5, 0}, {0.5, 1}}, 1e-6);

  // A concave U: a segment across both arms gives two pieces in segment order.
  const TRealPolygon u = MakePolygon({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  auto two = u.ClipSegment(RealPoint(-1, 2), RealPoint(4, 2));
  ASSERT_NE(two, nullptr);
  // Points 0 and 1 are the piece in the left arm, 2 and 3 the piece in the right arm; the notch
  // from X = 1 to 2 is left out.
  ExpectPointsNear(PointsOf(*two), {{0, 2}, {1, 2}, {2, 2}, {3, 2}}, 1e-6);
}

TEST(RealPolygonTest, OffsetSquare) {
  TRealPolygon sq = UnitSquarePolygon();
  // A positive distance moves every edge outwards and a negative one inwards, so +1 followed by -1
  // restores the square.
  sq.Offset(1);
  ExpectPointsNear(PointsOf(sq), {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}, 1e-12);
  EXPECT_EQ(sq.Bounds, (TRealRect{-1, -1, 2, 2}));
  EXPECT_EQ(sq.BridgeMarks(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  sq.Offset(-1);
  ExpectPointsNear(PointsOf(sq), PointsOf(UnitSquarePolygon()), 1e-12);

  // A collinear middle point moves with its edges.
  TRealPolygon mid = MakePolygon({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
  // The two edges at (1, 0) lie on one line and have no single intersection, so the point has to
  // be moved along their common normal, to (1, -0.5).
  mid.Offset(0.5);
  ExpectPointsNear(PointsOf(mid), {{-0.5, -0.5}, {1, -0.5}, {2.5, -0.5}, {2.5, 2.5}, {-0.5, 2.5}},
                   1e-12);
}

// A square with a square hole joined to the outer ring by a doubled cut.
TRealPolygon SquareWithHole() {
  // The cut between (4, 2) and (3, 2) is walked twice: edge 2 leads in to the hole and edge 8
  // leads back out.
  return MakePolygon({{0, 0}, {4, 0}, {4, 2}, {3, 2}, {3, 1}, {1, 1}, {1, 3}, {3, 3}, {3, 2},
                      {4, 2}, {4, 4}, {0, 4}});
}

TEST(RealPolygonTest, OffsetMarksBridgesAndClipIgnoresThem) {
  TRealPolygon p = SquareWithHole();
  // The hole runs the other way, so the inside stays left of every edge.
  EXPECT_DOUBLE_EQ(p.Area(), -(16.0 - 4.0));
  EXPECT_TRUE(p.BridgeMarks().empty());
  // An offset of 0 moves nothing but still works out the marks, which are empty until then. Edges
  // 2 and 8 have the same ends in opposite order and are marked.
  p.Offset(0.0);
  EXPECT_EQ(p.BridgeMarks(), (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

  // Along the cut's line through the hole: the cut is not an edge to clip at.
  auto pieces = p.ClipSegment(RealPoint(3.5, 1.5), RealPoint(3.5, 2.5));
  ASSERT_NE(pieces, nullptr);
  ExpectPointsNear(PointsOf(*pieces), {{3.5, 1.5}, {3.5, 2.5}}, 1e-6);
  auto across = p.ClipSegment(RealPoint(2, -1), RealPoint(2, 5));
  ASSERT_NE(across, nullptr);
  // The hole spans Y = 1 to 3 at X = 2, so its real edges still divide the segment into two
  // pieces.
  ExpectPointsNear(PointsOf(*across), {{2, 0}, {2, 1}, {2, 3}, {2, 4}}, 1e-6);

  // Marks follow the edges when Orient reverses the ring.
  TRealPolygon r = MakePolygon({{4, 4}, {4, 2}, {3, 2}, {3, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 2},
                                {4, 2}, {4, 0}, {0, 0}, {0, 4}});
  ASSERT_GT(r.Area(), 0.0);
  r.Offset(0.0);
  ASSERT_EQ(r.BridgeMarks(), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  // Reversing 12 points turns edge i into edge 10 - i, while the closing edge 11 keeps its place.
  // The marks on 1 and 7 must therefore move to 9 and 3; simply reversing the mark list would put
  // them one edge off.
  r.Orient();
  EXPECT_LT(r.Area(), 0.0);
  TRealPolygon fresh(r);
  // Works the marks out again from the reversed points, as an independent check on those that
  // Orient moved.
  fresh.Offset(0.0);
  EXPECT_EQ(r.BridgeMarks(), fresh.BridgeMarks());
}

// Offset divided by zero on a zero-length or reversed edge and left the
// polygon half moved.
TEST(RealPolygonTest, OffsetOfDegenerateEdgeRaisesAndKeepsPolygon) {
  // A zero-length edge has no direction to move in, and two neighbouring edges that run in
  // opposite directions on one line give no usable corner. The two-point ring is the second kind:
  // it goes out and straight back.
  const std::vector<std::vector<TRealPoint>> cases = {
      {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}},  // repeated point
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},  // last equals first
      {{0, 0}, {2, 0}, {1, 0}, {1, 1}},          // edge folds back on itself
      {{0, 0}, {3, 4}},                          // a two-point polygon
  };
  for (const auto& pts : cases) {
    TRealPolygon p;
    for (const TRealPoint& pt : pts) p.AddPoint(pt);
    const TRealRect bounds = p.Bounds;
    EXPECT_THROW(p.Offset(1), EGeometryError) << pts.size();
    // The failed call must leave no trace: points, bounds and the empty marks are all as before.
    EXPECT_EQ(PointsOf(p), pts);
    EXPECT_EQ(p.Bounds, bounds);
    EXPECT_TRUE(p.BridgeMarks().empty());
  }
}

}  // namespace
