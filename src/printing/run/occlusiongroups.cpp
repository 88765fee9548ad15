/*
 * Cuts printed segments by groups of text and symbol outlines, using a grid of bounding boxes to
 * pass over outlines a segment cannot meet. SetOutlines filters what a group receives and rebuilds
 * the grid, which refers to outlines by index and is therefore valid only for the current vector.
 * ClipLines takes each piece from the shared TLineList, asks the grid for candidates when there is
 * one, and shortens, drops or splits the piece. The check groups put two steps before this: Select
 * decides whether the group is active, and the first ClipLines call after that collects the
 * outlines, which stay until Forget.
 */
#include "printing/run/occlusiongroups.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"

// Named, not anonymous: a member of a class with linkage has this type.
namespace outline_boxes {

struct TBoxBounds {
  double MinX, MaxX, MinY, MaxY;
};

}  // namespace outline_boxes

using outline_boxes::TBoxBounds;

namespace {

// Whether an outline can cut anything predictably: finite geometry and, for
// a circle, a radius above 0. Outlines of other kinds are kept.
bool Usable(const TClipBounds& Outline) {
  if (const auto* box = dynamic_cast<const TTextBounds*>(&Outline))
    return IsFinitePoint(box->Box.O) && IsFinitePoint(box->Box.A) && IsFinitePoint(box->Box.B);
  if (const auto* circle = dynamic_cast<const TSymbolCircleBounds*>(&Outline))
    return IsFinitePoint(circle->Centre) && std::isfinite(circle->Radius) && circle->Radius > 0;
  return true;
}

// The bounding box of an outline; false for kinds whose extent is unknown.
bool BoundsOf(const TClipBounds& Outline, TBoxBounds& B) {
  if (const auto* text = dynamic_cast<const TTextBounds*>(&Outline)) {
    const TOcclusionBox& box = text->Box;
    // The box is a corner O with two edge vectors A and B, so it may be tilted: O (0,0), A (3,4)
    // and B (-4,3) give the corners (0,0), (3,4), (-4,3) and (-1,7), hence the bounds X -4..3, Y
    // 0..7.
    const TRealPoint corners[4] = {box.O,
                                   {box.O.X + box.A.X, box.O.Y + box.A.Y},
                                   {box.O.X + box.B.X, box.O.Y + box.B.Y},
                                   {box.O.X + box.A.X + box.B.X, box.O.Y + box.A.Y + box.B.Y}};
    B = {corners[0].X, corners[0].X, corners[0].Y, corners[0].Y};
    for (const TRealPoint& c : corners) {
      B.MinX = std::min(B.MinX, c.X);
      B.MaxX = std::max(B.MaxX, c.X);
      B.MinY = std::min(B.MinY, c.Y);
      B.MaxY = std::max(B.MaxY, c.Y);
    }
    // Finite parts can still overflow when added; such an outline counts as unbounded and is then
    // tested for every segment.
    return std::isfinite(B.MinX) && std::isfinite(B.MaxX) && std::isfinite(B.MinY) && std::isfinite(B.MaxY);
  }
  if (const auto* circle = dynamic_cast<const TSymbolCircleBounds*>(&Outline)) {
    const double r = circle->Radius;
    B = {circle->Centre.X - r, circle->Centre.X + r, circle->Centre.Y - r, circle->Centre.Y + r};
    return std::isfinite(B.MinX) && std::isfinite(B.MaxX) && std::isfinite(B.MinY) && std::isfinite(B.MaxY);
  }
  return false;
}

// A margin that covers the rounding of coordinates of magnitude V.
double Slack(double V) { return 1e-9 * (std::fabs(V) + 1.0); }

}  // namespace

// --- TOutlineGrid ---

// Each cell lists the outlines whose bounding boxes (widened by a rounding
// margin) reach into it; an outline that would fill more than kMaxCellsEach
// cells, or whose extent is unknown, is tested for every segment instead.
// A query collects the outlines of the cells the segment passes through,
// each once, in the group's order.
class TOutlineGrid {
 public:
  // Widens and totals the boxes, chooses the cell size, then fills the cells in two passes. Each
  // index ends either in the cell lists or in always_, not in both.
  explicit TOutlineGrid(const std::vector<std::unique_ptr<TClipBounds>>& Outlines) {
    const int n = static_cast<int>(Outlines.size());
    std::vector<TBoxBounds> boxes(static_cast<std::size_t>(n));
    std::vector<bool> bounded(static_cast<std::size_t>(n), false);
    bool any = false;
    TBoxBounds all{};
    double sizes = 0;
    for (int i = 0; i < n; ++i) {
      TBoxBounds& b = boxes[static_cast<std::size_t>(i)];
      if (!BoundsOf(*Outlines[static_cast<std::size_t>(i)], b)) {
        always_.push_back(i);
        continue;
      }
      bounded[static_cast<std::size_t>(i)] = true;
      // The margin grows with the coordinate, about 0.001 at 1,000,000 and 1e-9 at 0, so that a
      // segment just touching a box is not lost to rounding.
      b.MinX -= Slack(b.MinX);
      b.MaxX += Slack(b.MaxX);
      b.MinY -= Slack(b.MinY);
      b.MaxY += Slack(b.MaxY);
      sizes += std::max(b.MaxX - b.MinX, b.MaxY - b.MinY);
      if (!any) {
        all = b;
        any = true;
      } else {
        all.MinX = std::min(all.MinX, b.MinX);
        all.MaxX = std::max(all.MaxX, b.MaxX);
        all.MinY = std::min(all.MinY, b.MinY);
        all.MaxY = std::max(all.MaxY, b.MaxY);
      }
    }
    stamp_.assign(static_cast<std::size_t>(n), 0);
    boxes_ = boxes;
    if (!any) return;
    const int m = n - static_cast<int>(always_.size());
    x0_ = all.MinX;
    y0_ = all.MinY;
    x1_ = all.MaxX;
    y1_ = all.MaxY;
    // With 100 outlines over an area of 100 by 100, an even share gives cells of 10; if the
    // outlines average 40 in size, half of that wins and the cells are 20, so the grid is 5 by 5.
    const double w = all.MaxX - all.MinX;
    const double h = all.MaxY - all.MinY;
    // About one outline a cell, but no cell much smaller than an outline
    // (which would then be listed in many cells).
    double cell = std::max(std::sqrt(w * h / m), kCellPerSize * sizes / m);
    // A product w * h too large for a double makes cell infinite; the longer side then serves as
    // the cell.
    if (!(cell > 0) || !std::isfinite(cell)) cell = std::max(w, h) > 0 ? std::max(w, h) : 1.0;
    nx_ = static_cast<int>(std::clamp(std::ceil(w / cell), 1.0, static_cast<double>(kMaxSide)));
    ny_ = static_cast<int>(std::clamp(std::ceil(h / cell), 1.0, static_cast<double>(kMaxSide)));
    // Bounds the cell count by the number of outlines. For 32 outlines the limit is 144, so a flat
    // 4096 by 1 grid is halved down to 128 by 1.
    while (static_cast<long long>(nx_) * ny_ > 4LL * m + 16) {
      nx_ = std::max(1, nx_ / 2);
      ny_ = std::max(1, ny_ / 2);
    }
    cellX_ = w > 0 ? w / nx_ : 1.0;
    cellY_ = h > 0 ? h / ny_ : 1.0;

    // Two passes: count per cell, then fill (compressed rows).
    start_.assign(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
    std::vector<int> span(static_cast<std::size_t>(n) * 4, 0);
    for (int i = 0; i < n; ++i) {
      if (!bounded[static_cast<std::size_t>(i)]) continue;
      const TBoxBounds& b = boxes[static_cast<std::size_t>(i)];
      int* s = &span[static_cast<std::size_t>(i) * 4];
      s[0] = ColumnOf(b.MinX);
      s[1] = ColumnOf(b.MaxX);
      s[2] = RowOf(b.MinY);
      s[3] = RowOf(b.MaxY);
      // An outline moved to always_ here is not counted in any cell, so its bounded flag is
      // cleared too; otherwise the second pass would write it into slots that were not reserved.
      if (static_cast<long long>(s[1] - s[0] + 1) * (s[3] - s[2] + 1) > kMaxCellsEach) {
        always_.push_back(i);
        bounded[static_cast<std::size_t>(i)] = false;
        continue;
      }
      for (int x = s[0]; x <= s[1]; ++x)
        for (int y = s[2]; y <= s[3]; ++y) ++start_[static_cast<std::size_t>(Cell(x, y)) + 1];
    }
    // Counts were stored one place on, so the running sum turns them into starts: counts 2, 0, 3
    // held as 0, 2, 0, 3 become 0, 2, 2, 5, and cell 2 owns items 2 to 4.
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    items_.assign(static_cast<std::size_t>(start_.back()), 0);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (int i = 0; i < n; ++i) {
      if (!bounded[static_cast<std::size_t>(i)]) continue;
      const int* s = &span[static_cast<std::size_t>(i) * 4];
      for (int x = s[0]; x <= s[1]; ++x)
        for (int y = s[2]; y <= s[3]; ++y) {
          int& next = fill[static_cast<std::size_t>(Cell(x, y))];
          items_[static_cast<std::size_t>(next++)] = i;
        }
    }
    std::sort(always_.begin(), always_.end());
  }

  // The outlines that may meet Seg, in ascending order.
  void Candidates(const TRealEnds& Seg, std::vector<int>& Out) {
    Out.clear();
    // A new query number makes all old stamps stale without clearing them. Numbers start at 1
    // because 0 marks an outline not yet taken; when the counter wraps to 0 the stamps are cleared
    // once.
    if (++query_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      query_ = 1;
    }
    for (int i : always_) Take(i, Out);
    if (nx_ > 0 && IsFinitePoint(Seg[0]) && IsFinitePoint(Seg[1])) {
      const double minX = std::min(Seg[0].X, Seg[1].X);
      const double maxX = std::max(Seg[0].X, Seg[1].X);
      const double minY = std::min(Seg[0].Y, Seg[1].Y);
      const double maxY = std::max(Seg[0].Y, Seg[1].Y);
      if (maxX < x0_ || minX > x1_ || maxY < y0_ || minY > y1_) {
        std::sort(Out.begin(), Out.end());
        return;
      }
      const double dx = Seg[1].X - Seg[0].X;
      const double dy = Seg[1].Y - Seg[0].Y;
      const double slackY = Slack(maxY) + Slack(minY) + 1e-9 * std::fabs(dy);
      const int c0 = ColumnOf(minX - Slack(minX));
      const int c1 = ColumnOf(maxX + Slack(maxX));
      // Only the rows the segment crosses inside each column are read. For (0,0) to (10,20) with
      // columns 5 wide starting at 0, column 0 covers Y 0..10 and column 1 covers Y 10..20. A
      // vertical segment, or a column reached only through the margin, uses the whole Y range.
      for (int x = c0; x <= c1; ++x) {
        // The segment's extent in Y within this column's strip.
        double lo = minY;
        double hi = maxY;
        if (dx != 0) {
          const double a = std::max(minX, x0_ + x * cellX_);
          const double b = std::min(maxX, x0_ + (x + 1) * cellX_);
          if (a <= b) {
            const double ya = Seg[0].Y + (a - Seg[0].X) / dx * dy;
            const double yb = Seg[0].Y + (b - Seg[0].X) / dx * dy;
            lo = std::max(minY, std::min(ya, yb));
            hi = std::min(maxY, std::max(ya, yb));
          }
        }
        const int r0 = RowOf(lo - slackY);
        const int r1 = RowOf(hi + slackY);
        for (int y = r0; y <= r1; ++y) {
          const std::size_t c = static_cast<std::size_t>(Cell(x, y));
          for (int k = start_[c]; k < start_[c + 1]; ++k) {
            // Outlines whose (widened) boxes miss the segment's box are
            // passed over: they cannot meet it.
            const int i = items_[static_cast<std::size_t>(k)];
            const TBoxBounds& b = boxes_[static_cast<std::size_t>(i)];
            if (b.MaxX < minX || b.MinX > maxX || b.MaxY < minY || b.MinY > maxY) continue;
            Take(i, Out);
          }
        }
      }
    }
    std::sort(Out.begin(), Out.end());
  }

 private:
  static constexpr int kMaxSide = 4096;
  static constexpr long long kMaxCellsEach = 256;
  static constexpr double kCellPerSize = 0.5;

  int ColumnOf(double X) const { return Index((X - x0_) / cellX_, nx_); }
  int RowOf(double Y) const { return Index((Y - y0_) / cellY_, ny_); }
  // Positions outside the grid go to the edge cells. The tests come before the cast because
  // converting a double too large for int is undefined, and !(V > 0) also catches NaN. With N = 5,
  // -0.2 gives 0, 4.7 gives 4 and 5 gives 4.
  static int Index(double V, int N) {
    if (!(V > 0)) return 0;
    if (V >= N) return N - 1;
    return std::min(N - 1, static_cast<int>(V));
  }
  int Cell(int X, int Y) const { return X * ny_ + Y; }
  void Take(int I, std::vector<int>& Out) {
    std::uint32_t& s = stamp_[static_cast<std::size_t>(I)];
    if (s == query_) return;
    s = query_;
    Out.push_back(I);
  }

  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, cellX_ = 1, cellY_ = 1;
  int nx_ = 0, ny_ = 0;
  std::vector<int> start_;
  std::vector<int> items_;
  std::vector<int> always_;
  std::vector<TBoxBounds> boxes_;  // widened by the rounding margin
  std::vector<std::uint32_t> stamp_;
  std::uint32_t query_ = 0;
};

// --- TClipAll ---

TClipAll::TClipAll() = default;

TClipAll::TClipAll(std::vector<std::unique_ptr<TClipBounds>> Outlines) { SetOutlines(std::move(Outlines)); }

TClipAll::~TClipAll() = default;

TCutResult TClipAll::CutSegment(TRealEnds&, TRealEnds&) const { return TCutResult::OnePiece; }

bool TClipAll::IsIdle() const { return outlines_.empty(); }

void TClipAll::SetGridAllowed(bool B) {
  if (gridAllowed_ == B) return;
  gridAllowed_ = B;
  RebuildGrid();
}

void TClipAll::SetOutlines(std::vector<std::unique_ptr<TClipBounds>> Outlines) {
  outlines_.clear();
  outlines_.reserve(Outlines.size());
  for (std::unique_ptr<TClipBounds>& o : Outlines)
    if (o && Usable(*o)) outlines_.push_back(std::move(o));
  RebuildGrid();
}

void TClipAll::DropOutlines() {
  outlines_.clear();
  outlines_.shrink_to_fit();
  grid_.reset();
}

void TClipAll::RebuildGrid() {
  grid_.reset();
  if (gridAllowed_ && OutlineCount() >= kGridThreshold) grid_ = std::make_unique<TOutlineGrid>(outlines_);
}

void TClipAll::ClipLines(TLineList& Lines, TDrawParamsImp*) {
  if (outlines_.empty()) return;
  // One convex outline can add at most one piece, so the count stays below
  // this; the bound only guards against a loop on degenerate arithmetic.
  const std::size_t limit = Lines.Items.size() + 2 * outlines_.size() + 16;
  std::vector<int> candidates;
  const int all = OutlineCount();
  std::size_t i = 0;
  while (i < Lines.Items.size()) {
    if (grid_) grid_->Candidates(Lines.Items[i], candidates);
    const int n = grid_ ? static_cast<int>(candidates.size()) : all;
    bool dropped = false;
    for (int k = 0; k < n; ++k) {
      const int index = grid_ ? candidates[static_cast<std::size_t>(k)] : k;
      const TClipBounds& outline = *outlines_[static_cast<std::size_t>(index)];
      TRealEnds second{};
      // The reference into Items ends with this call, so the push_back below may move the vector's
      // storage.
      const TCutResult r = outline.CutSegment(Lines.Items[i], second);
      if (r == TCutResult::Hidden) {
        // The next piece slides into slot i, so i is not advanced after a drop.
        Lines.Items.erase(Lines.Items.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
        break;
      }
      if (r == TCutResult::TwoPieces && Lines.Items.size() < limit) Lines.Items.push_back(second);
    }
    if (!dropped) ++i;
  }
}

// --- TCheckClip ---

bool TCheckClip::IsIdle() const { return !active_; }

void TCheckClip::Select(TWarstwaOgolna&) {}

void TCheckClip::ClipLines(TLineList& Lines, TDrawParamsImp* Params) {
  if (!active_) return;
  // Collecting waits for the first segment of an active group. The flag is set even if nothing
  // came back, so a text sublayer without outlines is not asked again for each segment.
  if (!collected_) {
    std::vector<std::unique_ptr<TClipBounds>> outlines;
    if (Source != nullptr && Params != nullptr) Source->CollectTexts(outlines, Params);
    SetOutlines(std::move(outlines));
    collected_ = true;
  }
  TClipAll::ClipLines(Lines, Params);
}

// Both steps belong together: with collected_ left true, the group would go on with an empty set
// and cut nothing.
void TCheckClip::Forget() {
  DropOutlines();
  collected_ = false;
}

// --- TWarstwaCheckClip ---

void TWarstwaCheckClip::Select(TWarstwaOgolna& Sublayer) {
  auto* line = dynamic_cast<TPodwarstwaLiniowa*>(&Sublayer);
  if (line == nullptr) return;
  SetActive(line->Layer() == Target);
  if (!IsActive()) Forget();
}

// --- TPodwarstwaCheckClip ---

TPodwarstwaCheckClip::TPodwarstwaCheckClip(TPodwarstwaTextowa& Source, std::uint8_t Count,
                                           const std::uint8_t (&Numbers)[kMaxNumbers], TWarstwa& Target)
    : TWarstwaCheckClip(Source, Target), Count(std::min<std::uint8_t>(Count, kMaxNumbers)) {
  std::copy(std::begin(Numbers), std::end(Numbers), this->Numbers);
}

void TPodwarstwaCheckClip::Select(TWarstwaOgolna& Sublayer) {
  // The layer test comes first because it alone decides whether outlines are dropped. A number
  // that is not listed only clears the active flag: with numbers 2 and 5, going from line sublayer
  // 2 to 3 and on to 5 of the target layer collects at most once.
  TWarstwaCheckClip::Select(Sublayer);
  if (!IsActive()) return;
  const auto& line = dynamic_cast<TPodwarstwaLiniowa&>(Sublayer);
  SetActive(std::find(Numbers, Numbers + Count, line.Number) != Numbers + Count);
}
