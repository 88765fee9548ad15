// Selecting objects into a block and removing them from it by window,
// polygon and filter.
#include "view/blocks/blockselect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>

#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layerfilter.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/grobj.h"
#include "view/blocks/blocks.h"

namespace {

TRealPoint PolygonCentre(const TRealPolygon& P) {
  return TRealPoint{(P.Bounds.Left + P.Bounds.Right) / 2.0, (P.Bounds.Top + P.Bounds.Bottom) / 2.0};
}

TRealPoint PolygonHalfSize(const TRealPolygon& P) {
  return TRealPoint{std::abs(P.Bounds.Right - P.Bounds.Left) / 2.0, std::abs(P.Bounds.Bottom - P.Bounds.Top) / 2.0};
}

bool StartOrEndInside(const TRealPolygon& Polygon, const TEGraphObj& Obj) {
  return Polygon.ContainsPoint(Obj.GetStartPoint()) || Polygon.ContainsPoint(Obj.GetEndPoint());
}

// The selection hidden for the removal and shown again afterwards, also
// when the removal stops with an error (the members removed until then
// stay out).
class TRemovalScope {
 public:
  explicit TRemovalScope(TBlock& Block) : block_(Block) { block_.SetSelectionVisible(false, true); }
  ~TRemovalScope() {
    try {
      block_.SetSelectionVisible(true, false);
    } catch (...) {
      // The removal's own error, if any, is the one the caller hears of.
    }
  }
  TRemovalScope(const TRemovalScope&) = delete;
  TRemovalScope& operator=(const TRemovalScope&) = delete;

 private:
  TBlock& block_;
};

}  // namespace

// --- TWindowToBlock ---

TWindowToBlock::TWindowToBlock(const TRealPoint& Centre, const TRealPoint& HalfSize, TBlock& Block)
    : TSubSetSearch(Centre, HalfSize, kBlockSelectMask), block_(Block), hash_(Block.BuildHash()) {}

TWindowToBlock::~TWindowToBlock() = default;

void TWindowToBlock::Search(TWarstwaOgolna& Node, TSearchHit& Hit) {
  // What an enclosing node gathered belongs to the sublayer current so far.
  AddGathered();
  if (auto* sub = dynamic_cast<TPodwarstwa*>(&Node)) current_ = sub;
  try {
    TNodeScope scope(depth_);
    Node.SearchInRect(*this, Hit);
    AddGathered();
  } catch (...) {
    Hit.Sublayer = nullptr;
    // What was found before the error or the cancel stays in the block.
    AddGatheredAfterError();
    throw;
  }
  // What was found is in the block: no hit for the walk to keep.
  Hit.Sublayer = nullptr;
}

bool TWindowToBlock::Accept(TEGraphObj* Obj) { return Obj != nullptr && TakeIfNew(*Obj); }

bool TWindowToBlock::Test(TEGraphObj& Obj) { return Obj.IsNear(Point, Tolerance, DrawParams.get()); }

bool TWindowToBlock::WasMember(const TEGraphObj& Obj) const {
  // An object without the in-block bit is no block's member: no lookup.
  return (Obj.IndexWord & kIndexInBlock) != 0 && hash_->Contains(&Obj);
}

void TWindowToBlock::ReserveFor(std::size_t N) {
  // One search may add a great part of the map: past the list's step its own
  // growth (a step at a time) would copy the whole list every few thousand
  // additions, so a list too small is doubled (or more) instead.
  TBlockList& list = block_.Members();
  const std::int64_t needed = static_cast<std::int64_t>(list.Count()) + static_cast<std::int64_t>(N);
  if (needed <= list.Capacity() || needed < kBlockListStep) return;
  const std::int64_t wanted = std::max<std::int64_t>(2 * std::int64_t{list.Capacity()}, needed);
  const std::int64_t doubled = std::min<std::int64_t>(wanted, std::numeric_limits<std::int32_t>::max() / 2);
  if (doubled < needed) return;  // the list's own growth decides
  std::lock_guard<std::recursive_mutex> guard(list.Lock());
  list.SetCapacity(static_cast<std::int32_t>(doubled));
}

void TWindowToBlock::AddGathered() {
  if (gathered_.empty()) return;
  try {
    if (current_ == nullptr) throw EInternalError("TWindowToBlock: obiekt poza podwarstwą");
    ReserveFor(gathered_.size());
    block_.AddMembersUnchecked(gathered_, current_, gatheredBounds_);
  } catch (...) {
    gathered_.clear();
    throw;
  }
  gathered_.clear();
}

void TWindowToBlock::AddGatheredAfterError() noexcept {
  try {
    AddGathered();
  } catch (...) {
    // The error that ended the walk is the one the caller hears of.
  }
}

void TWindowToBlock::PollCancel() {
  if (Cancel != nullptr) Cancel->CheckCanceled();
}

bool TWindowToBlock::TakeIfNew(TEGraphObj& Obj) {
  PollCancel();
  // An object no list holds is freed by its layer right after the offer: a
  // block must never keep it.
  if (Obj.IsUnowned() || !Test(Obj) || WasMember(Obj)) return false;
  if (current_ == nullptr) throw EInternalError("TWindowToBlock: obiekt poza podwarstwą");
  const TRealRect bounds = Obj.GetBounds();
  gatheredBounds_ = gathered_.empty() ? bounds : UnionRealRect(gatheredBounds_, bounds);
  gathered_.push_back(&Obj);
  // Offered outside a walk: nothing would add it later.
  if (depth_ == 0) AddGathered();
  return true;
}

// --- TPointToBlock ---

TPointToBlock::TPointToBlock(TBlock& Block) : TWindowToBlock(Block.RefPoint1(), TRealPoint{0.0, 0.0}, Block) {}

bool TPointToBlock::Test(TEGraphObj& Obj) { return Obj.EndPointIndex(Point) != 0; }

// --- TInsidePolygonToBlock ---

TInsidePolygonToBlock::TInsidePolygonToBlock(std::unique_ptr<TRealPolygon> Polygon, TBlock& Block)
    : TWindowToBlock(Polygon ? PolygonCentre(*Polygon) : TRealPoint{},
                     Polygon ? PolygonHalfSize(*Polygon) : TRealPoint{}, Block),
      polygon_(std::move(Polygon)) {
  if (!polygon_) throw EInternalError("TInsidePolygonToBlock: brak wielokąta");
}

bool TInsidePolygonToBlock::Test(TEGraphObj& Obj) { return StartOrEndInside(*polygon_, Obj); }

// --- TFilterFileAccess ---

bool TFilterFileAccess::PrepareFilter(TPodwarstwa&, TLayerFiltrI&) { return false; }

void TFilterFileAccess::ReadStoredData(TPodwarstwa&, TEGraphObj&, TLayerFiltrI&) {}

void TFilterFileAccess::CloseFile(TPodwarstwa& Sublayer) { Sublayer.CloseFile(); }

TFilterFileAccess& DefaultFilterFileAccess() {
  static TFilterFileAccess access;
  return access;
}

// --- TFiltrToBlock ---

TFiltrToBlock::TFiltrToBlock(TLayerFiltrI& Filter, TBlock& Block, TFilterFileAccess* Access)
    : TWindowToBlock(TRealPoint{}, TRealPoint{}, Block),
      filter_(Filter),
      access_(Access != nullptr ? *Access : DefaultFilterFileAccess()) {}

void TFiltrToBlock::Search(TWarstwaOgolna& Node, TSearchHit& Hit) {
  auto* sub = dynamic_cast<TPodwarstwa*>(&Node);
  // The file is closed when the walk leaves the sublayer, whatever happened
  // there; a failed close is reported unless an error is on its way already.
  const auto close = [&] {
    filter_.SetSublayer(nullptr);
    if (!fileOpen_) return;
    fileOpen_ = false;
    access_.CloseFile(*current_);
  };
  // What an enclosing node gathered belongs to the sublayer current so far.
  AddGathered();
  try {
    if (sub != nullptr) {
      current_ = sub;
      // The filter's texts name the element's catalogue, layer and sublayer.
      filter_.SetSublayer(sub);
      fileOpen_ = access_.PrepareFilter(*sub, filter_);
    }
    TNodeScope scope(depth_);
    Node.SearchMatching(*this, Hit);
    AddGathered();
  } catch (...) {
    Hit.Sublayer = nullptr;
    // What was found before the error or the cancel stays in the block.
    AddGatheredAfterError();
    try {
      if (sub != nullptr) close();
    } catch (...) {
      // The first error is the one the caller hears of.
    }
    throw;
  }
  Hit.Sublayer = nullptr;
  if (sub != nullptr) close();
}

bool TFiltrToBlock::Accept(TEGraphObj* Obj) { return Obj != nullptr && TakeIfNew(*Obj); }

bool TFiltrToBlock::Test(TEGraphObj& Obj) {
  if (fileOpen_) access_.ReadStoredData(*current_, Obj, filter_);
  return filter_.Apply(Obj);
}

// --- TWskToBlock ---

TWskToBlock::TWskToBlock(const TRealPoint& Point, const TRealPoint& Tolerance, const TBlock& Block)
    : TSubSetSearch(Point, Tolerance, kBlockSelectMask), block_(Block) {}

bool TWskToBlock::Accept(TEGraphObj* Obj) {
  if (Obj == nullptr) return false;
  // An object without the in-block bit is no member of any block.
  return (Obj->IndexWord & kIndexInBlock) == 0 || block_.IndexOf(Obj) < 0;
}

// --- Removing from a block ---

void TBlock::RemoveInRect(const TRealPoint& Corner1, const TRealPoint& Corner2, const TDrawParamsImp* Params) {
  const TRealPoint centre{(Corner1.X + Corner2.X) / 2.0, (Corner1.Y + Corner2.Y) / 2.0};
  const TRealPoint half{std::abs(Corner1.X - Corner2.X) / 2.0, std::abs(Corner1.Y - Corner2.Y) / 2.0};
  TRemovalScope scope(*this);
  for (std::int32_t i = Count() - 1; i >= 0; --i)
    if (Member(i)->IsNear(centre, half, Params)) DeleteAt(i);
}

void TBlock::RemoveInPolygon(const TRealPolygon& Polygon) {
  TRemovalScope scope(*this);
  for (std::int32_t i = Count() - 1; i >= 0; --i)
    if (StartOrEndInside(Polygon, *Member(i))) DeleteAt(i);
}

void TBlock::RemoveByFilter(TLayerFiltrI& Filter, TFilterFileAccess* Access) {
  TFilterFileAccess& access = Access != nullptr ? *Access : DefaultFilterFileAccess();
  TRemovalScope scope(*this);
  TPodwarstwa* sublayer = nullptr;
  bool fileOpen = false;
  try {
    for (std::int32_t i = Count() - 1; i >= 0; --i) {
      TPodwarstwa* memberSublayer = MemberSublayer(i);
      if (memberSublayer != sublayer) {
        if (fileOpen) {
          fileOpen = false;
          access.CloseFile(*sublayer);
        }
        sublayer = memberSublayer;
        // The filter's texts name the element's catalogue, layer and sublayer.
        Filter.SetSublayer(sublayer);
        fileOpen = access.PrepareFilter(*sublayer, Filter);
      }
      TEGraphObj& obj = *Member(i);
      if (fileOpen) access.ReadStoredData(*sublayer, obj, Filter);
      if (Filter.Apply(obj)) DeleteAt(i);
    }
  } catch (...) {
    Filter.SetSublayer(nullptr);
    if (fileOpen) {
      try {
        access.CloseFile(*sublayer);
      } catch (...) {
        // The first error is the one the caller hears of.
      }
    }
    throw;
  }
  Filter.SetSublayer(nullptr);
  if (fileOpen) access.CloseFile(*sublayer);
}

void TBlockManager::RemoveRectFromActiveBlock(const TRealPoint& Corner1, const TRealPoint& Corner2,
                                              const TDrawParamsImp* Params) {
  RequireActive().RemoveInRect(Corner1, Corner2, Params);
  PostMainFormNotify(kMainFormBlocksChanged);
}

void TBlockManager::RemovePolygonFromActiveBlock(const TRealPolygon& Polygon) {
  RequireActive().RemoveInPolygon(Polygon);
  PostMainFormNotify(kMainFormBlocksChanged);
}

void TBlockManager::RemoveFilteredFromActiveBlock(TLayerFiltrI& Filter, TFilterFileAccess* Access) {
  TBlock& block = RequireActive();
  // The members removed before an error are out: the main form hears of it.
  try {
    block.RemoveByFilter(Filter, Access);
  } catch (...) {
    PostMainFormNotify(kMainFormBlocksChanged);
    throw;
  }
  PostMainFormNotify(kMainFormBlocksChanged);
}
