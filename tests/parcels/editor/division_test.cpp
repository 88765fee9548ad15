// The geometry of dividing a parcel by a line parallel to a base line: the
// supporting lines on the base line's side, the crossings of a dividing line
// with the boundary (through a vertex, along a side, more than two), the
// piece cut off, the bisection by area and the line at a width, and the
// refusals of shapes and base lines that give no division.
#include "parcels/editor/division.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cadbase/scalecorrection.h"
#include "foundation/geometry/planegeom.h"
#include "parcels/editor/division_rings.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace division_test {

constexpr std::int32_t kPrecision = 100;  // two decimals

using division_rings::Rectangle;
using division_rings::Ring;

// X of a line A*X + C = 0 (B = 0).
double LineX(const TLineEquation& L) { return -L.C / L.A; }

void ExpectCrossing(const TDivisionEnd& End, std::int32_t Segment, double X, double Y, const TDivSegment& Crossed) {
  EXPECT_EQ(End.Segment, Segment);
  EXPECT_FALSE(End.AtVertex);
  EXPECT_EQ(End.X, X);
  EXPECT_EQ(End.Y, Y);
  EXPECT_EQ(End.X1, Crossed.X1);
  EXPECT_EQ(End.Y1, Crossed.Y1);
  EXPECT_EQ(End.X2, Crossed.X2);
  EXPECT_EQ(End.Y2, Crossed.Y2);
}

TEST(DivisionGeometry, QuarterOfTheRectangleByAreaLiesAtFiveFromTheBaseLine) {
  const std::vector<TDivSegment> rect = Rectangle();
  const double total = PieceArea(rect, 0, kPrecision);
  ASSERT_EQ(total, 800.0);
  TDivLines lines;
  TDivisionEnd first, second;
  const double area =
      DivideLotByArea(rect, 0, 0, 0, 40, RoundToPrecision(25 * total * 0.01, kPrecision), 0, kPrecision, lines,
                      first, second);
  EXPECT_EQ(area, 200.0);
  EXPECT_EQ(lines.Div.B, 0.0);
  EXPECT_DOUBLE_EQ(LineX(lines.Div), 5.0);
  // The bisection works on the boundary started at the near vertex (0, 0):
  // the line crosses the side at Y = 40 and the side at Y = 0.
  ExpectCrossing(first, 2, 5, 40, TDivSegment{0, 40, 20, 40});
  ExpectCrossing(second, 4, 5, 0, TDivSegment{20, 0, 0, 0});
}

TEST(DivisionGeometry, TheBaseLineOnTheFarSideTurnsTheSupportingLinesRound) {
  // The same quarter measured from the side X = 20.
  TDivLines lines;
  TDivisionEnd first, second;
  const double area = DivideLotByArea(Rectangle(), 20, 0, 20, 40, 200, 0, kPrecision, lines, first, second);
  EXPECT_EQ(area, 200.0);
  EXPECT_DOUBLE_EQ(LineX(lines.Div), 15.0);
  EXPECT_EQ(first.X, 15.0);
  EXPECT_EQ(second.X, 15.0);
}

TEST(DivisionGeometry, TheBisectionReachesAnAreaAcrossAnObliqueDirection) {
  // A base line at 45 degrees: the dividing line stays parallel to it and
  // the piece on its side has about the area asked for. The crossings are
  // rounded to the precision, so the areas the line can give come in steps
  // (here up to a fifth of a square metre); the bisection ends on the step
  // nearest the target.
  const std::vector<TDivSegment> rect = Rectangle();
  TDivLines probe;
  const std::vector<TDivSegment> rotated = RotateToStart(rect, FindExtremeLines(rect, -10, 0, 0, 10, probe));
  for (const double target : {100.0, 296.0, 555.55}) {
    TDivLines lines;
    TDivisionEnd first, second;
    const double area = DivideLotByArea(rect, -10, 0, 0, 10, target, 0, kPrecision, lines, first, second);
    EXPECT_NEAR(area, target, 0.2);
    EXPECT_EQ(area, PieceArea(BuildPiece(rotated, first, second), 0, kPrecision));
    TLineEquation base;
    CalculateLine(base, -10, 0, 0, 10);
    EXPECT_EQ(lines.Div.A, base.A);
    EXPECT_EQ(lines.Div.B, base.B);
    EXPECT_NEAR(lines.Div.A * first.X + lines.Div.B * first.Y + lines.Div.C, 0, 0.02 * std::hypot(base.A, base.B));
    EXPECT_NEAR(lines.Div.A * second.X + lines.Div.B * second.Y + lines.Div.C, 0,
                0.02 * std::hypot(base.A, base.B));
  }
}

TEST(DivisionGeometry, TheAreaEndsAtTheRoundedPositionNearestTheTarget) {
  // The parcel 0012-106 of the example set: 24.89 by 234, with a vertex
  // halfway along each long side, divided along its west side. The
  // crossings are rounded to 0.01, so the dividing line, 234 long, moves in
  // steps of 2.34 m2: 1747.28 asked can give 1745.64 or 1747.98. Passes
  // that agree used to end the bisection on either, up to a whole step
  // away; the nearest step is taken now, within half a step.
  const std::vector<TDivSegment> lot = Ring({{5601317.29, 5823664},
                                             {5601317.29, 5823500},
                                             {5601342.18, 5823500},
                                             {5601342.18, 5823664},
                                             {5601342.18, 5823734},
                                             {5601317.29, 5823734}});
  const double x = 5601317.29;
  TDivLines probe;
  const std::vector<TDivSegment> rotated = RotateToStart(lot, FindExtremeLines(lot, x, 5823664, x, 5823500, probe));
  for (double target = 1740.05; target < 1760; target += 0.37) {
    SCOPED_TRACE(target);
    TDivLines lines;
    TDivisionEnd first, second;
    const double area = DivideLotByArea(lot, x, 5823664, x, 5823500, target, 0, kPrecision, lines, first, second);
    EXPECT_EQ(area, PieceArea(BuildPiece(rotated, first, second), 0, kPrecision));
    const double length = std::hypot(second.X - first.X, second.Y - first.Y);
    EXPECT_NEAR(length, 234, 1e-6);
    EXPECT_LE(std::fabs(area - target), 0.5 * length / kPrecision + 0.5 / kPrecision);
    // The line one rounding step nearer or farther gives no nearer area.
    for (const double step : {-1.0 / kPrecision, 1.0 / kPrecision}) {
      TDivisionEnd a = first, b = second;
      a.X = RoundToPrecision(a.X + step, kPrecision);
      b.X = RoundToPrecision(b.X + step, kPrecision);
      EXPECT_GE(std::fabs(PieceArea(BuildPiece(rotated, a, b), 0, kPrecision) - target), std::fabs(area - target))
          << "a step of " << step;
    }
  }
  TDivLines lines;
  TDivisionEnd first, second;
  EXPECT_EQ(DivideLotByArea(lot, x, 5823664, x, 5823500, 1747.28, 0, kPrecision, lines, first, second), 1747.98);
  EXPECT_EQ(first.X, 5601324.76);
  EXPECT_EQ(second.X, 5601324.76);
}

TEST(DivisionGeometry, WidthsOfTheRectangle) {
  const std::vector<TDivSegment> rect = Rectangle();
  TDivLines lines;
  EXPECT_EQ(FindExtremeLines(rect, 0, 0, 0, 40, lines), 1);
  // 30 and 20 are not below the width (the window refuses them); 5 gives
  // the line the quarter by area gives.
  EXPECT_EQ(LotWidth(lines), 20.0);
  PlaceAtWidth(lines, 5);
  EXPECT_DOUBLE_EQ(LineX(lines.Div), 5.0);
  TDivisionEnd first, second;
  CutPolygon(rect, lines.Div, kPrecision, first, second);
  ExpectCrossing(first, 2, 5, 40, TDivSegment{0, 40, 20, 40});
  ExpectCrossing(second, 4, 5, 0, TDivSegment{20, 0, 0, 0});

  // Measured from the far side the line moves the other way.
  TDivLines far;
  FindExtremeLines(rect, 20, 0, 20, 40, far);
  EXPECT_EQ(LotWidth(far), 20.0);
  PlaceAtWidth(far, 5);
  EXPECT_DOUBLE_EQ(LineX(far.Div), 15.0);
}

TEST(DivisionGeometry, ALineThroughAVertexTakesThePointAsItIs) {
  // A pentagon whose top vertex (5, 45) lies on the line at width 5.
  const std::vector<TDivSegment> pentagon = Ring({{0, 0}, {0, 40}, {5, 45}, {20, 40}, {20, 0}});
  TDivLines lines;
  ASSERT_EQ(FindExtremeLines(pentagon, 0, 0, 0, 40, lines), 1);
  PlaceAtWidth(lines, 5);
  TDivisionEnd first, second;
  CutPolygon(pentagon, lines.Div, kPrecision, first, second);
  EXPECT_EQ(first.Segment, 2);
  EXPECT_TRUE(first.AtVertex);
  EXPECT_EQ(first.X, 5.0);
  EXPECT_EQ(first.Y, 45.0);
  // No connection to split there.
  EXPECT_EQ(first.X1, 0.0);
  EXPECT_EQ(first.Y1, 0.0);
  EXPECT_EQ(first.X2, 0.0);
  EXPECT_EQ(first.Y2, 0.0);
  ExpectCrossing(second, 5, 5, 0, TDivSegment{20, 0, 0, 0});

  // The piece on the base line's side runs through the vertex.
  const std::vector<TDivSegment> piece = BuildPiece(pentagon, first, second);
  ASSERT_EQ(piece.size(), 4u);
  EXPECT_EQ(PieceArea(piece, 0, kPrecision), 5 * 40 + 5 * 5 / 2.0);
}

TEST(DivisionGeometry, ALineAlongASide) {
  // A notch cut in from the side X = 20: the line X = 10 crosses the top,
  // takes the vertex where it meets the notch's side (10, 30) to (10, 20),
  // and crosses the bottom: three ends, refused.
  const std::vector<TDivSegment> shape =
      Ring({{0, 0}, {0, 40}, {20, 40}, {20, 30}, {10, 30}, {10, 20}, {20, 20}, {20, 0}});
  TLineEquation line{-40, 0, 400};  // X = 10
  TDivisionEnd first, second;
  EXPECT_THROW(CutPolygon(shape, line, kPrecision, first, second), EDivLotError);
  // A step: the line takes the vertex where it meets the side, passes the
  // side it runs along and the segment leaving it, and crosses the bottom.
  const std::vector<TDivSegment> step = Ring({{0, 0}, {0, 40}, {10, 40}, {10, 20}, {20, 20}, {20, 0}});
  CutPolygon(step, line, kPrecision, first, second);
  EXPECT_EQ(first.Segment, 2);
  EXPECT_TRUE(first.AtVertex);
  EXPECT_EQ(first.X, 10.0);
  EXPECT_EQ(first.Y, 40.0);
  ExpectCrossing(second, 6, 10, 0, TDivSegment{20, 0, 0, 0});
}

TEST(DivisionGeometry, RefusedShapesAndLines) {
  TDivLines lines;
  TDivisionEnd first, second;
  // An L across its arms: the first line the bisection tries crosses the
  // boundary four times, though the line of the area asked for would cross
  // it twice.
  const std::vector<TDivSegment> ell = Ring({{0, 0}, {0, 40}, {10, 40}, {10, 10}, {40, 10}, {40, 0}});
  EXPECT_THROW(DivideLotByArea(ell, 100, 0, 0, 100, 650, 0, kPrecision, lines, first, second), EDivLotError);
  // A line beside the parcel meets it nowhere.
  EXPECT_THROW(CutPolygon(Rectangle(), TLineEquation{-40, 0, 1200}, kPrecision, first, second), EDivLotError);
  // A base line of one point gives no direction: a geometry error, no crash.
  EXPECT_THROW(FindExtremeLines(Rectangle(), 5, 5, 5, 5, lines), EGeometryError);
  EXPECT_THROW(DivideLotByArea(Rectangle(), 5, 5, 5, 5, 200, 0, kPrecision, lines, first, second), EGeometryError);
  // A boundary with no extent across the direction.
  const std::vector<TDivSegment> flat = Ring({{0, 0}, {0, 10}, {0, 20}});
  EXPECT_THROW(FindExtremeLines(flat, 0, 0, 0, 40, lines), EDivLotError);
  EXPECT_THROW(FindExtremeLines({}, 0, 0, 0, 40, lines), EDivLotError);
}

TEST(DivisionGeometry, ClosedBoundaries) {
  EXPECT_TRUE(ClosedBoundary(Rectangle()));
  std::vector<TDivSegment> gap = Rectangle();
  gap[2].X1 = 20.001;
  EXPECT_FALSE(ClosedBoundary(gap));
  std::vector<TDivSegment> open = Rectangle();
  open.pop_back();
  EXPECT_FALSE(ClosedBoundary(open));
  EXPECT_FALSE(ClosedBoundary(Ring({{0, 0}, {0, 10}})));
}

TEST(DivisionGeometry, AreasAndRounding) {
  // Half away from zero at the precision.
  EXPECT_EQ(RoundToPrecision(2.345, 100), 2.35);
  EXPECT_EQ(RoundToPrecision(-2.345, 100), -2.35);
  EXPECT_EQ(RoundToPrecision(0.004, 100), 0.0);
  // The area of either orientation, and the zone's correction reducing it.
  const std::vector<TDivSegment> rect = Rectangle();
  const std::vector<TDivSegment> reversed = Ring({{20, 0}, {20, 40}, {0, 40}, {0, 0}});
  EXPECT_EQ(PieceArea(reversed, 0, kPrecision), 800.0);
  std::vector<TDivSegment> far = rect;
  for (TDivSegment& s : far) {
    s.X1 += 5'700'000;
    s.X2 += 5'700'000;
    s.Y1 += 7'600'000;
    s.Y2 += 7'600'000;
  }
  // The correction is taken at the mean of the corners (the ring's closing
  // repeat left out).
  const double corrected = PieceArea(far, 4, kPrecision);
  EXPECT_LT(corrected, 800.0);
  EXPECT_EQ(corrected, RoundToPrecision(CorrectArea(4, 800, 5'700'010, 7'600'020), kPrecision));
}

}  // namespace division_test
