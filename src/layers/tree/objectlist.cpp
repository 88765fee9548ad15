#include "layers/tree/objectlist.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "drawing/canvascfg.h"
#include "drawing/drawparams.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/threads/parts.h"
#include "objects/grobj.h"
#include "platform/files/sysinfo.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr int kCellSpan = 252;  // inner cells 2..254 cover the frame
constexpr std::uint8_t kCellBelow = 1;
constexpr std::uint8_t kCellAbove = 255;
constexpr std::int32_t kDefaultFastDisplaySize = 8;
constexpr std::int32_t kDefaultFastDisplayCount = 8;

bool IsEdgeCell(int C) { return C == kCellBelow || C == kCellAbove; }

void CheckIndex(int Index, int Limit) {
  if (Index < 0 || Index > Limit) throw EListError::IndexOutOfBounds(Index);
}

void CheckObject(const TEGraphObj* Obj, const char* Operation) {
  if (Obj == nullptr) throw EInternalError(std::string(Operation) + ": brak obiektu");
}

std::int64_t DeviceLength(std::int32_t Pixels) { return std::llabs(static_cast<std::int64_t>(Pixels)); }

// The growth rule without a step: a quarter more above 64 entries, 16 more
// above 8, else 4 more.
std::int64_t DefaultGrowth(std::int64_t Cap) {
  if (Cap > 64) return Cap + Cap / 4;
  if (Cap > 8) return Cap + 16;
  return Cap + 4;
}

int ClampCapacity(std::int64_t N) {
  return static_cast<int>(std::min<std::int64_t>(N, std::numeric_limits<int>::max()));
}

}  // namespace

// --- TGraphObjList ---

TGraphObjList::TGraphObjList() = default;

// The entries are only released here: FreeItem is abstract at this level, so
// the classes that own their objects clear the list in their own destructor.
TGraphObjList::~TGraphObjList() = default;

std::uint8_t TGraphObjList::CellOf(double T) {
  // Not a number counts as below, as in the cell tables of the layer file.
  if (!(T >= 0.0)) return kCellBelow;
  if (T > 1.0) return kCellAbove;
  return static_cast<std::uint8_t>(static_cast<int>(T * kCellSpan) + 2);
}

void TGraphObjList::Grow() {
  const std::int64_t cap = Capacity();
  // A step that is not positive would shrink the array: the default rule.
  SetCapacity(ClampCapacity(delta_ > 0 ? cap + delta_ : DefaultGrowth(cap)));
}

void TGraphObjList::UpdateCells(int Index) {
  Guard g(lock_);
  std::uint8_t before[4];
  std::copy_n(items_[static_cast<std::size_t>(Index)].Cells, 4, before);
  ComputeCells(Index);
  if (gridBuilt_) GridMoved(Index, before);
}

void TGraphObjList::ComputeCells(int Index) {
  TGrObjEntry& e = items_[static_cast<std::size_t>(Index)];
  std::uint8_t c[4];
  if (e.Obj->IsStraightLine()) {
    const TRealPoint s = e.Obj->GetStartPoint();
    const TRealPoint t = e.Obj->GetEndPoint();
    c[0] = CellOf((s.X - x0_) / dx_);
    c[1] = CellOf((s.Y - y0_) / dy_);
    c[2] = CellOf((t.X - x0_) / dx_);
    c[3] = CellOf((t.Y - y0_) / dy_);
  } else {
    const TRealRect b = e.Obj->GetBounds();
    c[0] = CellOf(((b.Left + b.Right) * 0.5 - x0_) / dx_);
    c[1] = CellOf(((b.Top + b.Bottom) * 0.5 - y0_) / dy_);
    c[2] = 0;
    c[3] = CellOf(std::max(b.Right - b.Left, b.Bottom - b.Top) / minSize_);
  }
  std::copy(c, c + 4, e.Cells);
}

void TGraphObjList::ComputeCellsFromBounds(int Index, const TRealRect&) { ComputeCells(Index); }

TRealRect TGraphObjList::GetItemBounds(int Index) const {
  return items_[static_cast<std::size_t>(Index)].Obj->GetBounds();
}

int TGraphObjList::Add(TEGraphObj* Obj) {
  Guard g(lock_);
  const int index = count_;
  Insert(index, Obj);
  return index;
}

void TGraphObjList::SetCapacity(int N) {
  Guard g(lock_);
  if (N < count_) throw EListError("Pojemność listy poza zakresem (" + std::to_string(N) + ")");
  if (N == Capacity()) return;
  TEntries resized(static_cast<std::size_t>(N));
  std::copy_n(items_.begin(), count_, resized.begin());
  items_.swap(resized);
}

TEGraphObj* TGraphObjList::Get(int Index) const { return Entry(Index).Obj; }

const TGrObjEntry& TGraphObjList::Entry(int Index) const {
  CheckIndex(Index, count_ - 1);
  return items_[static_cast<std::size_t>(Index)];
}

void TGraphObjList::Put(int Index, TEGraphObj* Obj) {
  Guard g(lock_);
  CheckIndex(Index, count_ - 1);
  CheckObject(Obj, "TGraphObjList.Put");
  TGrObjEntry& e = items_[static_cast<std::size_t>(Index)];
  TEGraphObj* old = e.Obj;
  std::uint8_t before[4];
  std::copy_n(e.Cells, 4, before);
  e.Obj = Obj;
  if (cellsDeferred_) return;
  try {
    ComputeCells(Index);
  } catch (...) {
    e.Obj = old;
    throw;
  }
  if (gridBuilt_) GridMoved(Index, before);
}

void TGraphObjList::Insert(int Index, TEGraphObj* Obj) {
  Guard g(lock_);
  CheckIndex(Index, count_);
  CheckObject(Obj, "TGraphObjList.Insert");
  if (count_ == Capacity()) Grow();
  // A growth rule that gave nothing must not let the entry land past the array.
  if (count_ == Capacity()) {
    if (count_ == std::numeric_limits<int>::max()) throw EOutOfMemory("Lista obiektów jest pełna");
    SetCapacity(count_ + 1);
  }
  const auto at = items_.begin() + Index;
  std::move_backward(at, items_.begin() + count_, items_.begin() + count_ + 1);
  *at = TGrObjEntry{Obj, {0, 0, 0, 0}};
  ++count_;
  // Loading: the cells come once the frame is known.
  if (cellsDeferred_) return;
  try {
    ComputeCells(Index);
  } catch (...) {
    std::move(items_.begin() + Index + 1, items_.begin() + count_, items_.begin() + Index);
    --count_;
    items_[static_cast<std::size_t>(count_)] = TGrObjEntry{};
    throw;
  }
  if (gridBuilt_) GridInserted(Index);
}

void TGraphObjList::Delete(int Index) {
  Guard g(lock_);
  CheckIndex(Index, count_ - 1);
  if (gridBuilt_) GridDeleted(Index);
  std::move(items_.begin() + Index + 1, items_.begin() + count_, items_.begin() + Index);
  --count_;
  items_[static_cast<std::size_t>(count_)] = TGrObjEntry{};
}

int TGraphObjList::IndexOf(const TEGraphObj* Obj) const {
  for (int i = 0; i < count_; ++i)
    if (items_[static_cast<std::size_t>(i)].Obj == Obj) return i;
  return -1;
}

int TGraphObjList::Remove(const TEGraphObj* Obj) {
  Guard g(lock_);
  for (int i = count_ - 1; i >= 0; --i) {
    if (items_[static_cast<std::size_t>(i)].Obj == Obj) {
      Delete(i);
      return i;
    }
  }
  return -1;
}

void TGraphObjList::Clear() {
  Guard g(lock_);
  // The entries leave the list before their objects are freed, so no object
  // being freed is still reachable through the list.
  TEntries old;
  old.swap(items_);
  const int n = count_;
  count_ = 0;
  Reset();
  for (int i = n - 1; i >= 0; --i) FreeItem(old[static_cast<std::size_t>(i)].Obj);
}

void TGraphObjList::Reset() {
  Guard g(lock_);
  count_ = 0;
  x0_ = 0.0;
  y0_ = 0.0;
  dx_ = 1.0;
  dy_ = 1.0;
  minSize_ = 1.0;
  cellsDeferred_ = false;
  framedWithParams_ = false;
  DropGrid();
  TEntries().swap(items_);
}

void TGraphObjList::Reframe() {
  Guard g(lock_);
  if (count_ == 0) {
    cellsDeferred_ = false;
    return;
  }
  if (!KeepsBoundsWhileFraming()) {
    TRealRect frame = GetItemBounds(0);
    for (int i = 1; i < count_; ++i) frame = UnionRealRect(frame, GetItemBounds(i));
    SetFrame(frame);
    return;
  }
  std::vector<TRealRect> bounds(static_cast<std::size_t>(count_));
  for (int i = 0; i < count_; ++i) bounds[static_cast<std::size_t>(i)] = GetItemBounds(i);
  TRealRect frame = bounds[0];
  for (int i = 1; i < count_; ++i) frame = UnionRealRect(frame, bounds[static_cast<std::size_t>(i)]);
  SetFrame(frame, &bounds);
}

void TGraphObjList::DeferCells() {
  Guard g(lock_);
  cellsDeferred_ = true;
  DropGrid();
}

void TGraphObjList::BeginPlacing(int N) {
  Guard g(lock_);
  if (count_ != 0) throw EInternalError("TGraphObjList.BeginPlacing: lista nie jest pusta");
  if (N < 0) throw EListError("Pojemność listy poza zakresem (" + std::to_string(N) + ")");
  cellsDeferred_ = true;
  DropGrid();
  // A fresh array: empty entries at every index.
  TEntries(static_cast<std::size_t>(N)).swap(items_);
}

void TGraphObjList::EndPlacing() {
  Guard g(lock_);
  const auto kept = std::remove_if(items_.begin(), items_.end(),
                                   [](const TGrObjEntry& e) { return e.Obj == nullptr; });
  std::fill(kept, items_.end(), TGrObjEntry{});
  count_ = static_cast<int>(kept - items_.begin());
}

void TGraphObjList::FrameTo(const TRealRect& Bounds) {
  Guard g(lock_);
  if (count_ == 0) {
    cellsDeferred_ = false;
    return;
  }
  SetFrame(Bounds);
}

void TGraphObjList::SetFrame(const TRealRect& frame, std::vector<TRealRect>* Bounds) {
  // The grid follows the cells: unused while they change, built again after.
  SetGridAside();
  const double w = frame.Right - frame.Left;
  const double h = frame.Bottom - frame.Top;
  // A frame without width or height (objects on one line, a single point)
  // still needs a positive size to divide by.
  x0_ = std::isfinite(frame.Left) ? frame.Left : 0.0;
  y0_ = std::isfinite(frame.Top) ? frame.Top : 0.0;
  dx_ = w > 0.0 && std::isfinite(w) ? w : 0.1;
  dy_ = h > 0.0 && std::isfinite(h) ? h : 0.1;
  minSize_ = dx_ < dy_ ? dx_ : dy_;
  if (Bounds != nullptr) {
    for (int i = 0; i < count_; ++i) ComputeCellsFromBounds(i, (*Bounds)[static_cast<std::size_t>(i)]);
    std::vector<TRealRect>().swap(*Bounds);
  } else if (count_ >= kCellsThreadMin && CellsOnThreads()) {
    ComputeCellsOnThreads();
  } else {
    for (int i = 0; i < count_; ++i) ComputeCells(i);
  }
  CellsRecomputed();
}

int TGraphObjList::PartsForThreads() const {
  return std::max(1, std::min(platform::WorkerThreads(), count_ / (kCellsThreadMin / 4)));
}

void TGraphObjList::ComputeCellsOnThreads() {
  // Runs of entries, one per thread; the caller holds the list's lock, and
  // the helpers touch only their own entries and the objects in them.
  const int parts = PartsForThreads();
  RunInParts(parts, [this, parts](int Part) {
    const int end = PartEnd(Part, parts);
    for (int i = PartEnd(Part - 1, parts); i < end; ++i) ComputeCells(i);
  });
}

void TGraphObjList::CellsRecomputed() {
  framedWithParams_ = params_ != nullptr;
  cellsDeferred_ = false;
  if (count_ >= kGridMinCount)
    BuildGrid();
  else
    DropGrid();
}

void TGraphObjList::FrameUnderParams() { Reframe(); }

void TGraphObjList::CheckFrame(const TRealRect& Bounds) {
  Guard g(lock_);
  if (Bounds.Right - Bounds.Left < dx_ * 0.5 || Bounds.Bottom - Bounds.Top < dy_ * 0.5) Reframe();
}

void TGraphObjList::InvalidateFrame() {
  Guard g(lock_);
  outsideHits_ = std::numeric_limits<std::int32_t>::max();
}

void TGraphObjList::BeginQuery(const TRealRect& Window, TDrawParamsImp* Params) {
  lock_.lock();
  try {
    params_ = Params;
    // A list still loading has no cells yet: it is framed now.
    if (count_ / 2 < outsideHits_ || cellsDeferred_)
      Reframe();
    else if (Params != nullptr && NeedsParamFrame())
      FrameUnderParams();
    if (!gridBuilt_ && count_ >= kGridMinCount) BuildGrid();
    query_[0] = CellOf((Window.Left - x0_) / dx_);
    query_[1] = CellOf((Window.Top - y0_) / dy_);
    query_[2] = CellOf((Window.Right - x0_) / dx_);
    query_[3] = CellOf((Window.Bottom - y0_) / dy_);
    outsideHits_ = 0;
    GatherCandidates();
  } catch (...) {
    // The caller's EndQuery never runs when the query did not begin.
    params_ = nullptr;
    lock_.unlock();
    throw;
  }
}

void TGraphObjList::EndQuery() {
  params_ = nullptr;
  queryAll_ = true;
  candidates_.clear();
  // The space of a large window's candidates is not kept for the next query.
  if (candidates_.capacity() > kKeptCandidates) {
    std::vector<TQueryCandidate>().swap(candidates_);
    std::vector<TQueryCandidate>().swap(sortScratch_);
  }
  std::vector<std::uint8_t>().swap(grid_);
  nx_ = ny_ = cellW_ = cellH_ = 0;
  lock_.unlock();
}

TGraphObjList::TQueryCells TGraphObjList::QueryCellsAlongX(double Low, double High) const {
  TQueryCells q{query_[0], query_[1], query_[2], query_[3]};
  q[0] = std::max(q[0], CellOf((Low - x0_) / dx_));
  q[2] = std::min(q[2], CellOf((High - x0_) / dx_));
  return q;
}

bool TGraphObjList::InQueryWindow(int Index) { return InQueryWindow(Entry(Index)); }

bool TGraphObjList::InQueryWindow(const TGrObjEntry& E) {
  const std::uint8_t* c = E.Cells;
  if (IsEdgeCell(c[0]) || IsEdgeCell(c[1])) {
    if (outsideHits_ < std::numeric_limits<std::int32_t>::max()) ++outsideHits_;
  }
  return CellsMeetQuery(c);
}

void TGraphObjList::ChooseQueryEntries(std::vector<std::uint64_t>& Chosen) {
  const int count = QueryCount();
  Chosen.assign((static_cast<std::size_t>(count) + 63) / 64, 0);
  for (int k = 0; k < count; ++k) {
    const TGrObjEntry& e = QueryEntry(k);
    if (InQueryWindow(e) && DensityAccept(e))
      Chosen[static_cast<std::size_t>(k) / 64] |= std::uint64_t{1} << (k % 64);
  }
}

const TGrObjEntry& TGraphObjList::QueryEntryAhead(int K) const {
  // A walk over the whole list goes through the entries, and the objects
  // made in list order, one after the other: the processor sees that coming
  // by itself.
  if (queryAll_) return items_[static_cast<std::size_t>(K)];
  const std::size_t k = static_cast<std::size_t>(K);
  if (k + kObjectAhead < candidates_.size()) {
    const TGrObjEntry& e = candidates_[k + kObjectAhead].Entry;
    if (CellsMeetQuery(e.Cells)) {
      const char* obj = reinterpret_cast<const char*>(e.Obj);
      __builtin_prefetch(obj);
      __builtin_prefetch(obj + kCacheLine);
    }
  }
  return candidates_[k].Entry;
}

void TGraphObjList::PrepareDensity() {
  Guard g(lock_);
  std::vector<std::uint8_t>().swap(grid_);
  nx_ = ny_ = cellW_ = cellH_ = 0;
  const TNullCanvasCfg* cfg = params_ != nullptr ? params_->Cfg() : nullptr;
  maxPerCell_ = cfg != nullptr ? cfg->FastDisplayCount : kDefaultFastDisplayCount;
  enabled_ = cfg != nullptr ? cfg->FastDisplay : true;
  // Printing never thins: the paper shows every object.
  if (!enabled_ || params_ == nullptr || params_->IsPrinting()) return;
  cellPixels_ = cfg != nullptr ? cfg->FastDisplaySize : kDefaultFastDisplaySize;
  const TWindowDim* dims = params_->Dims();
  if (dims == nullptr || cellPixels_ <= 0) return;
  TPoint device;
  try {
    // Device x comes from world Y and device y from world X.
    device = dims->WorldDeltaToDevice(TRealPoint{dx_, dy_});
  } catch (const Exception&) {
    return;
  }
  const std::int64_t lenX = DeviceLength(device.Y);
  const std::int64_t lenY = DeviceLength(device.X);
  const std::int64_t span = static_cast<std::int64_t>(kCellSpan) * cellPixels_;
  const std::int64_t w = lenX != 0 ? span / lenX : 0;
  const std::int64_t h = lenY != 0 ? span / lenY : 0;
  if (w <= 0 || h <= 0) return;
  cellW_ = static_cast<std::int32_t>(std::min<std::int64_t>(w, kCellSpan + 1));
  cellH_ = static_cast<std::int32_t>(std::min<std::int64_t>(h, kCellSpan + 1));
  nx_ = kCellSpan / cellW_ + 1;
  ny_ = kCellSpan / cellH_ + 1;
  grid_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_), 0);
}

bool TGraphObjList::DensityAccept(int Index) { return DensityAccept(Entry(Index)); }

bool TGraphObjList::DensityAccept(const TGrObjEntry& E) {
  if (grid_.empty()) return true;
  const std::uint8_t* c = E.Cells;
  if (c[2] == 0) {
    if (c[0] <= kCellBelow || c[1] <= kCellBelow || c[0] == kCellAbove || c[1] == kCellAbove)
      return true;
    if (c[3] - 2 > cellW_ || c[3] - 2 > cellH_) return true;
  } else {
    for (int i = 0; i < 4; ++i)
      if (c[i] <= kCellBelow || c[i] == kCellAbove) return true;
    if (std::abs(c[2] - c[0]) >= cellW_ || std::abs(c[3] - c[1]) >= cellH_) return true;
  }
  const int gx = (c[0] - 2) / cellW_;
  const int gy = (c[1] - 2) / cellH_;
  std::uint8_t& counter = grid_[static_cast<std::size_t>(gx + gy * nx_)];
  if (counter >= maxPerCell_) return false;
  // A byte counter stops at 255: a larger setting then draws everything.
  if (counter < std::numeric_limits<std::uint8_t>::max()) ++counter;
  return true;
}

// --- The bucket grid ---

namespace {

constexpr int kBucketCells = 4;  // inner cells per bucket each way
constexpr int kLastBucket = 63;
constexpr int kMaxSpan = 8;  // a larger entry goes to the wide bucket

int BucketColumn(int Cell) {
  const int b = (std::clamp(Cell, 2, 254) - 2) / kBucketCells;
  return std::min(b, kLastBucket);
}

}  // namespace

namespace {

std::uint32_t PositionOf(std::int32_t P) { return static_cast<std::uint32_t>(P); }
std::uint32_t PositionOf(const TQueryCandidate& C) { return static_cast<std::uint32_t>(C.Pos); }
bool PositionBefore(std::int32_t A, std::int32_t B) { return A < B; }
bool PositionBefore(const TQueryCandidate& A, const TQueryCandidate& B) { return A.Pos < B.Pos; }

template <class T>
void SortByPosition(std::vector<T>& V, std::vector<T>& Scratch, std::int32_t Limit) {
  constexpr int kDigitBits = 11;
  constexpr std::uint32_t kDigits = 1u << kDigitBits;
  constexpr std::size_t kSmall = 256;  // below this a comparison sort is as quick
  if (V.size() < kSmall) {
    std::stable_sort(V.begin(), V.end(), [](const T& A, const T& B) { return PositionBefore(A, B); });
    return;
  }
  Scratch.resize(V.size());
  std::array<std::uint32_t, kDigits> counts;
  const std::uint32_t top = Limit > 0 ? static_cast<std::uint32_t>(Limit - 1) : 0;
  // As many digits as the largest position has: up to three.
  for (int shift = 0; shift < 32 && (shift == 0 || (top >> shift) != 0); shift += kDigitBits) {
    counts.fill(0);
    for (const T& p : V) ++counts[(PositionOf(p) >> shift) & (kDigits - 1)];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : counts) {
      const std::uint32_t n = c;
      c = sum;
      sum += n;
    }
    for (const T& p : V) Scratch[counts[(PositionOf(p) >> shift) & (kDigits - 1)]++] = p;
    V.swap(Scratch);
  }
}

}  // namespace

void SortPositions(std::vector<std::int32_t>& V, std::vector<std::int32_t>& Scratch, std::int32_t Limit) {
  SortByPosition(V, Scratch, Limit);
}

void SortPositions(std::vector<TQueryCandidate>& V, std::vector<TQueryCandidate>& Scratch, std::int32_t Limit) {
  SortByPosition(V, Scratch, Limit);
}

std::uint32_t TGraphObjList::BucketOf(const std::uint8_t* C, int& Span) {
  int lx, hx, ly, hy;
  if (C[2] == 0) {
    // Centre form: the box of the size cell about the centre.
    if (IsEdgeCell(C[0]) || IsEdgeCell(C[1]) || C[0] == 0) return kWideBucket;
    const int r = C[3];
    lx = C[0] - r;
    hx = C[0] + r;
    ly = C[1] - r;
    hy = C[1] + r;
  } else {
    // Line form: the box of the two end cells. Without a start cell the
    // entry is in every window.
    if (C[0] == 0) return kWideBucket;
    for (int i = 0; i < 4; ++i)
      if (IsEdgeCell(C[i])) return kWideBucket;
    lx = std::min(C[0], C[2]);
    hx = std::max(C[0], C[2]);
    ly = std::min(C[1], C[3]);
    hy = std::max(C[1], C[3]);
  }
  if (hx - lx > kMaxSpan || hy - ly > kMaxSpan) return kWideBucket;
  // The largest span decides how far below its window a query looks.
  Span = std::max({Span, hx - lx, hy - ly});
  return static_cast<std::uint32_t>(BucketColumn(lx) + BucketColumn(ly) * kGridSide);
}

void TGraphObjList::DropGrid() {
  gridBuilt_ = false;
  gridSpan_ = 0;
  decltype(gridPositions_)().swap(gridPositions_);
  std::vector<std::int32_t>().swap(gridStart_);
  std::vector<TQueryCandidate>().swap(sortScratch_);
}

void TGraphObjList::SetGridAside() {
  gridBuilt_ = false;
  gridSpan_ = 0;
}

void TGraphObjList::BuildGrid() {
  // The positions' array of a grid set aside serves again when it is as
  // large (the cells changed, the entries did not: a frame made anew, a
  // text list's first image under drawing parameters): every place of it is
  // written below, and no fresh memory is touched.
  decltype(gridPositions_) positions;
  positions.swap(gridPositions_);
  DropGrid();
  if (cellsDeferred_) return;
  // A large list on threads: each takes a run of entries, counts its
  // entries per bucket, and then puts them after the runs before it, so
  // every bucket holds its positions in ascending order as one pass would.
  const int parts = count_ >= kCellsThreadMin ? PartsForThreads() : 1;
  // Each entry's bucket is computed in both passes rather than kept between
  // them: a list is framed at the end of its load, when the process holds
  // the most memory it will, and two bytes per entry would add to that.
  // Per part, per bucket: the count, then the part's next place in the array.
  std::vector<std::vector<std::int32_t>> at(static_cast<std::size_t>(parts),
                                            std::vector<std::int32_t>(kWideBucket + 1, 0));
  std::vector<int> spans(static_cast<std::size_t>(parts), 0);
  RunInParts(parts, [&](int Part) {
    std::vector<std::int32_t>& sizes = at[static_cast<std::size_t>(Part)];
    int& span = spans[static_cast<std::size_t>(Part)];
    const int end = PartEnd(Part, parts);
    for (int i = PartEnd(Part - 1, parts); i < end; ++i)
      ++sizes[BucketOf(items_[static_cast<std::size_t>(i)].Cells, span)];
  });
  gridSpan_ = *std::max_element(spans.begin(), spans.end());
  std::vector<std::int32_t> start(kWideBucket + 2, 0);
  std::int32_t placed = 0;
  for (std::uint32_t b = 0; b <= kWideBucket; ++b) {
    start[b] = placed;
    for (std::vector<std::int32_t>& part : at) placed += std::exchange(part[b], placed);
  }
  start[kWideBucket + 1] = placed;
  if (positions.size() != static_cast<std::size_t>(placed))
    decltype(gridPositions_)(static_cast<std::size_t>(placed)).swap(positions);
  std::int32_t* out = positions.data();
  RunInParts(parts, [&](int Part) {
    std::vector<std::int32_t>& next = at[static_cast<std::size_t>(Part)];
    int span = 0;
    const int end = PartEnd(Part, parts);
    for (int i = PartEnd(Part - 1, parts); i < end; ++i)
      out[next[BucketOf(items_[static_cast<std::size_t>(i)].Cells, span)]++] = i;
  });
  gridPositions_.swap(positions);
  gridStart_.swap(start);
  gridBuilt_ = true;
}

void TGraphObjList::GridPut(std::uint32_t B, std::int32_t Index) {
  const auto at = std::lower_bound(gridPositions_.begin() + gridStart_[B], gridPositions_.begin() + gridStart_[B + 1],
                                   Index);
  gridPositions_.insert(at, Index);
  for (std::uint32_t b = B + 1; b < gridStart_.size(); ++b) ++gridStart_[b];
}

bool TGraphObjList::GridTake(std::uint32_t B, std::int32_t Index) {
  const auto end = gridPositions_.begin() + gridStart_[B + 1];
  const auto at = std::lower_bound(gridPositions_.begin() + gridStart_[B], end, Index);
  if (at == end || *at != Index) return false;
  gridPositions_.erase(at);
  for (std::uint32_t b = B + 1; b < gridStart_.size(); ++b) --gridStart_[b];
  return true;
}

void TGraphObjList::GridShift(std::int32_t Index, std::int32_t Delta) {
  for (std::int32_t& p : gridPositions_)
    if (p > Index) p += Delta;
}

void TGraphObjList::GridInserted(int Index) {
  const std::uint32_t bucket = BucketOf(items_[static_cast<std::size_t>(Index)].Cells);
  if (Index < count_ - 1) GridShift(Index - 1, 1);
  GridPut(bucket, Index);
}

void TGraphObjList::GridDeleted(int Index) {
  if (!GridTake(BucketOf(items_[static_cast<std::size_t>(Index)].Cells), Index)) {
    // The grid lost track of the entry: built again from the cells.
    DropGrid();
    return;
  }
  if (Index < count_ - 1) GridShift(Index, -1);
}

void TGraphObjList::GridMoved(int Index, const std::uint8_t* Before) {
  const std::uint32_t next = BucketOf(items_[static_cast<std::size_t>(Index)].Cells);
  const std::uint32_t was = BucketOf(Before);
  if (next == was) return;
  if (!GridTake(was, Index)) {
    DropGrid();
    return;
  }
  GridPut(next, Index);
}

void TGraphObjList::GatherCandidates() {
  queryAll_ = true;
  candidates_.clear();
  if (!gridBuilt_) return;
  // An entry meets the window only when its box's lower corner lies at most
  // the largest span below the window's lower cells.
  const int lx = query_[0] - gridSpan_, hx = query_[2];
  const int ly = query_[1] - gridSpan_, hy = query_[3];
  const bool inner = hx >= 2 && hy >= 2 && lx <= 254 && ly <= 254 && lx <= hx && ly <= hy;
  std::size_t total = BucketSize(kWideBucket);
  const int bx0 = BucketColumn(lx), bx1 = BucketColumn(hx);
  const int by0 = BucketColumn(ly), by1 = BucketColumn(hy);
  if (inner) {
    for (int by = by0; by <= by1; ++by)
      for (int bx = bx0; bx <= bx1; ++bx) total += BucketSize(static_cast<std::uint32_t>(bx + by * kGridSide));
  }
  // A window over much of the list is walked whole: cheaper than sorting.
  if (total * 4 > static_cast<std::size_t>(count_)) return;
  queryAll_ = false;
  candidates_.reserve(total);
  const TGrObjEntry* entries = items_.data();
  for (const std::int32_t* it = BucketBegin(kWideBucket), *end = BucketEnd(kWideBucket); it != end; ++it)
    candidates_.push_back(TQueryCandidate{*it, entries[*it]});
  if (inner) {
    // An entry of an inner bucket has no cell on the frame's edge, so the
    // walk would count nothing for it: only those that meet the window are
    // kept, with a copy of their entry. The entries lie scattered over the
    // list: each is asked for a few positions before it is read, so that the
    // memory fetches many at once. The objects are asked for by the draw
    // loop, which then walks the copies in order (QueryEntryAhead).
    // The buckets of one row of the window lie side by side in the grid's
    // array, so a row is one run of positions; the asking runs on from the
    // end of a row into the next one.
    constexpr std::ptrdiff_t kAhead = 32;
    const auto bucket = [](int Bx, int By) { return static_cast<std::uint32_t>(Bx + By * kGridSide); };
    for (int by = by0; by <= by1; ++by) {
      const std::int32_t* at = BucketBegin(bucket(bx0, by));
      const std::ptrdiff_t n = BucketEnd(bucket(bx1, by)) - at;
      const std::int32_t* next = by < by1 ? BucketBegin(bucket(bx0, by + 1)) : nullptr;
      const std::ptrdiff_t nextN = by < by1 ? BucketEnd(bucket(bx1, by + 1)) - next : 0;
      for (std::ptrdiff_t j = 0; j < n; ++j) {
        if (j + kAhead < n)
          __builtin_prefetch(entries + at[j + kAhead]);
        else if (j + kAhead - n < nextN)
          __builtin_prefetch(entries + next[j + kAhead - n]);
        const TGrObjEntry& e = entries[at[j]];
        if (!CellsMeetQuery(e.Cells)) continue;
        candidates_.push_back(TQueryCandidate{at[j], e});
      }
    }
  }
  SortPositions(candidates_, sortScratch_, count_);
}

// --- TGraphSortedList ---

int TGraphSortedList::Add(TEGraphObj* Obj) {
  Guard g(lock_);
  CheckObject(Obj, "TGraphSortedList.Add");
  int index = 0;
  const bool found = Find(GetKey(Obj), index);
  if (!found || AllowDuplicates) {
    Insert(index, Obj);
    return index;
  }
  FreeItem(Obj);
  return -1;
}

std::uint32_t TGraphSortedList::GetKey(const TEGraphObj* Obj) const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Obj));
}

bool TGraphSortedList::Find(std::uint32_t Key, int& Index) const {
  int lo = 0;
  int hi = count_ - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = Compare(GetKey(items_[static_cast<std::size_t>(mid)].Obj), Key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

void TGraphSortedList::Sort() {
  Guard g(lock_);
  if (count_ < 2) return;

  // Stable, so that objects of equal key (new ones, record number 0) keep
  // the order in which they were drawn.
  std::stable_sort(items_.begin(), items_.begin() + count_,
                   [this](const TGrObjEntry& A, const TGrObjEntry& B) {
                     return Compare(GetKey(A.Obj), GetKey(B.Obj)) < 0;
                   });
  // The positions moved: the next query makes the grid again.
  DropGrid();
}

// --- TGrObjList ---

TGrObjList::~TGrObjList() { Clear(); }

void TGrObjList::Grow() {
  const std::int64_t cap = Capacity();
  std::int64_t next = delta_ > cap ? cap * 2 : cap + delta_;
  // Doubling an empty array, or a step that is not positive, would not grow
  // at all: the rule without a step takes over then.
  if (next <= cap) next = DefaultGrowth(cap);
  SetCapacity(ClampCapacity(next));
}

void TGrObjList::FreeItem(TEGraphObj* Obj) {
  TEGraphObj::UnmarkInList(Obj);
  FreeGraphObj(Obj);
}

std::uint32_t TGrObjList::GetKey(const TEGraphObj* Obj) const { return Obj->GetIndex(); }

int TGrObjList::Compare(std::uint32_t A, std::uint32_t B) const {
  if (A < B) return -1;
  if (A > B) return 1;
  return 0;
}

// --- TTxtGrObjList ---

void TTxtGrObjList::ComputeCells(int Index) {
  const TEGraphObj* obj = items_[static_cast<std::size_t>(Index)].Obj;
  if (params_ != nullptr && !obj->HasDPISymbol()) {
    ComputeCellsFromBounds(Index, obj->GetBoundsFor(params_));
    return;
  }
  // Without parameters the extent of a text is unknown: its start point
  // with the largest size, so that it is never left out.
  const TRealPoint s = obj->GetStartPoint();
  std::uint8_t* c = items_[static_cast<std::size_t>(Index)].Cells;
  c[0] = CellOf((s.X - x0_) / dx_);
  c[1] = CellOf((s.Y - y0_) / dy_);
  c[2] = 0;
  c[3] = kCellAbove;
}

void TTxtGrObjList::ComputeCellsFromBounds(int Index, const TRealRect& B) {
  TGrObjEntry& e = items_[static_cast<std::size_t>(Index)];
  if (params_ == nullptr || e.Obj->HasDPISymbol()) {
    ComputeCells(Index);
    return;
  }
  e.Cells[0] = CellOf(((B.Left + B.Right) * 0.5 - x0_) / dx_);
  e.Cells[1] = CellOf(((B.Top + B.Bottom) * 0.5 - y0_) / dy_);
  e.Cells[2] = 0;
  e.Cells[3] = CellOf(std::max(B.Right - B.Left, B.Bottom - B.Top) * 0.5 / minSize_);
}

void TTxtGrObjList::FrameUnderParams() {
  if (count_ == 0 || params_ == nullptr) {
    Reframe();
    return;
  }
  // The grid follows the cells: unused while they change, built again after.
  SetGridAside();
  // A text's extent under the parameters is a square from its own fields
  // and the parameters' size (no font is asked), so a large list measures
  // its texts in runs on the worker threads; every part stops at the first
  // centre outside the frame any part has found.
  const int parts = count_ >= kCellsThreadMin ? PartsForThreads() : 1;
  std::atomic<bool> outside{false};
  RunInParts(parts, [&](int Part) {
    const int end = PartEnd(Part, parts);
    for (int i = PartEnd(Part - 1, parts); i < end && !outside.load(std::memory_order_relaxed); ++i) {
      ComputeCells(i);
      const std::uint8_t* c = items_[static_cast<std::size_t>(i)].Cells;
      if (IsEdgeCell(c[0]) || IsEdgeCell(c[1])) outside.store(true, std::memory_order_relaxed);
    }
  });
  if (outside.load()) {
    Reframe();
    return;
  }
  CellsRecomputed();
}

TRealRect TTxtGrObjList::GetItemBounds(int Index) const {
  const TEGraphObj* obj = items_[static_cast<std::size_t>(Index)].Obj;
  return params_ != nullptr ? obj->GetBoundsFor(params_) : obj->GetBounds();
}

// --- TGrObjDeletedList ---

TGrObjDeletedList::~TGrObjDeletedList() { Clear(); }

void TGrObjDeletedList::Delete(int Index) {
  CheckIndex(Index, Count() - 1);
  items_.erase(items_.begin() + Index);
}

void TGrObjDeletedList::Clear() {
  std::vector<TEGraphObj*> old;
  old.swap(items_);
  items_.reserve(64);
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    TEGraphObj::UnmarkInList(*it);
    FreeGraphObj(*it);
  }
}
