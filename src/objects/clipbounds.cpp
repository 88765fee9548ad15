#include "objects/clipbounds.h"

#include <cmath>
#include <utility>

namespace {

constexpr int kAllEdges = 15;

TRealPoint Sub(const TRealPoint& P, const TRealPoint& Q) {
  return TRealPoint{P.X - Q.X, P.Y - Q.Y};
}
TRealPoint Add(const TRealPoint& P, const TRealPoint& Q) {
  return TRealPoint{P.X + Q.X, P.Y + Q.Y};
}

double Cross(const TRealPoint& V, const TRealPoint& Q) { return V.Y * Q.X - V.X * Q.Y; }

// Bits of the edges Q (relative to O) lies beyond: 0 and 1 the edges along
// B, 2 and 3 those along A. 0 is inside.
int Code(const TOcclusionBox& Box, const TRealPoint& Q) {
  const TRealPoint far = Add(Box.A, Box.B);
  int code = 0;
  if (Cross(Box.B, Q) > 0)
    code |= 1;
  else if (Cross(Box.B, Sub(Q, far)) <= 0)
    code |= 2;
  if (Cross(Box.A, Q) <= 0)
    code |= 4;
  else if (Cross(Box.A, Sub(Q, far)) > 0)
    code |= 8;
  return code;
}

}  // namespace

TCutResult CutSegmentByBox(const TOcclusionBox& Box, TRealEnds& Seg, TRealEnds& Second) {
  const TRealPoint far = Add(Box.A, Box.B);
  TRealPoint q1 = Sub(Seg[0], Box.O);
  TRealPoint q2 = Sub(Seg[1], Box.O);
  int c1 = Code(Box, q1);
  int c2 = Code(Box, q2);
  int m1 = kAllEdges;
  int m2 = kAllEdges;
  // Whether q1 now stands for Seg[1] (the ends are exchanged below).
  bool swapped = false;
  if (c1 == 0 && c2 == 0) return TCutResult::Hidden;
  // Every pass clears one bit of a mask, so the loop ends within eight.
  while (c1 != 0 || c2 != 0) {
    if ((c1 & c2) != 0) return TCutResult::OnePiece;
    if (c1 == 0) {
      std::swap(q1, q2);
      std::swap(c1, c2);
      std::swap(m1, m2);
      swapped = !swapped;
    }
    const int bit = c1 & -c1;
    const TRealPoint& along = (bit & 3) != 0 ? Box.B : Box.A;
    const TRealPoint base = (bit & 5) != 0 ? TRealPoint{} : far;
    const TRealPoint d = Sub(q2, q1);
    const double den = Cross(along, d);
    // Parallel to the edge line: the segment cannot reach the box there.
    if (den == 0 || !std::isfinite(den)) return TCutResult::OnePiece;
    const double t = -Cross(along, Sub(q1, base)) / den;
    q1 = TRealPoint{q1.X + t * d.X, q1.Y + t * d.Y};
    m1 &= ~bit;
    c1 = Code(Box, q1) & m1;
    c2 = Code(Box, q2) & m2;
  }
  // [h1, h2] is the hidden part; h1 came from Seg[0] and h2 from Seg[1]. An
  // end that never moved lay inside the box.
  const TRealPoint h1 = Add(Box.O, swapped ? q2 : q1);
  const TRealPoint h2 = Add(Box.O, swapped ? q1 : q2);
  const bool firstInside = (swapped ? m2 : m1) == kAllEdges;
  const bool secondInside = (swapped ? m1 : m2) == kAllEdges;
  Second[1] = Seg[1];
  // Told by which end lies inside, not by distances: the hidden part may
  // shrink to the inside end itself (an end on an edge that counts as
  // inside), and then the visible rest must stay whole.
  if (firstInside) {
    Seg[0] = h2;
    return TCutResult::OnePiece;
  }
  if (secondInside) {
    Seg[1] = h1;
    return TCutResult::OnePiece;
  }
  // Both ends outside: the entry point is the one nearer Seg[0] by the sum
  // of the coordinate differences.
  const double d1 = std::fabs(h1.X - Seg[0].X) + std::fabs(h1.Y - Seg[0].Y);
  const double d2 = std::fabs(h2.X - Seg[0].X) + std::fabs(h2.Y - Seg[0].Y);
  const bool firstNear = d2 > d1;
  Second[0] = firstNear ? h2 : h1;
  Seg[1] = firstNear ? h1 : h2;
  return TCutResult::TwoPieces;
}

TCutResult TTextBounds::CutSegment(TRealEnds& Seg, TRealEnds& Second) const {
  return CutSegmentByBox(Box, Seg, Second);
}

TCutResult TSymbolCircleBounds::CutSegment(TRealEnds& Seg, TRealEnds& Second) const {
  if (!(Radius > 0)) return TCutResult::OnePiece;
  const double r2 = Radius * Radius;
  auto inside = [&](const TRealPoint& P) {
    const TRealPoint f = Sub(P, Centre);
    return f.X * f.X + f.Y * f.Y < r2;
  };
  // An end on the circle counts as outside: it stays visible.
  const bool in1 = inside(Seg[0]);
  const bool in2 = inside(Seg[1]);
  if (in1 && in2) return TCutResult::Hidden;
  // The crossings of the segment's line with the circle: P0 + t*D at tP and
  // tQ (tP < tQ); the foot of the perpendicular from the centre lies halfway.
  const TRealPoint d = Sub(Seg[1], Seg[0]);
  const TRealPoint f = Sub(Seg[0], Centre);
  const double a = d.X * d.X + d.Y * d.Y;
  if (!(a > 0)) return TCutResult::OnePiece;
  const double b = 2 * (f.X * d.X + f.Y * d.Y);
  const double c = f.X * f.X + f.Y * f.Y - r2;
  const double disc = b * b - 4 * a * c;
  // The line misses or touches the circle.
  if (!(disc > 0)) return TCutResult::OnePiece;
  const double root = std::sqrt(disc);
  auto at = [&](double t) { return TRealPoint{Seg[0].X + t * d.X, Seg[0].Y + t * d.Y}; };
  const TRealPoint p = at((-b - root) / (2 * a));
  const TRealPoint q = at((-b + root) / (2 * a));
  // Nearness by the sum of the coordinate differences; a tie picks Q.
  auto pNearer = [&](const TRealPoint& To) {
    const double dp = std::fabs(p.X - To.X) + std::fabs(p.Y - To.Y);
    const double dq = std::fabs(q.X - To.X) + std::fabs(q.Y - To.Y);
    return dp < dq;
  };
  if (in1) {
    Second[1] = Seg[1];
    Seg[0] = pNearer(Seg[1]) ? p : q;
    return TCutResult::OnePiece;
  }
  if (in2) {
    Second[1] = Seg[1];
    Seg[1] = pNearer(Seg[0]) ? p : q;
    return TCutResult::OnePiece;
  }
  // Both ends outside: the chord lies within the segment only when the ends
  // lie on either side of the foot, measured along the segment's longer
  // coordinate.
  const TRealPoint foot = at(-b / (2 * a));
  const bool alongY = std::fabs(d.X) < std::fabs(d.Y);
  const double e1 = alongY ? Seg[0].Y - foot.Y : Seg[0].X - foot.X;
  const double e2 = alongY ? Seg[1].Y - foot.Y : Seg[1].X - foot.X;
  if ((e1 >= 0 && e2 >= 0) || (e1 < 0 && e2 < 0)) return TCutResult::OnePiece;
  const bool pFirst = pNearer(Seg[0]);
  Second[0] = pFirst ? q : p;
  Second[1] = Seg[1];
  Seg[1] = pFirst ? p : q;
  return TCutResult::TwoPieces;
}
