// Blocks: named selection sets of graphic objects taken from any sublayers
// of one map view, and the single block manager that owns them.
//
//   TBlockList       - the member pairs (object, sublayer) of one block, kept
//                      in runs by sublayer; follows its sublayers' changes.
//   TBlockHash       - a membership table of a block's objects, built once
//                      per operation that tests many objects.
//   TBlock           - the block as a layer node: draws its members, answers
//                      the layer searches over them, keeps two reference
//                      points and its origin marker.
//   TPaintOrigin     - the origin marker, a paint item of the view.
//   TSelectedBlockDL - the view's node that draws the active block.
//   TBlockManager    - the names list ("Brak", then the blocks), the active
//                      block, the mode of the main form's block buttons.
//
// Order: the runs of a block follow the order in which their sublayers first
// joined the block (never the addresses of the sublayers), so the member
// order, the drawing order and every search's tie depend only on what was
// done, not on where the heap placed anything.
//
// Threads: everything runs on the GUI thread except TBlock::Draw and
// TSelectedBlockDL::Draw, which the view's redraw thread calls. Draw holds
// the member list's lock for its loop; every change of the list takes the
// same lock, so a sublayer's change notice (GUI thread) never frees a pair
// under a drawing. Draw also sets and restores the highlight of the members
// it draws; the GUI thread writes the members' colours (RedrawMember,
// HideSelection, ShowSelection) only after the view's redraw thread has
// ended (TTvView::WaitForRedraw), and so do DeleteActiveBlock, RemoveBlock
// and RemoveBlocksOfView before a block is freed (and a block's destructor
// waits once more). The redraw thread asks the manager for the active block
// of its own view (ShownBlockOf, under the manager's lock); the flags byte
// is atomic; the names list and everything else are GUI-thread only.
//
// Ownership: the manager owns the blocks; a block owns its member list; the
// sublayers own the member objects (a block only sets their in-block bit,
// which keeps FreeGraphObj from freeing them). The view owns the origin
// marker (in PaintItems) and the TSelectedBlockDL (in its top group); a
// block only points at its marker and takes it out of the view when freed.
// The manager must be freed (FreeBlockManager) after the views have gone.
// The shown list of names (SetNameList, the main form's block picker) is
// not owned: whoever binds it unbinds it, or frees the manager, before the
// list goes; the manager only writes its texts, on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/containers/hashlist.h"
#include "foundation/containers/pairlist.h"
#include "foundation/geometry/realgeom.h"
#include "layers/tree/layernode.h"
#include "layers/tree/undo.h"
#include "objects/interfaces/viewi.h"
#include "view/core/viewhost.h"

namespace platform {
class TStrings;
}  // namespace platform
class TBlock;
class TCancel;
class TCrossingLines;
class TDrawParamsImp;
class TFilterFileAccess;
class TLayerFiltrI;
class TRealPolygon;
class TPodwarstwa;
class TRealCanvas;
class TTvView;

// Message 1032's wParam for "blocks changed".
inline constexpr std::uintptr_t kMainFormBlocksChanged = 5;
// Previews of blocks with this many members or more draw only the outline.
inline constexpr std::int32_t kBlockOutlineLimit = 256;
// The member list grows by this many pairs once it is that large.
inline constexpr std::int32_t kBlockListStep = 4096;
// The type mask bit of a block node.
inline constexpr std::uint32_t kMaskBlock = 0x20;
// Flags of a block.
inline constexpr std::uint8_t kBlockSelectionShown = 0x01;
inline constexpr std::uint8_t kBlockHiddenForChange = 0x02;
// The configured highlight colour the selection uses.
inline constexpr int kBlockHighlight = 3;

// The member pairs of one block: First the object, Second its sublayer.
// Duplicate keys are allowed (one run per sublayer). Storing a pair marks
// the object as a block member and subscribes the list to the sublayer's
// change notices; freeing a pair unmarks the object, frees it when no owner
// is left, and unsubscribes when it was the sublayer's last pair.
class TBlockList : public TTwoPointerSortedList {
public:
  explicit TBlockList(TBlock* Owner);
  ~TBlockList() override;

  TBlock* Owner() const { return owner_; }
  TEGraphObj* Object(std::int32_t Index) const { return static_cast<TEGraphObj*>(GetItem(Index).First); }
  TPodwarstwa* Sublayer(std::int32_t Index) const { return static_cast<TPodwarstwa*>(GetItem(Index).Second); }

  // The key is the sublayer; runs are ordered by the sublayer's rank (the
  // order of first joining), unknown sublayers after all known ones.
  void* KeyOf(const TPointerPair& Item) const override { return Item.Second; }
  int Compare(void* Key1, void* Key2) const override;
  void FreeItem(const TPointerPair& Item) override;

  // The pair in sorted position; its index. Under the lock.
  std::int32_t AddMember(TEGraphObj* Obj, TPodwarstwa* Sublayer);
  // The pairs (each of Objs, Sublayer) at the end of Sublayer's run, in the
  // order of Objs, as that many AddMember calls would place them, under one
  // hold of the lock with one rank lookup and one move of the pairs after
  // the run; the index of the first, -1 when Objs is empty. When it raises
  // (no memory) the list is as before. Objs must hold no member of this
  // list and no object twice.
  std::int32_t AddMembers(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer);
  // Deletes and frees the pair at Index. Under the lock.
  void DeleteMember(std::int32_t Index);
  // Frees every pair. Under the lock.
  void ClearMembers();
  // Index of the first pair holding Obj, -1 when none.
  std::int32_t IndexOfObject(const TEGraphObj* Obj) const;
  // Index of the pair (Obj, Sublayer), -1 when none: the pairs next to the
  // last one found first (an operation, its undo and its redo walk the
  // members in order), then Sublayer's run.
  std::int32_t IndexOfPair(const TEGraphObj* Obj, TPodwarstwa* Sublayer) const;
  // The first index of Sublayer's run (false: none, Index where it would go).
  bool FindSublayer(TPodwarstwa* Sublayer, std::int32_t& Index) const;

  // Puts Obj into the pair at Index (marked), unmarks the previous object
  // and returns it (not freed).
  TEGraphObj* SetObjectAt(std::int32_t Index, TEGraphObj* Obj);
  // The pair at Index becomes (Obj, Sublayer) in sorted position; the old
  // sublayer loses the subscription when it has no pair left. The old
  // object is unmarked and returned for the caller to free (Obj itself when
  // the pair already was exactly that).
  TEGraphObj* ReplaceItem(std::int32_t Index, TEGraphObj* Obj, TPodwarstwa* Sublayer);

  // A sublayer's notice: (none, none) drops its run, (Old, none) the first
  // pair of Old, (Old, New) puts New in Old's place. Objects that are not
  // members are ignored.
  void SublayerChanged(TPodwarstwa& Sublayer, TEGraphObj* Old, TEGraphObj* New);

  // Guards the pairs against the redraw thread (Draw holds it).
  std::recursive_mutex& Lock() const { return lock_; }

private:
  void Subscribe(TPodwarstwa* Sublayer);
  // Deletes and frees every pair of Sublayer.
  void DropRun(TPodwarstwa* Sublayer);
  // Unsubscribes when no pair of Sublayer is left.
  void ReleaseSublayer(TPodwarstwa* Sublayer);
  // Store: the pair's object marked. The sublayer is subscribed once, when
  // it gets its first pair (AddMember), and unsubscribed with its last.
  void Mark(TEGraphObj* Obj);

  TBlock* owner_;  // not owned
  // Rank of each sublayer that holds pairs; dropped with its last pair.
  std::unordered_map<const void*, std::uint64_t> ranks_;
  std::uint64_t nextRank_ = 0;
  // The index IndexOfPair found last.
  mutable std::int32_t hint_ = 0;
  // The listeners hold this token weakly: a list freed while a sublayer
  // still walks its copy of the listeners is never reached through it.
  std::shared_ptr<TBlockList*> token_;
  mutable std::recursive_mutex lock_;
};

// Membership table of a block's member objects (owned by the caller of
// TBlock::BuildHash). The first probe is the object's address, taken as an
// unsigned integer of full pointer width, divided by 16, modulo the size.
class TBlockHash : public THashList {
public:
  using THashList::THashList;
  std::int32_t Hash(void* Key) const override;
  bool Contains(const TEGraphObj* Obj) const { return Obj != nullptr && IndexOf(const_cast<TEGraphObj*>(Obj)) >= 0; }
};

// The origin marker: reference point 1 as a square mark, reference point 2 as
// a cross, and the line between them.
class TPaintOrigin : public TPaintItem {
public:
  explicit TPaintOrigin(const TBlock& Block) : block_(Block) {}
  bool Visible() const override { return Shown; }
  void Paint(TDefRealCanvas& Canvas) override;
  bool Shown = false;

private:
  const TBlock& block_;
};

class TBlock : public TWarstwaOgolna {
public:
  // A block named Name of View's objects; the origin marker joins the view's
  // paint items and the view queues its selected-block node.
  TBlock(std::string Name, TTvView* View);
  ~TBlock() override;

  // --- Node operations ---
  void Draw(TRealCanvas& Canvas) override;
  void SetVisibleAll(bool B) override {}
  // A block takes members through AddMember: EInternalError.
  void AddObject(TEGraphObj* Obj) override;
  std::uint32_t GetTypeMask() override;
  void Search(TDoSearch& S, TSearchHit& Hit) override;
  // The search along: the member whose RayDistanceY from the point is the
  // least non-negative value below the search's current distance.
  void SearchField(TDoSearch& S, TSearchHit& Hit) override;
  void SearchMatching(TDoSearch& S, TSearchHit& Hit) override;
  void SearchInRect(TDoSearch& S, TSearchHit& Hit) override { SearchMatching(S, Hit); }
  // The member of layer LayerNumber with record index Record.
  void FindByRecordNumber(std::int32_t LayerNumber, std::uint32_t Record, TSearchHit& Hit) override;

  // --- The block's own operations ---
  virtual void CreateOrigin();
  virtual void SetRefPointsFrom(const TEGraphObj& Obj);
  // The member's index, -1 when Obj already is one.
  virtual std::int32_t AddMember(TEGraphObj* Obj, TPodwarstwa* Sublayer);
  virtual std::int32_t AddMemberUnchecked(TEGraphObj* Obj, TPodwarstwa* Sublayer);
  // What AddMemberUnchecked does for each of Objs in turn (all of one
  // sublayer), with one union of the bounds and one change of the member
  // list (TBlockList::AddMembers); the index of the first, -1 when Objs is
  // empty. EInternalError, before any change, for a missing object or
  // sublayer. Bounds is the union of the objects' GetBounds, which a caller
  // that has just looked at each object makes while they are at hand (the
  // other form makes it here). A block that does more per member overrides
  // this one and AddMemberUnchecked.
  virtual std::int32_t AddMembersUnchecked(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer,
                                           const TRealRect& Bounds);
  std::int32_t AddMembersUnchecked(std::span<TEGraphObj* const> Objs, TPodwarstwa* Sublayer);

  std::int32_t Count() const { return members_->Count(); }
  TEGraphObj* Member(std::int32_t Index) const { return members_->Object(Index); }
  TPodwarstwa* MemberSublayer(std::int32_t Index) const { return members_->Sublayer(Index); }
  std::int32_t IndexOf(const TEGraphObj* Obj) const { return members_->IndexOfObject(Obj); }
  void DeleteAt(std::int32_t Index);
  TBlockList& Members() { return *members_; }

  TTvView* View() const { return view_; }
  // The view is going: the block must not touch it any more.
  void ForgetView() { view_ = nullptr; }
  std::uint8_t Flags() const { return flags_.load(std::memory_order_relaxed); }
  TPaintOrigin* Origin() const { return origin_; }

  TRealPoint RefPoint1() const { return ref1_; }
  TRealPoint RefPoint2() const { return ref2_; }
  void SetRefPoint1(const TRealPoint& P);
  // Nothing when P is reference point 1.
  void SetRefPoint2(const TRealPoint& P);
  void TransformRefPoints(const TAffineMatrix& M);

  // Recomputes the bounds when they are not valid (nothing without members).
  void CalcBounds();
  void RecalcBounds();
  const TRealRect& Bounds() const { return bounds_; }
  bool BoundsValid() const { return boundsValid_; }
  std::unique_ptr<TBlockHash> BuildHash() const;
  // The member objects in member order; empty without members.
  std::vector<TEGraphObj*> MemberList() const;

  void SetSelectionVisible(bool Show, bool Wait);
  void RedrawMember(std::int32_t Index, bool Selected);
  void HideSelection(std::uint32_t Colour);
  void ShowSelection();
  void FillActivePoints(IActivePoints& Points);

  bool HasReadOnlyMember() const;
  // Some member is an element of a topographic object (the view's element
  // test); EInternalError when a member's sublayer has no catalogue.
  bool HasObjectMember() const;

  // Previews for the change and move tools.
  void DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M);
  void DrawMoved(TRealCanvas& Canvas, const TRealPoint& Shift);

  // --- Operations on every member, each one undo operation (blockops.cpp;
  // blockops.h says what they record and how they fail) ---
  // A member operation: (the object to change, the matrix, member index).
  using TMemberOperation = std::function<void(TEGraphObj& Obj, const TAffineMatrix& M, std::int32_t Index)>;
  // True (abort) when the block has more than 1024 members and the user
  // does not agree to go on without undo; nothing is asked otherwise.
  bool ConfirmNoUndo() const;
  std::unique_ptr<TBlockUndo> ModifyWithUndo(std::int32_t Stamp, const TAffineMatrix& M);
  void ModifyNoUndo(std::int32_t Stamp, const TAffineMatrix& M);
  void TransformMembersWithUndo(std::int32_t Stamp, const TAffineMatrix& M, TBlockUndoOperation& Undo,
                                const TMemberOperation& Operation);
  void TransformMembers(std::int32_t Stamp, const TAffineMatrix& M, const TMemberOperation& Operation);
  // Obj.Transform (M).
  static void TransformMember(TEGraphObj& Obj, const TAffineMatrix& M, std::int32_t Index);
  std::unique_ptr<TBlockUndoOperation> CopyToActiveLayer(TPodwarstwa* LineSublayer, TPodwarstwa* TextSublayer,
                                                         const TAffineMatrix& M);
  std::unique_ptr<TBlockUndoOperationMove> MoveToActiveLayer(TPodwarstwa* LineSublayer, TPodwarstwa* TextSublayer);
  std::unique_ptr<TBlockUndoOperationMove> Delete();
  std::unique_ptr<TBlockUndoOperation> ChangeParameters(std::int32_t Stamp);
  std::unique_ptr<TBlockUndoOperation> ConnectPolylines(bool ByAverage, std::int32_t Stamp, double Tolerance);
  std::unique_ptr<TBlockUndoOperation> ConnectPolylinesAll(std::int32_t Stamp, double Tolerance);
  // Cancel (may be none) serves the crossing search and is hidden while the
  // question for a large block is asked.
  std::unique_ptr<TBlockUndoOperation> BuildTopology(bool Split, bool Average, TCancel* Cancel, std::int32_t Stamp,
                                                     double Tolerance);
  // Every linear member goes to the collector.
  void AddLinesToCrossing(TCrossingLines& Lines) const;

  // --- Removing members by window, polygon or filter (blockselect.cpp) ---
  // The selection is hidden for the walk (from the last member to the first)
  // and shown again afterwards, also after an error. By window: the members
  // whose window test passes for the rectangle of the two corners, given in
  // any order.
  void RemoveInRect(const TRealPoint& Corner1, const TRealPoint& Corner2, const TDrawParamsImp* Params);
  // The members whose start or end point the polygon contains.
  void RemoveInPolygon(const TRealPolygon& Polygon);
  // The members the filter passes; a layer file opened for the filter is
  // closed when the walk leaves its sublayer's members, also on an error.
  // Access none: the access without files.
  void RemoveByFilter(TLayerFiltrI& Filter, TFilterFileAccess* Access = nullptr);

private:
  // Adds the pair; Checked refuses a duplicate with -1.
  std::int32_t Add(TEGraphObj* Obj, TPodwarstwa* Sublayer, bool Checked);
  // The member pairs under the lock, with each new run's PrepareCanvas and
  // the simple-draw state restore; Each draws one member.
  template <class F>
  void DrawMembers(TRealCanvas& Canvas, F&& Each);
  // A hit of Found in the block (the member's own sublayer as the node).
  void FillHit(TSearchHit& Hit, std::int32_t Found);
  void QueueOwnRedraw();
  // Waits for the view's redraw thread before members change (nothing
  // without a view).
  void WaitForView() const;

  // Written by the GUI thread, read by Draw.
  std::atomic<std::uint8_t> flags_{0};
  void SetFlags(std::uint8_t F) { flags_.store(F, std::memory_order_relaxed); }
  std::unique_ptr<TBlockList> members_;
  TTvView* view_;                   // not owned
  TRealPoint ref1_{};
  TRealPoint ref2_{};
  TPaintOrigin* origin_ = nullptr;  // the view's PaintItems own it
  TRealRect bounds_{};
  bool boundsValid_ = false;
};

// The view's node that draws the manager's active block when it belongs to
// this view (an empty extent; shows nothing else).
class TSelectedBlockDL : public TWarstwaOgolna {
public:
  explicit TSelectedBlockDL(TTvView& View) : view_(View) {}
  TRealRect GetObszar() override { return TRealRect{}; }
  void Draw(TRealCanvas& Canvas) override;
  void SetVisibleAll(bool B) override {}
  void AddObject(TEGraphObj* Obj) override;

private:
  TTvView& view_;
};

// Queues the view's redraw of Block, or of its selected-block node (made in
// the view's top group on first use) when Block is none.
void DrawSelectedBlock(TTvView& View, TBlock* Block);

class TBlockManager : public IBlockManager, public TUndoBlockManagerI {
public:
  TBlockManager();
  ~TBlockManager() override;

  // --- The names list: entry 0 "Brak", entries 1..n the blocks ---
  std::int32_t NameCount() const { return static_cast<std::int32_t>(names_.size()); }
  const std::string& Name(std::int32_t Index) const;
  TBlock* Block(std::int32_t Index) const;
  // Renames entry Index (1..n); an empty name or "Brak" entry is refused
  // (EBlockError). Notification.
  void Rename(std::int32_t Index, const std::string& NewName);
  // Binds the list that shows the names (the main form's block picker): it
  // takes the current names at once and then follows every new, renamed and
  // deleted entry, position for position. None unbinds it (the list keeps
  // what it shows). Not owned; the manager only writes texts into it.
  void SetNameList(platform::TStrings* List);
  platform::TStrings* NameList() const { return nameList_; }

  std::int32_t ActiveIndex() const { return active_; }
  void SetActiveIndex(std::int32_t Index);
  TBlock* ActiveBlock() const;
  // The active block when it belongs to View, else none (any thread; the
  // redraw thread of View may draw it: a block is freed only after its
  // view's redraw has ended).
  TBlock* ShownBlockOf(const TTvView& View) const;
  std::uint8_t Mode() const { return mode_; }
  void SetMode(std::uint8_t Mode);

  // A new active block; an empty name becomes "Blok_<entries>". Its index.
  std::int32_t NewBlock(const std::string& Name, TTvView* View);
  // Appends without a name, not active, without notification.
  void AddBlock(std::unique_ptr<TBlock> Block);
  // EBlockError without an active block.
  void AddToActiveBlock(TEGraphObj* Obj, TPodwarstwa* Sublayer);
  // EBlockError without an active block or when Obj is no member.
  void RemoveFromActiveBlock(TEGraphObj* Obj);
  // Keys: (layer number, record index) of each member to leave the active
  // block. Notification.
  void RemoveListFromActiveBlock(const std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys);
  // The active block's RemoveInRect, RemoveInPolygon, RemoveByFilter
  // (blockselect.cpp); EBlockError without an active block. Notification.
  void RemoveRectFromActiveBlock(const TRealPoint& Corner1, const TRealPoint& Corner2, const TDrawParamsImp* Params);
  void RemovePolygonFromActiveBlock(const TRealPolygon& Polygon);
  void RemoveFilteredFromActiveBlock(TLayerFiltrI& Filter, TFilterFileAccess* Access = nullptr);
  void RefreshActiveBlock();
  void ShowActiveBlock();
  void ForActiveBlock(TUpdateWarstwa& Visitor);
  // Nothing (and no notice) without an active block.
  void DeleteActiveBlock();
  // The active block's members deleted from their sublayers (TBlock::Delete,
  // which waits for the view's redraw), then the block itself; the deletion
  // as one undo operation for the caller's undo manager (none without
  // members). EBlockError without an active block; a refused deletion
  // keeps the block.
  std::unique_ptr<TBlockUndoOperationMove> DeleteActiveBlockObjects();
  // No notification, the active index kept (it must not be Block's).
  void RemoveBlock(TBlock* Block);
  void RemoveBlocksOfView(TTvView& View);
  // Bits for the main form's block buttons: 0, 20, 28, 29 or 31.
  std::uint8_t StateCode(const TTvView* View) const;

  // --- IBlockManager ---
  bool IsInOtherBlock(const TEGraphObj& Obj, const TBlock* Block) const override;
  // --- TUndoBlockManagerI ---
  void RemoveObjectFromBlocks(TUndoChangeWarstwaOperation& Op, bool ToOld) override;
  TRealPoint GetRefPoint1(const TBlock& Block) const override { return Block.RefPoint1(); }
  TRealPoint GetRefPoint2(const TBlock& Block) const override { return Block.RefPoint2(); }
  void SetRefPoint1(TBlock& Block, const TRealPoint& P) override { Block.SetRefPoint1(P); }
  void SetRefPoint2(TBlock& Block, const TRealPoint& P) override { Block.SetRefPoint2(P); }

private:
  TBlock& RequireActive() const;
  // SetActiveIndex without the notice; false when Index was active already.
  bool ChangeActive(std::int32_t Index);
  // Takes entry Index out and frees its block.
  void EraseEntry(std::int32_t Index);
  void SetShown(TBlock* Block);
  // The bound list after a change of the names: the entry Index added,
  // renamed or erased; a list out of step is filled anew.
  void ShowAdded(std::int32_t Index);
  void ShowRenamed(std::int32_t Index);
  void ShowErased(std::int32_t Index);
  void ShowAll();

  std::vector<std::pair<std::string, std::unique_ptr<TBlock>>> names_;
  platform::TStrings* nameList_ = nullptr;  // not owned
  std::int32_t active_ = -1;
  std::uint8_t mode_ = 1;
  // The active block and its view as the redraw threads see them.
  mutable std::mutex shownLock_;
  TBlock* shown_ = nullptr;
  const TTvView* shownView_ = nullptr;
};

// The single manager, made on first use (and installed as the objects' and
// the undo's block manager). GUI thread.
TBlockManager& BlockManager();
// The manager when one exists, else none (any thread).
TBlockManager* ExistingBlockManager();
// Frees the manager (after the views have gone); nothing when none exists.
void FreeBlockManager();
