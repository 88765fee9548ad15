/*
 * Checks the plane geometry helpers for points, rectangles, affine matrices, lines and number text
 * against results worked out by hand. X points up and Y to the right, which decides what clockwise
 * and right-hand side mean in the expected values. Several cases use coordinates of millions,
 * where a formula that loses digits shows an error above the tolerance. The circle and
 * line-crossing tests also check that a failed call leaves its output argument as it was. The
 * tests share no state and can run in any order.
 */
#include "foundation/geometry/realgeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/errors.h"

namespace {

// The allowed difference grows with the coordinate: at 1000000 a shift of 1e-9 is one part in 1e15
// and passes, while 1e-7, one part in 1e13, does not. There is no absolute floor, so even 1e-300
// differs from 0.
TEST(RealPointTest, SameRealPointToleranceIsRelative) {
  EXPECT_TRUE(SameRealPoint(RealPoint(1000000, 5000000), RealPoint(1000000 + 1e-9, 5000000)));
  EXPECT_FALSE(SameRealPoint(RealPoint(1000000, 5000000), RealPoint(1000000 + 1e-7, 5000000)));
  EXPECT_FALSE(SameRealPoint(RealPoint(0, 0), RealPoint(1e-300, 0)));
  EXPECT_TRUE(SameRealPoint(RealPoint(0, 0), RealPoint(0, 0)));
}

TEST(RealPointTest, CompareRealPointsOrdersByXThenY) {
  EXPECT_EQ(CompareRealPoints(RealPoint(1, 5), RealPoint(2, 0)), -1);
  EXPECT_EQ(CompareRealPoints(RealPoint(2, 0), RealPoint(1, 5)), 1);
  EXPECT_EQ(CompareRealPoints(RealPoint(2, 0), RealPoint(2, 1)), -1);
  EXPECT_EQ(CompareRealPoints(RealPoint(2, 1), RealPoint(2, 0)), 1);
  EXPECT_EQ(CompareRealPoints(RealPoint(3, 4), RealPoint(3, 4)), 0);
  // X differs by 1e-9 but counts as equal, as in SameRealPoint, so the decision passes on to Y.
  EXPECT_EQ(CompareRealPoints(RealPoint(1e6, 1e6), RealPoint(1e6 + 1e-9, 1e6)), 0);
}

TEST(RealPointTest, PerpendicularFoot) {
  const TRealPoint p = RealPoint(3, 4);
  // The second argument is a direction, not a second point of the line.
  EXPECT_EQ(PerpendicularFoot(RealPoint(0, 0), RealPoint(0, 1), p), RealPoint(0, 4));
  EXPECT_EQ(PerpendicularFoot(RealPoint(0, 0), RealPoint(1, 0), p), RealPoint(3, 0));
  // A zero direction defines no line; the base point comes back instead of a quotient by zero.
  EXPECT_EQ(PerpendicularFoot(RealPoint(0, 0), RealPoint(0, 0), p), RealPoint(0, 0));
  // Diagonal line through (1, 1): the foot of (3, 1) is (2, 2).
  const TRealPoint f = PerpendicularFoot(RealPoint(1, 1), RealPoint(2, 2), RealPoint(3, 1));
  EXPECT_NEAR(f.X, 2.0, 1e-12);
  EXPECT_NEAR(f.Y, 2.0, 1e-12);
  // Map coordinates of hundreds of kilometres keep their precision.
  const TRealPoint g = PerpendicularFoot(RealPoint(5500000, 7400000), RealPoint(1, 1),
                                         RealPoint(5500002, 7400000));
  // From the base point to the third argument is (2, 0); along (1, 1) that is a step of 2 / 2 = 1,
  // so the foot lies one unit further on both axes.
  EXPECT_NEAR(g.X, 5500001, 1e-6);
  EXPECT_NEAR(g.Y, 7400001, 1e-6);
}

TEST(RealPointTest, PerpendicularFootOfNearlyVerticalDirectionAtMapCoordinatesStaysExact) {
  // A direction almost along world Y: solving the line equation for Y would
  // divide by the tiny X component and lose millimetres at these coordinates.
  const TRealPoint L = RealPoint(5500000.0, 7400000.0);
  const TRealPoint D = RealPoint(0.000001, 100.0);
  const TRealPoint P = RealPoint(5500003.0, 7400050.0);
  // P - L is (3, 50), so the step along D is about 5000 / 10000 = 0.5, which adds 0.0000005 to X
  // and 50 to Y.
  const TRealPoint f = PerpendicularFoot(L, D, P);
  // The foot lies on the line and P - f is perpendicular to D.
  EXPECT_NEAR(f.X, 5500000.0000005, 1e-7);
  EXPECT_NEAR(f.Y, 7400050.0, 1e-7);
}

TEST(RealPointTest, CircleCenterThroughTwoPoints) {
  TRealPoint c{99, 99};
  // The chord is 2 long, so radius 1 is the smallest that fits and the centre falls on the chord's
  // midpoint (0, 1).
  ASSERT_TRUE(CircleCenterThroughTwoPoints(RealPoint(0, 0), RealPoint(0, 2), 1.0, c));
  EXPECT_NEAR(c.X, 0.0, 0.01);
  EXPECT_NEAR(c.Y, 1.0, 0.01);

  // The centre lies to the right of P1 -> P2 as seen with X up, Y right:
  // going along +Y (rightwards), right is -X (down).
  ASSERT_TRUE(CircleCenterThroughTwoPoints(RealPoint(0, 0), RealPoint(0, 2), 5.0, c));
  EXPECT_LT(c.X, 0.0);
  // By Pythagoras the centre is sqrt(r * r - 1) from the midpoint, about 4.899; the added 0.0001
  // changes this by only 1e-5, well inside the tolerance.
  EXPECT_NEAR(std::hypot(c.X, c.Y - 1.0), std::sqrt(25.0001 - 1.0), 1e-3);
  // Swapping the ends reverses the direction of travel, so the centre moves to the other side.
  ASSERT_TRUE(CircleCenterThroughTwoPoints(RealPoint(0, 2), RealPoint(0, 0), 5.0, c));
  EXPECT_GT(c.X, 0.0);

  // Two ways to fail: a radius of 0.9 cannot span a half chord of 1, and coincident points give no
  // chord direction. Neither may write to c.
  c = RealPoint(99, 99);
  EXPECT_FALSE(CircleCenterThroughTwoPoints(RealPoint(0, 0), RealPoint(0, 2), 0.9, c));
  EXPECT_FALSE(CircleCenterThroughTwoPoints(RealPoint(1, 1), RealPoint(1, 1), 3.0, c));
  EXPECT_EQ(c, RealPoint(99, 99));
}

TEST(RealPointTest, ClockwiseAngle) {
  EXPECT_DOUBLE_EQ(static_cast<double>(ClockwiseAngle(1, 0)), 1.5 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(static_cast<double>(ClockwiseAngle(0, 1)), 0.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(ClockwiseAngle(-1, 0)), 0.5 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(static_cast<double>(ClockwiseAngle(0, -1)), std::numbers::pi);
  EXPECT_DOUBLE_EQ(static_cast<double>(ClockwiseAngle(0, 0)), 0.5 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(static_cast<double>(ClockwiseAngle(1, 1)), 1.75 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(static_cast<double>(ClockwiseAngle(-1, 1)), 0.25 * std::numbers::pi);
}

TEST(RealRectTest, BuildingAndArithmetic) {
  EXPECT_EQ(RealRect(5, 1, 2, 7), (TRealRect{2, 1, 5, 7}));

  // Brace initialisation keeps the values as given, while RealRect sorts them, so this rectangle
  // starts reversed on both axes.
  TRealRect r{5, 7, 2, 1};
  NormalizeRealRect(r);
  EXPECT_EQ(r, (TRealRect{2, 1, 5, 7}));

  const TRealRect a{0, 0, 10, 10};
  const TRealRect b{5, -5, 20, 8};
  EXPECT_EQ(UnionRealRect(a, b), (TRealRect{0, -5, 20, 10}));
  EXPECT_EQ(IntersectRealRect(a, b), (TRealRect{5, 0, 10, 8}));
  EXPECT_TRUE(IsEmptyRealRect(IntersectRealRect(a, TRealRect{20, 20, 30, 30})));
  EXPECT_TRUE(IsEmptyRealRect(IntersectRealRect(a, TRealRect{10, 0, 20, 10})));  // edge only

  EXPECT_EQ(OffsetRealRect(a, RealPoint(1, -2)), (TRealRect{1, -2, 11, 8}));
  TRealRect g = a;
  InflateRealRect(g, 1, 2);
  EXPECT_EQ(g, (TRealRect{-1, -2, 11, 12}));
  // g is 12 by 14 here, and both sides move in, so 6 and 7 shrink it to the single point (5, 5),
  // which counts as empty.
  InflateRealRect(g, -6, -7);
  EXPECT_TRUE(IsEmptyRealRect(g));
}

// A coordinate that is no number does not spread into a rectangle built or
// widened with it (as std::fmin and std::fmax): the number wins.
TEST(RealRectTest, NotANumberGivesWayToTheNumber) {
  const double nan = std::nan("");
  EXPECT_EQ(RealRect(nan, 1, 3, nan), (TRealRect{3, 1, 3, 1}));
  EXPECT_EQ(RealRect(3, nan, nan, 1), (TRealRect{3, 1, 3, 1}));
  // With no number on an axis there is nothing to prefer, so NaN stays. It never equals itself,
  // hence isnan instead of a comparison.
  const TRealRect r = RealRect(nan, nan, nan, nan);
  EXPECT_TRUE(std::isnan(r.Left) && std::isnan(r.Top) && std::isnan(r.Right) && std::isnan(r.Bottom));
  EXPECT_EQ(UnionRealRect(TRealRect{nan, 0, nan, 5}, TRealRect{1, nan, 4, nan}), (TRealRect{1, 0, 4, 5}));
  EXPECT_EQ(UnionRealRect(TRealRect{1, 0, 4, 5}, TRealRect{nan, nan, nan, nan}), (TRealRect{1, 0, 4, 5}));
}

TEST(RealRectTest, EmptinessAndContainment) {
  EXPECT_TRUE(IsEmptyRealRect(TRealRect{0, 0, 0, 5}));
  EXPECT_TRUE(IsEmptyRealRect(TRealRect{0, 0, 5, 0}));
  EXPECT_TRUE(IsEmptyRealRect(TRealRect{5, 0, 0, 5}));
  EXPECT_FALSE(IsEmptyRealRect(TRealRect{0, 0, 5, 5}));

  const TRealRect r{0, 0, 10, 10};
  // Points on the border belong to the rectangle, with no tolerance beyond it.
  EXPECT_TRUE(RealRectContainsPoint(r, RealPoint(10, 5)));
  EXPECT_TRUE(RealRectContainsPoint(r, RealPoint(0, 0)));
  EXPECT_TRUE(RealRectContainsPoint(r, RealPoint(5, 5)));
  EXPECT_FALSE(RealRectContainsPoint(r, RealPoint(10.0001, 5)));
  EXPECT_FALSE(RealRectContainsPoint(r, RealPoint(5, -0.0001)));
}

TEST(RealRectTest, ClipRealSegment) {
  const TRealRect r{0, 0, 10, 10};
  struct Case {
    TRealPoint p1, p2;
    bool inside;
    TRealPoint q1, q2;
  };
  // The clipped ends keep their order. In the corner case the segment follows Y = X + 10 and meets
  // the square only at (0, 10), so both ends collapse onto that point and the result is still
  // true.
  const Case cases[] = {
      {{-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},
      {{5, -10}, {5, 20}, true, {5, 0}, {5, 10}},
      {{2, 3}, {4, 5}, true, {2, 3}, {4, 5}},
      {{-5, 5}, {5, 15}, true, {0, 10}, {0, 10}},  // touches the corner
      {{-10, 0}, {20, 0}, true, {0, 0}, {10, 0}},   // along the border
      {{-5, -5}, {15, 15}, true, {0, 0}, {10, 10}},
  };
  for (const Case& c : cases) {
    TRealPoint p1 = c.p1, p2 = c.p2;
    ASSERT_EQ(ClipRealSegment(p1, p2, r), c.inside) << c.p1.X << "," << c.p1.Y;
    EXPECT_NEAR(p1.X, c.q1.X, 1e-12);
    EXPECT_NEAR(p1.Y, c.q1.Y, 1e-12);
    EXPECT_NEAR(p2.X, c.q2.X, 1e-12);
    EXPECT_NEAR(p2.Y, c.q2.Y, 1e-12);
  }
  // The first two lie wholly beyond one side. The third follows Y = X + 11, so it is already at 11
  // when it reaches X = 0.
  const TRealPoint outside[][2] = {
      {{-10, -5}, {-1, 20}},
      {{11, 0}, {20, 10}},
      {{-5, 6}, {6, 17}},  // passes the corner outside
  };
  for (const auto& s : outside) {
    TRealPoint p1 = s[0], p2 = s[1];
    EXPECT_FALSE(ClipRealSegment(p1, p2, r)) << s[0].X << "," << s[0].Y;
  }
}

TEST(RealRectTest, ClipRealSegmentEndsOnUnnormalisedRectangle) {
  // Such a rectangle contains no point; the clipping must still end.
  TRealPoint p1{-5, 5}, p2{15, 5};
  // Left is 10 and Right is 0, so each X is below the one or above the other, and moving an end to
  // one side puts it outside the other.
  EXPECT_FALSE(ClipRealSegment(p1, p2, TRealRect{10, 0, 0, 10}));
}

TEST(AffineMatrixTest, TransformPointAndVector) {
  const TAffineMatrix m{2, 1, 10, -1, 3, -4, 1};
  // X is 2 * 1 + 1 * 2 + 10 = 14 and Y is -1 * 1 + 3 * 2 - 4 = 1. The vector below leaves out the
  // shifts 10 and -4 and gives (4, 5).
  EXPECT_EQ(AffineTransformPoint(m, RealPoint(1, 2)), RealPoint(14, 1));
  const TSingleVector v = AffineTransformVectorS(m, TSingleVector{1, 2});
  EXPECT_FLOAT_EQ(v.X, 4.0f);
  EXPECT_FLOAT_EQ(v.Y, 5.0f);
}

TEST(AffineMatrixTest, TransformAngle) {
  const double phi = 0.7;
  const double angle = 0.3;
  const double c = std::cos(phi), s = std::sin(phi);
  for (double scale : {1.0, 2.5}) {
    // The scale multiplies all four direction terms alike, so it must not affect the angle.
    const TAffineMatrix rot{scale * c, -scale * s, 5, scale * s, scale * c, 7, scale};
    EXPECT_NEAR(TransformAngle(rot, angle), angle + phi, 1e-12);
  }
  const TAffineMatrix mirror{1, 0, 0, 0, -1, 0, 1};
  // Flipping Y gives pi - angle because angles count from the Y axis; counted from X the result
  // would be -angle.
  EXPECT_NEAR(TransformAngle(mirror, angle), std::numbers::pi - angle, 1e-12);
  // The default matrix acts as the identity, and a negative angle is not brought into the range
  // from 0 to 2 pi.
  EXPECT_NEAR(TransformAngle(TAffineMatrix{}, -2.0), -2.0, 1e-12);
}

TEST(AffineMatrixTest, InvertAffineMatrix) {
  // X = 2x + 10 solves to x = 0.5X - 5, and Y = 2y - 4 to y = 0.5Y + 2; the scale 2 becomes 0.5.
  const TAffineMatrix r = InvertAffineMatrix(TAffineMatrix{2, 0, 10, 0, 2, -4, 2});
  EXPECT_DOUBLE_EQ(r.a, 0.5);
  EXPECT_DOUBLE_EQ(r.b, 0);
  EXPECT_DOUBLE_EQ(r.c, -5);
  EXPECT_DOUBLE_EQ(r.d, 0);
  EXPECT_DOUBLE_EQ(r.e, 0.5);
  EXPECT_DOUBLE_EQ(r.f, 2);
  EXPECT_DOUBLE_EQ(r.s, 0.5);

  // A general matrix: the inverse maps back.
  const TAffineMatrix m{0.8, -0.6, 5500000, 0.6, 0.8, 7400000, 1};
  const TAffineMatrix inv = InvertAffineMatrix(m);
  const TRealPoint back = AffineTransformPoint(inv, AffineTransformPoint(m, RealPoint(123.25, -77.5)));
  EXPECT_NEAR(back.X, 123.25, 1e-6);
  EXPECT_NEAR(back.Y, -77.5, 1e-6);
}

TEST(AffineMatrixTest, InvertSingularMatrixRaises) {
  try {
    // The determinant is 1 * 4 - 2 * 2 = 0. The try block is there so that the message can be
    // compared as well as the type.
    InvertAffineMatrix(TAffineMatrix{1, 2, 3, 2, 4, 6, 1});
    FAIL() << "no exception";
  } catch (const EInternalError& e) {
    EXPECT_STREQ(e.what(), "Macierz nieodwracalna");
  }
}

TEST(LineABCTest, IntersectLines) {
  const TRealPoint o = RealPoint(5500000, 7400000);
  // The diagonals of a square near o, relative to o.
  const TLineABC l1 = LineABC(RealPoint(5500000, 7400000), RealPoint(5500002, 7400002), o);
  const TLineABC l2 = LineABC(RealPoint(5500000, 7400002), RealPoint(5500002, 7400000), o);
  TRealPoint p{99, 99};
  // Both lines are built relative to o, so p comes out relative to o too, as (1, 1), and o is
  // added back below.
  ASSERT_EQ(IntersectLinesABC(l1, l2, p), lcCrossing);
  EXPECT_NEAR(p.X + o.X, 5500001, 1e-9);
  EXPECT_NEAR(p.Y + o.Y, 7400001, 1e-9);

  // A point on the line satisfies the equation relative to the origin.
  const TLineABC l = LineABC(RealPoint(1, 2), RealPoint(4, 6), RealPoint(1, 1));
  EXPECT_NEAR(static_cast<double>(l.A * (7 - 1) + l.B * (10 - 1) + l.C), 0.0, 1e-12);

  const TLineABC x1{1, 0, -1};
  const TLineABC x3{1, 0, -3};
  p = RealPoint(99, 99);
  EXPECT_EQ(IntersectLinesABC(x1, x3, p), lcParallel);
  EXPECT_EQ(IntersectLinesABC(x1, x1, p), lcSame);
  // Doubling all the coefficients describes the same line, so they must be compared by proportion.
  EXPECT_EQ(IntersectLinesABC(x1, TLineABC{2, 0, -2}, p), lcSame);
  EXPECT_EQ(p, RealPoint(99, 99));
}

TEST(FloatToTextTest, CompactFixedNotation) {
  // At most ten decimals are kept, rounded, and trailing zeros are dropped. A value that rounds to
  // zero loses its minus sign, so -1e-12 gives "0".
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {3, "3"},         {0.1, "0.1"},        {1.0 / 3.0, "0.3333333333"},
      {12.5, "12.5"},   {100, "100"},        {-0.25, "-0.25"},
      {0, "0"},         {-1e-12, "0"},       {5500000.125, "5500000.125"},
      {2.0 / 3.0, "0.6666666667"}, {1e-11, "0"}, {-1000, "-1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.v), c.text) << c.v;
  // The largest doubles fit too (309 digits, no decimals left).
  const std::string big = FloatToText(-1.7e308);
  EXPECT_EQ(big.size(), 310u);
  EXPECT_EQ(big.substr(0, 2), "-1");
  EXPECT_EQ(big.find('.'), std::string::npos);
}

}  // namespace
