#include "parcels/intersection/crossgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace crossgeom {

// --- Cutting -----------------------------------------------------------------------------

double CrossingY(const TCrossPoint& A, const TCrossPoint& B, double X) {
  if (X == A.X) return A.Y;
  if (X == B.X) return B.Y;
  if (B.X == A.X) return A.Y;
  return A.Y + (B.Y - A.Y) * (X - A.X) / (B.X - A.X);
}

namespace {

bool Inverted(const TCrossPiece& P) { return P.S0 > P.S3 || P.S1 > P.S2; }

bool Encloses(const TCrossPiece& Q, const TCrossPiece& P) {
  return Q.S0 <= P.S3 && Q.S1 <= P.S2 && Q.S2 >= P.S1 && Q.S3 >= P.S0;
}

}  // namespace

void FixInvertedPieces(std::vector<TCrossPiece>& Pieces) {
  // Every exchange leaves both pieces proper, so there are at most as many
  // rounds as inverted pieces.
  for (std::size_t round = 0; round <= Pieces.size(); ++round) {
    std::size_t p = 0;
    while (p < Pieces.size() && !Inverted(Pieces[p])) ++p;
    if (p == Pieces.size()) return;
    std::size_t q = 0;
    while (q < Pieces.size() && (q == p || !Encloses(Pieces[q], Pieces[p]))) ++q;
    if (q == Pieces.size()) return;
    std::swap(Pieces[p].S0, Pieces[q].S0);
    std::swap(Pieces[p].S1, Pieces[q].S1);
  }
}

bool TCrossCutter::Start(double& MinX, double& MaxX) {
  std::vector<TCrossPoint>& a = ring_;
  if (a.size() >= 2 && a.front() == a.back()) a.pop_back();
  if (a.size() < 2) return false;
  // The first vertex of the highest X; a later one only when higher still.
  std::size_t top = 0;
  MinX = a[0].X;
  MaxX = a[0].X;
  for (std::size_t i = 1; i < a.size(); ++i) {
    MinX = std::min(MinX, a[i].X);
    if (a[i].X > MaxX) {
      MaxX = a[i].X;
      top = i;
    }
  }
  std::rotate(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(top), a.end());
  a.push_back(a.front());
  return true;
}

void TCrossCutter::CutAt(double Upper, double KeepMinX, double KeepMaxX) {
  const std::vector<TCrossPoint>& a = ring_;
  std::vector<TCrossPoint>& b = rest_;
  b.clear();
  pieces_.clear();
  const double x = Upper;
  const std::size_t m = a.size();
  // The ring starts and ends at a vertex with X >= x, so every run of
  // vertices below the line ends before the last vertex.
  std::size_t i = 0;
  while (i + 1 < m) {
    if (a[i + 1].X >= x) {
      b.push_back(a[i]);
      ++i;
      continue;
    }
    const std::size_t f = i;
    TCrossPiece piece;
    piece.S1 = CrossingY(a[i], a[i + 1], x);
    std::size_t j = i + 1;
    piece.S0 = a[j].Y;
    lower_ = a[j].X;
    piece.S3 = piece.S0;
    for (++j; j < m && a[j].X < x; ++j) piece.S3 = a[j].Y;
    i = j - 1;
    if (i + 1 >= m) break;  // not closed at a vertex on or above the line
    piece.S2 = CrossingY(a[i], a[i + 1], x);
    if (lower_ < KeepMaxX && x > KeepMinX) pieces_.push_back(piece);
    b.push_back(a[f]);
    const TCrossPoint start{piece.S1, x};
    const TCrossPoint end{piece.S2, x};
    if (!(start == a[f])) b.push_back(start);
    if (!(end == a[i + 1])) b.push_back(end);
    ++i;
  }
  FixInvertedPieces(pieces_);
  if (!b.empty()) b.push_back(b.front());
  std::swap(ring_, rest_);
}

namespace {

// V as a single, rounded down (up): the range of a slab's main pieces is
// kept in singles and must never leave out what it should hold.
float FloatBelow(double V) {
  float f = static_cast<float>(V);
  if (static_cast<double>(f) > V) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

float FloatAbove(double V) {
  float f = static_cast<float>(V);
  if (static_cast<double>(f) < V) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

}  // namespace

bool KeepSlabPiece(bool Main, const TCrossPiece& P, float& MinY, float& MaxY) {
  if (Main) {
    if (P.S0 < MinY) MinY = FloatBelow(P.S0 - 1);
    if (P.S1 < MinY) MinY = FloatBelow(P.S1 - 1);
    if (P.S2 > MaxY) MaxY = FloatAbove(P.S2 + 1);
    if (P.S3 > MaxY) MaxY = FloatAbove(P.S3 + 1);
  } else if ((P.S2 < MinY && P.S3 < MinY) || (P.S0 > MaxY && P.S1 > MaxY)) {
    return false;
  }
  return !(P.S0 == P.S3 && P.S1 == P.S2);
}

// --- Clipping ----------------------------------------------------------------------------

namespace {

// Q's Y less the line's Y at Q's X: negative on the side of smaller Y.
double Offset(const TCrossPoint& Q, const TCrossPoint& A, const TCrossPoint& B) {
  return (Q.Y - A.Y) - (B.Y - A.Y) * (Q.X - A.X) / (B.X - A.X);
}

// A vertex of a clipped polygon; a repeat of the one before (a crossing at a
// vertex on the boundary) is left out, so that a polygon that only touches
// the boundary keeps no more than two vertices.
void AddClipVertex(std::vector<TCrossPoint>& Out, const TCrossPoint& P) {
  if (Out.empty() || !(Out.back() == P)) Out.push_back(P);
}

// One boundary of Sutherland-Hodgman: the vertices in order and the first
// once more; a crossing wherever the outside flag changes, every inside
// vertex but the repetition.
template <class IsOutside, class Crossing>
void ClipBoundary(const TCrossPoint* In, std::size_t Count, std::vector<TCrossPoint>& Out, IsOutside Outside,
                  Crossing Cross) {
  Out.clear();
  if (Count == 0) return;
  TCrossPoint prev{};
  bool prevOut = false;
  for (std::size_t k = 0; k <= Count; ++k) {
    const TCrossPoint cur = In[k == Count ? 0 : k];
    const bool curOut = Outside(cur);
    if (k > 0 && curOut != prevOut) AddClipVertex(Out, Cross(prev, cur));
    if (!curOut && k < Count) AddClipVertex(Out, cur);
    prev = cur;
    prevOut = curOut;
  }
  while (Out.size() > 1 && Out.back() == Out.front()) Out.pop_back();
}

// The same for an In that an earlier boundary gave (no vertex equal to the
// one before it, the last not equal to the first): a boundary with every
// vertex inside would give In back unchanged, so it answers false and
// leaves Out alone; otherwise it clips into Out and answers true.
template <class IsOutside, class Crossing>
bool ClipMadeBoundary(const std::vector<TCrossPoint>& In, std::vector<TCrossPoint>& Out, IsOutside Outside,
                      Crossing Cross) {
  if (std::none_of(In.begin(), In.end(), Outside)) return false;
  ClipBoundary(In.data(), In.size(), Out, Outside, Cross);
  return true;
}

TCrossPoint AtX(const TCrossPoint& P, const TCrossPoint& C, double X) {
  return {P.Y + (C.Y - P.Y) / (C.X - P.X) * (X - P.X), X};
}

}  // namespace

int SideOfLine(const TCrossPoint& Q, const TCrossPoint& A, const TCrossPoint& B) {
  if (A.X == B.X) return 0;
  const double d = Offset(Q, A, B);
  if (d < 0) return 1;
  if (d > 0) return 2;
  return 0;
}

TCrossPoint AddLineCrossing(const TCrossPoint& P, const TCrossPoint& C, const TCrossPoint& A, const TCrossPoint& B) {
  if (A.X == B.X) return P;
  const double dp = Offset(P, A, B);
  const double dc = Offset(C, A, B);
  double t = dp == dc ? 0.5 : dp / (dp - dc);
  t = std::clamp(t, 0.0, 1.0);
  if (t == 0) return P;
  if (t == 1) return C;
  return {P.Y + (C.Y - P.Y) * t, P.X + (C.X - P.X) * t};
}

void ClipByTrapezoid(const TCrossPoint* In, std::size_t Count, const TCrossPiece& T, double Lower, double Upper,
                     std::vector<TCrossPoint>& Out, std::vector<TCrossPoint>& Work) {
  const TCrossPoint s0{T.S0, Lower}, s1{T.S1, Upper}, s2{T.S2, Upper}, s3{T.S3, Lower};
  // The polygon so far is in one of the two vectors; a later boundary that
  // has every vertex inside leaves it where it is (most pieces of a slab lie
  // wholly between its lines, and many wholly beyond one edge).
  std::vector<TCrossPoint>* now = &Work;
  std::vector<TCrossPoint>* other = &Out;
  const auto step = [&](bool Clipped) {
    if (Clipped) std::swap(now, other);
  };
  ClipBoundary(
      In, Count, Work, [&](const TCrossPoint& Q) { return SideOfLine(Q, s0, s1) == 1; },
      [&](const TCrossPoint& P, const TCrossPoint& C) { return AddLineCrossing(P, C, s0, s1); });
  step(ClipMadeBoundary(
      *now, *other, [&](const TCrossPoint& Q) { return Q.X < Lower; },
      [&](const TCrossPoint& P, const TCrossPoint& C) { return AtX(P, C, Lower); }));
  step(ClipMadeBoundary(
      *now, *other, [&](const TCrossPoint& Q) { return SideOfLine(Q, s3, s2) == 2; },
      [&](const TCrossPoint& P, const TCrossPoint& C) { return AddLineCrossing(P, C, s3, s2); }));
  step(ClipMadeBoundary(
      *now, *other, [&](const TCrossPoint& Q) { return Q.X > Upper; },
      [&](const TCrossPoint& P, const TCrossPoint& C) { return AtX(P, C, Upper); }));
  if (now != &Out) Out.swap(Work);
}

double PieceArea(const TCrossPoint* Points, std::size_t Count) {
  if (Count < 3) return 0;
  double sum = 0;
  for (std::size_t k = 1; k < Count; ++k)
    sum += (Points[k - 1].Y - Points[k].Y) * (Points[k - 1].X + Points[k].X);
  sum += (Points[Count - 1].Y - Points[0].Y) * (Points[Count - 1].X + Points[0].X);
  return 0.5 * std::fabs(sum);
}

// --- Overlay -----------------------------------------------------------------------------

void TCrossPieces::Clear() {
  entries_.clear();
  combos_.clear();
  points_.clear();
}

void TCrossPieces::Add(const std::uint32_t* Combo, std::size_t Slot, std::uint32_t Poly, const TCrossPoint* Points,
                       std::size_t Count) {
  TEntry e;
  e.Combo = combos_.size();
  e.First = points_.size();
  e.Count = Count;
  combos_.insert(combos_.end(), Combo, Combo + width_);
  combos_[e.Combo + Slot] = Poly;
  points_.insert(points_.end(), Points, Points + Count);
  e.MinY = Count > 0 ? Points[0].Y : 0;
  e.MaxY = e.MinY;
  for (std::size_t k = 1; k < Count; ++k) {
    e.MinY = std::min(e.MinY, Points[k].Y);
    e.MaxY = std::max(e.MaxY, Points[k].Y);
  }
  entries_.push_back(e);
}

void TCrossPieces::SortByMinY() {
  std::sort(entries_.begin(), entries_.end(), [](const TEntry& A, const TEntry& B) {
    if (A.MinY != B.MinY) return A.MinY < B.MinY;
    return A.First < B.First;  // the order they were added in
  });
}

void TCrossPieces::Swap(TCrossPieces& Other) {
  std::swap(width_, Other.width_);
  entries_.swap(Other.entries_);
  combos_.swap(Other.combos_);
  points_.swap(Other.points_);
}

namespace {

double Middle(const TCrossPiece& P) { return P.S0 + P.S1 + P.S2 + P.S3; }

// Base pieces of a slab sorted by insertion: a slab holds a few dozen, and
// the library's stable sort would take a buffer from the heap for each.
constexpr std::size_t kCrossInsertionSortMost = 64;

}  // namespace

void SortBasePieces(std::vector<TCrossBaseTrap>& Traps) {
  const auto before = [](const TCrossBaseTrap& A, const TCrossBaseTrap& B) {
    return Middle(A.Piece) < Middle(B.Piece);
  };
  // Insertion keeps equal keys in their order as the stable sort does; with
  // a key that is no number the order would depend on the method, so such
  // a list takes the stable sort as before.
  const bool small = Traps.size() <= kCrossInsertionSortMost &&
                     std::all_of(Traps.begin(), Traps.end(),
                                 [](const TCrossBaseTrap& T) { return std::isfinite(Middle(T.Piece)); });
  if (!small) {
    std::stable_sort(Traps.begin(), Traps.end(), before);
    return;
  }
  for (std::size_t k = 1; k < Traps.size(); ++k) {
    if (!before(Traps[k], Traps[k - 1])) continue;
    const TCrossBaseTrap moving = Traps[k];
    std::size_t at = k;
    do {
      Traps[at] = Traps[at - 1];
      --at;
    } while (at > 0 && before(moving, Traps[at - 1]));
    Traps[at] = moving;
  }
}

void PrepareBasePieces(std::vector<TCrossBaseTrap>& Traps, std::uint32_t Header, double MinY, double MaxY) {
  if (Traps.empty()) {
    Traps.push_back({Header, {MinY, MinY, MaxY, MaxY}});
    return;
  }
  SortBasePieces(Traps);
  const std::size_t count = Traps.size();
  const TCrossPiece first = Traps.front().Piece;
  if (first.S0 > MinY || first.S1 > MinY) Traps.push_back({Header, {MinY, MinY, first.S1, first.S0}});
  for (std::size_t k = 1; k < count; ++k) {
    const TCrossPiece p = Traps[k - 1].Piece;
    const TCrossPiece q = Traps[k].Piece;
    if (p.S3 < q.S0 || p.S2 < q.S1) Traps.push_back({Header, {p.S3, p.S2, q.S1, q.S0}});
  }
  const TCrossPiece last = Traps[count - 1].Piece;
  if (last.S3 < MaxY || last.S2 < MaxY) Traps.push_back({Header, {last.S3, last.S2, MaxY, MaxY}});
  SortBasePieces(Traps);
}

void IntersectBasePiece(const TCrossPieces& Current, std::size_t& Start, const TCrossBaseTrap& P, double Reach,
                        std::size_t Slot, double Lower, double Upper, TCrossPieces& Next,
                        std::vector<TCrossPoint>& Out, std::vector<TCrossPoint>& Work) {
  const double pmin = std::min(P.Piece.S0, P.Piece.S1);
  const double pmax = std::max(P.Piece.S2, P.Piece.S3);
  const double reach = std::min(Reach, pmin);
  while (Start < Current.Size() && Current.Entry(Start).MaxY <= reach) ++Start;
  for (std::size_t c = Start; c < Current.Size(); ++c) {
    if (c > Start && Current.Entry(c).MinY > pmax) break;
    ClipByTrapezoid(Current.Points(c), Current.Entry(c).Count, P.Piece, Lower, Upper, Out, Work);
    if (Out.size() > 2) Next.Add(Current.Combo(c), Slot, P.Poly, Out.data(), Out.size());
  }
}

TCrossSlabOverlay::TCrossSlabOverlay(std::vector<std::uint32_t> Headers)
    : headers_(std::move(Headers)),
      traps_(headers_.size()),
      current_(headers_.size() - 1),
      next_(headers_.size() - 1),
      combo_(headers_.begin() + 1, headers_.end()) {}

void TCrossSlabOverlay::Start(double Lower, double Upper) {
  lower_ = Lower;
  upper_ = Upper;
  for (auto& t : traps_) t.clear();
  current_.Clear();
  next_.Clear();
}

void TCrossSlabOverlay::AddTrapezoid(int BaseIndex, std::uint32_t Poly, const TCrossPiece& Piece) {
  if (BaseIndex < 1 || static_cast<std::size_t>(BaseIndex) >= headers_.size()) return;
  if (BaseIndex == 1) {
    const TCrossPoint corners[4] = {{Piece.S0, lower_}, {Piece.S1, upper_}, {Piece.S2, upper_}, {Piece.S3, lower_}};
    current_.Add(combo_.data(), 0, Poly, corners, 4);
    return;
  }
  traps_[static_cast<std::size_t>(BaseIndex)].push_back({Poly, Piece});
}

const TCrossPieces& TCrossSlabOverlay::Overlay(double MinY, double MaxY) {
  for (std::size_t b = 2; b < headers_.size(); ++b) {
    current_.SortByMinY();
    std::vector<TCrossBaseTrap>& traps = traps_[b];
    PrepareBasePieces(traps, headers_[b], MinY, MaxY);
    // The least Y that each base piece or one after it reaches: in the order
    // by S0 + S1 + S2 + S3 a gap piece cut at the pass's extent can come
    // before a trapezoid that reaches further down, and the start position
    // must not pass the current pieces that trapezoid still meets.
    reach_.resize(traps.size());
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t k = traps.size(); k-- > 0;) {
      least = std::min({least, traps[k].Piece.S0, traps[k].Piece.S1});
      reach_[k] = least;
    }
    next_.Clear();
    std::size_t start = 0;
    for (std::size_t k = 0; k < traps.size(); ++k)
      IntersectBasePiece(current_, start, traps[k], reach_[k], b - 1, lower_, upper_, next_, out_, work_);
    current_.Swap(next_);
  }
  return current_;
}

}  // namespace crossgeom
