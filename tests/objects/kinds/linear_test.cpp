/*
 * Checks the geometry of a straight segment with numbers that can be worked out by hand:
 * distances, projection, picking, area, bounds, transformations and crossings. It then takes the
 * segment through its save record and back, and draws it on a bitmap whose pixels are read. A
 * small concrete subclass stands for the segment throughout, and it has to be registered with the
 * record reader before a record can be turned into an object. Several cases use coordinates in the
 * millions, where careless arithmetic would lose the small differences that matter.
 */
#include "objects/kinds/linear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/geometry/topology.h"
#include "objects/saverecord.h"
#include "objects/interfaces/viewi.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "objects/pixel_canvas.h"

namespace {

// The smallest concrete segment.
class TTestLinia : public TNELinia {
 public:
  using TNELinia::TNELinia;
  // The base constructor used here takes the ends in the plane only, so the heights are set
  // afterwards. The parameters hide the members of the same name, which is why this-> is needed.
  TTestLinia(double X1, double Y1, double X2, double Y2, float Z1, float Z2)
      : TNELinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2}) {
    this->Z1 = Z1;
    this->Z2 = Z2;
  }
  std::unique_ptr<TEGraphObj> CreateNew() const override { return std::make_unique<TTestLinia>(); }
};

TTestLinia Seg(double X1, double Y1, double X2, double Y2, float Z1 = 0, float Z2 = 0) {
  return TTestLinia(X1, Y1, X2, Y2, Z1, Z2);
}

// Registers the test segment as the reader's plain line for one test.
class ScopedLineClass {
 public:
  ScopedLineClass() {
    RegisterRecordClass(TRecordClass::DefSpecLinia,
                        [](const ObjectSaveRecord& Rec) { return std::make_unique<TTestLinia>(Rec); });
  }
  // Unregistering in the destructor also works when a failed ASSERT leaves the test early, so the
  // class does not stay registered for later tests.
  ~ScopedLineClass() { UnregisterRecordClass(TRecordClass::DefSpecLinia); }
};

// The point (20, 3) lies well past the end at (10, 0) but is still 3 away, since the line is taken
// as endless. A zero-length segment has no direction, so the distance to its point is used: from
// (1, 1) to (4, 5) it is 5.
TEST(TNELinia, DistanceMeasuresTheLineNotTheSegment) {
  const TTestLinia s = Seg(0, 0, 10, 0);
  const TTestLinia dot = Seg(1, 1, 1, 1);
  struct Case {
    const TTestLinia* L;
    TRealPoint P;
    double Expected;
  } cases[] = {
      {&s, {20, 3}, 3}, {&s, {-5, -3}, 3}, {&s, {4, 0}, 0}, {&dot, {1, 1}, 0}, {&dot, {4, 5}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.P.X << "," << c.P.Y);
    EXPECT_NEAR(c.L->DistanceTo(c.P, nullptr), c.Expected, 1e-12);
  }
  // Map coordinates of millions of units keep their millimetres.
  const TTestLinia far = Seg(5500000.0, 4500000.0, 5500100.0, 4500100.0);
  // The line runs at 45 degrees and the point is moved 0.001 along X, so the distance is 0.001
  // divided by the square root of 2.
  EXPECT_NEAR(far.DistanceTo(TRealPoint{5500050.001, 4500050.0}, nullptr), 0.001 / std::sqrt(2.0), 1e-9);
}

TEST(TNELinia, ProjectionStaysOnTheSegment) {
  const TTestLinia s = Seg(0, 0, 10, 0, 1.5f, 2.5f);
  struct Case {
    TRealPoint P;
    TPointRec Expected;
  } cases[] = {
      {{20, 3}, {10, 0, 2.5f}},  // beyond P2: P2 with Z2
      {{-5, 3}, {0, 0, 1.5f}},   // before P1: P1 with Z1
      {{4, 3}, {4, 0, 9.0f}},    // the foot, Z as the caller set it
      {{4, -3}, {4, 0, 9.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.P.X << "," << c.P.Y);
    // Z is preset to 9 to show whether the call writes it: beyond an end it takes that end's
    // height, and at a foot inside the segment it is left alone.
    TPointRec q{0, 0, 9.0f};
    s.ProjectPoint(c.P, nullptr, q);
    EXPECT_NEAR(q.X, c.Expected.X, 1e-12);
    EXPECT_NEAR(q.Y, c.Expected.Y, 1e-12);
    EXPECT_EQ(q.Z, c.Expected.Z);
  }
  TPointRec q{0, 0, 9.0f};
  // Without a direction to project on, the result is the single point itself.
  Seg(1, 1, 1, 1).ProjectPoint(TRealPoint{4, 5}, nullptr, q);
  EXPECT_EQ(q.X, 1);
  EXPECT_EQ(q.Y, 1);
}

// A segment almost parallel to the X axis of the map, in map coordinates: the
// foot in its middle must stay there, exactly placed, whichever way the tiny
// X difference points.
TEST(TNELinia, ProjectPointOnNearlyAxisParallelSegmentKeepsTheFoot) {
  // Near 5.5 million neighbouring doubles are about 9.3e-10 apart, so 1e-9 moves the end by just
  // one step. A foot worked out through a slope over such a difference could land far away; the
  // expected one is at Y 4500004, well inside the segment.
  for (const double dx : {1e-9, -1e-9, 0.0}) {
    SCOPED_TRACE(dx);
    const TTestLinia s = Seg(5500000.0, 4500000.0, 5500000.0 + dx, 4500010.0);
    TPointRec q{0, 0, 7.0f};
    s.ProjectPoint(TRealPoint{5500003.0, 4500004.0}, nullptr, q);
    EXPECT_NEAR(q.X, 5500000.0, 1e-6);
    EXPECT_NEAR(q.Y, 4500004.0, 1e-6);
    EXPECT_EQ(q.Z, 7.0f);
  }
}

// DistanceIfNear looks at the ends only and gives -1 when neither is in the box, while IsNear
// takes the whole segment into account. Once an end is in the box the plain distance is returned:
// (0.6, 0.8) gives 1.0, not the sum 1.4.
TEST(TNELinia, EndsByBoxAndByTaxicab) {
  const TTestLinia s = Seg(0, 0, 10, 0, 1, 2);
  const TRealPoint tol{1, 1};
  // The middle passes through the box, no end lies in it.
  EXPECT_EQ(s.DistanceIfNear(TRealPoint{5, 0.5}, tol), -1.0);
  EXPECT_TRUE(s.IsNear(TRealPoint{5, 0.5}, tol, nullptr));
  EXPECT_DOUBLE_EQ(s.DistanceIfNear(TRealPoint{0.6, 0.8}, tol), 1.0);
  EXPECT_DOUBLE_EQ(s.DistanceIfNear(TRealPoint{10, -1}, tol), 1.0);
  // Box border included; outside it nothing.
  EXPECT_TRUE(s.IsNear(TRealPoint{5, 1}, tol, nullptr));
  EXPECT_FALSE(s.IsNear(TRealPoint{5, 1.01}, tol, nullptr));
  // On the line's extension, but 1.5 past the end and so outside the tolerance of 1.
  EXPECT_FALSE(s.IsNear(TRealPoint{11.5, 0}, tol, nullptr));
  EXPECT_TRUE(Seg(3, 3, 3, 3).IsNear(TRealPoint{3.5, 2.5}, tol, nullptr));
  EXPECT_FALSE(Seg(3, 3, 3, 3).IsNear(TRealPoint{4.5, 3}, tol, nullptr));

  TPointRec q;
  // The nearer end is chosen by the sum of the X and Y differences. From (5, 7) both sums are 12
  // and the tie goes to P2; from (4.9, 7) they are 11.9 and 12.1, so P1 wins.
  s.NearestPoint(TRealPoint{5, 7}, q);  // halfway: P2
  EXPECT_EQ(q, (TPointRec{10, 0, 2}));
  EXPECT_EQ(s.NearestEndIndex(TRealPoint{5, 7}), 2);
  s.NearestPoint(TRealPoint{4.9, 7}, q);
  EXPECT_EQ(q, (TPointRec{0, 0, 1}));
  EXPECT_EQ(s.NearestEndIndex(TRealPoint{4.9, 7}), 1);
  EXPECT_EQ(s.EndPointIndex(TRealPoint{10, 0}), 2);
}

// Measures from the point towards growing Y until the segment is met, with -1 for no hit. At X 5
// the slope is at Y 2, so from Y -2 the distance is 4, while (10, 5) is already past it. On the
// upright segment the lower end counts as hit and the upper end does not, in whichever order the
// ends are given.
TEST(TNELinia, RayDistanceY) {
  const TTestLinia slope = Seg(0, 0, 10, 4);
  const TTestLinia upright = Seg(5, 3, 5, 1);  // constant X, ends in either order
  struct Case {
    const TTestLinia* L;
    TRealPoint P;
    double Expected;
  } cases[] = {
      {&slope, {5, -2}, 4},   {&slope, {11, 0}, -1},  {&slope, {0, 0}, 0},    {&slope, {10, 5}, -1},
      {&upright, {5, 2}, 0},  {&upright, {5, 3}, -1}, {&upright, {5, 0}, 1},  {&upright, {5, 1}, 0},
      {&upright, {4, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.P.X << "," << c.P.Y);
    EXPECT_NEAR(c.L->RayDistanceY(c.P), c.Expected, 1e-12);
  }
}

// A term is the area between the segment and the X direction through the reference point: 10 long
// and 2 away gives 20, and the opposite walking direction turns the sign.
TEST(TNELinia, AreaTermsSumToTheSignedArea) {
  EXPECT_EQ(Seg(0, 0, 10, 0).GetAreaTerm(true, TRealPoint{0, 0}), 0);
  EXPECT_EQ(Seg(0, 2, 10, 2).GetAreaTerm(true, TRealPoint{0, 0}), 20);
  EXPECT_EQ(Seg(0, 2, 10, 2).GetAreaTerm(false, TRealPoint{0, 0}), -20);
  // A 3 x 4 rectangle far from the origin, walked round in both directions.
  const double x = 5500000, y = 4500000;
  // With the corner (x, y) as reference, only the side at y + 4 adds anything, 3 * 4 = 12. The
  // sides of constant X and the one through the reference give 0.
  const TTestLinia sides[] = {Seg(x, y, x, y + 4), Seg(x, y + 4, x + 3, y + 4), Seg(x + 3, y + 4, x + 3, y),
                              Seg(x + 3, y, x, y)};
  double forward = 0, backward = 0;
  for (const TTestLinia& s : sides) {
    forward += s.GetAreaTerm(true, TRealPoint{x, y});
    backward += s.GetAreaTerm(false, TRealPoint{x, y});
  }
  EXPECT_DOUBLE_EQ(forward, 12);
  EXPECT_DOUBLE_EQ(backward, -12);
}

TEST(TNELinia, LengthDirectionBoundsAndEquation) {
  const TTestLinia s = Seg(1, 2, 4, 6);
  EXPECT_DOUBLE_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.GetBounds(), (TRealRect{1, 2, 4, 6}));
  EXPECT_EQ(Seg(4, 6, 1, 2).GetBounds(), (TRealRect{1, 2, 4, 6}));
  // The direction is the one leaving the given end along the segment, so the two ends differ by
  // half a turn. Angles stay between 0 and a full turn: (1, -1) gives 7/4 pi and not -1/4 pi.
  EXPECT_NEAR(Seg(0, 0, 1, 0).GetDirectionAt(1), 0, 1e-15);
  EXPECT_NEAR(Seg(0, 0, 1, 0).GetDirectionAt(2), std::numbers::pi, 1e-15);
  EXPECT_NEAR(Seg(0, 0, 1, -1).GetDirectionAt(1), 7 * std::numbers::pi / 4, 1e-15);
  EXPECT_NEAR(Seg(0, 0, 0, 1).GetDirectionAt(2), 3 * std::numbers::pi / 2, 1e-15);
  EXPECT_TRUE(Seg(1, 1, 1, 1).IsZeroLength());
  EXPECT_FALSE(s.IsZeroLength());
  EXPECT_TRUE(s.IsStraightLine());
  EXPECT_TRUE(s.IsLinearObj());

  // A is the negated Y difference and B the X difference, so C is -2 here and the end (4, 6) gives
  // -16 + 18 - 2 = 0.
  const TLineABC l = s.GetLineEquation();
  EXPECT_EQ(l.A, -4);
  EXPECT_EQ(l.B, 3);
  EXPECT_EQ(l.A * 4 + l.B * 6 + l.C, 0);
  // Here the coordinates count from the given point. The line passes through it, so C is 0, and
  // the other end becomes (3, 4).
  const TLineABC r = s.GetLineEquationAt(TRealPoint{1, 2});
  EXPECT_EQ(r.C, 0);
  EXPECT_EQ(r.A * 3 + r.B * 4 + r.C, 0);
}

// Scaling, moving and shifting act in the plane only, so the heights 5 and 6 must come through
// every step unchanged. The steps build on each other: the expected numbers of one are the input
// of the next.
TEST(TNELinia, TransformMoveAndBendKeepHeights) {
  TTestLinia s = Seg(1, 2, 3, 4, 5, 6);
  TAffineMatrix scale2;
  scale2.a = 2;
  scale2.e = 2;
  scale2.s = 2;
  s.Transform(scale2);
  EXPECT_EQ(s.Point1(), (TPointRec{2, 4, 5}));
  EXPECT_EQ(s.Point2(), (TPointRec{6, 8, 6}));
  s.Move(TRealPoint{-1, 1});
  EXPECT_EQ(s.Point1(), (TPointRec{1, 5, 5}));
  EXPECT_EQ(s.Point2(), (TPointRec{5, 9, 6}));
  TAffineMatrix shift;
  shift.c = 10;
  s.TransformPoint(1, shift);
  EXPECT_EQ(s.Point1(), (TPointRec{11, 5, 5}));
  s.TransformPoint(7, shift);  // any other number is the end
  EXPECT_EQ(s.Point2(), (TPointRec{15, 9, 6}));

  // X is added to the radius and Y is laid off as arc length. For the second end the radius is 10
  // + 2 = 12 and the angle 5 pi / 10, a quarter turn, which puts it at (0, 12).
  TTestLinia b = Seg(0, 0, 2, 5 * std::numbers::pi, 1, 2);
  b.BendAroundCircle(10, 0);
  EXPECT_NEAR(b.P1.X, 10, 1e-12);
  EXPECT_NEAR(b.P1.Y, 0, 1e-12);
  EXPECT_NEAR(b.P2.X, 0, 1e-12);
  EXPECT_NEAR(b.P2.Y, 12, 1e-12);
  EXPECT_EQ(b.Z1, 1);
  EXPECT_EQ(b.Z2, 2);
}

// Only the end opposite the given one is appended, and it is also handed back as the place to go
// on from. Segments joined this way do not repeat their common points.
TEST(TNELinia, PathPointsContinueFromTheGivenEnd) {
  const TTestLinia s = Seg(0, 0, 3, 4);
  TRealPointsList list;
  TRealPoint far;
  s.AppendPathPoints(TRealPoint{0, 0}, list, far);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPoint(0), (TRealPoint{3, 4}));
  EXPECT_EQ(far, (TRealPoint{3, 4}));
  s.AppendPathPoints(TRealPoint{3, 4}, list, far);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPoint(1), (TRealPoint{0, 0}));
  EXPECT_EQ(far, (TRealPoint{0, 0}));
}

// Each end is moved outwards by the tolerance and keeps its height. A zero-length segment cannot
// be lengthened in any direction and yields no topology segment.
TEST(TNELinia, TopologySegmentIsLengthenedAtBothEnds) {
  TTestLinia s = Seg(0, 0, 0, 10, 1, 2);
  TTopologySegments segs;
  s.CreateTopologySegments(segs, 0.5);
  ASSERT_NE(segs[0], nullptr);
  EXPECT_EQ(segs[1], nullptr);
  EXPECT_EQ(segs[0]->Source, &s);
  EXPECT_EQ(segs[0]->StartPoint->Point, (TPointRec{0, -0.5, 1}));
  EXPECT_EQ(segs[0]->EndPoint->Point, (TPointRec{0, 10.5, 2}));

  TTestLinia dot = Seg(1, 1, 1, 1);
  TTopologySegments none;
  dot.CreateTopologySegments(none, 0.5);
  EXPECT_EQ(none[0], nullptr);

  // Two lines that stop just short of each other still cross.
  TTestLinia a = Seg(0, 0, 0, 10);
  // The gap to the first line is 0.2. Lengthened by 0.5 this one starts at X -0.3, so the two
  // cross at (0, 5).
  TTestLinia b = Seg(0.2, 5, 5, 5);
  TCrossingLines crossing;
  crossing.Tolerance = 0.5;
  crossing.AddLine(a);
  crossing.AddLine(b);
  crossing.Compute();
  ASSERT_NE(crossing.CrossingPoints, nullptr);
  ASSERT_EQ(crossing.CrossingPoints->Count(), 1);
  EXPECT_NEAR(crossing.Crossing(0)->Point.X, 0, 1e-9);
  EXPECT_NEAR(crossing.Crossing(0)->Point.Y, 5, 1e-9);
}

TEST(TNELinia, SaveRecordBytes) {
  TTestLinia s = Seg(1, 2, 4, 5, 3, 6);
  s.SetIndex(9);
  s.SetIdent(77);
  ObjectSaveRecord rec;
  // A leftover byte from earlier use of the record; the loop over the bytes from 60 on fails if
  // saving does not clear it.
  rec.SetByte(100, 0xEE);  // cleared by the writer
  s.SaveToRecord(rec);
  EXPECT_EQ(rec.GetByte(0), 0);
  EXPECT_EQ(rec.GetByte(1), 0);
  EXPECT_EQ(rec.GetByte(2), 0);
  EXPECT_EQ(rec.GetByte(3), 0);
  EXPECT_EQ(rec.GetIndex(), 9u);
  EXPECT_EQ(rec.GetIdentifier(), 77u);
  EXPECT_EQ(rec.GetDouble(12), 1);
  EXPECT_EQ(rec.GetDouble(20), 2);
  EXPECT_EQ(rec.GetDouble(28), 4);
  EXPECT_EQ(rec.GetDouble(36), 5);
  EXPECT_EQ(rec.GetDouble(44), 0);
  EXPECT_EQ(rec.GetSingle(52), 3);
  EXPECT_EQ(rec.GetSingle(56), 6);
  for (std::size_t i = 60; i < ObjectSaveRecord::kSize; ++i) EXPECT_EQ(rec.GetByte(i), 0) << i;
  // Little-endian double 1.0 at 12.
  EXPECT_EQ(rec.GetByte(19), 0x3F);
  EXPECT_EQ(rec.GetByte(18), 0xF0);
}

TEST(TNELinia, RecordRoundTripThroughTheReader) {
  // Must stay alive as long as records are read here, since the reader needs the registered class.
  ScopedLineClass registered;
  // The fractions are sums of powers of two, so doubles and floats hold them exactly and the
  // comparisons below need no tolerance.
  TTestLinia s = Seg(5500000.125, 4500000.25, 5500010.5, 4500020.75, 101.5f, 102.25f);
  s.SetIndex(1234);
  s.SetIdent(55);
  ObjectSaveRecord rec;
  s.SaveToRecord(rec);
  std::unique_ptr<TEGraphObj> back = CreateLineObjectFromRecord(rec);
  auto* line = dynamic_cast<TTestLinia*>(back.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Point1(), s.Point1());
  EXPECT_EQ(line->Point2(), s.Point2());
  EXPECT_EQ(line->GetIndex(), 1234u);
  EXPECT_EQ(line->GetIdent(), 55u);
  EXPECT_FALSE(line->IsArchived());
  EXPECT_FALSE(line->IsChanged());
  EXPECT_TRUE(line->SameGeometry(s));
  ObjectSaveRecord again;
  line->SaveToRecord(again);
  EXPECT_EQ(again.Bytes(), rec.Bytes());

  // The same record with the archive flag added, to show that the flag comes from the record and
  // not from the class.
  rec.SetFlags(kRecArchived);
  std::unique_ptr<TEGraphObj> archived = CreateLineObjectFromRecord(rec);
  ASSERT_NE(archived, nullptr);
  EXPECT_TRUE(archived->IsArchived());
}

// A clone takes over the ends, heights and identifier but not the colour, which returns to the
// default although the source had one set.
TEST(TNELinia, CopiesAndGeometryComparison) {
  TTestLinia s = Seg(1, 2, 3, 4, 5, 6);
  s.SetIdent(12);
  s.SetKolor(0x123456);
  std::unique_ptr<TEGraphObj> c = s.Clone();
  auto* copy = dynamic_cast<TTestLinia*>(c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Point1(), s.Point1());
  EXPECT_EQ(copy->Point2(), s.Point2());
  EXPECT_EQ(copy->GetIdent(), 12u);
  EXPECT_TRUE(copy->HasDefaultColor());
  EXPECT_TRUE(copy->SameGeometry(s));
  copy->Z2 = 99;  // heights are not compared
  EXPECT_TRUE(copy->SameGeometry(s));
  copy->P2.X = 3.001;
  EXPECT_FALSE(copy->SameGeometry(s));
  EXPECT_EQ(s.GetStartPoint(), (TRealPoint{1, 2}));
  EXPECT_EQ(s.GetEndPoint(), (TRealPoint{3, 4}));
  EXPECT_EQ(s.GetPointN3(2), (TPointRec{3, 4, 6}));
}

TEST(TNELinia, PlainSegmentHasNoOwnStyle) {
  TTestLinia s = Seg(0, 0, 1, 1);
  EXPECT_EQ(s.GetSpecParams(), nullptr);
}

class LineDrawing : public PixelCanvasTest {
 protected:
  // The map's X grows upwards and Y to the right: the row is 100 - X and the column is Y, so (50,
  // 20) is read at row 50, column 20.
  platform::TColor At(double X, double Y) const {
    return bitmap.Pixel(static_cast<int>(std::lround(Y)), static_cast<int>(std::lround(100 - X)));
  }
};

TEST_F(LineDrawing, DrawsInItsColourAndVariantsLeaveTheObject) {
  TTestLinia s = Seg(50, 20, 50, 120);
  s.SetKolor(platform::clRed);
  s.Draw(canvas);
  // Lines are flushed before the pixels are read, here and after the second group of drawings.
  canvas.FlushLines();
  EXPECT_EQ(At(50, 20), platform::clRed);
  EXPECT_EQ(At(50, 70), platform::clRed);
  EXPECT_EQ(At(50, 119), platform::clRed);
  EXPECT_EQ(At(51, 70), platform::clWhite);

  // The variants draw in the pen as it is (no ApplyColor).
  canvas.Pen->SetColor(platform::clBlue);
  s.DrawMoved(canvas, TRealPoint{10, 0});
  TAffineMatrix shift;
  shift.c = 20;
  // Only the first end is shifted. At Y 40 the line has covered a fifth of its way from X 70 to X
  // 50, which is the pixel at X 66 checked below.
  s.DrawPointTransformed(canvas, 1, shift);  // from (70, 20) to (50, 120)
  s.DrawTransformed(canvas, shift);          // at X 70
  canvas.FlushLines();
  EXPECT_EQ(At(60, 70), platform::clBlue);
  EXPECT_EQ(At(70, 100), platform::clBlue);
  EXPECT_EQ(At(66, 40), platform::clBlue);
  EXPECT_EQ(s.Point1(), (TPointRec{50, 20, 0}));
  EXPECT_EQ(s.Point2(), (TPointRec{50, 120, 0}));
}

// The converted copy of a class without a modal edit refuses the edit.
TEST_F(LineDrawing, EditWithClassOfAClassWithoutModalEditRefuses) {
  TTestLinia s = Seg(0, 0, 1, 1);
  EXPECT_FALSE(s.EditWithClass(nullptr, 0, canvas, -1, s));
}

}  // namespace
