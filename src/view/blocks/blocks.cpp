/*
 * Keeps named blocks of drawing objects, of which at most one is active and highlighted. The
 * manager owns the blocks behind a list of names whose entry 0 means no block; a block owns a list
 * of object and sublayer pairs, grouped into one run per sublayer. Commands pass from manager to
 * block to list and usually end in a redraw request or a notice to the main form. Sublayers report
 * deleted and replaced objects straight to the list. Drawing asks the manager for the shown block
 * under a lock, so a block is withdrawn there and redraws are awaited before it is freed.
 */
#include "view/blocks/blocks.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/grobj.h"
#include "objects/kinds/linear.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/controls/controls_strings.h"
#include "view/core/tvview.h"

namespace {

// The single manager: owned here, read through gManager by any thread.
std::unique_ptr<TBlockManager> gManagerOwner;
std::atomic<TBlockManager*> gManager{nullptr};

// Text of entry 0, which has no block behind it; index 0 therefore means that nothing is active.
constexpr const char* kNoBlockName = "Brak";
constexpr const char* kDefaultBlockPrefix = "Blok_";

void NotifyBlocksChanged() { PostMainFormNotify(kMainFormBlocksChanged); }

// The rectangle a member adds to the block's bounds.
TRealRect MemberRect(const TEGraphObj& Obj) {
  // Linear objects count with their whole extent, others with their start point widened by 1 on
  // each side: a start at (10, 20) gives X from 9 to 11 and Y from 19 to 21.
  if (dynamic_cast<const TLiniowyObj*>(&Obj) != nullptr) return Obj.GetBounds();
  const TRealPoint p = Obj.GetStartPoint();
  TRealRect r = RealRect(p.X, p.Y, p.X, p.Y);
  InflateRealRect(r, 1.0, 1.0);
  return r;
}

}  // namespace

// --- TBlockList --------------------------------------------------------------

TBlockList::TBlockList(TBlock* Owner) : owner_(Owner), token_(std::make_shared<TBlockList*>(this)) {
  // Pairs of one sublayer compare as equal, so the sorted list has to accept equal keys.
  Duplicates = true;
  GrowStep = kBlockListStep;
}

// The shared token is emptied first, so a listener copy still waiting in a running notice finds
// null and does not call into a list that is being torn down.
TBlockList::~TBlockList() {
  *token_ = nullptr;
  // FreeItem is ours only while this destructor runs.
  ClearMembers();
}

// Orders sublayers by the rank they got on arrival, not by address, so runs keep the order in
// which sublayers entered the block. With ranks 3 and 7 the result is -1. A sublayer without a
// rank counts as UINT64_MAX and sorts after the ranked ones.
int TBlockList::Compare(void* Key1, void* Key2) const {
  if (Key1 == Key2) return 0;
  const auto rank = [this](void* Key) {
    const auto it = ranks_.find(Key);
    return it == ranks_.end() ? UINT64_MAX : it->second;
  };
  const std::uint64_t r1 = rank(Key1);
  const std::uint64_t r2 = rank(Key2);
  if (r1 != r2) return r1 < r2 ? -1 : 1;
  // Two sublayers unknown to the list: the same place for both.
  return 0;
}

void TBlockList::Subscribe(TPodwarstwa* Sublayer) {
  // A weak reference, so that the listener does not keep the token alive after the list is gone.
  std::weak_ptr<TBlockList*> token = token_;
  TSublayerListener listener;
  // Identifies this listener when RemoveChangeListener(this) takes it back.
  listener.Data = this;
  listener.Call = [token](TPodwarstwa& Sub, TEGraphObj* Old, TEGraphObj* New) {
    // A list freed by an earlier listener of the same notice is skipped.
    const std::shared_ptr<TBlockList*> alive = token.lock();
    if (alive && *alive != nullptr) (*alive)->SublayerChanged(Sub, Old, New);
  };
  Sublayer->AddChangeListener(listener);
}

// Ends the tie to a sublayer once no pair uses it. The caller removes the pair first, since a pair
// still in the list keeps the subscription. Rank and listener go together; if the sublayer returns
// later it gets a new rank, and its run starts at the end of the list.
void TBlockList::ReleaseSublayer(TPodwarstwa* Sublayer) {
  if (Sublayer == nullptr) return;
  std::int32_t index = 0;
  if (FindSublayer(Sublayer, index)) return;
  Sublayer->RemoveChangeListener(this);
  ranks_.erase(Sublayer);
}

void TBlockList::Mark(TEGraphObj* Obj) {
  if (Obj != nullptr) Obj->MarkInBlock();
}

// Unmarking touches the object, so it comes before FreeGraphObj. The sublayer is released last and
// only if the pair has already left the list.
void TBlockList::FreeItem(const TPointerPair& Item) {
  auto* obj = static_cast<TEGraphObj*>(Item.First);
  TEGraphObj::UnmarkInBlock(obj, owner_);
  FreeGraphObj(obj);
  ReleaseSublayer(static_cast<TPodwarstwa*>(Item.Second));
}

// Adds one pair and returns its index. For runs A A B B, a pair of B or of a new sublayer C goes
// to index 4 directly, and only a pair of A needs the sorted insert. The rank is given before the
// insert because Compare depends on it.
std::int32_t TBlockList::AddMember(TEGraphObj* Obj, TPodwarstwa* Sublayer) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const bool first = ranks_.find(Sublayer) == ranks_.end();
  if (first) ranks_.emplace(Sublayer, nextRank_++);
  // A new sublayer's run and the run of the last pair's sublayer end the
  // list: the pair goes last without a search.
  const TPointerPair pair{Obj, Sublayer};
  std::int32_t index = Count();
  if (first || Count() == 0 || GetItem(Count() - 1).Second == Sublayer)
    Insert(index, pair);
  else
    index = AddSorted(pair, true);
  Mark(Obj);
  if (first && Sublayer != nullptr) Subscribe(Sublayer);
  return index;
}

// Inserts all objects as one contiguous piece of the sublayer's run and returns the index of the
// first, or -1 for an empty span. Neither nulls nor duplicates are looked for here; TBlock refuses
// nulls before calling.
std::int32_t TBlockList::AddMembers(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer) {
  if (Objs.empty()) return -1;
  std::vector<TPointerPair> pairs;
  pairs.reserve(Objs.size());
  for (TEGraphObj* obj : Objs) pairs.push_back(TPointerPair{obj, Sublayer});
  // Checked before the narrowing cast below, which could otherwise yield a negative count.
  if (pairs.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EInternalError("TBlockList.AddMembers: za dużo obiektów");
  const auto n = static_cast<std::int32_t>(pairs.size());

  std::lock_guard<std::recursive_mutex> guard(lock_);
  const bool first = ranks_.find(Sublayer) == ranks_.end();
  // A new sublayer's run goes last; a known one's run grows at its end
  // (after every pair whose sublayer ranks no later).
  std::int32_t index = Count();
  if (!first && Count() > 0 && GetItem(Count() - 1).Second != Sublayer) {
    // Binary search for the first pair whose sublayer ranks later. For A A B B and sublayer A: i =
    // 1 is equal, so lo = 2; i = 2 ranks later, so hi = 1; the new pairs go in at index 2.
    std::int32_t lo = 0;
    std::int32_t hi = Count() - 1;
    while (lo <= hi) {
      const std::int32_t i = lo + (hi - lo) / 2;
      if (Compare(GetItem(i).Second, Sublayer) > 0)
        hi = i - 1;
      else
        lo = i + 1;
    }
    index = lo;
  }
  // The new sublayer is ranked and subscribed before its pairs go in, and
  // both are taken back when they cannot: no pair ever lacks its notices.
  if (first) {
    ranks_.emplace(Sublayer, nextRank_++);
    try {
      if (Sublayer != nullptr) Subscribe(Sublayer);
    } catch (...) {
      // Without this the sublayer would look known next time and would never be subscribed.
      ranks_.erase(Sublayer);
      throw;
    }
  }
  try {
    InsertRange(index, pairs.data(), n);
  } catch (...) {
    if (first) {
      if (Sublayer != nullptr) Sublayer->RemoveChangeListener(this);
      ranks_.erase(Sublayer);
    }
    throw;
  }
  // Marked only after the insert succeeded, so a failed call leaves no object with the in-block
  // bit set on its account.
  for (TEGraphObj* obj : Objs) Mark(obj);
  return index;
}

void TBlockList::DeleteMember(std::int32_t Index) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  DeleteAndFree(Index);
}

void TBlockList::ClearMembers() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // From the last pair, so that each sublayer is released with its last one.
  while (Count() > 0) DeleteAndFree(Count() - 1);
  Clear();
}

std::int32_t TBlockList::IndexOfObject(const TEGraphObj* Obj) const {
  return Obj == nullptr ? -1 : IndexOfFirst(const_cast<TEGraphObj*>(Obj));
}

// Finds the pair with this object and this sublayer. It first tries the last found position and
// its two neighbours, so notices that walk through a run in either direction, or delete as they
// go, are answered without a scan. With hint_ at 10 it tests 9, 10 and 11. The hint may be stale
// after changes, which is why range and content are both tested.
std::int32_t TBlockList::IndexOfPair(const TEGraphObj* Obj, TPodwarstwa* Sublayer) const {
  if (Obj == nullptr) return -1;
  const auto holds = [&](std::int32_t I) {
    const TPointerPair p = GetItem(I);
    return p.First == Obj && p.Second == Sublayer;
  };
  for (std::int32_t i = hint_ - 1; i <= hint_ + 1; ++i)
    if (i >= 0 && i < Count() && holds(i)) return hint_ = i;
  std::int32_t i = 0;
  if (!FindSublayer(Sublayer, i)) return -1;
  // The run is contiguous, so the scan can stop at the first pair of another sublayer.
  for (; i < Count() && GetItem(i).Second == Sublayer; ++i)
    if (GetItem(i).First == Obj) return hint_ = i;
  return -1;
}

// Gives the start of the sublayer's run; callers walk forward from Index and depend on it being
// the first pair. An unranked sublayer has no run, and asking Find for it would compare it as
// UINT64_MAX, so it is answered here with Count() and false.
bool TBlockList::FindSublayer(TPodwarstwa* Sublayer, std::int32_t& Index) const {
  if (ranks_.find(Sublayer) == ranks_.end()) {
    Index = Count();
    return false;
  }
  return Find(Sublayer, Index);
}

// Removes all pairs of one sublayer. For A A B B B C and sublayer B: first = 2, end = 5, tail = 1,
// so C moves to index 2 and indexes 5, 4 and 3 are deleted, leaving A A C.
void TBlockList::DropRun(TPodwarstwa* Sublayer) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::int32_t first = 0;
  if (!FindSublayer(Sublayer, first)) return;
  std::int32_t end = first;
  while (end < Count() && GetItem(end).Second == Sublayer) ++end;
  // The run leaves in one move of the pairs after it (a sublayer of a
  // million members is dropped in linear time), then its pairs are freed.
  std::vector<TPointerPair> run;
  run.reserve(static_cast<std::size_t>(end - first));
  // Copied out now because the move below overwrites these places.
  for (std::int32_t i = first; i < end; ++i) run.push_back(GetItem(i));
  const std::int32_t tail = Count() - end;
  for (std::int32_t i = 0; i < tail; ++i) PutItem(first + i, GetItem(end + i));
  // Going down from the end, no deletion has to shift other pairs.
  for (std::int32_t i = Count() - 1; i >= first + tail; --i) Delete(i);
  // The pairs are out of the list by now, so ReleaseSublayer finds no run and ends the
  // subscription.
  for (auto it = run.rbegin(); it != run.rend(); ++it) FreeItem(*it);
}

// Swaps the object in place; sublayer and index stay as they were. The displaced object is
// returned without being freed, and the caller decides about it.
TEGraphObj* TBlockList::SetObjectAt(std::int32_t Index, TEGraphObj* Obj) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  TPointerPair pair = GetItem(Index);
  auto* old = static_cast<TEGraphObj*>(pair.First);
  pair.First = Obj;
  PutItem(Index, pair);
  Mark(Obj);
  // When the same object is put back it is still a member, so its bit must stay.
  if (old != Obj) TEGraphObj::UnmarkInBlock(old, owner_);
  return old;
}

// Exchanges a member whose sublayer may change too. The pair is removed and added again to reach
// the right run, so its index may differ afterwards. Returning Obj itself tells the caller that
// nothing was displaced and nothing is to be freed.
TEGraphObj* TBlockList::ReplaceItem(std::int32_t Index, TEGraphObj* Obj, TPodwarstwa* Sublayer) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const TPointerPair pair = GetItem(Index);
  auto* old = static_cast<TEGraphObj*>(pair.First);
  if (old == Obj && pair.Second == Sublayer) return Obj;
  Delete(Index);
  AddMember(Obj, Sublayer);
  // Done after the add: if the sublayer is unchanged and this was its only pair, releasing it
  // earlier would drop its listener and rank just to create them anew at the end of the list.
  ReleaseSublayer(static_cast<TPodwarstwa*>(pair.Second));
  if (old != Obj) TEGraphObj::UnmarkInBlock(old, owner_);
  return old;
}

// Follows a sublayer's notice. Two nulls mean the whole sublayer goes; Old alone means a deletion;
// both mean a replacement. New alone is ignored, because a null Old is found at no index.
void TBlockList::SublayerChanged(TPodwarstwa& Sublayer, TEGraphObj* Old, TEGraphObj* New) {
  // The lock is recursive because DropRun and SetObjectAt, called from here, take it again.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (Old == nullptr && New == nullptr) {
    DropRun(&Sublayer);
    return;
  }
  // A member's pair holds the sublayer that holds the object.
  const std::int32_t index = IndexOfPair(Old, &Sublayer);
  if (index < 0) return;
  if (New == nullptr) {
    DeleteAndFree(index);
  } else {
    TEGraphObj* old = SetObjectAt(index, New);
    FreeGraphObj(old);
  }
}

// --- TBlockHash --------------------------------------------------------------

std::int32_t TBlockHash::Hash(void* Key) const {
  // Dividing by 16 drops the low four address bits, which do not vary between objects aligned to
  // 16 bytes. Unsigned arithmetic keeps the result from 0 to Size() - 1: address 4656 with size
  // 100 gives 291 % 100 = 91.
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Key));
  return static_cast<std::int32_t>((address / 16) % static_cast<std::uint64_t>(Size()));
}

// --- TPaintOrigin ------------------------------------------------------------

void TPaintOrigin::Paint(TDefRealCanvas& DefCanvas) {
  TRealCanvas& canvas = DefCanvas;
  canvas.Pen->SetWidth(1);
  canvas.Pen->SetMode(0);
  canvas.Pen->SetStyle(4);
  canvas.SetHighlightColor(kBlockHighlight);
  // The points are read from the block at each paint, so moving them needs a redraw and no update
  // of this item.
  const TRealPoint p1 = block_.RefPoint1();
  const TRealPoint p2 = block_.RefPoint2();
  canvas.SquareMark(p1, 4);
  canvas.CrossMark(4, 4, p2);
  canvas.Line(p1.X, p1.Y, p2.X, p2.Y);
}

// --- TBlock ------------------------------------------------------------------

TBlock::TBlock(std::string BlockName, TTvView* View)
    : members_(std::make_unique<TBlockList>(this)), view_(View) {
  // A member's in-block bit is cleared through the manager (UnmarkInBlock
  // does nothing without one), so it exists before any member does.
  BlockManager();
  Name = std::move(BlockName);
  CreateOrigin();
  // A null block asks for the view's selected-block node, which is created here if the view has
  // none yet.
  if (view_ != nullptr) DrawSelectedBlock(*view_, nullptr);
}

// The order matters: tools and redraws end first, then the origin mark and the hooks go, and the
// members last. Without a view only the members are released.
TBlock::~TBlock() {
  if (view_ != nullptr) {
    // A tool dragging or copying the block ends while the block still
    // stands (its changes reach the undo manager before the hook below).
    view_->BlockGoing(*this);
    // A redraw job or the selected-block node may still be drawing it.
    view_->WaitForRedraw(false);
    // The view owns the mark, but the mark refers to this block, so it may not outlive it.
    if (origin_ != nullptr)
      std::erase_if(view_->PaintItems, [this](const std::unique_ptr<TPaintItem>& P) { return P.get() == origin_; });
    view_->GetUndoManager()->ForEachHook(this);
  }
  origin_ = nullptr;
  // Released while the block still stands, because each unmarking passes this block as the one
  // being left.
  members_.reset();
}

// The view's PaintItems own the mark; origin_ only observes it. A second call, or a block without
// a view, changes nothing.
void TBlock::CreateOrigin() {
  if (view_ == nullptr || origin_ != nullptr) return;
  auto origin = std::make_unique<TPaintOrigin>(*this);
  origin_ = origin.get();
  view_->PaintItems.push_back(std::move(origin));
}

// This form carries no sublayer, and a member cannot be kept without one.
void TBlock::AddObject(TEGraphObj*) { throw EInternalError("TBlock.AddObject"); }

void TBlock::SetRefPointsFrom(const TEGraphObj& Obj) {
  ref1_ = Obj.GetStartPoint();
  ref2_ = Obj.GetEndPoint();
  // Two equal points would span no direction, so the second is moved by one unit: (5, 5) twice
  // becomes (5, 5) and (6, 5).
  if (SameRealPoint(ref1_, ref2_)) ref2_ = TRealPoint{ref1_.X + 1.0, ref1_.Y};
}

// Adds one member and returns its index, or -1 if Checked finds it already present under this
// sublayer. The first member also sets the reference points and the bounds. Later ones widen the
// bounds only while these are valid; stale bounds are left to CalcBounds.
std::int32_t TBlock::Add(TEGraphObj* Obj, TPodwarstwa* Sublayer, bool Checked) {
  if (Obj == nullptr || Sublayer == nullptr) throw EInternalError("TBlock.AddMember: brak obiektu lub podwarstwy");
  // Read before the insert, which changes the count.
  const bool empty = Count() == 0;
  if (empty) {
    SetRefPointsFrom(*Obj);
    bounds_ = Obj->GetBounds();
    boundsValid_ = true;
  } else if (boundsValid_) {
    bounds_ = UnionRealRect(bounds_, Obj->GetBounds());
  }
  // An object without the in-block bit is no block's member.
  if (Checked && !empty && (Obj->IndexWord & kIndexInBlock) != 0) {
    std::int32_t i = 0;
    if (members_->FindSublayer(Sublayer, i))
      for (; i < Count() && MemberSublayer(i) == Sublayer; ++i)
        if (Member(i) == Obj) return -1;
  }
  return members_->AddMember(Obj, Sublayer);
}

std::int32_t TBlock::AddMembersUnchecked(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer) {
  TRealRect bounds{};
  // The union is worked out only when the call below will use it; with stale bounds and existing
  // members it would be thrown away.
  if (Count() == 0 || boundsValid_) {
    bool first = true;
    for (TEGraphObj* obj : Objs) {
      if (obj == nullptr) continue;  // refused by the other form
      bounds = first ? obj->GetBounds() : UnionRealRect(bounds, obj->GetBounds());
      first = false;
    }
  }
  return AddMembersUnchecked(Objs, Sublayer, bounds);
}

// The caller promises that Bounds covers all the objects and that none of them is a member yet;
// neither is tested. Refusals come before the list is touched, so a throw for a null leaves the
// block as it was.
std::int32_t TBlock::AddMembersUnchecked(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer,
                                         const TRealRect& Bounds) {
  if (Sublayer == nullptr || std::find(Objs.begin(), Objs.end(), nullptr) != Objs.end())
    throw EInternalError("TBlock.AddMembers: brak obiektu lub podwarstwy");
  if (Objs.empty()) return -1;
  const bool empty = Count() == 0;
  const std::int32_t index = members_->AddMembers(Objs, Sublayer);
  if (empty) {
    SetRefPointsFrom(*Objs.front());
    bounds_ = Bounds;
    boundsValid_ = true;
  } else if (boundsValid_) {
    bounds_ = UnionRealRect(bounds_, Bounds);
  }
  return index;
}

std::int32_t TBlock::AddMember(TEGraphObj* Obj, TPodwarstwa* Sublayer) { return Add(Obj, Sublayer, true); }

std::int32_t TBlock::AddMemberUnchecked(TEGraphObj* Obj, TPodwarstwa* Sublayer) {
  return Add(Obj, Sublayer, false);
}

void TBlock::DeleteAt(std::int32_t Index) {
  members_->DeleteMember(Index);
  // The remaining extent cannot be derived from the old rectangle, so CalcBounds has to go over
  // the members again when it is next needed.
  boundsValid_ = false;
}

void TBlock::SetRefPoint1(const TRealPoint& P) {
  ref1_ = P;
  if (view_ != nullptr) view_->InvalidateAll();
}

void TBlock::SetRefPoint2(const TRealPoint& P) {
  // A second point equal to the first is refused and the old one kept, so this call cannot make
  // the two coincide.
  if (SameRealPoint(P, ref1_)) return;
  ref2_ = P;
  if (view_ != nullptr) view_->InvalidateAll();
}

// Unlike the two setters, this asks for no redraw.
void TBlock::TransformRefPoints(const TAffineMatrix& M) {
  ref1_ = AffineTransformPoint(M, ref1_);
  ref2_ = AffineTransformPoint(M, ref2_);
}

// Rebuilds stale bounds on demand. An empty block leaves them stale, so the first later call with
// members does the work.
void TBlock::CalcBounds() {
  if (boundsValid_ || Count() == 0) return;
  // Starts from a real member, so that the point (0, 0) does not slip into the union.
  TRealRect r = MemberRect(*Member(0));
  for (std::int32_t i = 0; i < Count(); ++i) r = UnionRealRect(r, MemberRect(*Member(i)));
  bounds_ = r;
  boundsValid_ = true;
}

void TBlock::RecalcBounds() {
  boundsValid_ = false;
  CalcBounds();
}

// A snapshot of bare object pointers: members added or removed later do not show in it.
std::unique_ptr<TBlockHash> TBlock::BuildHash() const {
  auto hash = std::make_unique<TBlockHash>(Count());
  for (std::int32_t i = 0; i < Count(); ++i) hash->Add(Member(i));
  return hash;
}

std::vector<TEGraphObj*> TBlock::MemberList() const {
  std::vector<TEGraphObj*> list;
  list.reserve(static_cast<std::size_t>(Count()));
  for (std::int32_t i = 0; i < Count(); ++i) list.push_back(Member(i));
  return list;
}

// Calls Each for the members in list order with the canvas prepared for their sublayer. The list
// stays locked throughout, so a sublayer's notice from another thread waits until the drawing
// ends.
template <class F>
void TBlock::DrawMembers(TRealCanvas& Canvas, F&& Each) {
  std::lock_guard<std::recursive_mutex> guard(members_->Lock());
  TPodwarstwa* previous = nullptr;
  for (std::int32_t i = 0; i < members_->Count(); ++i) {
    Canvas.TestAbort();
    TEGraphObj* obj = members_->Object(i);
    TPodwarstwa* sublayer = members_->Sublayer(i);
    // Members of one sublayer stand together, so the canvas is prepared once per run and not once
    // per member.
    if (sublayer != previous) {
      sublayer->PrepareCanvas(Canvas);
      previous = sublayer;
    }
    if (obj->IsSimpleDraw()) Canvas.RestoreCanvasState();
    Each(*obj);
  }
}

void TBlock::Draw(TRealCanvas& Canvas) {
  // Read once, so the whole block is drawn in one state even if the flags change meanwhile.
  const std::uint8_t flags = Flags();
  const bool highlight = (flags & (kBlockSelectionShown | kBlockHiddenForChange)) != 0;
  const std::uint32_t word = HighlightWord((flags & kBlockSelectionShown) != 0 ? kBlockHighlight : 0);
  DrawMembers(Canvas, [&](TEGraphObj& Obj) {
    if (!highlight) {
      Obj.Draw(Canvas);
      return;
    }
    // The colour applies to this one member's drawing and ends with the scope. A block hidden for
    // a change goes through here too, with a highlight of 0.
    THighlightScope scope(Obj, word);
    Obj.Draw(Canvas);
  });
}

// Large blocks are shown as an outline, which keeps dragging quick. The transform may rotate the
// rectangle, so its corners are transformed and joined by four lines.
void TBlock::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) {
  if (Count() >= kBlockOutlineLimit) {
    CalcBounds();
    const TRealRect& b = bounds_;
    const TRealPoint corners[4] = {
        AffineTransformPoint(M, TRealPoint{b.Left, b.Top}), AffineTransformPoint(M, TRealPoint{b.Left, b.Bottom}),
        AffineTransformPoint(M, TRealPoint{b.Right, b.Bottom}), AffineTransformPoint(M, TRealPoint{b.Right, b.Top})};
    for (int i = 0; i < 4; ++i) {
      const TRealPoint& a = corners[i];
      // The remainder closes the figure: after corner 3 comes corner 0.
      const TRealPoint& c = corners[(i + 1) % 4];
      Canvas.Line(a.X, a.Y, c.X, c.Y);
    }
    return;
  }
  DrawMembers(Canvas, [&](TEGraphObj& Obj) { Obj.DrawTransformed(Canvas, M); });
}

void TBlock::DrawMoved(TRealCanvas& Canvas, const TRealPoint& Shift) {
  if (Count() >= kBlockOutlineLimit) {
    CalcBounds();
    // A shift keeps the rectangle upright, so a plain frame is enough here.
    const TRealRect b = OffsetRealRect(bounds_, Shift);
    Canvas.FrameRect(b.Left, b.Top, b.Right, b.Bottom);
    return;
  }
  DrawMembers(Canvas, [&](TEGraphObj& Obj) { Obj.DrawMoved(Canvas, Shift); });
}

void TBlock::QueueOwnRedraw() {
  if (view_ != nullptr) view_->QueueRedraw(this);
}

// Records the wish in the flags in any case. An empty block has nothing to draw, so its origin
// mark stays hidden even when Show is true and no redraw is queued.
void TBlock::SetSelectionVisible(bool Show, bool Wait) {
  const std::uint8_t flags = Flags();
  SetFlags(static_cast<std::uint8_t>(Show ? (flags | kBlockSelectionShown) : (flags & ~kBlockSelectionShown)));
  if (Count() == 0) {
    if (origin_ != nullptr) origin_->Shown = false;
    return;
  }
  if (origin_ != nullptr) origin_->Shown = Show;
  if (view_ == nullptr) return;
  DrawSelectedBlock(*view_, this);
  if (Wait) view_->WaitForRedraw(false);
}

// Redraws one member, highlighted only if the block's selection is shown as well. With Selected
// false the member appears plain, which is how it is shown just before it leaves the block.
void TBlock::RedrawMember(std::int32_t Index, bool Selected) {
  TEGraphObj* obj = Member(Index);
  const bool shown = (Flags() & kBlockSelectionShown) != 0 && Selected;
  if (shown && origin_ != nullptr) origin_->Shown = true;
  if (view_ == nullptr) return;
  // The member's colour word is written only while nothing draws it.
  view_->WaitForRedraw(false);
  THighlightScope scope(*obj, HighlightWord(shown ? kBlockHighlight : 0));
  view_->RedrawPodwarstwa(TGrObjItem{obj, MemberSublayer(Index)});
}

// Hides the highlight for the time of a change and paints the members in Colour. The shown flag is
// exchanged for the hidden-for-change flag, so ShowSelection can tell a block that was shown from
// one that was not.
void TBlock::HideSelection(std::uint32_t Colour) {
  // Colours are written below, so no drawing may be reading the members then.
  if (view_ != nullptr) view_->WaitForRedraw(false);
  for (std::int32_t i = 0; i < Count(); ++i) Member(i)->SetKolor(Colour);
  if ((Flags() & kBlockSelectionShown) != 0)
    SetFlags(static_cast<std::uint8_t>((Flags() | kBlockHiddenForChange) & ~kBlockSelectionShown));
  QueueOwnRedraw();
  if (origin_ != nullptr) origin_->Shown = false;
}

// Undoes HideSelection: the shown flag returns only if the hidden-for-change flag is set, and the
// members get their default colours back once running redraws have ended.
void TBlock::ShowSelection() {
  if (view_ != nullptr) view_->WaitForRedraw(false);
  if ((Flags() & kBlockHiddenForChange) != 0)
    SetFlags(static_cast<std::uint8_t>((Flags() & ~kBlockHiddenForChange) | kBlockSelectionShown));
  for (std::int32_t i = 0; i < Count(); ++i) Member(i)->SetDefaultColor(true);
  QueueOwnRedraw();
  if (origin_ != nullptr) origin_->Shown = true;
  if (view_ != nullptr) DrawSelectedBlock(*view_, this);
}

// Points 0 to 3 are the corners, 4 to 6 the middles of the left, bottom and right sides, and 7 is
// the second reference point. For Left 0, Right 10, Top 0, Bottom 4 the middles are (0, 2), (5, 4)
// and (10, 2).
void TBlock::FillActivePoints(IActivePoints& Points) {
  CalcBounds();
  const TRealRect& b = bounds_;
  const double midX = (b.Left + b.Right) / 2;
  const double midY = (b.Top + b.Bottom) / 2;
  const TRealPoint points[8] = {{b.Left, b.Top},   {b.Left, b.Bottom}, {b.Right, b.Bottom}, {b.Right, b.Top},
                                {b.Left, midY},    {midX, b.Bottom},   {b.Right, midY},     ref2_};
  for (int i = 0; i < 8; ++i) Points.SetPoint(i, points[i]);
  Points.SetCount(8);
}

bool TBlock::HasReadOnlyMember() const {
  TPodwarstwa* previous = nullptr;
  for (std::int32_t i = 0; i < Count(); ++i) {
    TPodwarstwa* sublayer = MemberSublayer(i);
    if (sublayer == previous) continue;
    previous = sublayer;
    if (sublayer->IsReadOnly()) return true;
  }
  return false;
}

// Tells whether some member's element is not free according to the view. Members on layer 0 are
// passed over, and a block without a view answers false.
bool TBlock::HasObjectMember() const {
  if (view_ == nullptr) return false;
  for (std::int32_t i = 0; i < Count(); ++i) {
    TPodwarstwa* sublayer = MemberSublayer(i);
    const std::int32_t layer = sublayer->GetLayerNumber();
    if (layer == 0) continue;
    TKatalogWarstw* catalogue = nullptr;
    // Climbs the owners to the nearest catalogue, since layer numbers are looked up within one.
    for (TGrupaWarstw* g = sublayer->Owner; g != nullptr && catalogue == nullptr; g = g->Owner)
      catalogue = dynamic_cast<TKatalogWarstw*>(g);
    if (catalogue == nullptr) throw EInternalError("Niedozwolona operacja w TTvView.UsunWskazanyAct");
    if (!view_->ElementIsFree(catalogue, layer, static_cast<std::int32_t>(Member(i)->GetIndex()))) return true;
  }
  return false;
}

std::uint32_t TBlock::GetTypeMask() {
  std::uint32_t mask = kMaskBlock;
  TPodwarstwa* previous = nullptr;
  for (std::int32_t i = 0; i < Count(); ++i) {
    // Once both the text and the line bit are in, the remaining sublayers are not asked.
    if ((mask & (kMaskText | kMaskLine)) == (kMaskText | kMaskLine)) break;
    TPodwarstwa* sublayer = MemberSublayer(i);
    if (sublayer == previous) continue;
    previous = sublayer;
    mask |= sublayer->GetTypeMask();
  }
  return mask;
}

// The mask describes the whole block, not just the found member. Distance is left to the caller.
void TBlock::FillHit(TSearchHit& Hit, std::int32_t Found) {
  Hit.Object = Member(Found);
  Hit.Sublayer = MemberSublayer(Found);
  Hit.TypeMask = GetTypeMask();
}

// Takes the nearest member within tolerance. The strict comparison lets the earlier one win a tie:
// distances 5, 3, 3 give the second member. Accept is asked last, and only about a member that
// would improve the result.
void TBlock::Search(TDoSearch& S, TSearchHit& Hit) {
  Hit.Object = nullptr;
  Hit.Sublayer = nullptr;
  // Close to the largest double, so the first real hit is nearer; it remains as the distance when
  // nothing is found.
  Hit.Distance = 1.7e308;
  std::int32_t found = -1;
  TPodwarstwa* previous = nullptr;
  for (std::int32_t i = 0; i < Count(); ++i) {
    TPodwarstwa* sublayer = MemberSublayer(i);
    if (sublayer != previous) {
      sublayer->PrepareTextParams(S.DrawParams.get());
      previous = sublayer;
    }
    double d = 0;
    if (Member(i)->HitDistance(S.Point, S.Tolerance, S.DrawParams.get(), d) && d < Hit.Distance &&
        S.Accept(Member(i))) {
      Hit.Distance = d;
      found = i;
    }
  }
  if (found >= 0) FillHit(Hit, found);
}

void TBlock::SearchField(TDoSearch& S, TSearchHit& Hit) {
  Hit.Object = nullptr;
  Hit.Sublayer = nullptr;
  // Starts from the search's present hit, so only something nearer than that can win. Negative ray
  // distances are passed over.
  double best = S.Hit.Distance;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < Count(); ++i) {
    const double d = Member(i)->RayDistanceY(S.Point);
    if (d >= 0.0 && d < best && S.Accept(Member(i))) {
      best = d;
      found = i;
    }
  }
  if (found >= 0) {
    FillHit(Hit, found);
    Hit.Distance = best;
  }
}

void TBlock::SearchMatching(TDoSearch& S, TSearchHit& Hit) {
  Hit.Object = nullptr;
  Hit.Sublayer = nullptr;
  std::int32_t found = -1;
  // The loop runs to the end on purpose of the result: the last accepted member wins.
  for (std::int32_t i = 0; i < Count(); ++i)
    if (S.Accept(Member(i))) found = i;
  if (found >= 0) FillHit(Hit, found);
}

// Looks only through the first unbroken stretch of members with this layer number and stops at its
// end. Object stays null when the record is not there. The type mask is that of the member's own
// sublayer.
void TBlock::FindByRecordNumber(std::int32_t LayerNumber, std::uint32_t Record, TSearchHit& Hit) {
  Hit.Object = nullptr;
  Hit.Sublayer = nullptr;
  std::int32_t i = 0;
  while (i < Count() && MemberSublayer(i)->GetLayerNumber() != LayerNumber) ++i;
  for (; i < Count() && MemberSublayer(i)->GetLayerNumber() == LayerNumber; ++i) {
    if (Member(i)->GetIndex() == Record) {
      Hit.Object = Member(i);
      Hit.Sublayer = MemberSublayer(i);
      Hit.TypeMask = MemberSublayer(i)->GetTypeMask();
      return;
    }
  }
}

// --- TSelectedBlockDL --------------------------------------------------------

void TSelectedBlockDL::Draw(TRealCanvas& Canvas) {
  // The node stores no block and asks at each draw, so a change of the active block needs no
  // change here. The manager is not created for this: while it is being freed the node draws
  // nothing.
  TBlockManager* manager = ExistingBlockManager();
  if (manager == nullptr) return;
  if (TBlock* block = manager->ShownBlockOf(view_)) block->Draw(Canvas);
}

void TSelectedBlockDL::AddObject(TEGraphObj*) { throw EInternalError("TSelectedBlockDL.AddObject"); }

// With a block, queues that block itself; with null, finds or creates the one node in the view's
// top group that draws whichever block is shown.
void DrawSelectedBlock(TTvView& View, TBlock* Block) {
  if (Block != nullptr) {
    View.QueueRedraw(Block);
    return;
  }
  TGrupaWarstw* group = View.TopGroup();
  TSelectedBlockDL* node = nullptr;
  for (int i = 0; i < group->GetCount() && node == nullptr; ++i)
    node = dynamic_cast<TSelectedBlockDL*>(group->GetItem(i));
  if (node == nullptr) {
    auto made = std::make_unique<TSelectedBlockDL>(View);
    node = made.get();
    group->AddChild(std::move(made));
  }
  View.QueueRedraw(node);
}

// --- TBlockManager -----------------------------------------------------------

TBlockManager::TBlockManager() { names_.emplace_back(kNoBlockName, nullptr); }

TBlockManager::~TBlockManager() {
  // From here on no redraw can pick up a block that is about to go.
  SetShown(nullptr);
  // The blocks go from the last; each unmarks its members while the others
  // still answer IsInOtherBlock.
  while (names_.size() > 1) {
    // Taken out of the list before it is destroyed, so a search for other owners of its members
    // does not meet it again.
    std::unique_ptr<TBlock> block = std::move(names_.back().second);
    names_.pop_back();
    ShowErased(NameCount());
    block.reset();
  }
}

void TBlockManager::SetNameList(platform::TStrings* List) {
  nameList_ = List;
  if (nameList_ == nullptr) return;
  // Position i of the list is entry i of the names.
  nameList_->SetSorted(false);
  ShowAll();
}

void TBlockManager::ShowAll() {
  if (nameList_ == nullptr) return;
  std::vector<std::string> texts;
  texts.reserve(names_.size());
  for (const auto& entry : names_) texts.push_back(entry.first);
  nameList_->Assign(texts);
}

// Called after names_ has changed, so the visible list should be one entry short. Any other count
// means the two have drifted apart, and the list is refilled whole. ShowRenamed and ShowErased
// test their own expected counts in the same way.
void TBlockManager::ShowAdded(std::int32_t Index) {
  if (nameList_ == nullptr) return;
  if (nameList_->Count() != NameCount() - 1) return ShowAll();
  nameList_->Insert(Index, names_[static_cast<std::size_t>(Index)].first);
}

void TBlockManager::ShowRenamed(std::int32_t Index) {
  if (nameList_ == nullptr) return;
  if (nameList_->Count() != NameCount()) return ShowAll();
  nameList_->SetString(Index, names_[static_cast<std::size_t>(Index)].first);
}

void TBlockManager::ShowErased(std::int32_t Index) {
  if (nameList_ == nullptr) return;
  if (nameList_->Count() != NameCount() + 1) return ShowAll();
  nameList_->Delete(Index);
}

const std::string& TBlockManager::Name(std::int32_t Index) const {
  if (Index < 0 || Index >= NameCount()) throw EInternalError("TBlockManager.Name: indeks " + std::to_string(Index));
  return names_[static_cast<std::size_t>(Index)].first;
}

TBlock* TBlockManager::Block(std::int32_t Index) const {
  if (Index < 0 || Index >= NameCount()) return nullptr;
  return names_[static_cast<std::size_t>(Index)].second.get();
}

// Entry 0 has no block and cannot be renamed. The name lives both in the entry and in the block,
// so both are written.
void TBlockManager::Rename(std::int32_t Index, const std::string& NewName) {
  if (Index < 1 || Index >= NameCount()) throw EBlockError("Nie ma takiego bloku");
  if (NewName.empty()) throw EBlockError("Nazwa bloku nie może być pusta");
  names_[static_cast<std::size_t>(Index)].first = NewName;
  names_[static_cast<std::size_t>(Index)].second->Name = NewName;
  ShowRenamed(Index);
  NotifyBlocksChanged();
}

void TBlockManager::SetActiveIndex(std::int32_t Index) {
  if (ChangeActive(Index)) NotifyBlocksChanged();
}

// Switches the active block and tells whether anything changed, without notifying the form;
// DeleteActiveBlock can thus send a single notice when all is done.
bool TBlockManager::ChangeActive(std::int32_t Index) {
  if (Index == active_) return false;
  if (Index < 0 || Index >= NameCount()) throw EInternalError("TBlockManager.SetActiveIndex: indeks " + std::to_string(Index));
  if (TBlock* old = Block(active_); old != nullptr && active_ >= 1) {
    if (old->View() != nullptr) old->View()->ResetKrzyz();
    old->SetSelectionVisible(false, false);
  }
  active_ = Index;
  TBlock* block = ActiveBlock();
  // Published before the new block's redraw is queued, so that redraw already finds it as the
  // shown one.
  SetShown(block);
  if (block != nullptr) block->SetSelectionVisible(true, false);
  return true;
}

// Block and view change together under the lock, so a reader never pairs one with the other's
// predecessor.
void TBlockManager::SetShown(TBlock* Block) {
  std::lock_guard<std::mutex> guard(shownLock_);
  shown_ = Block;
  shownView_ = Block != nullptr ? Block->View() : nullptr;
}

// The result is used after the lock is released; code that deletes a block therefore calls
// WaitForRedraw before freeing it.
TBlock* TBlockManager::ShownBlockOf(const TTvView& View) const {
  std::lock_guard<std::mutex> guard(shownLock_);
  return shownView_ == &View ? shown_ : nullptr;
}

TBlock* TBlockManager::ActiveBlock() const { return active_ >= 1 ? Block(active_) : nullptr; }

TBlock& TBlockManager::RequireActive() const {
  TBlock* block = ActiveBlock();
  if (block == nullptr) throw EBlockError("Brak aktywnego bloku");
  return *block;
}

void TBlockManager::SetMode(std::uint8_t Mode) {
  mode_ = Mode;
  NotifyBlocksChanged();
}

std::int32_t TBlockManager::NewBlock(const std::string& BlockName, TTvView* View) {
  // The count is taken before the entry is added and includes entry 0, so the first unnamed block
  // is Blok_1.
  const std::string name = BlockName.empty() ? kDefaultBlockPrefix + std::to_string(NameCount()) : BlockName;
  names_.emplace_back(name, std::make_unique<TBlock>(name, View));
  const std::int32_t index = NameCount() - 1;
  ShowAdded(index);
  SetActiveIndex(index);
  return index;
}

// Takes ownership of a finished block. Its entry has an empty text, it does not become active, and
// no notice is sent.
void TBlockManager::AddBlock(std::unique_ptr<TBlock> Block) {
  if (!Block) throw EInternalError("TBlockManager.AddBlock: brak bloku");
  names_.emplace_back(std::string(), std::move(Block));
  ShowAdded(NameCount() - 1);
}

void TBlockManager::AddToActiveBlock(TEGraphObj* Obj, TPodwarstwa* Sublayer) {
  TBlock& block = RequireActive();
  const std::int32_t index = block.AddMember(Obj, Sublayer);
  // Already a member: there is nothing to redraw or to announce.
  if (index < 0) return;
  block.RedrawMember(index, true);
  NotifyBlocksChanged();
}

void TBlockManager::RemoveFromActiveBlock(TEGraphObj* Obj) {
  TBlock& block = RequireActive();
  const std::int32_t index = block.IndexOf(Obj);
  if (index < 0) throw EBlockError("Obiekt nie należy do bloku");
  // Must precede the deletion, while the index still leads to this object.
  block.RedrawMember(index, false);
  block.DeleteAt(index);
  NotifyBlocksChanged();
}

void TBlockManager::RemoveListFromActiveBlock(const std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys) {
  TBlock& block = RequireActive();
  // Waited for once, before the first deletion, because deleting may free objects that a redraw is
  // using.
  if (block.View() != nullptr) block.View()->WaitForRedraw(false);
  for (const auto& [layer, record] : Keys) {
    TSearchHit hit;
    block.FindByRecordNumber(layer, record, hit);
    // Keys that match no member are passed over without an error.
    if (hit.Object == nullptr) continue;
    const std::int32_t index = block.IndexOf(hit.Object);
    if (index >= 0) block.DeleteAt(index);
  }
  NotifyBlocksChanged();
}

void TBlockManager::RefreshActiveBlock() {
  if (TBlock* block = ActiveBlock()) block->SetSelectionVisible(true, false);
}

void TBlockManager::ShowActiveBlock() {
  RequireActive().SetSelectionVisible(true, false);
  NotifyBlocksChanged();
}

void TBlockManager::ForActiveBlock(TUpdateWarstwa& Visitor) {
  if (TBlock* block = ActiveBlock()) Visitor.Update(*block);
}

// The list, its display and the active index are consistent again before the block's destructor
// runs, since that may ask the manager about other blocks. Index must not be the active one, and
// redraws must have ended.
void TBlockManager::EraseEntry(std::int32_t Index) {
  std::unique_ptr<TBlock> block = std::move(names_[static_cast<std::size_t>(Index)].second);
  names_.erase(names_.begin() + Index);
  ShowErased(Index);
  // Later entries move down by one: with 3 active, erasing 1 makes it 2.
  if (active_ > Index) --active_;
  block.reset();
}

void TBlockManager::DeleteActiveBlock() {
  if (active_ < 1) return;
  const std::int32_t index = active_;
  TBlock* block = Block(index);
  // Entry 0 becomes active first, so new redraws no longer find the block; the wait below deals
  // with those already running.
  ChangeActive(0);
  // The redraw thread may still draw the block it read before.
  if (block->View() != nullptr) block->View()->WaitForRedraw(false);
  EraseEntry(index);
  NotifyBlocksChanged();
}

std::unique_ptr<TBlockUndoOperationMove> TBlockManager::DeleteActiveBlockObjects() {
  // The undo operation is made while the block still has its members, and it passes to the caller.
  std::unique_ptr<TBlockUndoOperationMove> deletion = RequireActive().Delete();
  DeleteActiveBlock();
  return deletion;
}

// An unknown block is ignored, but removing the active one is an error: it has to be deactivated
// first.
void TBlockManager::RemoveBlock(TBlock* Block) {
  if (Block == nullptr) return;
  for (std::int32_t i = 1; i < NameCount(); ++i) {
    if (names_[static_cast<std::size_t>(i)].second.get() != Block) continue;
    if (i == active_) throw EInternalError("TBlockManager.RemoveBlock: blok aktywny");
    if (Block->View() != nullptr) Block->View()->WaitForRedraw(false);
    EraseEntry(i);
    return;
  }
}

void TBlockManager::RemoveBlocksOfView(TTvView& View) {
  // Goes downwards so that erasing an entry does not shift those still to be visited.
  for (std::int32_t i = NameCount() - 1; i >= 1; --i) {
    TBlock* block = Block(i);
    if (block->View() != &View) continue;
    if (i == active_) {
      // With -1 there is no old block for ChangeActive to deselect, so it does not touch the view
      // that is going; and since -1 differs from 0, the switch to entry 0 still takes place.
      active_ = -1;
      SetShown(nullptr);
      SetActiveIndex(0);
    }
    if (View.Destroying())
      block->ForgetView();
    else
      View.WaitForRedraw(false);
    EraseEntry(i);
  }
}

// Packs the state into bits. With a mode set: no active block gives 20, a block of another view
// 28, an empty block of this view 29, and one with members 31.
std::uint8_t TBlockManager::StateCode(const TTvView* View) const {
  if (mode_ == 0) return 0;
  std::uint8_t code = 20;
  const TBlock* block = ActiveBlock();
  if (block == nullptr) return code;
  code |= 8;
  if (block->View() == View) {
    code |= 1;
    if (block->Count() > 0) code |= 2;
  }
  return code;
}

// Used when an object leaves a block: its in-block bit has to stay while another block still holds
// it.
bool TBlockManager::IsInOtherBlock(const TEGraphObj& Obj, const TBlock* Block) const {
  for (std::int32_t i = 1; i < NameCount(); ++i) {
    const TBlock* b = this->Block(i);
    if (b != nullptr && b != Block && b->IndexOf(&Obj) >= 0) return true;
  }
  return false;
}

// Keeps blocks in step with an undone or redone change: the object that leaves the drawing is
// exchanged for the one that returns, under the sublayer that now holds it. ToOld picks the
// direction.
void TBlockManager::RemoveObjectFromBlocks(TUndoChangeWarstwaOperation& Op, bool ToOld) {
  TEGraphObj* wanted = ToOld ? Op.NewObject() : Op.OldObject();
  TEGraphObj* replacement = ToOld ? Op.OldObject() : Op.NewObject();
  TPodwarstwa* sublayer = ToOld ? Op.Sublayer() : Op.TargetSublayer();
  if (wanted == nullptr || replacement == nullptr || sublayer == nullptr) return;
  for (std::int32_t i = 1; i < NameCount(); ++i) {
    TBlock* block = Block(i);
    const std::int32_t index = block->IndexOf(wanted);
    if (index < 0) continue;
    if (block->View() != nullptr) block->View()->WaitForRedraw(false);
    TEGraphObj* displaced = block->Members().ReplaceItem(index, replacement, sublayer);
    // If the replacement was already in place, ReplaceItem returns it, and it must not be freed.
    if (displaced != replacement) FreeGraphObj(displaced);
  }
}

// --- The single manager ------------------------------------------------------

TBlockManager& BlockManager() {
  // Creates the manager on first use. The owner pointer is a plain one, so calls that may create
  // or free the manager must not overlap; other threads go through ExistingBlockManager.
  if (!gManagerOwner) {
    gManagerOwner = std::make_unique<TBlockManager>();
    // Pairs with the acquire load in ExistingBlockManager, so a thread that sees the pointer also
    // sees the constructed manager.
    gManager.store(gManagerOwner.get(), std::memory_order_release);
    SetBlockManager(gManagerOwner.get());
    SetUndoBlockManager(gManagerOwner.get());
  }
  return *gManagerOwner;
}

TBlockManager* ExistingBlockManager() { return gManager.load(std::memory_order_acquire); }

void FreeBlockManager() {
  // Other threads stop finding the manager before its blocks begin to go.
  gManager.store(nullptr, std::memory_order_release);
  std::unique_ptr<TBlockManager> old = std::move(gManagerOwner);
  if (!old) return;
  // The members are released while the manager still answers IsInOtherBlock.
  SetUndoBlockManager(nullptr);
  // Runs on leaving the function, after the manager is gone, and also if its destruction throws.
  struct TUnset {
    ~TUnset() { SetBlockManager(nullptr); }
  } unset;
  old.reset();
}
