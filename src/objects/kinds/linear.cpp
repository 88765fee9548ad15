/*
 * Implements the segment's geometry on plain doubles, together with the small helpers it leans on
 * and the steps that put edited objects back into a sublayer. Points with heights pass through
 * TransformedRec or WrappedRec, which change X and Y and carry Z along. Hit tests build a
 * tolerance box first, and measurements then work on the ends directly. The edit helpers share one
 * ownership rule: an object is released through FreeGraphObj, because a list may hold it by then.
 * Drawing for a preview leaves the object as it is, while Transform, Move and their relatives
 * write the ends.
 */
#include "objects/kinds/linear.h"

#include <cmath>
#include <memory>

#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "objects/interfaces/edittoolsi.h"
#include "objects/saverecord.h"
#include "objects/interfaces/sublayeri.h"

TPointRec TransformedRec(const TAffineMatrix& M, const TPointRec& P) {
  const TRealPoint q = AffineTransformPoint(M, XY(P));
  return TPointRec{q.X, q.Y, P.Z};
}

TPointRec MovedRec(const TPointRec& P, const TRealPoint& D) { return TPointRec{P.X + D.X, P.Y + D.Y, P.Z}; }

TPointRec WrappedRec(const TPointRec& P, double R, double A0) {
  TRealPoint q = XY(P);
  PolarWrapPoint(q, R, A0);
  return TPointRec{q.X, q.Y, P.Z};
}

double Hypot(double DX, double DY) { return std::sqrt(DX * DX + DY * DY); }

TRealRect ToleranceBox(const TRealPoint& P, const TRealPoint& Tol) {
  return RealRect(P.X - Tol.X, P.Y - Tol.Y, P.X + Tol.X, P.Y + Tol.Y);
}

// A is tested before B, so when both ends lie in the box the result is the distance to A even if B
// is closer. The result is a straight distance and can exceed either tolerance: with Tol (3, 4) an
// end in the corner of the box gives 5.
double EndDistanceIfNear(const TPointRec& A, const TPointRec& B, const TRealPoint& P,
                         const TRealPoint& Tol) {
  const TRealRect box = ToleranceBox(P, Tol);
  if (RealRectContainsPoint(box, XY(A))) return Hypot(P.X - A.X, P.Y - A.Y);
  if (RealRectContainsPoint(box, XY(B))) return Hypot(P.X - B.X, P.Y - B.Y);
  return -1.0;
}

// Taxicab distance can choose differently from straight distance. For P (0, 0), A (3, 3) and B (5,
// 0) the sums are 6 and 5, so the answer is 2, although A is only about 4.24 away.
int NearerEndIndex(const TPointRec& A, const TPointRec& B, const TRealPoint& P) {
  const double d1 = std::fabs(P.X - A.X) + std::fabs(P.Y - A.Y);
  const double d2 = std::fabs(P.X - B.X) + std::fabs(P.Y - B.Y);
  return d1 < d2 ? 1 : 2;
}

// Compares the two halves of a cross product, with X up and Y right. For A (0, 0), B (0, 10),
// heading right, and Q (5, 3), above it, 10 * 5 = 50 is greater than 0 * 3 = 0, so Q is left. When
// A and B coincide both sides are 0 and the answer is false.
bool LeftOfChord(const TRealPoint& A, const TRealPoint& B, const TRealPoint& Q) {
  return (B.Y - A.Y) * (Q.X - A.X) > (B.X - A.X) * (Q.Y - A.Y);
}

// Signed area of the trapezium between the chord and the line Y = Origin.Y. For A (0, 2), B (4, 6)
// and the origin (0, 0) it is (2 + 6) * 4 / 2 = 16, or -16 when Dir is false. Summing the terms of
// a closed outline gives its area, provided that each term uses the same Origin.
double ChordAreaTerm(const TRealPoint& A, const TRealPoint& B, bool Dir, const TRealPoint& Origin) {
  double dx = B.X - A.X;
  if (!Dir) dx = -dx;
  return ((A.Y - Origin.Y) + (B.Y - Origin.Y)) * dx * 0.5;
}

bool TLinTextObj::ReinsertAtIndex(IEditToolSite& Tool) {
  const int index = Tool.EditIndex();
  // -2: a modification of this run has already put the object back.
  if (index == -2) return false;
  IPodwarstwa* sublayer = Tool.EditSublayer();
  if (sublayer == nullptr) return false;
  MarkChanged();
  if (index >= 0)
    sublayer->ReplaceAtIndex(index, this);
  else
    sublayer->UpdateObject(this);
  // Set only after the sublayer has taken the object, so that a further call in the same run stops
  // at the first test instead of inserting it again.
  Tool.SetEditIndex(-2);
  return false;
}

TRealPoint TLiniowyObj::GetStartPoint() const { return XY(GetStartPoint3()); }

TRealPoint TLiniowyObj::GetEndPoint() const { return XY(GetEndPoint3()); }

bool TLiniowyObj::IsLinearObj() const { return true; }

TSpecStyle* TLiniowyObj::GetSpecParams() { return nullptr; }

bool TLiniowyObj::EditWithClass(IPodwarstwa* Sublayer, int, TRealCanvas& Canvas, std::int32_t EraseColour,
                                const TEGraphObj& Prototype) {
  // The index is looked up again: the caller's may be stale.
  const int index = ListIndexOf(Sublayer, *this);
  // Nothing may touch this object after the call, since an accepted edit lets the list free it.
  return EditOwnedCopy(ConvertToClass(Prototype), Sublayer, index, Canvas, EraseColour);
}

int ListIndexOf(const IPodwarstwa* Sublayer, const TEGraphObj& Obj) {
  return Sublayer != nullptr ? Sublayer->IndexOfObject(&Obj) : -1;
}

bool EditOwnedCopy(std::unique_ptr<TEGraphObj> Copy, IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                   std::int32_t EraseColour) {
  // Once a list may hold the copy, only FreeGraphObj may free it.
  TEGraphObj* copy = Copy.release();
  bool accepted = false;
  try {
    accepted = copy->Edit(Sublayer, Index, Canvas, EraseColour);
  } catch (...) {
    // The raw pointer has no other guard here, so a raising Edit has to release the copy before
    // the exception travels on.
    FreeGraphObj(copy);
    throw;
  }
  // A copy no list took (the original was not listed) changed nothing.
  const bool taken = accepted && !copy->IsUnowned();
  // Ownership is read into taken before this call, because the copy may no longer exist
  // afterwards.
  FreeGraphObj(copy);
  return taken;
}

IObjectEditors& RequireObjectEditorsFor(TEGraphObj* Copy, const char* Operation) {
  IObjectEditors* editors = ObjectEditors();
  if (editors == nullptr) {
    FreeGraphObj(Copy);
    throw ENotImplemented(Operation);
  }
  return *editors;
}

void ApplyModalEdit(TEGraphObj& Obj, IPodwarstwa* Sublayer, int Index, TRealCanvas& Canvas,
                    std::int32_t EraseColour, const std::function<void()>& Change) {
  // The erasing draw has to come before Change: it uses the object's present geometry, and after
  // the change the old picture could no longer be reproduced.
  if (Sublayer != nullptr) Obj.DrawWithLayer(*Sublayer, Canvas, EraseColour);
  Change();
  if (Sublayer != nullptr) Obj.DrawWithLayer(*Sublayer, Canvas, -1);
  Obj.MarkChanged();
  if (Sublayer == nullptr) return;
  if (Index >= 0)
    Sublayer->ReplaceAtIndex(Index, &Obj);
  else
    Sublayer->UpdateObject(&Obj);
}

TNELinia::TNELinia(const TRealPoint& A, const TRealPoint& B)
    : P1{A.X, A.Y}, P2{B.X, B.Y} {}

TNELinia::TNELinia(const ObjectSaveRecord& Rec)
    : TLiniowyObj(Rec) {
  SetPoint1(Rec.GetPoint1());
  SetPoint2(Rec.GetPoint2());
}

TPointRec TNELinia::GetStartPoint3() const { return Point1(); }

TPointRec TNELinia::GetEndPoint3() const { return Point2(); }

void TNELinia::Draw(TRealCanvas& Canvas) const {
  ApplyColor(Canvas);
  Canvas.Line(P1.X, P1.Y, P2.X, P2.Y);
}

void TNELinia::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  const TRealPoint a = AffineTransformPoint(M, P1);
  const TRealPoint b = AffineTransformPoint(M, P2);
  Canvas.Line(a.X, a.Y, b.X, b.Y);
}

void TNELinia::Transform(const TAffineMatrix& M) {
  SetPoint1(TransformedRec(M, Point1()));
  SetPoint2(TransformedRec(M, Point2()));
}

void TNELinia::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  Canvas.Line(P1.X + D.X, P1.Y + D.Y, P2.X + D.X, P2.Y + D.Y);
}

void TNELinia::Move(const TRealPoint& D) {
  P1 = TRealPoint{P1.X + D.X, P1.Y + D.Y};
  P2 = TRealPoint{P2.X + D.X, P2.Y + D.Y};
}

// The end that is not chosen stays where it is, which gives the rubber-band picture of dragging
// one end. TransformPoint makes the same choice of end when the change is carried out.
void TNELinia::DrawPointTransformed(TRealCanvas& Canvas, int N, const TAffineMatrix& M) const {
  const TPointRec a = N == 1 ? TransformedRec(M, Point1()) : Point1();
  const TPointRec b = N == 1 ? Point2() : TransformedRec(M, Point2());
  Canvas.Line(a.X, a.Y, b.X, b.Y);
}

void TNELinia::TransformPoint(int N, const TAffineMatrix& M) {
  if (N == 1)
    SetPoint1(TransformedRec(M, Point1()));
  else
    SetPoint2(TransformedRec(M, Point2()));
}

TRealRect TNELinia::GetBounds() const { return RealRect(P1.X, P1.Y, P2.X, P2.Y); }

void TNELinia::BendAroundCircle(double R, double A0) {
  SetPoint1(WrappedRec(Point1(), R, A0));
  SetPoint2(WrappedRec(Point2(), R, A0));
}

bool TNELinia::IsNear(const TRealPoint& P, const TRealPoint& Tol, const TDrawParamsImp* Params) const {
  // The clipping gets copies of the ends, so the object's own P1 and P2 are not exposed to it.
  TRealPoint a = P1;
  TRealPoint b = P2;
  return ClipRealSegment(a, b, ToleranceBox(P, Tol));
}

double TNELinia::DistanceTo(const TRealPoint& P, const TDrawParamsImp* Params) const {
  // With equal ends a and b below would both be 0 and the division would be 0 / 0, so the distance
  // to the single point is returned instead.
  if (P1.X == P2.X && P1.Y == P2.Y) {
    if (P.X == P1.X && P.Y == P1.Y) return 0.0;
    return Hypot(P.X - P1.X, P.Y - P1.Y);
  }
  // Relative to P1, so that map coordinates keep their precision.
  const long double a = static_cast<long double>(P2.Y) - P1.Y;
  const long double b = static_cast<long double>(P1.X) - P2.X;
  // P beyond an end is still measured to the extended line. For P1 (0, 0), P2 (0, 10) and P (3,
  // 20), a is 10 and b is 0, so d is 30 and the distance 30 / 10 = 3. ProjectPoint, in contrast,
  // stops at the ends.
  const long double d = a * (static_cast<long double>(P.X) - P1.X) + b * (static_cast<long double>(P.Y) - P1.Y);
  return static_cast<double>(std::fabs(d) / std::sqrt(a * a + b * b));
}

void TNELinia::ProjectPoint(const TRealPoint& P, const TDrawParamsImp* Params, TPointRec& Q) const {
  // The foot is found by its position t along P1 -> P2 (0 at P1, 1 at P2)
  // rather than by the signs of its coordinate differences: for a segment
  // almost parallel to an axis those round to the wrong sign and would send a
  // foot in the middle to an end.
  const long double dx = static_cast<long double>(P2.X) - P1.X;
  const long double dy = static_cast<long double>(P2.Y) - P1.Y;
  const long double q = dx * dx + dy * dy;
  if (q == 0.0L) {
    Q.X = P1.X;
    Q.Y = P1.Y;
    return;
  }
  // For P1 (0, 0), P2 (10, 0) and P (4, 3) t is 40 / 100 = 0.4 and the foot (4, 0); for P (-2, 3)
  // t is -0.2 and P1 is taken. At exactly 0 or 1 the last branch runs, so Q.Z is left as it was.
  const long double t =
      ((static_cast<long double>(P.X) - P1.X) * dx + (static_cast<long double>(P.Y) - P1.Y) * dy) / q;
  if (t < 0.0L) {
    Q = Point1();
  } else if (t > 1.0L) {
    Q = Point2();
  } else {
    Q.X = static_cast<double>(P1.X + t * dx);
    Q.Y = static_cast<double>(P1.Y + t * dy);
  }
}

double TNELinia::DistanceIfNear(const TRealPoint& P, const TRealPoint& Tol) const {
  return EndDistanceIfNear(Point1(), Point2(), P, Tol);
}

void TNELinia::NearestPoint(const TRealPoint& P, TPointRec& Q) const {
  Q = NearerEndIndex(Point1(), Point2(), P) == 1 ? Point1() : Point2();
}

int TNELinia::NearestEndIndex(const TRealPoint& P) const { return NearerEndIndex(Point1(), Point2(), P); }

double TNELinia::GetLength() const { return Hypot(P2.X - P1.X, P2.Y - P1.Y); }

void TNELinia::AppendPathPoints(const TRealPoint& From, TRealPointsList& List, TRealPoint& Far) const {
  // From is compared with P1 alone, so a point that matches neither end also leads to P1.
  Far = SameRealPoint(From, P1) ? P2 : P1;
  List.Add(Far);
}

double TNELinia::RayDistanceY(const TRealPoint& P) const {
  const double xmin = std::fmin(P1.X, P2.X);
  const double xmax = std::fmax(P1.X, P2.X);
  // Written as a negated range test so that a NaN coordinate also ends here.
  if (!(P.X >= xmin && P.X <= xmax)) return -1.0;
  // The result is signed. On P1 (0, 0), P2 (10, 20) the segment has Y = 10 at X = 5, so P (5, 4)
  // gives 6 and P (5, 15) gives -5.
  if (P1.X != P2.X) return (P2.Y - P1.Y) / (P2.X - P1.X) * (P.X - P1.X) + P1.Y - P.Y;
  const double ymin = std::fmin(P1.Y, P2.Y);
  const double ymax = std::fmax(P1.Y, P2.Y);
  // Here the segment runs along the ray itself. With ends at Y 2 and 8, P.Y = 1 gives 1, P.Y = 5
  // gives 0 and P.Y = 8 gives -1: the far end no longer counts as reached.
  if (P.Y >= ymax) return -1.0;
  if (P.Y >= ymin) return 0.0;
  return ymin - P.Y;
}

double TNELinia::GetDirectionAt(int N) const {
  if (N == 1) return VectorAzimuth(P2.X - P1.X, P2.Y - P1.Y);
  return VectorAzimuth(P1.X - P2.X, P1.Y - P2.Y);
}

bool TNELinia::IsZeroLength() const { return SameRealPoint(P1, P2); }

double TNELinia::GetAreaTerm(bool Dir, const TRealPoint& Origin) const {
  return ChordAreaTerm(P1, P2, Dir, Origin);
}

void TNELinia::SaveToRecord(ObjectSaveRecord& Rec) const {
  TLiniowyObj::SaveToRecord(Rec);
  Rec.SetLineKind(kLineKindLine);
  Rec.SetPoint1(Point1());
  Rec.SetPoint2(Point2());
}

bool TNELinia::IsStraightLine() const { return true; }

// Ends are compared in order, so the same segment running the other way counts as different.
bool TNELinia::SameGeometry(const TEGraphObj& Other) const {
  if (!TLiniowyObj::SameGeometry(Other)) return false;
  const auto* o = dynamic_cast<const TNELinia*>(&Other);
  return o != nullptr && SameRealPoint(P1, o->P1) && SameRealPoint(P2, o->P2);
}

void TNELinia::CreateTopologySegments(TTopologySegments& Segs, double Ext) {
  const double dx = P2.X - P1.X;
  const double dy = P2.Y - P1.Y;
  if (dx == 0.0 && dy == 0.0) {
    Segs[0].reset();
    return;
  }
  // The exact zero test above keeps this division defined. For P1 (0, 0), P2 (3, 4) and Ext 1, k
  // is 0.2 and the new ends are (-0.6, -0.8) and (3.6, 4.8).
  const double k = Ext / Hypot(dx, dy);
  auto a = std::make_unique<TDCPunkt>(TPointRec{P1.X - k * dx, P1.Y - k * dy, Z1});
  auto b = std::make_unique<TDCPunkt>(TPointRec{P2.X + k * dx, P2.Y + k * dy, Z2});
  Segs[0] = std::make_unique<TDCOdcinek>(std::move(a), std::move(b));
  // Source is a plain pointer back to this line, so the line has to outlive any use of it through
  // the segment.
  Segs[0]->Source = this;
  Segs[1].reset();
}

void TNELinia::CopyFieldsFrom(const TEGraphObj& Source) {
  TLiniowyObj::CopyFieldsFrom(Source);
  if (const auto* s = dynamic_cast<const TNELinia*>(&Source)) {
    SetPoint1(s->Point1());
    SetPoint2(s->Point2());
  }
}

// A point on the line makes A*X + B*Y + C zero. For P1 (1, 2) and P2 (4, 6) the values are -4, 3
// and -2, and P2 checks as -16 + 18 - 2 = 0. Equal ends give A = B = 0, which describes no line.
TLineABC TNELinia::GetLineEquation() const {
  TLineABC l;
  l.A = static_cast<long double>(P1.Y) - P2.Y;
  l.B = static_cast<long double>(P2.X) - P1.X;
  l.C = -l.A * P1.X - l.B * P1.Y;
  return l;
}

TLineABC TNELinia::GetLineEquationAt(const TRealPoint& O) const { return LineABC(P1, P2, O); }
