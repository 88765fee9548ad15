// The layer group: the inner node of the tree, owning its children in a fixed
// order and keeping its flags, bounds and tree items in step with them.
#include <algorithm>
#include <mutex>
#include <new>

#include "foundation/threads/cancel.h"
#include "foundation/geometry/polygon.h"
#include "layers/tree/layernode.h"
#include "drawing/realcanvas.h"
#include "objects/kinds/layerline.h"
#include "platform/gui/controls/controls_grids.h"

namespace {

// Sets the group's suspended flag for the length of a change of all its
// children and puts back what was there before, also after an error.
class TSuspend {
 public:
  // The old value is read before the flag is set. In a nested suspension was_ is therefore true,
  // and the inner object leaves the flag set for the outer one.
  explicit TSuspend(TWarstwaImp& Node) : node_(Node), was_(Node.HasFlag(kNodeSuspended)) {
    node_.SetFlag(kNodeSuspended);
  }
  ~TSuspend() { node_.SetFlag(kNodeSuspended, was_); }
  TSuspend(const TSuspend&) = delete;
  TSuspend& operator=(const TSuspend&) = delete;

 private:
  TWarstwaImp& node_;
  bool was_;
};

// A hit looked up for an outline, released when it has been used.
class THeldHit {
 public:
  THeldHit() = default;
  ~THeldHit() { ClearSearchHit(Hit); }
  THeldHit(const THeldHit&) = delete;
  THeldHit& operator=(const THeldHit&) = delete;
  bool Found() const { return Hit.Sublayer != nullptr && Hit.Object != nullptr; }
  TSearchHit Hit;
};

// Only nodes built on TWarstwaImp have these flags; any other kind of node counts as not
// historical.
bool HasHistoricalContent(const TWarstwaOgolna& Node) {
  auto* imp = dynamic_cast<const TWarstwaImp*>(&Node);
  return imp != nullptr && imp->HasFlag(kNodeHistorical);
}

}  // namespace

TGrupaWarstw::TGrupaWarstw(std::string AName) { Name = std::move(AName); }

TGrupaWarstw::~TGrupaWarstw() {
  // Draw holds this lock shared while it visits the children, so taking it exclusively waits for a
  // running Draw before a child is freed.
  std::unique_lock lock(childrenLock_);
  // From the last to the first, as the list frees its items.
  while (!children_.empty()) children_.pop_back();
}

TWarstwaOgolna* TGrupaWarstw::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError::IndexOutOfBounds(Index);
  return children_[static_cast<size_t>(Index)].get();
}

int TGrupaWarstw::CompareChildren(const TWarstwaOgolna& A, const TWarstwaOgolna& B) {
  // The key outranks the name: key 1 with name "b" comes before key 2 with name "a". Names decide
  // only between equal keys.
  if (A.OrderKey != B.OrderKey) return A.OrderKey < B.OrderKey ? -1 : 1;
  int c = A.GetSortName().compare(B.GetSortName());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TGrupaWarstw::AddChild(std::unique_ptr<TWarstwaOgolna> Node) {
  if (Node == nullptr) throw EInternalError("TGrupaWarstw.AddChild: brak węzła");
  // The raw pointer is kept because Node is empty once it has been moved into the list, while the
  // tree item is still to be made from it.
  TWarstwaOgolna* node = Node.get();
  node->Owner = this;
  size_t index;
  {
    // The leftmost place whose child is not smaller: a child equal to others
    // goes before them.
    std::unique_lock lock(childrenLock_);
    // The binary search relies on the list already being in CompareChildren order. Whoever changes
    // a key or a sort name has to restore that order before the next insertion.
    auto it = std::lower_bound(children_.begin(), children_.end(), node,
                               [](const std::unique_ptr<TWarstwaOgolna>& c, const TWarstwaOgolna* n) {
                                 return CompareChildren(*c, *n) < 0;
                               });
    index = static_cast<size_t>(it - children_.begin());
    children_.insert(it, std::move(Node));
  }
  RecalcVisibility();
  RecalcExtentFromChildren();
  // Without a tree item of its own the group makes none for the child; AddTreeNode creates the
  // items of all children when the group itself gets one.
  if (platform::TTreeNode* item = GetTreeNode()) node->AddTreeNode(item->TreeView(), item);
  return static_cast<int>(index);
}

// Ownership passes to the caller, or null comes back when Node is not a direct child. Only the
// list changes here: the group's flags, bounds and tree items, and the node's Owner, keep their
// values until the caller updates them.
std::unique_ptr<TWarstwaOgolna> TGrupaWarstw::RemoveChild(TWarstwaOgolna* Node) {
  std::unique_lock lock(childrenLock_);
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == Node; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<TWarstwaOgolna> taken = std::move(*it);
  children_.erase(it);
  return taken;
}

void TGrupaWarstw::MoveChild(TWarstwaOgolna* Node, int NewIndex) {
  {
    std::unique_lock lock(childrenLock_);
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == Node; });
    if (it == children_.end()) throw EInternalError("TGrupaWarstw.MoveChild: węzeł nie należy do grupy");
    std::unique_ptr<TWarstwaOgolna> moved = std::move(*it);
    children_.erase(it);
    // The list is one shorter after the erase, so its size is a valid place, the last one. With
    // four children three remain, and a NewIndex of 9 becomes 3.
    size_t at = static_cast<size_t>(std::clamp(NewIndex, 0, static_cast<int>(children_.size())));
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    // The places up to the moved child take their index as the key; after
    // it, the keys follow the index up to the first unordered child.
    for (size_t i = 0; i <= at; ++i) children_[i]->OrderKey = static_cast<std::int32_t>(i);
    // Example: A, B, C have keys 0, 1, 2 and D, E have none. Moving D to index 1 gives A 0 and D 1
    // in the loop above, then B 2 and C 3 here; the loop stops at E, which stays unordered.
    for (size_t i = at + 1; i < children_.size() && children_[i]->OrderKey != kOrderNone; ++i)
      children_[i]->OrderKey = static_cast<std::int32_t>(i);
  }
  FillWindowList();
}

void TGrupaWarstw::ResetOrder() {
  // With equal keys throughout, CompareChildren falls back on the sort names, so the sort that
  // follows gives name order.
  for (auto& c : children_) c->OrderKey = kOrderNone;
  SortChildren();
}

void TGrupaWarstw::SortChildren() {
  // The lock is taken here, so a caller must not already hold it.
  std::unique_lock lock(childrenLock_);
  std::stable_sort(children_.begin(), children_.end(),
                   [](const auto& a, const auto& b) { return CompareChildren(*a, *b) < 0; });
}

void TGrupaWarstw::ListChildren(std::uint32_t Mask, std::vector<std::pair<std::string, TWarstwaOgolna*>>& List) {
  for (auto& c : children_)
    if ((c->GetTypeMask() & Mask) != 0) List.emplace_back(c->Name, c.get());
}

void TGrupaWarstw::ChildStateChanged(bool Visible, bool Shown) {
  if (HasFlag(kNodeSuspended)) return;
  // One child that is both visible and shown settles both flags without a look at its siblings. In
  // any other case a sibling may still keep a flag set, so all children have to be asked.
  if (Visible && Shown) {
    std::uint16_t before = Flags();
    SetFlag(kNodeVisible | kNodeShown);
    // The report climbs only when the flags really changed, which ends it at the first ancestor
    // that already has them.
    if (Flags() != before && Owner != nullptr) Owner->ChildStateChanged(Visible, Shown);
    return;
  }
  RecalcVisibility();
}

// Each flag is set when at least one child has it, so a group without children ends up neither
// visible nor shown.
void TGrupaWarstw::RecalcVisibility() {
  bool visibleAny = false;
  bool shownAny = false;
  for (auto& c : children_) {
    if (!visibleAny) visibleAny = c->IsVisible();
    if (!shownAny) shownAny = c->IsShown();
    if (visibleAny && shownAny) break;
  }
  std::uint16_t before = Flags();
  SetFlag(kNodeVisible, visibleAny);
  SetFlag(kNodeShown, shownAny);
  if (Flags() != before && Owner != nullptr) Owner->ChildStateChanged(visibleAny, shownAny);
}

// Only adds flags and tells no owner. Load and LoadInWindow call it while suspended and report
// upwards themselves through ExtendExtent.
void TGrupaWarstw::RecalcFlags() {
  for (auto& c : children_) {
    if (c->IsVisible()) SetFlag(kNodeVisible);
    if (c->IsShown()) SetFlag(kNodeShown);
  }
}

void TGrupaWarstw::RecalcExtentFromChildren() {
  TRealRect bounds{};
  bool any = false;
  for (auto& c : children_) {
    TRealRect r = c->GetObszar();
    if (IsEmptyRealRect(r)) continue;
    // The first extent that is not empty replaces the starting rectangle instead of being joined
    // with it, so the starting value cannot stretch the bounds. If no child has an extent, Bounds
    // gets that starting value.
    bounds = any ? UnionRealRect(bounds, r) : r;
    any = true;
  }
  Bounds = bounds;
}

// Rebuilds the bounds from all children, so unlike ExtendExtent it can also shrink them. The climb
// to the root ends at a suspended group, which computes its totals itself.
void TGrupaWarstw::RecalcExtent() {
  if (HasFlag(kNodeSuspended)) return;
  RecalcExtentFromChildren();
  SetFlag(kNodeLoaded, AnyChildLoaded());
  // The historical mark lasts as long as one child still carries it. When the last one is gone,
  // the read-only flag is dropped along with it.
  if (HasFlag(kNodeHistorical)) {
    bool kept = false;
    for (auto it = children_.rbegin(); it != children_.rend() && !kept; ++it) kept = HasHistoricalContent(**it);
    if (!kept) ClearFlag(kNodeHistorical | kNodeReadOnly);
  }
  if (Owner != nullptr) Owner->RecalcExtent();
}

bool TGrupaWarstw::AnyChildLoaded() const {
  for (auto& c : children_)
    if (c->IsLoaded()) return true;
  return false;
}

// Joins only the reporting child's extent to the bounds, which therefore never shrink here. A
// child with an empty extent leaves existing bounds alone but still causes the flags to be
// updated.
void TGrupaWarstw::ExtendExtent(TWarstwaOgolna& Child) {
  if (HasFlag(kNodeSuspended)) return;
  TRealRect r = Child.GetObszar();
  if (IsEmptyRealRect(Bounds)) Bounds = r;
  else if (!IsEmptyRealRect(r)) Bounds = UnionRealRect(Bounds, r);
  SetFlag(kNodeLoaded);
  UpdateShownFlag();
  if (Owner != nullptr) Owner->ExtendExtent(*this);
}

void TGrupaWarstw::BeginWalk() {}
void TGrupaWarstw::EndWalk() {}

void TGrupaWarstw::ChildActivated(bool B) {
  if (HasFlag(kNodeSuspended)) return;
  // The base version is called on purpose: it leaves the children alone, whereas the group's own
  // SetActive would pass B on to its first child.
  TWarstwaImp::SetActive(B);
}

bool TGrupaWarstw::CanCollapse() { return true; }

TRealRect TGrupaWarstw::GetObszar() {
  // Bounds is rebuilt on each call, and nested groups do the same in turn, so the cost grows with
  // the whole subtree.
  RecalcExtentFromChildren();
  return Bounds;
}

void TGrupaWarstw::SetVisible(bool B) {
  {
    // While suspended, the group ignores the state reports its children send, so its flags are not
    // recomputed once per child. The base call after the block then sets the group's own state.
    TSuspend suspend(*this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->SetVisible(B);
  }
  TWarstwaImp::SetVisible(B);
}

// Asks the children rather than the kNodeLoaded flag, so the answer holds even before that flag
// has been brought up to date.
bool TGrupaWarstw::IsLoaded() const { return AnyChildLoaded(); }

void TGrupaWarstw::SetActive(bool B) {
  {
    // Activating a layer activates its first sublayer. A group without
    // children marks only itself.
    TSuspend suspend(*this);
    if (!children_.empty()) children_.front()->SetActive(B);
  }
  TWarstwaImp::SetActive(B);
}

void TGrupaWarstw::Draw(TRealCanvas& Canvas) {
  // The abort is tested before the shown flag, so even a group that is not shown ends an aborted
  // drawing.
  if (Canvas.GetAbort()) throw EAbortDraw();
  if (!HasFlag(kNodeShown)) return;
  // The GUI thread changes the list only under the exclusive lock, so the
  // children stay where they are while they are drawn.
  std::shared_lock lock(childrenLock_);
  for (auto& c : children_) {
    try {
      c->Draw(Canvas);
    } catch (const EAbort&) {
      // An abort is passed on as it is, with no path added to its message.
      throw;
    } catch (Exception& e) {
      // The message names the path from the outermost group down.
      e.SetMessage(Name + ", " + c->Name + ", " + e.Message());
      // A plain throw passes on the same exception object, so its type and the new message both
      // reach the caller.
      throw;
    } catch (const std::bad_alloc&) {
      // Building a longer message would itself need memory, so this error goes up unchanged.
      throw;
    } catch (const std::exception& e) {
      // Converted to Exception, because a standard exception offers no way to change its message.
      throw Exception(Name + ", " + c->Name + ", " + e.what());
    }
  }
}

void TGrupaWarstw::UpdateShownFlag() {
  SetFlag(kNodeLoaded, AnyChildLoaded());
  TWarstwaImp::UpdateShownFlag();
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateShownFlag();
}

platform::TTreeNode* TGrupaWarstw::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  platform::TTreeNode* item = TWarstwaImp::AddTreeNode(Items, Parent);
  // The children go under the new item, so adding a group that already has children brings in its
  // whole subtree.
  for (auto& c : children_) c->AddTreeNode(Items, item);
  return item;
}

void TGrupaWarstw::DetachTreeNode() {
  NodeState.DetachTreeNode();
  for (auto& c : children_) c->DetachTreeNode();
}

bool TGrupaWarstw::IsGroup() const { return true; }

void TGrupaWarstw::SetVisibleAll(bool B) {
  SetVisible(B);
  for (size_t i = 0; i < children_.size(); ++i) {
    TWarstwaOgolna& c = *children_[i];
    // Subgroups get the same call again, so the switch is carried down to every depth.
    if (c.IsGroup()) c.SetVisibleAll(B);
    else c.SetVisible(B);
  }
}

void TGrupaWarstw::Walk(TUpdateWarstwa& Visitor) {
  // The walk marks end also when a visitor stops the walk with an exception
  // (EAbortUpdate from any depth): a layer left marked would skip its next
  // load.
  struct TWalkMark {
    TGrupaWarstw& G;
    explicit TWalkMark(TGrupaWarstw& AG) : G(AG) {
      G.SetFlag(kNodeWalking);
      G.BeginWalk();
    }
    ~TWalkMark() {
      // An exception leaving a destructor would end the program, so an error of EndWalk is
      // swallowed and the walking flag is cleared all the same.
      try {
        G.EndWalk();
      } catch (...) {
      }
      G.ClearFlag(kNodeWalking);
    }
  } mark(*this);
  // By index: a visitor may change the tree it walks.
  for (size_t i = 0; i < children_.size(); ++i) Visitor.Update(*children_[i]);
}

// Ticked children take precedence. A ticked text child beside an unticked line child gives the
// ticked and text bits alone; when GetStateBit0 holds for the group, the line bit joins them. With
// no ticked child, the masks of all children are combined. The kMaskLevel bits are always removed.
std::uint32_t TGrupaWarstw::GetTypeMaskEx() {
  std::uint32_t ticked = 0;
  std::uint32_t other = 0;
  for (auto& c : children_) {
    std::uint32_t m = c->GetTypeMaskEx();
    if ((m & kMaskTicked) != 0) ticked |= m;
    else other |= m;
  }
  std::uint32_t result = ticked != 0 ? ticked : other;
  if (GetStateBit0()) result |= kMaskTicked | other;
  return result & ~kMaskLevel;
}

bool TGrupaWarstw::IsEmpty() {
  for (auto& c : children_)
    if (!c->IsEmpty()) return false;
  return true;
}

std::uint32_t TGrupaWarstw::GetTypeMask() {
  std::uint32_t mask = 0;
  for (auto& c : children_) mask |= c->GetTypeMask();
  return mask & ~kMaskLevel;
}

void TGrupaWarstw::Unload() {
  {
    // Reports from the children would rebuild the bounds and flags each time; they are ignored
    // until all children are unloaded.
    TSuspend suspend(*this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Unload();
    ClearFlag(kNodeLoaded);
  }
  Bounds = TRealRect{};
  if (HasFlag(kNodeHistorical)) ClearFlag(kNodeHistorical | kNodeReadOnly);
  // The children's reports were ignored while suspended: nothing unloaded is
  // shown, so the group's shown state follows them now.
  RecalcVisibility();
  TWarstwaImp::Unload();
}

void TGrupaWarstw::Load(TWarQuery* Filter, TCancel* Cancel) {
  {
    TSuspend suspend(*this);
    for (size_t i = 0; i < children_.size(); ++i) {
      // Cancelling is noticed only between children here. Those already loaded stay loaded and
      // still count in the extent and flags computed below.
      if (Cancel != nullptr && Cancel->Canceled()) break;
      TWarstwaOgolna& c = *children_[i];
      if (Cancel != nullptr) Cancel->SetMessage(c.Name);
      c.Load(Filter, Cancel);
    }
    RecalcExtentFromChildren();
    RecalcFlags();
  }
  // One report replaces those the children made while the group was suspended. An owner that is
  // not suspended answers with UpdateShownFlag, which comes back down through this group and sets
  // its loaded flag from the children.
  if (Owner != nullptr) Owner->ExtendExtent(*this);
}

void TGrupaWarstw::LoadInWindow(const TRealRect& Window, TCancel* Cancel) {
  {
    TSuspend suspend(*this);
    for (size_t i = 0; i < children_.size(); ++i) {
      if (Cancel != nullptr && Cancel->Canceled()) break;
      children_[i]->LoadInWindow(Window, Cancel);
    }
    RecalcExtentFromChildren();
    RecalcFlags();
    SetFlag(kNodeLoaded);
  }
  if (Owner != nullptr) Owner->ExtendExtent(*this);
}

void TGrupaWarstw::Search(TDoSearch& S, TSearchHit& Hit) {
  for (size_t i = 0; i < children_.size(); ++i) S.Check(*children_[i]);
  // The result is in the search's own hit.
  Hit.Sublayer = nullptr;
}

void TGrupaWarstw::FindByRecordNumber(std::int32_t LayerNumber, std::uint32_t Record, TSearchHit& Hit) {
  // A null Sublayer means not found, and the loop runs only while it is null. A hit left from an
  // earlier lookup would otherwise stop the search before the first child.
  Hit.Sublayer = nullptr;
  for (size_t i = 0; i < children_.size() && Hit.Sublayer == nullptr; ++i)
    children_[i]->FindByRecordNumber(LayerNumber, Record, Hit);
}

void TGrupaWarstw::FetchObject(std::int32_t LayerNumber, std::uint32_t Record, TSearchHit& Hit) {
  Hit.Sublayer = nullptr;
  for (size_t i = 0; i < children_.size() && Hit.Sublayer == nullptr; ++i)
    children_[i]->FetchObject(LayerNumber, Record, Hit);
}

TWarstwaOgolna* TGrupaWarstw::FindByNumber(std::int32_t LayerNumber) {
  for (size_t i = 0; i < children_.size(); ++i)
    if (TWarstwaOgolna* n = children_[i]->FindByNumber(LayerNumber)) return n;
  return nullptr;
}

void TGrupaWarstw::GetObjectValue(std::int32_t LayerNumber, std::uint32_t Record, TObjectValueResult& Value) {
  // Cleared first for the same reason: a leftover true would keep the loop from asking any child.
  Value.Found = false;
  for (size_t i = 0; i < children_.size() && !Value.Found; ++i)
    children_[i]->GetObjectValue(LayerNumber, Record, Value);
}

void TGrupaWarstw::Save() {
  // Nothing is caught here, so an exception from one child leaves the children after it unsaved.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Save();
}

void TGrupaWarstw::PassCanvas(TRealCanvas* Canvas) {
  for (auto& c : children_) c->PassCanvas(Canvas);
}

bool TGrupaWarstw::RestoreOriginal() {
  bool any = false;
  // Each child is called even after one has returned true, since the call does the work and the
  // result only tells whether anything was restored.
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->RestoreOriginal()) any = true;
  return any;
}

void TGrupaWarstw::CollectLayers(std::vector<TWarstwaOgolna*>& List) {
  for (auto& c : children_) c->CollectLayers(List);
}

bool TGrupaWarstw::SetDefaultColors() {
  bool any = false;
  for (auto& c : children_)
    if (c->SetDefaultColors()) any = true;
  return any;
}

namespace {

using TLookup = void (TWarstwaOgolna::*)(std::int32_t, std::uint32_t, TSearchHit&);

// Both ends are compared because neighbouring boundary objects may run in either direction.
bool TouchesObject(const TRealPoint& P, const TEGraphObj& Obj) {
  return SameRealPoint(P, Obj.GetStartPoint()) || SameRealPoint(P, Obj.GetEndPoint());
}

// The outline of an area from its chain of boundary objects.
bool CollectOutlineBy(TGrupaWarstw& Group, TLookup Lookup, const std::vector<TOutlineRef>& Refs,
                      TRealPointsList& Points) {
  // Every check that returns false comes before the first point is added, so a failed call leaves
  // Points as it was.
  if (Refs.empty()) return false;
  auto lookUp = [&](const TOutlineRef& R, THeldHit& H) {
    (Group.*Lookup)(R.LayerNumber, R.RecordNumber, H.Hit);
    return H.Found();
  };
  TRealPoint start;
  {
    THeldHit first;
    if (!lookUp(Refs[0], first)) return false;
    if (dynamic_cast<const TOkrag*>(first.Hit.Object) != nullptr) {
      // A circle is the whole outline.
      TRealPoint far;
      first.Hit.Object->AppendPathPoints(RealPoint(0, 0), Points, far);
      return true;
    }
    // A single object that is not a circle cannot enclose an area.
    if (Refs.size() < 2) return false;
    THeldHit second;
    if (!lookUp(Refs[1], second)) return false;
    const TEGraphObj& a = *first.Hit.Object;
    const TEGraphObj& b = *second.Hit.Object;
    // The outline starts at the end of the first object that is away from the second. With a from
    // (0,0) to (5,0) and b from (5,0) to (5,5), a's end touches b, so the start is (0,0). If both
    // ends touch, this first test wins and the start is a's end point.
    if (TouchesObject(a.GetStartPoint(), b)) start = a.GetEndPoint();
    else if (TouchesObject(a.GetEndPoint(), b)) start = a.GetStartPoint();
    else return false;  // the first two objects do not meet: no chain
  }
  Points.Add(start);
  TRealPoint current = start;
  for (const TOutlineRef& r : Refs) {
    THeldHit h;
    // An object that is not found is left out, and the next one continues from the same current
    // point.
    if (!lookUp(r, h)) continue;
    TRealPoint far;
    h.Hit.Object->AppendPathPoints(current, Points, far);
    // The far end of one object is where the next begins: starting at (0,0), an object ending at
    // (5,0) makes that the start for its successor.
    current = far;
  }
  return true;
}

}  // namespace

bool TGrupaWarstw::CollectOutline(const std::vector<TOutlineRef>& Refs, TRealPointsList& Points) {
  // The two outline methods differ only in this lookup. The pointer names the base method, but the
  // call through it runs the group's own version, which asks the children in order.
  return CollectOutlineBy(*this, &TWarstwaOgolna::FindByRecordNumber, Refs, Points);
}

bool TGrupaWarstw::CollectOutlineFromFile(const std::vector<TOutlineRef>& Refs, TRealPointsList& Points) {
  return CollectOutlineBy(*this, &TWarstwaOgolna::FetchObject, Refs, Points);
}

void TGrupaWarstw::Describe(std::string& Out, std::uint8_t Option) {
  for (auto& c : children_) c->Describe(Out, Option);
}

void TGrupaWarstw::AddObject(TEGraphObj*) {
  throw EInternalError("TGrupaWarstw.AddObject: grupa warstw nie przechowuje obiektów");
}
