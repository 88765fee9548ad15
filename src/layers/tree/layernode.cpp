// The layer node: the state record of the layer panel, the base behaviour of
// every node operation and the common implementation with flags, bounds,
// visibility and the shown state.
#include "layers/tree/layernode.h"

#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "platform/gui/controls/controls_grids.h"

// --- TNodeState ---

std::uint32_t TNodeState::Read() const {
  // The image index is one above the state, so index 1 means no bits and index 6 reads as 5,
  // ticked and modified. An index of 0 would read as all bits set, which is why an item gets its
  // index in AttachTreeNode before anything reads it.
  if (TreeNode != nullptr) return static_cast<std::uint32_t>(TreeNode->StateIndex() - 1);
  return State;
}

// Bit must be a single bit: on an item the change is made by adding or subtracting its value,
// which equals setting or clearing only when exactly that bit differs. Activating a ticked node
// moves the index from 2 to 4, and Read then gives 3.
void TNodeState::SetBit(std::uint32_t Bit, bool B) {
  if (TreeNode != nullptr) {
    // The item's state image is State + 1; it moves only when the bit really
    // changes, so setting a bit twice adds its value once.
    bool has = (Read() & Bit) != 0;
    if (has == B) return;
    int delta = static_cast<int>(Bit);
    TreeNode->SetStateIndex(TreeNode->StateIndex() + (B ? delta : -delta));
    return;
  }
  // Without an item the state is a plain mask, where repeating a change does no harm, so no check
  // is needed.
  if (B) State |= Bit;
  else State &= ~Bit;
}

void TNodeState::AttachTreeNode(platform::TTreeNode* Item) {
  // The new item takes the live state: the one of the item attached now,
  // if any, so that a second tree shows what the first one shows.
  bool expanded = TreeNode != nullptr ? TreeNode->Expanded() : Expanded;
  // Must be read before TreeNode is replaced, because Read takes its answer from whichever item is
  // attached at that moment.
  std::uint32_t state = Read();
  // There is one saved slot, so the node keeps track of at most two items: the current one and the
  // one it covers.
  SavedTreeNode = TreeNode;
  TreeNode = Item;
  // With no new item the live state moves into the fields, since Read uses State as soon as
  // TreeNode is null.
  if (Item == nullptr) {
    Expanded = expanded;
    State = state;
    return;
  }
  if (expanded) Item->Expand(false);
  else Item->Collapse(false);
  // The inverse of Read: states 0 to 7 become images 1 to 8.
  Item->SetStateIndex(static_cast<int>(state) + 1);
}

void TNodeState::DetachTreeNode() {
  if (TreeNode == nullptr) return;
  // Expansion and state bits are copied out while the item is still attached; after the pointer
  // moves on they could no longer be reached.
  Expanded = TreeNode->Expanded();
  State = Read();
  TreeNode = SavedTreeNode;
  SavedTreeNode = nullptr;
}

void TNodeState::FreeTreeNodes() {
  platform::TTreeNode* item = TreeNode;
  platform::TTreeNode* saved = SavedTreeNode;
  // Both pointers are cleared before the first deletion, so code that runs during it and comes
  // back to this node finds no item rather than one being destroyed.
  TreeNode = nullptr;
  SavedTreeNode = nullptr;
  if (item != nullptr) item->Delete();
  // The comparison keeps an item held in both slots from being deleted twice.
  if (saved != nullptr && saved != item) saved->Delete();
}

bool TNodeState::GetFlag0() const { return (Read() & kStateTicked) != 0; }
void TNodeState::SetTicked(bool B) { SetBit(kStateTicked, B); }
bool TNodeState::GetActive() const { return (Read() & kStateActive) != 0; }
void TNodeState::SetActive(bool B) { SetBit(kStateActive, B); }
bool TNodeState::GetModified() const { return (Read() & kStateModified) != 0; }
void TNodeState::SetModified(bool B) { SetBit(kStateModified, B); }

std::string TNodeState::GetCaption() const { return TreeNode != nullptr ? TreeNode->Text() : std::string(); }

// --- TWarstwaOgolna: the base behaviour of every operation ---

TWarstwaOgolna::TWarstwaOgolna() = default;

TWarstwaOgolna::~TWarstwaOgolna() { NodeState.FreeTreeNodes(); }

// Raises instead of giving a neutral answer like its neighbours, so a node type whose bounds are
// asked for has to override it.
TRealRect TWarstwaOgolna::GetObszar() { throw EInternalError("TWarstwaOgolna.GetObszar not implemented"); }
bool TWarstwaOgolna::IsVisible() const { return true; }
void TWarstwaOgolna::SetVisible(bool) {}
bool TWarstwaOgolna::IsLoaded() const { return true; }
void TWarstwaOgolna::SetActive(bool B) { NodeState.SetActive(B); }
bool TWarstwaOgolna::IsShown() const { return true; }
bool TWarstwaOgolna::IsReadOnly() const { return true; }
std::uint32_t TWarstwaOgolna::GetColor() const { return 0x808080; }
std::string TWarstwaOgolna::GetIdent() const { return Name; }

void TWarstwaOgolna::PrepareCanvas(TRealCanvas& Canvas) {
  Canvas.Pen->SetColor(0);
  Canvas.SaveCanvasState();
}

void TWarstwaOgolna::UpdateShownFlag() {}
platform::TTreeNode* TWarstwaOgolna::AddTreeNode(platform::TTreeView&, platform::TTreeNode*) { return nullptr; }
void TWarstwaOgolna::DetachTreeNode() { NodeState.DetachTreeNode(); }
void TWarstwaOgolna::ShowInfo(TLayerInfo&) {}
int TWarstwaOgolna::GetImageIndex() const { return 0; }
bool TWarstwaOgolna::IsGroup() const { return false; }
void TWarstwaOgolna::Walk(TUpdateWarstwa&) {}
bool TWarstwaOgolna::GetStateBit0() const { return NodeState.GetFlag0(); }

// Both parts come from virtual calls, so a node type that overrides only GetTypeMask still gets
// the ticked bit. A ticked node with the base mask 0xFFF00 answers 0x800FFF00.
std::uint32_t TWarstwaOgolna::GetTypeMaskEx() {
  std::uint32_t mask = GetTypeMask();
  if (GetStateBit0()) mask |= kMaskTicked;
  return mask;
}

bool TWarstwaOgolna::IsEmpty() { return !IsLoaded(); }
// Bits 8 to 19, which share nothing with kMaskLevel, so a selection by level passes over such a
// node.
std::uint32_t TWarstwaOgolna::GetTypeMask() { return kMaskOtherKinds; }
void TWarstwaOgolna::Unload() {}
void TWarstwaOgolna::Load(TWarQuery*, TCancel*) {}
void TWarstwaOgolna::LoadInWindow(const TRealRect&, TCancel*) {}
std::string TWarstwaOgolna::GetDescription() { return std::string(); }
// Only Sublayer is reset, as that alone marks a miss; the hit's other fields keep their values.
void TWarstwaOgolna::Search(TDoSearch&, TSearchHit& Hit) { Hit.Sublayer = nullptr; }
// This and the search variants below end in Search by default, so overriding Search alone serves
// them too.
void TWarstwaOgolna::SearchNumbered(TDoSearch& S, TSearchHit& Hit) { Search(S, Hit); }
void TWarstwaOgolna::SearchPoint(TDoSearch& S, TSearchHit& Hit) { Search(S, Hit); }
void TWarstwaOgolna::SearchField(TDoSearch& S, TSearchHit& Hit) { Search(S, Hit); }
void TWarstwaOgolna::SearchFirst(TDoSearch& S, TSearchHit& Hit) { Search(S, Hit); }
void TWarstwaOgolna::SearchMatching(TDoSearch& S, TSearchHit& Hit) { Search(S, Hit); }
void TWarstwaOgolna::SearchNear(TDoSearch& S, TSearchHit& Hit) { Search(S, Hit); }
// Goes through SearchMatching, so an override of that one also answers rectangle searches.
void TWarstwaOgolna::SearchInRect(TDoSearch& S, TSearchHit& Hit) { SearchMatching(S, Hit); }
void TWarstwaOgolna::FindByRecordNumber(std::int32_t, std::uint32_t, TSearchHit& Hit) { Hit.Sublayer = nullptr; }
void TWarstwaOgolna::FetchObject(std::int32_t, std::uint32_t, TSearchHit& Hit) { Hit.Sublayer = nullptr; }
TWarstwaOgolna* TWarstwaOgolna::FindByNumber(std::int32_t) { return nullptr; }
// Only Found is written; Value.Value means nothing when it is false.
void TWarstwaOgolna::GetObjectValue(std::int32_t, std::uint32_t, TObjectValueResult& Value) { Value.Found = false; }
void TWarstwaOgolna::Save() {}
std::string TWarstwaOgolna::GetSortName() const { return Name; }
void TWarstwaOgolna::PassCanvas(TRealCanvas*) {}
std::string TWarstwaOgolna::GetCaption() const { return NodeState.GetCaption(); }
int TWarstwaOgolna::GetNumber() const { return -1; }
bool TWarstwaOgolna::RestoreOriginal() { return false; }
void TWarstwaOgolna::CollectLayers(std::vector<TWarstwaOgolna*>&) {}
bool TWarstwaOgolna::SetItalic(bool) { return false; }
bool TWarstwaOgolna::SetColor(std::uint32_t) { return false; }
bool TWarstwaOgolna::SetLineType(const TLine*) { return false; }
bool TWarstwaOgolna::SetLotsThick(double) { return false; }
bool TWarstwaOgolna::SetGridScale(double) { return false; }
bool TWarstwaOgolna::SetDefaultColors() { return false; }
bool TWarstwaOgolna::CollectOutline(const std::vector<TOutlineRef>&, TRealPointsList&) { return false; }
bool TWarstwaOgolna::CollectOutlineFromFile(const std::vector<TOutlineRef>&, TRealPointsList&) { return false; }
void TWarstwaOgolna::PrepareTextParams(TDrawParamsImp*) {}
int TWarstwaOgolna::EditHeader(int) { return 0; }
void TWarstwaOgolna::UpdateIndex(TCancel*) {}
void TWarstwaOgolna::CollectTexts(std::vector<std::unique_ptr<TClipBounds>>&, TDrawParamsImp*) {}
void TWarstwaOgolna::DeleteOldArch(std::uint32_t, TCancel*) {}
std::string TWarstwaOgolna::GetPrefixedName() const { return Name; }
void TWarstwaOgolna::FillWindowList() {}
std::int32_t TWarstwaOgolna::GetLayerNumber() const { return 0; }
void TWarstwaOgolna::Describe(std::string&, std::uint8_t) {}
void TWarstwaOgolna::SelectSymbols() {}
void TWarstwaOgolna::Transform(const TAffineMatrix&, const std::string&, TCancel*) {}

// --- TWarstwaImp ---

void TWarstwaImp::SetFlag(std::uint16_t F, bool On) {
  // Each change is one atomic read-modify-write, so flags set by another thread at the same time
  // are not lost. Relaxed order covers the word alone: seeing a flag does not guarantee seeing
  // other data written before it.
  if (On) flags_.fetch_or(F, std::memory_order_relaxed);
  else flags_.fetch_and(static_cast<std::uint16_t>(~F), std::memory_order_relaxed);
}

TRealRect TWarstwaImp::GetObszar() { return Bounds; }
bool TWarstwaImp::IsVisible() const { return HasFlag(kNodeVisible); }
bool TWarstwaImp::IsLoaded() const { return HasFlag(kNodeLoaded); }
bool TWarstwaImp::IsShown() const { return HasFlag(kNodeShown); }
bool TWarstwaImp::IsReadOnly() const { return HasFlag(kNodeReadOnly); }

void TWarstwaImp::SetVisible(bool B) {
  // Compared before the flag is written, otherwise no change would ever be seen. Showing a loaded
  // hidden node reports (true, false) here and then (true, true) from UpdateShownFlag; an unloaded
  // node sends only the first.
  bool changed = B != HasFlag(kNodeVisible);
  SetFlag(kNodeVisible, B);
  // The owner hears the shown flag as it was before this change; the update
  // below reports the new one when it differs.
  if (changed && Owner != nullptr) Owner->ChildStateChanged(B, IsShown());
  UpdateShownFlag();
}

// Shown means loaded and visible together, so this has to run after either flag changes. Flags
// 0x0003 become 0x0007 and the owner is told; a second run changes nothing and stays silent.
void TWarstwaImp::UpdateShownFlag() {
  std::uint16_t before = Flags();
  SetFlag(kNodeShown, HasFlag(kNodeLoaded) && HasFlag(kNodeVisible));
  if (Flags() != before && Owner != nullptr) Owner->ChildStateChanged(IsVisible(), IsShown());
}

void TWarstwaImp::SetActive(bool B) {
  // The bit is set before the owner is told, so an owner that looks at this node's state already
  // finds the new value.
  NodeState.SetActive(B);
  if (Owner != nullptr) Owner->ChildActivated(B);
}

platform::TTreeNode* TWarstwaImp::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  // The item's data is the node as a TWarstwaOgolna.
  TWarstwaOgolna* self = this;
  // The placeholder exists only in the item's text; Name stays empty, and so does GetCaption.
  platform::TTreeNode* item = Items.AddChild(Parent, Name.empty() ? std::string("___") : Name, self);
  NodeState.AttachTreeNode(item);
  return item;
}

void TWarstwaImp::Unload() {
  // The owner computes from its children as they are now, so an override that drops data should do
  // so before calling this.
  if (Owner != nullptr) Owner->RecalcExtent();
}

// A node loads through its owner (a sublayer through its layer). An owner
// that is suspended is changing its children itself, this one included:
// handing the call back to it would start that over without end.
void TWarstwaImp::Load(TWarQuery* Filter, TCancel* Cancel) {
  if (Owner != nullptr && !Owner->HasFlag(kNodeSuspended)) Owner->Load(Filter, Cancel);
}

void TWarstwaImp::LoadInWindow(const TRealRect& Window, TCancel* Cancel) {
  if (Owner != nullptr && !Owner->HasFlag(kNodeSuspended)) Owner->LoadInWindow(Window, Cancel);
}

// Answers from Name rather than from the item, so the caption is available with no tree attached.
std::string TWarstwaImp::GetCaption() const { return Name; }

void TWarstwaImp::DeleteOldArch(std::uint32_t Date, TCancel* Cancel) {
  // TGrupaWarstw does not override this, so the call climbs from owner to owner until a node type
  // handles it or a node without an owner ends it.
  if (Owner != nullptr) Owner->DeleteOldArch(Date, Cancel);
}

void TWarstwaImp::SelectSymbols() {
  if (Owner != nullptr) Owner->SelectSymbols();
}
