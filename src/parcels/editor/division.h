// Dividing a parcel by a line parallel to a base line: the geometry of the
// division window (TDivideLotWnd) as plain functions over the parcel's
// boundary, and one end of the dividing line as the window hands it to the
// parcel editor (TETObject::ApplyDivisionLine takes a start and an end).
//
// The boundary is a list of segments, each starting where the previous one
// ends, the last ending where the first starts. Lines are A*X + B*Y + C = 0;
// the three lines of one division share A and B, so a parallel is moved by
// changing C only. Precision is 10^d for d decimals of the document: the
// rounded values are multiples of 1/Precision (half away from zero).
//
// Plain values and functions without state: any thread may use them; the
// caller owns every value.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/planegeom.h"

struct TDivisionEnd {
  // An existing point lies at the end (X, Y): no new point is made.
  bool AtVertex = false;
  // The end of the line.
  double X = 0;
  double Y = 0;
  // Both ends of the connection the end lies on, used only when no point
  // lies there: that connection is split at the new point.
  double X1 = 0;
  double Y1 = 0;
  double X2 = 0;
  double Y2 = 0;
  // The boundary segment the end lies on, counted from 1 (the end is that
  // segment's end point when AtVertex).
  std::int32_t Segment = 0;
};

// One boundary segment, from (X1, Y1) to (X2, Y2).
struct TDivSegment {
  double X1 = 0;
  double Y1 = 0;
  double X2 = 0;
  double Y2 = 0;
};

// A dividing line that does not cut the parcel into exactly two parts.
class EDivLotError : public Exception {
 public:
  using Exception::Exception;
};

// The lines of one division: the base line (then the dividing line) and the
// two supporting lines of the parcel parallel to it, Near on the base
// line's side.
struct TDivLines {
  TLineEquation Div;
  TLineEquation Near;
  TLineEquation Far;
};

// V rounded to a multiple of 1 / Precision, half away from zero.
double RoundToPrecision(double V, std::int32_t Precision);

// Whether Polygon is one closed ring: more than two segments, each starting
// exactly where the previous one ends, the last ending where the first
// starts.
bool ClosedBoundary(const std::vector<TDivSegment>& Polygon);

// The area of the ring through the start points of Polygon (closed by the
// end of its last segment), reduced by the projection correction of Zone at
// the mean of the start points, rounded. 0 for an empty list.
double PieceArea(const std::vector<TDivSegment>& Polygon, std::int32_t Zone, std::int32_t Precision);

// Lines.Div := the line from (BaseX1, BaseY1) to (BaseX2, BaseY2); Near and
// Far the parallels through the boundary's extreme vertices, Near the one
// nearer to the base line. The result is the 1-based number of the segment
// whose start point lies on Near. Coinciding base points raise
// EGeometryError; a boundary all on one parallel (or empty) raises
// EDivLotError.
std::int32_t FindExtremeLines(const std::vector<TDivSegment>& Polygon, double BaseX1, double BaseY1,
                              double BaseX2, double BaseY2, TDivLines& Lines);

// The two places where Line crosses the boundary, in boundary order. A
// vertex at rounded distance 0 from Line is taken as it is (AtVertex); a
// segment lying on Line is passed over. A third crossing, or fewer than
// two, raise EDivLotError.
void CutPolygon(const std::vector<TDivSegment>& Polygon, const TLineEquation& Line, std::int32_t Precision,
                TDivisionEnd& First, TDivisionEnd& Second);

// Polygon rotated so that segment K (1-based) comes first.
std::vector<TDivSegment> RotateToStart(const std::vector<TDivSegment>& Polygon, std::int32_t K);

// The part of Polygon from its first vertex to First, along the dividing
// segment to Second, and on along the boundary back to the first vertex.
std::vector<TDivSegment> BuildPiece(const std::vector<TDivSegment>& Polygon, const TDivisionEnd& First,
                                    const TDivisionEnd& Second);

// The line parallel to the base line that cuts off, on the base line's
// side, a part of area Target (a corrected, rounded area below the whole
// parcel's). Polygon: the boundary as picked. Bisection between the
// supporting lines until the rounded area hits Target or the bracket cannot
// be halved; of the positions tried, the one whose area is nearest Target
// is taken (its crossings being rounded, it lies within about half a
// rounding step times the dividing line's length of Target). Lines.Div ends
// as that dividing line; First and Second its ends; the result is the area
// of the part. EDivLotError when any line tried does not cut the parcel in
// two; EGeometryError for coinciding base points.
double DivideLotByArea(const std::vector<TDivSegment>& Polygon, double BaseX1, double BaseY1, double BaseX2,
                       double BaseY2, double Target, std::int32_t Zone, std::int32_t Precision,
                       TDivLines& Lines, TDivisionEnd& First, TDivisionEnd& Second);

// The parcel's width across the base line's direction: the distance
// between the supporting lines of Lines (FindExtremeLines filled them).
double LotWidth(const TDivLines& Lines);

// Lines.Div := Near moved by Width towards Far.
void PlaceAtWidth(TDivLines& Lines, double Width);
