// The plane geometry of the base intersection, in memory: cutting a polygon
// into trapezoids between horizontal lines (X = const through the nodes) and
// overlaying the trapezoids of one slab, base after base, into pieces that
// each carry one polygon of every base. The stages of crosscompute.h feed it
// from their temporary files; the tests and the fuzz harness call it
// directly.
//
// Points are (Y, X): X the northing, Y the easting; "lower" and "upper" refer
// to X. A trapezoid of a slab between the lower line X = xl and the upper
// line X = xu has the corners (S0, xl), (S1, xu), (S2, xu), (S3, xl): its
// start edge runs from (S0, xl) to (S1, xu), its end edge from (S3, xl) to
// (S2, xu); it is proper when S0 <= S3 and S1 <= S2.
//
// Every table here grows as needed: a cut, a slab or a clipped polygon holds
// any number of pieces or vertices.
//
// Plain functions and value objects: any thread may use them, each object
// by one thread at a time. Each object owns its vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace crossgeom {

struct TCrossPoint {
  double Y = 0;
  double X = 0;
};

inline bool operator==(const TCrossPoint& A, const TCrossPoint& B) { return A.Y == B.Y && A.X == B.X; }

// The Y values of a trapezoid's corners.
struct TCrossPiece {
  double S0 = 0, S1 = 0, S2 = 0, S3 = 0;
};

// --- Cutting -----------------------------------------------------------------------------

// Y of the edge A -> B at the line X: Y(A) at A's X, Y(B) at B's X, Y(A) for
// a horizontal edge, else the point between them.
double CrossingY(const TCrossPoint& A, const TCrossPoint& B, double X);

// A piece is inverted at the bottom of a notch that opens northwards: the
// run along the notch's bottom bounds the outside. Each inverted piece
// exchanges its start edge with the first other piece that encloses it,
// which turns both into proper trapezoids side by side.
void FixInvertedPieces(std::vector<TCrossPiece>& Pieces);

// Cuts one polygon, line after line from south to north. Load the ring
// (closed or not; a closing repeat of the first vertex is dropped), Start,
// then CutAt every node line above the lowest X up to and including the
// highest: each cut takes off the part below the line as trapezoids and
// keeps the rest for the next cut.
class TCrossCutter {
 public:
  // The vertices of the polygon to cut, in ring order (counter-clockwise
  // with Y to the right and X up).
  std::vector<TCrossPoint>& Ring() { return ring_; }
  // Closes the ring at its first vertex of the highest X and gives its X
  // range; false (nothing to cut) for fewer than two vertices.
  bool Start(double& MinX, double& MaxX);
  // Cuts the kept ring at X = Upper. The pieces below the line whose run
  // starts below KeepMaxX while Upper lies above KeepMinX (the X extent of
  // the pass's main polygons) are given by Pieces, inverted ones fixed;
  // Lower is the X where the last run below the line began (the previous
  // node line).
  void CutAt(double Upper, double KeepMinX, double KeepMaxX);
  const std::vector<TCrossPiece>& Pieces() const { return pieces_; }
  double Lower() const { return lower_; }

 private:
  std::vector<TCrossPoint> ring_;
  std::vector<TCrossPoint> rest_;
  std::vector<TCrossPiece> pieces_;
  double lower_ = 0;
};

// Whether a piece of a slab is kept, and the Y range of the slab's main
// pieces widened by 1 m (MinY, MaxY; initially 3.4e38 and -3.4e38): a main
// piece widens the range, a second-base piece wholly beyond it is dropped,
// and so is a piece without width.
bool KeepSlabPiece(bool Main, const TCrossPiece& Piece, float& MinY, float& MaxY);

// --- Clipping ----------------------------------------------------------------------------

// Side of Q against the line through A and B (A.X != B.X): 1 smaller Y, 2
// larger Y, 0 on it or when A and B have the same X.
int SideOfLine(const TCrossPoint& Q, const TCrossPoint& A, const TCrossPoint& B);

// The point where the edge P -> C meets the line through A and B. The edge
// crosses the line (SideOfLine tells its ends apart), so the point is taken
// on the edge by the ends' distances from the line; it never leaves the edge,
// even for an edge nearly parallel to the line.
TCrossPoint AddLineCrossing(const TCrossPoint& P, const TCrossPoint& C, const TCrossPoint& A, const TCrossPoint& B);

// Sutherland-Hodgman clipping of the convex polygon In (an open vertex list)
// by the trapezoid T between Lower and Upper, against its start edge, the
// lower line, its end edge and the upper line in this order; vertices on a
// boundary are inside. Out receives the clipped polygon; Work is scratch.
void ClipByTrapezoid(const TCrossPoint* In, std::size_t Count, const TCrossPiece& T, double Lower, double Upper,
                     std::vector<TCrossPoint>& Out, std::vector<TCrossPoint>& Work);

// The area of a polygon given as an open vertex list.
double PieceArea(const TCrossPoint* Points, std::size_t Count);

// --- Overlay -----------------------------------------------------------------------------

// A trapezoid of a second base in a slab: its polygon record and corners.
struct TCrossBaseTrap {
  std::uint32_t Poly = 0;
  TCrossPiece Piece;
};

// The pieces of one slab: each a convex polygon (an open vertex list) with
// its combination, one polygon record per base.
class TCrossPieces {
 public:
  struct TEntry {
    double MinY = 0;
    double MaxY = 0;
    std::size_t Combo = 0;   // first of its Width() values in Combos()
    std::size_t First = 0;   // first of its vertices in Points()
    std::size_t Count = 0;   // vertices
  };

  explicit TCrossPieces(std::size_t Width) : width_(Width) {}
  std::size_t Width() const { return width_; }
  std::size_t Size() const { return entries_.size(); }
  const TEntry& Entry(std::size_t I) const { return entries_[I]; }
  const std::uint32_t* Combo(std::size_t I) const { return combos_.data() + entries_[I].Combo; }
  const TCrossPoint* Points(std::size_t I) const { return points_.data() + entries_[I].First; }
  void Clear();
  // Adds a piece: Combo with the value at Slot replaced by Poly, the
  // vertices, their Y range.
  void Add(const std::uint32_t* Combo, std::size_t Slot, std::uint32_t Poly, const TCrossPoint* Points,
           std::size_t Count);
  // Orders the pieces by their least Y, ascending.
  void SortByMinY();
  void Swap(TCrossPieces& Other);

 private:
  std::size_t width_;
  std::vector<TEntry> entries_;
  std::vector<std::uint32_t> combos_;
  std::vector<TCrossPoint> points_;
};

// Orders trapezoids by S0 + S1 + S2 + S3, ascending.
void SortBasePieces(std::vector<TCrossBaseTrap>& Traps);

// Fills the gaps between the trapezoids of one second base with pieces of
// its header record (its empty-area name), so that they cover the slab from
// MinY to MaxY, and orders them all by S0 + S1 + S2 + S3. Gaps are found
// between neighbours of that order; trapezoids of one base that overlap
// each other are not provided for.
void PrepareBasePieces(std::vector<TCrossBaseTrap>& Traps, std::uint32_t Header, double MinY, double MaxY);

// Clips the current pieces (ordered by least Y) that can meet the base
// piece P by it, from Start on, and adds every result of more than two
// vertices to Next with the value at Slot set to P's polygon. Start only
// moves forward while the base pieces come in their order, and only over
// current pieces that end at or before Reach, the least Y that P or any
// base piece after it reaches.
void IntersectBasePiece(const TCrossPieces& Current, std::size_t& Start, const TCrossBaseTrap& P, double Reach,
                        std::size_t Slot, double Lower, double Upper, TCrossPieces& Next,
                        std::vector<TCrossPoint>& Out, std::vector<TCrossPoint>& Work);

// The overlay of one slab. Base index 1 is the main base, 2 .. the second
// bases; Headers gives each base's header record by base index (entry 0
// unused). Start a slab, add its trapezoids, Overlay: the pieces carry the
// main polygon and one polygon (or header) of every second base.
class TCrossSlabOverlay {
 public:
  explicit TCrossSlabOverlay(std::vector<std::uint32_t> Headers);
  std::size_t BaseCount() const { return headers_.size() - 1; }
  void Start(double Lower, double Upper);
  // BaseIndex 1 .. BaseCount().
  void AddTrapezoid(int BaseIndex, std::uint32_t Poly, const TCrossPiece& Piece);
  bool HasMain() const { return current_.Size() > 0; }
  // Intersects the main pieces with the second bases in turn, the gaps of
  // each base between MinY and MaxY (the pass's Y extent) given to its
  // header; the final pieces.
  const TCrossPieces& Overlay(double MinY, double MaxY);

 private:
  std::vector<std::uint32_t> headers_;
  std::vector<std::vector<TCrossBaseTrap>> traps_;  // by base index
  double lower_ = 0, upper_ = 0;
  TCrossPieces current_;
  TCrossPieces next_;
  std::vector<std::uint32_t> combo_;
  std::vector<double> reach_;
  std::vector<TCrossPoint> out_, work_;
};

}  // namespace crossgeom
