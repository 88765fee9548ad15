#include "parcels/editor/division.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "cadbase/scalecorrection.h"
#include "foundation/geometry/planegeom.h"
#include "parcels/editor/etobject.h"
#include "parcels/windows/dividelotwnd.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace division {

constexpr char kNotTwoParts[] = "Linia podziału nie dzieli działki na dwie części";

// The bisection ends once the bracket cannot be halved, which comes within
// the exponent range of a double; a boundary of values that are not finite
// never settles, so the passes are bounded all the same.
constexpr int kMaxPasses = 4096;

TLineEquation ToEquation(const TLineEquation& L) { return TLineEquation{L.A, L.B, L.C}; }
TLineEquation FromEquation(const TLineEquation& L) { return TLineEquation{L.A, L.B, L.C}; }

double Distance(const TLineEquation& L, double X, double Y) {
  return static_cast<double>(DistanceFromPoint(ToEquation(L), X, Y));
}

// The parallel to Source through (X, Y).
TLineEquation Through(const TLineEquation& Source, double X, double Y) {
  TLineEquation l;
  MakeLineThroughPoint(l, ToEquation(Source), X, Y);
  return FromEquation(l);
}

// The start point of the vertex farthest from L (the first of equal
// maxima); -1 for an empty boundary.
std::int32_t Farthest(const std::vector<TDivSegment>& Polygon, const TLineEquation& L, double& Max) {
  std::int32_t at = -1;
  Max = -1;
  for (std::size_t i = 0; i < Polygon.size(); ++i) {
    const double d = Distance(L, Polygon[i].X1, Polygon[i].Y1);
    if (d > Max) {
      Max = d;
      at = static_cast<std::int32_t>(i);
    }
  }
  return at;
}

void Record(TDivisionEnd& End, std::int32_t Segment, bool AtVertex, double X, double Y, const TDivSegment& S) {
  End = TDivisionEnd{};
  End.Segment = Segment;
  End.AtVertex = AtVertex;
  End.X = X;
  End.Y = Y;
  if (!AtVertex) {
    End.X1 = S.X1;
    End.Y1 = S.Y1;
    End.X2 = S.X2;
    End.Y2 = S.Y2;
  }
}

}  // namespace division

double RoundToPrecision(double V, std::int32_t Precision) { return RoundRealToFraction(Precision, V); }

bool ClosedBoundary(const std::vector<TDivSegment>& Polygon) {
  if (Polygon.size() <= 2) return false;
  for (std::size_t i = 1; i < Polygon.size(); ++i)
    if (Polygon[i].X1 != Polygon[i - 1].X2 || Polygon[i].Y1 != Polygon[i - 1].Y2) return false;
  return Polygon.back().X2 == Polygon.front().X1 && Polygon.back().Y2 == Polygon.front().Y1;
}

double PieceArea(const std::vector<TDivSegment>& Polygon, std::int32_t Zone, std::int32_t Precision) {
  if (Polygon.empty()) return 0;
  double sum = 0;
  double sx = 0;
  double sy = 0;
  const std::size_t n = Polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = Polygon[i].X1;
    const double yi = Polygon[i].Y1;
    // The ring closes with the end of the last segment.
    const double xj = i + 1 < n ? Polygon[i + 1].X1 : Polygon[n - 1].X2;
    const double yj = i + 1 < n ? Polygon[i + 1].Y1 : Polygon[n - 1].Y2;
    sum += (xi - xj) * (yi + yj);
    sx += xi;
    sy += yi;
  }
  const double plane = std::fabs(sum / 2);
  const double count = static_cast<double>(n);
  return RoundToPrecision(CorrectArea(Zone, plane, sx / count, sy / count), Precision);
}

std::int32_t FindExtremeLines(const std::vector<TDivSegment>& Polygon, double BaseX1, double BaseY1,
                              double BaseX2, double BaseY2, TDivLines& Lines) {
  using namespace division;
  TLineEquation base;
  CalculateLine(base, BaseX1, BaseY1, BaseX2, BaseY2);
  Lines.Div = FromEquation(base);
  double max = 0;
  std::int32_t nearAt = Farthest(Polygon, Lines.Div, max);
  if (nearAt < 0) throw EDivLotError(kNotTwoParts);
  Lines.Near = Through(Lines.Div, Polygon[static_cast<std::size_t>(nearAt)].X1,
                       Polygon[static_cast<std::size_t>(nearAt)].Y1);
  std::int32_t farAt = Farthest(Polygon, Lines.Near, max);
  // Every vertex on one parallel: the parcel has no extent across the
  // direction, and no line parallel to it divides it.
  if (max <= 0) throw EDivLotError(kNotTwoParts);
  Lines.Far = Through(Lines.Div, Polygon[static_cast<std::size_t>(farAt)].X1,
                      Polygon[static_cast<std::size_t>(farAt)].Y1);
  if (DistanceFromSLine(ToEquation(Lines.Near), base) > DistanceFromSLine(ToEquation(Lines.Far), base)) {
    std::swap(Lines.Near, Lines.Far);
    std::swap(nearAt, farAt);
  }
  return nearAt + 1;
}

void CutPolygon(const std::vector<TDivSegment>& Polygon, const TLineEquation& Line, std::int32_t Precision,
                TDivisionEnd& First, TDivisionEnd& Second) {
  using namespace division;
  int found = 0;
  bool previousOnLine = false;
  const auto record = [&](std::int32_t Segment, bool AtVertex, double X, double Y, const TDivSegment& S) {
    if (found == 2) throw EDivLotError(kNotTwoParts);
    Record(found == 0 ? First : Second, Segment, AtVertex, X, Y, S);
    ++found;
  };
  const TLineEquation line = ToEquation(Line);
  for (std::size_t i = 0; i < Polygon.size(); ++i) {
    const TDivSegment& s = Polygon[i];
    const auto number = static_cast<std::int32_t>(i + 1);
    if (RoundToPrecision(Distance(Line, s.X2, s.Y2), Precision) == 0) {
      // A segment lying on the line divides nothing.
      if (RoundToPrecision(Distance(Line, s.X1, s.Y1), Precision) == 0) continue;
      record(number, true, s.X2, s.Y2, s);
      previousOnLine = true;
      continue;
    }
    if (previousOnLine) {
      // It starts at the vertex just taken.
      previousOnLine = false;
      continue;
    }
    // A segment of no length has no line; its point is off the line.
    if (s.X1 == s.X2 && s.Y1 == s.Y2) continue;
    TLineEquation edge;
    CalculateLine(edge, s.X1, s.Y1, s.X2, s.Y2);
    double x = 0;
    double y = 0;
    if (!LineIntersection(line, edge, x, y, Precision)) continue;
    if (x < std::fmin(s.X1, s.X2) || x > std::fmax(s.X1, s.X2) || y < std::fmin(s.Y1, s.Y2) ||
        y > std::fmax(s.Y1, s.Y2))
      continue;
    if ((x == s.X1 && y == s.Y1) || (x == s.X2 && y == s.Y2)) continue;
    record(number, false, x, y, s);
  }
  if (found < 2) throw EDivLotError(kNotTwoParts);
}

std::vector<TDivSegment> RotateToStart(const std::vector<TDivSegment>& Polygon, std::int32_t K) {
  std::vector<TDivSegment> rotated;
  rotated.reserve(Polygon.size());
  const auto n = static_cast<std::int32_t>(Polygon.size());
  if (K < 1 || K > n) return Polygon;
  for (std::int32_t i = 0; i < n; ++i) rotated.push_back(Polygon[static_cast<std::size_t>((K - 1 + i) % n)]);
  return rotated;
}

std::vector<TDivSegment> BuildPiece(const std::vector<TDivSegment>& Polygon, const TDivisionEnd& First,
                                    const TDivisionEnd& Second) {
  std::vector<TDivSegment> piece;
  // A cut part never has more segments than twice the boundary.
  piece.reserve(2 * Polygon.size());
  const auto n = static_cast<std::int32_t>(Polygon.size());
  if (First.Segment < 1 || First.Segment > n || Second.Segment < First.Segment || Second.Segment > n)
    return piece;
  for (std::int32_t i = 1; i < First.Segment; ++i) piece.push_back(Polygon[static_cast<std::size_t>(i - 1)]);
  const TDivSegment& cut = Polygon[static_cast<std::size_t>(First.Segment - 1)];
  piece.push_back(TDivSegment{cut.X1, cut.Y1, First.X, First.Y});
  piece.push_back(TDivSegment{First.X, First.Y, Second.X, Second.Y});
  if (!Second.AtVertex) {
    const TDivSegment& crossed = Polygon[static_cast<std::size_t>(Second.Segment - 1)];
    piece.push_back(TDivSegment{Second.X, Second.Y, crossed.X2, crossed.Y2});
  }
  for (std::int32_t i = Second.Segment + 1; i <= n; ++i) piece.push_back(Polygon[static_cast<std::size_t>(i - 1)]);
  return piece;
}

double DivideLotByArea(const std::vector<TDivSegment>& Polygon, double BaseX1, double BaseY1, double BaseX2,
                       double BaseY2, double Target, std::int32_t Zone, std::int32_t Precision,
                       TDivLines& Lines, TDivisionEnd& First, TDivisionEnd& Second) {
  const std::int32_t start = FindExtremeLines(Polygon, BaseX1, BaseY1, BaseX2, BaseY2, Lines);
  // The first vertex now lies on the near supporting line: the piece from it
  // to the dividing line grows as the line moves towards the far one.
  const std::vector<TDivSegment> source = RotateToStart(Polygon, start);
  // The crossing points are rounded, so the area changes in steps as the
  // line moves: two passes that agree may both lie on one side of the
  // target, a step away from it. The bisection therefore runs until the
  // bracket cannot be halved any more, which puts the last positions below
  // and above the target on either side of the step that crosses it, and
  // ends at the position tried whose area is nearest the target.
  struct TTried {
    double C = 0;
    double Area = 0;
    TDivisionEnd First, Second;
  };
  std::optional<TTried> best;
  for (int pass = 0;; ++pass) {
    if (pass == division::kMaxPasses) throw EDivLotError(division::kNotTwoParts);
    const double c = (Lines.Near.C + Lines.Far.C) * 0.5;
    if (c == Lines.Near.C || c == Lines.Far.C) break;
    Lines.Div.C = c;
    CutPolygon(source, Lines.Div, Precision, First, Second);
    const double area = PieceArea(BuildPiece(source, First, Second), Zone, Precision);
    if (!best || std::fabs(area - Target) < std::fabs(best->Area - Target)) best = TTried{c, area, First, Second};
    if (area == Target) break;
    if (area < Target)
      Lines.Near.C = c;
    else
      Lines.Far.C = c;
  }
  // Supporting lines too close to tell apart: no line lies between them.
  if (!best) throw EDivLotError(division::kNotTwoParts);
  Lines.Div.C = best->C;
  First = best->First;
  Second = best->Second;
  return best->Area;
}

double LotWidth(const TDivLines& Lines) {
  return static_cast<double>(DistanceFromSLine(division::ToEquation(Lines.Near), division::ToEquation(Lines.Far)));
}

void PlaceAtWidth(TDivLines& Lines, double Width) {
  TLineEquation moved;
  long double delta = LineOffsetDelta(moved, division::ToEquation(Lines.Near), Width);
  if (Lines.Near.C > Lines.Far.C) delta = -delta;
  Lines.Div = Lines.Near;
  Lines.Div.C = static_cast<double>(Lines.Near.C + delta);
}

// --- The division window (320) ---------------------------------------------------------------------

void TETObject::ShowDivideLotWnd(TToolbarButton& /*Button*/) { TDivideLotWnd::Open(*this); }
