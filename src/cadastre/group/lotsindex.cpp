#include "cadastre/group/lotsindex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <mutex>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/containers/objlist.h"

// The helpers live in a namespace of their own: the folder is built in
// unity batches, where another file's anonymous helpers share the scope.
namespace lotsindex {
namespace {

// A query is widened by this share of the largest coordinate involved.
constexpr double kRelativeSlack = 1e-9;

bool Finite(const TRealRect& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Right) && std::isfinite(R.Top) && std::isfinite(R.Bottom);
}

TRealRect PointBox(double X, double Y) { return TRealRect{X, Y, X, Y}; }

// The box of two points, NaN when either has one.
TRealRect HullBox(double X1, double Y1, double X2, double Y2) {
  if (std::isnan(X1) || std::isnan(Y1) || std::isnan(X2) || std::isnan(Y2)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return TRealRect{nan, nan, nan, nan};
  }
  return TRealRect{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
}

TRealRect NoBox() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return TRealRect{nan, nan, nan, nan};
}

// The cells along one axis: Span over a cell width of Cell, clamped into
// 0 .. Count - 1. Monotone in Value, so that two overlapping ranges give
// overlapping cells.
std::int32_t CellOf(double Value, double Origin, double Cell, std::int32_t Count) {
  const double v = (Value - Origin) / Cell;
  if (!(v >= 0)) return 0;
  if (v >= static_cast<double>(Count)) return Count - 1;
  return std::min(static_cast<std::int32_t>(v), Count - 1);
}

void BuildPoints(const TLotsDB& Group, std::vector<TIndexedBox>& Out, std::size_t&) {
  const TObjList* points = Group.LoadedPoints();
  if (points == nullptr) return;
  Out.reserve(static_cast<std::size_t>(points->Count()));
  for (std::int32_t i = 0; i < points->Count(); ++i) {
    const auto& p = *points->ItemAs<TMPointG>(i);
    Out.push_back(TIndexedBox{i, PointBox(p.X, p.Y)});
  }
}

void BuildPointNumbers(const TLotsDB& Group, std::vector<TIndexedBox>& Out, std::size_t& Longest) {
  const TObjList* points = Group.LoadedPoints();
  if (points == nullptr) return;
  Out.reserve(static_cast<std::size_t>(points->Count()));
  for (std::int32_t i = 0; i < points->Count(); ++i) {
    const auto& p = *points->ItemAs<TMPointG>(i);
    Longest = std::max(Longest, p.Number.size());
    Out.push_back(TIndexedBox{i, p.Justification < 0 ? HullBox(p.NumberX, p.NumberY, p.X, p.Y)
                                                     : PointBox(p.NumberX, p.NumberY)});
  }
}

// Parcels of states 0 and 1 only: the search takes no other number.
void BuildLotNumbers(const TLotsDB& Group, std::vector<TIndexedBox>& Out, std::size_t& Longest) {
  const TObjList* lots = Group.LoadedLots();
  if (lots == nullptr) return;
  Out.reserve(static_cast<std::size_t>(lots->Count()));
  for (std::int32_t i = 0; i < lots->Count(); ++i) {
    const auto& lot = *lots->ItemAs<TMLot>(i);
    if (lot.State != 0 && lot.State != 1) continue;
    Longest = std::max(Longest, lot.Number.size());
    Out.push_back(TIndexedBox{i, lot.Justification < 0 ? HullBox(lot.NumberX, lot.NumberY, lot.X, lot.Y)
                                                       : PointBox(lot.NumberX, lot.NumberY)});
  }
}

// Every connection, whatever its state (the searches pick by state
// themselves); one to a point that is not loaded has no box.
void BuildConnections(const TLotsDB& Group, std::vector<TIndexedBox>& Out, std::size_t&) {
  const TObjList* connections = Group.LoadedConnections();
  const TObjList* points = Group.LoadedPoints();
  if (connections == nullptr) return;
  Out.reserve(static_cast<std::size_t>(connections->Count()));
  const std::int32_t pointCount = points != nullptr ? points->Count() : 0;
  for (std::int32_t i = 0; i < connections->Count(); ++i) {
    const auto& c = *connections->ItemAs<TMConnection>(i);
    if (c.PointLo < 0 || c.PointLo >= pointCount || c.PointHi < 0 || c.PointHi >= pointCount) {
      Out.push_back(TIndexedBox{i, NoBox()});
      continue;
    }
    const auto& a = *points->ItemAs<TMPointG>(c.PointLo);
    const auto& b = *points->ItemAs<TMPointG>(c.PointHi);
    Out.push_back(TIndexedBox{i, HullBox(a.X, a.Y, b.X, b.Y)});
  }
}

}  // namespace
}  // namespace lotsindex

// --- TBoxIndex ---------------------------------------------------------------------------

std::int32_t TBoxIndex::Column(double X) const { return lotsindex::CellOf(X, minX_, cellW_, nx_); }

std::int32_t TBoxIndex::Row(double Y) const { return lotsindex::CellOf(Y, minY_, cellH_, ny_); }

void TBoxIndex::Build(const std::vector<TIndexedBox>& Entries) {
  nx_ = ny_ = 0;
  cellStart_.clear();
  cellItems_.clear();
  always_.clear();
  all_.clear();
  magnitude_ = 0;
  all_.reserve(Entries.size());
  // The extent of the boxes that can go into the grid.
  std::vector<const TIndexedBox*> gridded;
  gridded.reserve(Entries.size());
  for (const TIndexedBox& e : Entries) {
    all_.push_back(e.Index);
    if (!lotsindex::Finite(e.Box) || e.Box.Left > e.Box.Right || e.Box.Top > e.Box.Bottom) {
      always_.push_back(e.Index);
      continue;
    }
    if (gridded.empty()) {
      minX_ = e.Box.Left;
      maxX_ = e.Box.Right;
      minY_ = e.Box.Top;
      maxY_ = e.Box.Bottom;
    } else {
      minX_ = std::min(minX_, e.Box.Left);
      maxX_ = std::max(maxX_, e.Box.Right);
      minY_ = std::min(minY_, e.Box.Top);
      maxY_ = std::max(maxY_, e.Box.Bottom);
    }
    gridded.push_back(&e);
  }
  if (gridded.empty()) return;
  magnitude_ = std::max({std::fabs(minX_), std::fabs(maxX_), std::fabs(minY_), std::fabs(maxY_)});

  // About one cell per entry, shaped after the extent; a width that
  // overflows counts as the largest one.
  const double target =
      static_cast<double>(std::min<std::int64_t>(static_cast<std::int64_t>(gridded.size()), kMaxCells));
  double w = maxX_ - minX_;
  double h = maxY_ - minY_;
  if (!std::isfinite(w)) w = std::numeric_limits<double>::max();
  if (!std::isfinite(h)) h = std::numeric_limits<double>::max();
  double cols = 1;
  double rows = 1;
  if (w > 0 && h > 0) {
    cols = std::clamp(std::sqrt(target * (w / h)), 1.0, target);
    if (!std::isfinite(cols)) cols = target;
    cols = std::floor(cols);
    rows = std::max(1.0, std::floor(target / cols));
  } else if (w > 0) {
    cols = target;
  } else if (h > 0) {
    rows = target;
  }
  nx_ = static_cast<std::int32_t>(cols);
  ny_ = static_cast<std::int32_t>(rows);
  cellW_ = w / nx_;
  cellH_ = h / ny_;
  // A cell that underflows to nothing (or an extent of one value): every
  // value falls into the first cell.
  if (!(cellW_ > 0)) cellW_ = 1;
  if (!(cellH_ > 0)) cellH_ = 1;

  // Two passes: the count per cell, then the entries in list order, so
  // that every cell's list ascends.
  const std::size_t cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
  cellStart_.assign(cells + 1, 0);
  std::vector<bool> spread(gridded.size(), false);
  // The cells' lists hold at most this many entries in all (their offsets
  // are 32-bit); an entry that would pass it is a candidate of every query.
  const std::int64_t itemCap = 4 * static_cast<std::int64_t>(gridded.size()) + kMaxCells;
  std::int64_t items = 0;
  for (std::size_t k = 0; k < gridded.size(); ++k) {
    const TRealRect& b = gridded[k]->Box;
    const std::int32_t x0 = Column(b.Left), x1 = Column(b.Right);
    const std::int32_t y0 = Row(b.Top), y1 = Row(b.Bottom);
    const std::int64_t span = (std::int64_t{x1} - x0 + 1) * (std::int64_t{y1} - y0 + 1);
    if (span > kMaxCellsPerEntry || items + span > itemCap) {
      spread[k] = true;
      continue;
    }
    items += span;
    for (std::int32_t y = y0; y <= y1; ++y)
      for (std::int32_t x = x0; x <= x1; ++x) ++cellStart_[static_cast<std::size_t>(y) * nx_ + x + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  cellItems_.resize(static_cast<std::size_t>(cellStart_[cells]));
  std::vector<std::int32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t k = 0; k < gridded.size(); ++k) {
    if (spread[k]) continue;
    const TRealRect& b = gridded[k]->Box;
    const std::int32_t x0 = Column(b.Left), x1 = Column(b.Right);
    const std::int32_t y0 = Row(b.Top), y1 = Row(b.Bottom);
    for (std::int32_t y = y0; y <= y1; ++y)
      for (std::int32_t x = x0; x <= x1; ++x)
        cellItems_[static_cast<std::size_t>(fill[static_cast<std::size_t>(y) * nx_ + x]++)] = gridded[k]->Index;
  }
  // The boxes over too many cells join the candidates of every query, in
  // list order.
  std::vector<std::int32_t> wide;
  for (std::size_t k = 0; k < gridded.size(); ++k)
    if (spread[k]) wide.push_back(gridded[k]->Index);
  if (!wide.empty()) {
    std::vector<std::int32_t> merged;
    merged.reserve(always_.size() + wide.size());
    std::merge(always_.begin(), always_.end(), wide.begin(), wide.end(), std::back_inserter(merged));
    always_ = std::move(merged);
  }
}

void TBoxIndex::Query(const TRealRect& R, std::vector<std::int32_t>& Out) const {
  Out.clear();
  double left = std::min(R.Left, R.Right);
  double right = std::max(R.Left, R.Right);
  double top = std::min(R.Top, R.Bottom);
  double bottom = std::max(R.Top, R.Bottom);
  if (std::isnan(R.Left) || std::isnan(R.Right) || std::isnan(R.Top) || std::isnan(R.Bottom)) {
    Out = all_;
    return;
  }
  const double slack =
      lotsindex::kRelativeSlack *
      std::max({magnitude_, std::fabs(left), std::fabs(right), std::fabs(top), std::fabs(bottom)});
  left -= slack;
  right += slack;
  top -= slack;
  bottom += slack;
  // Infinite bounds widened by an infinite slack.
  if (std::isnan(left) || std::isnan(right) || std::isnan(top) || std::isnan(bottom)) {
    Out = all_;
    return;
  }
  if (nx_ == 0 || right < minX_ || left > maxX_ || bottom < minY_ || top > maxY_) {
    Out = always_;
    return;
  }
  const std::int32_t x0 = Column(left), x1 = Column(right);
  const std::int32_t y0 = Row(top), y1 = Row(bottom);
  const std::int64_t span = (std::int64_t{x1} - x0 + 1) * (std::int64_t{y1} - y0 + 1);
  // Over half the grid: the whole list is as quick and needs no sorting.
  if (span * 2 > std::int64_t{nx_} * ny_ && span > 4) {
    Out = all_;
    return;
  }
  Out = always_;
  for (std::int32_t y = y0; y <= y1; ++y)
    for (std::int32_t x = x0; x <= x1; ++x) {
      const std::size_t c = static_cast<std::size_t>(y) * nx_ + x;
      Out.insert(Out.end(), cellItems_.begin() + cellStart_[c], cellItems_.begin() + cellStart_[c + 1]);
    }
  if (span > 1 || !always_.empty()) {
    std::sort(Out.begin(), Out.end());
    Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
  }
}

// --- TLotsIndexes ----------------------------------------------------------------------

const TLotsIndex& TLotsIndexes::Fresh(const TLotsDB& Group, TLotsIndexKind Kind) {
  const std::uint64_t generation = Group.Lock().Generation();
  std::lock_guard guard(mutex_);
  TSlot& slot = slots_[static_cast<std::size_t>(Kind)];
  if (slot.Built && slot.Generation == generation) return slot.Index;
  std::vector<TIndexedBox> entries;
  std::size_t longest = 0;
  switch (Kind) {
    case TLotsIndexKind::Points: lotsindex::BuildPoints(Group, entries, longest); break;
    case TLotsIndexKind::PointNumbers: lotsindex::BuildPointNumbers(Group, entries, longest); break;
    case TLotsIndexKind::LotNumbers: lotsindex::BuildLotNumbers(Group, entries, longest); break;
    case TLotsIndexKind::Connections: lotsindex::BuildConnections(Group, entries, longest); break;
  }
  if (!used_)
    for (TIndexedBox& e : entries) e.Box = lotsindex::NoBox();
  slot.Index.Boxes.Build(entries);
  slot.Index.LongestNumber = longest;
  slot.Built = true;
  slot.Generation = generation;
  ++builds_;
  return slot.Index;
}

std::uint64_t TLotsIndexes::Builds() const {
  std::lock_guard guard(mutex_);
  return builds_;
}

void TLotsIndexes::SetUsed(bool On) {
  std::lock_guard guard(mutex_);
  used_ = On;
  for (TSlot& slot : slots_) slot.Built = false;
}
