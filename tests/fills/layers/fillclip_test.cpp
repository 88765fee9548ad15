// The window test, clipping and device points of hatched-area polygons.
#include "fills/layers/fillclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drawing/dim_fixture.h"

namespace {

// World (0, 0)-(100, 200) on 200 x 100 pixels: one pixel a unit.
TFillWindow ClipWindow(const TWindowDim& Dim) {
  TFillWindow w;
  EXPECT_TRUE(MakeFillWindow(Dim, w));
  return w;
}

TEST(FillWindow, ClipLinesLieOnePixelOutsideAndMarkersBelowFour) {
  TWindowDim dim = MakeDim(0, 0, 100, 200, 400, 100);  // 2 pixels a unit along Y
  const TFillWindow w = ClipWindow(dim);
  EXPECT_DOUBLE_EQ(w.ClipMinY, -0.5);
  EXPECT_DOUBLE_EQ(w.ClipMaxY, 200.5);
  EXPECT_DOUBLE_EQ(w.ClipMinX, -1.0);
  EXPECT_DOUBLE_EQ(w.ClipMaxX, 101.0);
  EXPECT_DOUBLE_EQ(w.SmallY, 2.0);
  EXPECT_DOUBLE_EQ(w.SmallX, 4.0);
  TWindowDim unsized;
  TFillWindow none;
  EXPECT_FALSE(MakeFillWindow(unsized, none));
}

TEST(FillWindow, PolygonsAreSkippedMarkedOrDrawnByTheirExtent) {
  const TWindowDim dim = MakeDim(0, 0, 100, 200, 200, 100);
  const TFillWindow w = ClipWindow(dim);
  struct Case {
    TPolygonExtent e;  // min Y, max Y, min X, max X
    TFillFit fit;
    const char* what;
  } cases[] = {
      {{-20, -10, 10, 20}, TFillFit::Hidden, "left of the window"},
      {{210, 220, 10, 20}, TFillFit::Hidden, "right of it"},
      {{10, 20, -20, -10}, TFillFit::Hidden, "below it"},
      {{10, 20, 110, 120}, TFillFit::Hidden, "above it"},
      {{-10, 10, -10, 10}, TFillFit::Polygon, "across a corner"},
      {{-1, 300, -1, 300}, TFillFit::Polygon, "around the window"},
      {{50, 53, 50, 52}, TFillFit::Marker, "3 x 2 pixels, centre inside"},
      {{-2.5, 0.5, 50, 52}, TFillFit::Hidden, "3 x 2 pixels, centre outside"},
      {{198.5, 201.5, 99, 101}, TFillFit::Marker, "3 x 2 pixels, centre on the corner"},
      {{50, 53, 50, 60}, TFillFit::Polygon, "3 x 10 pixels"},
      {{50, 60, 50, 53}, TFillFit::Polygon, "10 x 3 pixels"},
  };
  for (const Case& k : cases) EXPECT_EQ(FitFillPolygon(w, k.e), k.fit) << k.what;
  // The marker: 4 x 4 pixels around the centre's device point.
  EXPECT_EQ(FillMarkerRect(dim, FillExtentCentre({50, 54, 50, 52})), (platform::TGdiRect{50, 47, 54, 51}));
}

// Every point of the clipped ring within the clip lines.
void ExpectWithinClipLines(const TFillClipper& c, const TFillWindow& w) {
  for (const TRealPoint& p : c.Clipped()) {
    EXPECT_GE(p.Y, w.ClipMinY - 1e-9);
    EXPECT_LE(p.Y, w.ClipMaxY + 1e-9);
    EXPECT_GE(p.X, w.ClipMinX - 1e-9);
    EXPECT_LE(p.X, w.ClipMaxX + 1e-9);
  }
}

TEST(FillClip, ARingAcrossTheWindowEdgeEndsOnePixelOutside) {
  const TWindowDim dim = MakeDim(0, 0, 100, 200, 200, 100);
  const TFillWindow w = ClipWindow(dim);
  // A closed square across the left edge (Y = 0).
  const std::vector<TFillPoint> ring = {{-50, 20}, {50, 20}, {50, 60}, {-50, 60}, {-50, 20}};
  TFillClipper c(ring.size());
  ASSERT_TRUE(c.Clip(w, std::span<const TFillPoint>(ring)));
  const std::vector<TRealPoint> expected = {{20, -1}, {20, 50}, {60, 50}, {60, -1}};
  EXPECT_EQ(c.Clipped(), expected);
  const auto device = c.ToDevice(dim);
  ASSERT_EQ(device.size(), 4u);
  EXPECT_EQ(device[0], (platform::TGdiPoint{-1, 80}));
  EXPECT_EQ(device[2], (platform::TGdiPoint{50, 40}));

  // Wholly inside: the ring as it is, with its closing point.
  const std::vector<TFillPoint> inside = {{10, 10}, {20, 10}, {20, 20}, {10, 10}};
  ASSERT_TRUE(c.Clip(w, std::span<const TFillPoint>(inside)));
  EXPECT_EQ(c.Clipped().size(), 4u);
  // Wholly outside one side: nothing left.
  const std::vector<TFillPoint> outside = {{300, 10}, {320, 10}, {320, 20}, {300, 10}};
  ASSERT_TRUE(c.Clip(w, std::span<const TFillPoint>(outside)));
  EXPECT_TRUE(c.Clipped().empty());
}

// A star polygon {13/5} drawn around the window: every one of its edges
// crosses the window, and the clipped ring holds more than twice its points.
// The buffers made for twice the largest count grow instead of being written
// beyond (AddressSanitizer watches).
std::vector<TFillPoint> Star() {
  std::vector<TFillPoint> star;
  const int n = 13;
  for (int k = 0; k <= n; ++k) {
    const double a = 0.55 + 2 * std::numbers::pi * ((k * 5) % n) / n;
    star.push_back({50 + 150 * std::sin(a), 50 + 150 * std::cos(a)});
  }
  return star;
}

TEST(FillClip, AStarNeedingMoreThanTwiceItsPointsGrowsTheBuffers) {
  const TWindowDim dim = MakeDim(0, 0, 100, 100, 100, 100);
  const TFillWindow w = ClipWindow(dim);
  const std::vector<TFillPoint> star = Star();
  TFillClipper c(star.size());
  ASSERT_TRUE(c.Clip(w, std::span<const TFillPoint>(star)));
  EXPECT_GT(c.Clipped().size(), 2 * star.size());
  ExpectWithinClipLines(c, w);
  EXPECT_EQ(c.ToDevice(dim).size(), c.Clipped().size());
}

TEST(FillClip, ACrossingThatCannotBeComputedLeavesThePolygonUndrawn) {
  const TWindowDim dim = MakeDim(0, 0, 100, 200, 200, 100);
  const TFillWindow w = ClipWindow(dim);
  // Both edges cross min Y within 1e-10 of each other.
  const std::vector<TFillPoint> ring = {{-1e-11, 10}, {0, 50}, {50, 50}, {-1e-11, 10}};
  TFillClipper c(ring.size());
  EXPECT_FALSE(c.Clip(w, std::span<const TFillPoint>(ring)));
  // The same at the other edges, in the later stages.
  const std::vector<TFillPoint> top = {{10, 100 + 1e-11}, {50, 100}, {50, 50}, {10, 100 + 1e-11}};
  EXPECT_FALSE(c.Clip(w, std::span<const TFillPoint>(top)));
}

}  // namespace
