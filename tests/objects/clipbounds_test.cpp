// The occlusion outlines on their boundaries: a text box whose inside edge
// a segment ends on leaves the segment whole, and the circle of a symbol
// keeps the ends that lie exactly on it, leaves a touching line whole and a
// line whose chord lies beyond the segment whole.
#include "objects/clipbounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The box from (0, 0): 10 along Y (the baseline), 4 up along X. Its edge
// through the corner along X (Y = 0) and its top edge (X = 4) count as
// inside, the other two as outside.
TEST(TextBoundsTest, AnEndOnTheBoxIsToldApartByWhichEndItIs) {
  const TTextBounds box(TOcclusionBox{TRealPoint{0, 0}, TRealPoint{0, 10}, TRealPoint{4, 0}});
  struct Row {
    const char* What;
    TRealEnds Seg;
    TCutResult Result;
    TRealEnds Cut;
  };
  const Row rows[] = {
      {"ending on the inside edge at Y = 0", {{{2, -5}, {2, 0}}}, TCutResult::OnePiece, {{{2, -5}, {2, 0}}}},
      {"starting on it", {{{2, 0}, {2, -5}}}, TCutResult::OnePiece, {{{2, 0}, {2, -5}}}},
      {"ending on the top edge", {{{8, 5}, {4, 5}}}, TCutResult::OnePiece, {{{8, 5}, {4, 5}}}},
      {"starting on it", {{{4, 5}, {8, 5}}}, TCutResult::OnePiece, {{{4, 5}, {8, 5}}}},
      {"ending on the outside edge at Y = 10", {{{2, 15}, {2, 10}}}, TCutResult::OnePiece, {{{2, 15}, {2, 10}}}},
      {"from the inside edge into the box", {{{2, 0}, {2, 4}}}, TCutResult::Hidden, {{{2, 0}, {2, 4}}}},
      {"from outside to its inside", {{{2, -5}, {2, 4}}}, TCutResult::OnePiece, {{{2, -5}, {2, 0}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    TRealEnds seg = r.Seg;
    TRealEnds second{};
    ASSERT_EQ(box.CutSegment(seg, second), r.Result);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(seg[i].X, r.Cut[i].X, 1e-9);
      EXPECT_NEAR(seg[i].Y, r.Cut[i].Y, 1e-9);
    }
  }
}

TEST(SymbolCircleBoundsTest, CutsThePartInsideTheCircle) {
  const TSymbolCircleBounds circle(TRealPoint{0, 0}, 5);
  const double h = 5 / std::sqrt(2.0);
  struct Row {
    const char* What;
    TRealEnds Seg;
    TCutResult Result;
    TRealEnds Cut;
    TRealEnds Second;  // checked for two pieces only
  };
  const Row rows[] = {
      {"through the centre", {{{0, -10}, {0, 10}}}, TCutResult::TwoPieces, {{{0, -10}, {0, -5}}}, {{{0, 5}, {0, 10}}}},
      {"the other way", {{{0, 10}, {0, -10}}}, TCutResult::TwoPieces, {{{0, 10}, {0, 5}}}, {{{0, -5}, {0, -10}}}},
      {"slanting through", {{{-10, -10}, {10, 10}}}, TCutResult::TwoPieces, {{{-10, -10}, {-h, -h}}},
       {{{h, h}, {10, 10}}}},
      {"starting inside", {{{0, 0}, {0, 10}}}, TCutResult::OnePiece, {{{0, 5}, {0, 10}}}, {}},
      {"ending inside", {{{-10, 1}, {0, 1}}}, TCutResult::OnePiece, {{{-10, 1}, {-std::sqrt(24.0), 1}}}, {}},
      {"wholly inside", {{{1, 1}, {2, -3}}}, TCutResult::Hidden, {{{1, 1}, {2, -3}}}, {}},
      {"a point inside", {{{1, 1}, {1, 1}}}, TCutResult::Hidden, {{{1, 1}, {1, 1}}}, {}},
      {"a point outside", {{{7, 1}, {7, 1}}}, TCutResult::OnePiece, {{{7, 1}, {7, 1}}}, {}},
      {"touching the circle", {{{5, -10}, {5, 10}}}, TCutResult::OnePiece, {{{5, -10}, {5, 10}}}, {}},
      {"passing by", {{{6, -10}, {6, 10}}}, TCutResult::OnePiece, {{{6, -10}, {6, 10}}}, {}},
      {"its line crosses beyond the second end", {{{-3, -20}, {-3, -6}}}, TCutResult::OnePiece,
       {{{-3, -20}, {-3, -6}}}, {}},
      {"its line crosses before the first end", {{{-20, 3}, {-8, 3}}}, TCutResult::OnePiece,
       {{{-20, 3}, {-8, 3}}}, {}},
      // Ends on the circle are outside: they stay as one-point pieces.
      {"from the circle inwards", {{{0, -5}, {0, 0}}}, TCutResult::OnePiece, {{{0, -5}, {0, -5}}}, {}},
      {"inwards to the circle", {{{0, 0}, {5, 0}}}, TCutResult::OnePiece, {{{5, 0}, {5, 0}}}, {}},
      {"a chord between two points of the circle", {{{-5, 0}, {5, 0}}}, TCutResult::TwoPieces,
       {{{-5, 0}, {-5, 0}}}, {{{5, 0}, {5, 0}}}},
      {"from the circle outwards", {{{0, 5}, {0, 10}}}, TCutResult::OnePiece, {{{0, 5}, {0, 10}}}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    TRealEnds seg = r.Seg;
    TRealEnds second{};
    ASSERT_EQ(circle.CutSegment(seg, second), r.Result);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(seg[i].X, r.Cut[i].X, 1e-9);
      EXPECT_NEAR(seg[i].Y, r.Cut[i].Y, 1e-9);
    }
    if (r.Result == TCutResult::TwoPieces) {
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(second[i].X, r.Second[i].X, 1e-9);
        EXPECT_NEAR(second[i].Y, r.Second[i].Y, 1e-9);
      }
    }
  }
}

TEST(SymbolCircleBoundsTest, AMeaninglessCircleHidesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TSymbolCircleBounds circles[] = {
      TSymbolCircleBounds(TRealPoint{0, 0}, 0),
      TSymbolCircleBounds(TRealPoint{0, 0}, -5),
      TSymbolCircleBounds(TRealPoint{0, 0}, nan),
      TSymbolCircleBounds(TRealPoint{nan, 0}, 5),
  };
  for (const TSymbolCircleBounds& circle : circles) {
    TRealEnds seg{TRealPoint{0, -1}, TRealPoint{0, 1}};
    TRealEnds second{};
    EXPECT_EQ(circle.CutSegment(seg, second), TCutResult::OnePiece);
    EXPECT_EQ(seg[0], (TRealPoint{0, -1}));
    EXPECT_EQ(seg[1], (TRealPoint{0, 1}));
  }
}

}  // namespace
