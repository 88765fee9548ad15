/*
 * Decodes the elements of a definition from bytes and implements the line, circle and arc made
 * from them, plus a line that can be bent around a circle. Decoding and range checking are
 * separate steps, and the constructors take a record as it is. Bending turns TLLinia's two points
 * into the start and centre of an arc; from then on Bent decides how they are read, and drawing
 * derives the start angle from them.
 */
#include "objects/libraries/defelements.h"

#include <algorithm>
#include <cmath>

#include "drawing/realcanvas.h"
#include "foundation/storage/real48.h"

// Bytes must reach past the last field read, since no length is passed. The values are not checked
// here; that is left to ElementRecordInRange.
TElementRecord ReadElementRecord(const std::uint8_t* Bytes) {
  TElementRecord rec;
  rec.X1 = Real48ToDouble(Bytes + kElemX1);
  rec.Y1 = Real48ToDouble(Bytes + kElemY1);
  rec.X2 = Real48ToDouble(Bytes + kElemX2);
  rec.Y2 = Real48ToDouble(Bytes + kElemY2);
  rec.R = Real48ToDouble(Bytes + kElemR);
  rec.Type = Bytes[kElemType];
  return rec;
}

bool DefinitionValueInRange(double V) {
  // The limit itself is accepted, on either side of zero; NaN and infinities are refused.
  return std::isfinite(V) && std::fabs(V) <= kMaxDefinitionValue;
}

// Checks the five numbers only; Type is not judged.
bool ElementRecordInRange(const TElementRecord& Rec) {
  return DefinitionValueInRange(Rec.X1) && DefinitionValueInRange(Rec.Y1) &&
         DefinitionValueInRange(Rec.X2) && DefinitionValueInRange(Rec.Y2) &&
         DefinitionValueInRange(Rec.R);
}

TSLinia::TSLinia(const TElementRecord& Rec)
    : TNELinia(TRealPoint{Rec.X1, Rec.Y1}, TRealPoint{Rec.X2, Rec.Y2}) {}

std::unique_ptr<TEGraphObj> TSLinia::CreateNew() const { return std::make_unique<TSLinia>(); }

bool TSLinia::IsSimpleDraw() const { return false; }

// Gives the Y span in ascending order, whichever way the line runs: from (0, 5) to (0, 2) it is 2
// to 5. A and B are written even on false, when an end lies off X = 0, so the result must be
// tested first.
bool TSLinia::GetDashInterval(float& A, float& B) const {
  A = static_cast<float>(std::min(P1.Y, P2.Y));
  B = static_cast<float>(std::max(P1.Y, P2.Y));
  return P1.X == 0.0 && P2.X == 0.0;
}

TSOkrag::TSOkrag(const TElementRecord& Rec) {
  Centre = MakePointRec(Rec.X1, Rec.Y1);
  Radius = Rec.R;
}

std::unique_ptr<TEGraphObj> TSOkrag::CreateNew() const { return std::make_unique<TSOkrag>(); }

bool TSOkrag::IsSimpleDraw() const { return false; }

// The interval has no length: it is the centre's Y, and the radius plays no part.
bool TSOkrag::GetDashInterval(float& A, float& B) const {
  A = static_cast<float>(Centre.Y);
  B = A;
  return Centre.X == 0.0;
}

TSLuk::TSLuk(const TElementRecord& Rec) {
  SetPoint1(MakePointRec(Rec.X1, Rec.Y1));
  SetPoint2(MakePointRec(Rec.X2, Rec.Y2));
  Radius = Rec.R;
}

std::unique_ptr<TEGraphObj> TSLuk::CreateNew() const { return std::make_unique<TSLuk>(); }

bool TSLuk::IsSimpleDraw() const { return false; }

bool TSLuk::GetDashInterval(float&, float&) const { return false; }

std::unique_ptr<TEGraphObj> TLLinia::CreateNew() const { return std::make_unique<TLLinia>(); }

// Meaningful only once bent, when P2 is the centre and P1 the start of the arc.
double TLLinia::BentStartAngle() const { return VectorAzimuth(P1.X - P2.X, P1.Y - P2.Y); }

namespace {

// The bent element: an arc of Radius about Centre from Start over Sweep; one
// of sweep 0 is the dot at its start point.
void DrawBentArc(TRealCanvas& Canvas, const TRealPoint& Centre, const TRealPoint& StartPoint,
                 double Radius, double Start, double Sweep) {
  if (Sweep == 0.0) {
    Canvas.Line(StartPoint.X, StartPoint.Y, StartPoint.X, StartPoint.Y);
    return;
  }
  Canvas.ArcSegments(Centre, Radius, Start, Sweep);
}

}  // namespace

void TLLinia::Draw(TRealCanvas& Canvas) const {
  if (!Bent) {
    TNELinia::Draw(Canvas);
    return;
  }
  DrawBentArc(Canvas, P2, P1, BentRadius, BentStartAngle(), BentSweep);
}

void TLLinia::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  if (!Bent) {
    TNELinia::DrawTransformed(Canvas, M);
    return;
  }
  // The transformed arc is computed on the side, so that drawing threads
  // never see the element changed.
  const TRealPoint start = AffineTransformPoint(M, P1);
  const TRealPoint centre = AffineTransformPoint(M, P2);
  // The angle is taken anew from the transformed points because the matrix may turn the arc; the
  // radius follows its scale, and the sweep is kept.
  const double start_angle = VectorAzimuth(start.X - centre.X, start.Y - centre.Y);
  DrawBentArc(Canvas, centre, start, BentRadius * M.s, start_angle, BentSweep);
}

void TLLinia::Transform(const TAffineMatrix& M) {
  TNELinia::Transform(M);
  // The base class moves only the points, so the radius has to be scaled here to keep P1 on the
  // arc.
  BentRadius *= M.s;
}

void TLLinia::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  if (!Bent) {
    TNELinia::DrawMoved(Canvas, D);
    return;
  }
  const TRealPoint centre{P2.X + D.X, P2.Y + D.Y};
  const TRealPoint start{P1.X + D.X, P1.Y + D.Y};
  // A shift changes no angle, so the start angle of the unmoved points still holds.
  DrawBentArc(Canvas, centre, start, BentRadius, BentStartAngle(), BentSweep);
}

// Only a line of constant X becomes an arc; others go to the base class. R must not be zero, and a
// line already bent must not come here again, as its P2 is no longer an end.
void TLLinia::BendAroundCircle(double R, double A0) {
  if (P1.X != P2.X) {
    TNELinia::BendAroundCircle(R, A0);
    return;
  }
  // Radius and sweep must be taken before the points are overwritten. With R = 100, X = 2 and Y
  // from 0 to 50, the radius is 102 and the sweep 0.5.
  BentRadius = R + P1.X;
  BentSweep = (P2.Y - P1.Y) / R;
  Bent = true;
  SetPoint1(WrappedRec(Point1(), R, A0));
  SetPoint2(TPointRec{});
}

void TLLinia::CopyFieldsFrom(const TEGraphObj& Source) {
  TSLinia::CopyFieldsFrom(Source);
  // A source of another class leaves the bend fields as they were. The three go together with the
  // points: without Bent, a copied arc would be drawn as a straight line from its start to its
  // centre.
  if (const auto* line = dynamic_cast<const TLLinia*>(&Source)) {
    BentRadius = line->BentRadius;
    BentSweep = line->BentSweep;
    Bent = line->Bent;
  }
}
