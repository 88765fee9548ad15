/*
 * Holds one sublayer of a layer: its objects in memory, its header values and its share of the
 * layer file. Objects come from file records or from editing; edits mark the objects and the node
 * as changed, and Save writes the changed records, archives the deleted ones and clears the marks.
 * Drawing records whether the sublayer was drawable, and the searches that walk the objects depend
 * on that answer. Swapping the whole list and drawing exclude each other through one mutex, while
 * replacing entries takes the list's own lock. File access opens through the owning layer and
 * closes again on success and on error.
 */
#include "layers/tree/sublayer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "foundation/text/textutil.h"
#include "foundation/threads/cancel.h"
#include "foundation/users/users.h"
#include "layers/dialogs/layerdlg.h"
#include "layers/dialogs/sublayerdlg.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerquery.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/treehost.h"
#include "objects/grobj.h"
#include "objects/libraries/banddraw.h"
#include "objects/saverecord.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace {

// A finite start value near the top of the double range, so an ordinary distance is below it and
// becomes the first candidate.
constexpr double kNoHit = 1.7e308;

// The visible world rectangle of a canvas; everything without dimensions.
TRealRect VisibleWorld(TRealCanvas& Canvas) {
  if (const TWindowDim* d = Canvas.Dims(); d != nullptr) return RealRect(d->X1, d->Y1, d->X2, d->Y2);
  return TRealRect{-1e300, -1e300, 1e300, 1e300};
}

}  // namespace

// Pads to two characters: 7 gives " 7" and 12 gives "12". The buffer has room for any 32-bit int.
std::string SublayerNumberText(int Number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", Number);
  return buf;
}

// --- Construction and life ---

TPodwarstwa::TPodwarstwa(TLayerStore* AStore, TWarstwaFile* Handle, int ANumber, TRealCanvas* AViewCanvas) {
  Store = AStore;
  FileHandle = Handle;
  Number = static_cast<std::uint16_t>(ANumber);
  ViewCanvas = AViewCanvas;
  // The number alone for now; InitFromHeader adds the short name.
  Name = SublayerNumberText(ANumber);
}

TPodwarstwa::~TPodwarstwa() {
  // LastAdded may be an entry of the list, so it is let go of while the list still exists.
  DropLastAdded();
  {
    // Draw holds this mutex for its whole run, so the list cannot vanish under a drawing in
    // progress.
    std::lock_guard<std::mutex> guard(listLife_);
    objects_.reset();
  }
  deleted_.reset();
  listeners_.clear();
  if (HasFlag(kNodeFileOpen) && Store != nullptr && FileHandle != nullptr) {
    try {
      DBInt::CloseWarstwa(*Store, FileHandle);
    } catch (...) {
      // A destructor cannot report; the file object closes itself with its database.
    }
  }
}

// Works on FileHandle without opening or closing it, unlike ReadHeader, which does both around the
// same call.
void TPodwarstwa::InitFromHeader(TWarstwaHeader& Header) {
  Store->ReadPodwarstwaHeader(FileHandle, Number, Header);
  Name = SublayerNumberText(Number) + " " + Header.ShortName;
  Colour = Header.Colour;
  // Kept beside Colour so that RestoreOriginal can bring the stored colour back after SetColor.
  HeaderColour = Header.Colour;
  PrintColour = Header.PrintColour;
  // Bit 0x4 of Type is the visibility and bit 0x10 the option not to clip; the header dialog reads
  // and writes the same two bits.
  SetVisible((Header.Type & 0x4) != 0);
  DisplayThreshold = Header.Threshold;
  FullName = Header.FullName;
  LineThickness = Header.LineWidth;
  SetFlag(kNodeNotClipped, (Header.Type & 0x10) != 0);
}

// Null without an owner or when the owner is not a TWarstwa, so callers test the result.
TWarstwa* TPodwarstwa::Layer() const { return dynamic_cast<TWarstwa*>(Owner); }

// The list is fully set up before it is installed, so another thread cannot meet it half prepared.
void TPodwarstwa::CreateObjectList() {
  auto list = std::make_unique<TGrObjList>();
  list->SetCapacity(1024);
  list->SetDelta(16384);
  InstallObjectList(std::move(list));
}

void TPodwarstwa::InstallObjectList(std::unique_ptr<TGrObjList> List) {
  std::unique_ptr<TGrObjList> old;
  {
    // Only the swap needs the mutex. The old list is destroyed after its release, so freeing many
    // objects does not hold up a drawing.
    std::lock_guard<std::mutex> guard(listLife_);
    old = std::exchange(objects_, std::move(List));
  }
  old.reset();
  PostMainFormNotify(kMainFormSublayerList);
}

void TPodwarstwa::DropLastAdded() {
  // The member is cleared before the object is given up, so it never points to a freed object.
  TEGraphObj* last = std::exchange(LastAdded, nullptr);
  FreeGraphObj(last);
}

void TPodwarstwa::Notify(TEGraphObj* Old, TEGraphObj* New) {
  // A listener may remove itself (or others) while it is told: every
  // listener there when the notice began is told, from a copy. A sublayer
  // has few listeners; their copy stays on the stack, so a notice per
  // replaced object allocates nothing.
  constexpr std::size_t kOnStack = 4;
  if (listeners_.size() <= kOnStack) {
    std::array<TSublayerListener, kOnStack> listeners;
    const std::size_t n = listeners_.size();
    std::copy_n(listeners_.begin(), n, listeners.begin());
    for (std::size_t i = 0; i < n; ++i)
      if (listeners[i].Call) listeners[i].Call(*this, Old, New);
    return;
  }
  const std::vector<TSublayerListener> listeners = listeners_;
  for (const TSublayerListener& l : listeners)
    if (l.Call) l.Call(*this, Old, New);
}

// The first object replaces the rectangle instead of joining it, since a union with an empty or
// outdated one would take in an area without objects. Later calls can only widen it.
void TPodwarstwa::ExtendBounds(const TEGraphObj& Obj, bool First) {
  const TRealRect b = Obj.GetBounds();
  Bounds = First ? b : UnionRealRect(Bounds, b);
}

// --- Object operations ---

void TPodwarstwa::AddObject(TEGraphObj* Obj) {
  if (Obj == nullptr) throw EInternalError("TPodwarstwa.AddObject: brak obiektu");
  if (!objects_) {
    CreateObjectList();
    objects_->Add(Obj);  // an empty list takes any key
    ExtendBounds(*Obj, true);
  } else {
    // A list that exists but has been emptied starts its bounds afresh too.
    const bool first = objects_->Count() == 0;
    // Placed at the end whatever its record number; InsertObject is the one that looks for the
    // sorted place.
    objects_->Insert(objects_->Count(), Obj);
    ExtendBounds(*Obj, first);
  }
  Obj->MarkInList();
  // Adding the object that is already LastAdded must not let go of it.
  if (LastAdded != Obj) DropLastAdded();
  LastAdded = Obj;
  SetFlag(kNodeChanged);
  NodeState.SetModified(true);
  // An object added to a sublayer that was never loaded makes it count as loaded, so it can be
  // shown.
  if (!IsLoaded()) {
    SetFlag(kNodeLoaded);
    UpdateShownFlag();
  }
}

void TPodwarstwa::InsertObject(TEGraphObj* Obj) {
  if (Obj == nullptr) throw EInternalError("TPodwarstwa.InsertObject: brak obiektu");
  if (!objects_) CreateObjectList();
  const bool first = objects_->Count() == 0;
  // DeleteObjectEx leaves the list mark on an object it puts among the deleted ones. A marked
  // object coming back is therefore looked up there and taken out, or the next Save would archive
  // an object that is in use again.
  if ((Obj->IndexWord & kIndexInList) != 0 && deleted_) {
    for (int i = 0; i < deleted_->Count(); ++i) {
      if (Obj->IsSameObject(deleted_->Get(i))) {
        deleted_->Delete(i);
        break;
      }
    }
  }
  int index;
  // Objects not stored yet all carry record number 0, so they cannot be told apart by key and go
  // to the end; a stored one is put in by its number.
  if (Obj->GetIndex() == 0) {
    index = objects_->Count();
    objects_->Insert(index, Obj);
  } else {
    // A record number already present: the list lets go of Obj (freed
    // unless the undo manager still holds it), so Obj is not touched again.
    index = objects_->Add(Obj);
  }
  if (index >= 0) {
    Obj->MarkInList();
    Obj->MarkChanged();
    ExtendBounds(*Obj, first);
  }
  SetFlag(kNodeChanged);
  NodeState.SetModified(true);
}

void TPodwarstwa::CreateNewFromRecord(const ObjectSaveRecord& Rec) {
  std::unique_ptr<TEGraphObj> obj = CreateObjectFromRecord(Rec);
  if (!obj)
    throw EWarstwaError("Podwarstwa " + Name + " nie przyjmuje obiektu rodzaju " +
                        std::to_string(Rec.GetKindByte()));
  // Number 0 turns the copy into a new object: Save will add a record for it instead of
  // overwriting the one it was read from.
  obj->SetIndexChanged(0);
  AddObject(obj.get());
  // The smart pointer keeps ownership until AddObject has returned, and then leaves the object to
  // the list.
  obj.release();
}

void TPodwarstwa::DeleteObjectEx(TEGraphObj* Obj, bool DoNotify) {
  if (IsReadOnly()) throw EWarstwaError(TolvikaErrorCode::RemoveFromReadOnly);
  if (!objects_ || Obj == nullptr) return;
  if (objects_->Remove(Obj) < 0) return;
  // The removed object may have formed the edge of the bounds. The flag puts off the full
  // recalculation until GetObszar is asked.
  SetFlag(kNodeBoundsStale);
  // The object may be freed soon, so LastAdded goes on with a copy of its own.
  if (Obj == LastAdded) LastAdded = Obj->Clone().release();
  // Listeners are told while Obj is still alive, before it can be freed below.
  if (DoNotify) Notify(Obj, nullptr);
  // An object without a record number has nothing in the file to archive, so it ends here.
  if (Obj->GetIndex() == 0) {
    TEGraphObj::UnmarkInList(Obj);
    FreeGraphObj(Obj);
    return;
  }
  if (!deleted_) deleted_ = std::make_unique<TGrObjDeletedList>();
  // Waits here for Save to archive its record, or for InsertObject to bring it back.
  deleted_->Add(Obj);
  SetFlag(kNodeChanged);
  NodeState.SetModified(true);
}

void TPodwarstwa::ReplaceObject(TEGraphObj* Old, TEGraphObj* New) {
  int index = -1;
  if (objects_ && Old != nullptr) {
    // The entries next to the last replaced one first (a group's undo walks
    // its members backwards, its redo forwards), then the search by record
    // number, which reads an object at every step, then the scan.
    const int count = objects_->Count();
    // With the last replacement at 10, the entries 9, 11 and 10 are tried, each checked against
    // the pointer and the list's range.
    for (const int at : {replaceHint_ - 1, replaceHint_ + 1, replaceHint_}) {
      if (at >= 0 && at < count && objects_->Get(at) == Old) {
        index = at;
        break;
      }
    }
    // A found number is not enough, because unsaved objects share the number 0: the entry must be
    // Old itself.
    if (index < 0 && (!objects_->Find(Old->GetIndex(), index) || objects_->Get(index) != Old))
      index = IndexOfObject(Old);
  }
  if (index < 0) throw EWarstwaError(TolvikaErrorCode::InvalidWhere);
  ReplaceAtIndex(index, New);
  // Remembered only after the replacement went through, as the start for the next call.
  replaceHint_ = index;
}

void TPodwarstwa::ReplaceAtIndex(int Index, TEGraphObj* New) {
  if (!objects_ || Index < 0 || Index >= objects_->Count() || New == nullptr)
    throw EWarstwaError(TolvikaErrorCode::InvalidWhere);
  // Held from reading the old entry to the end, so the index keeps meaning the same entry. The
  // lock is recursive, so list calls inside may take it again.
  std::lock_guard<std::recursive_mutex> guard(objects_->Lock());
  TEGraphObj* old = objects_->Get(Index);
  if (old != New) {
    if (old == LastAdded) LastAdded = old->Clone().release();
    // New takes over the record number and counts as changed, so Save writes it over the old
    // object's record.
    New->SetIndexChanged(old->GetIndex());
    New->MarkInList();
    // Told before the swap, while the old object is still in the list and alive.
    Notify(old, New);
    objects_->Put(Index, New);
    TEGraphObj::UnmarkInList(old);
    // Given up only when the list no longer points to it and its mark is gone.
    FreeGraphObj(old);
    // The bounds only grow here: the area of a larger old object stays included.
    Bounds = UnionRealRect(Bounds, New->GetBounds());
  } else {
    // The same object was edited in place, so there is nothing to swap, only its change to note.
    New->MarkChanged();
  }
  SetFlag(kNodeChanged);
  NodeState.SetModified(true);
}

// Puts an object back without freeing the one it displaces: that one is returned, unmarked, and is
// the caller's concern from then on. If Obj is already at Index, the same pointer comes back and
// nothing has been displaced.
TEGraphObj* TPodwarstwa::RestoreAtIndex(int Index, TEGraphObj* Obj) {
  if (!objects_ || Index < 0 || Index >= objects_->Count() || Obj == nullptr)
    throw EWarstwaError(TolvikaErrorCode::InvalidWhere);
  std::lock_guard<std::recursive_mutex> guard(objects_->Lock());
  TEGraphObj* old = objects_->Get(Index);
  if (old == Obj) return old;
  if (old == LastAdded) LastAdded = old->Clone().release();
  // Unlike ReplaceAtIndex, this neither marks the object as changed nor touches the node's changed
  // state.
  Obj->SetIndexUnchanged(old->GetIndex());
  Obj->MarkInList();
  Notify(old, Obj);
  objects_->Put(Index, Obj);
  TEGraphObj::UnmarkInList(old);
  Bounds = UnionRealRect(Bounds, Obj->GetBounds());
  return old;
}

void TPodwarstwa::ObjectChanged(TEGraphObj* Obj) {
  if (objects_ && Obj != nullptr) {
    std::lock_guard<std::recursive_mutex> guard(objects_->Lock());
    const int index = objects_->IndexOf(Obj);
    if (index >= 0) {
      // An edit can move or resize the object, so the grid cells the window queries go by are
      // worked out again.
      objects_->UpdateCells(index);
      Bounds = UnionRealRect(Bounds, Obj->GetBounds());
    }
  }
  // Marks the node even when Obj is not in the list. Save selects by each object's own changed
  // mark, which is not set here.
  SetFlag(kNodeChanged);
  NodeState.SetModified(true);
}

int TPodwarstwa::IndexOfObject(const TEGraphObj* Obj) const { return objects_ ? objects_->IndexOf(Obj) : -1; }

TEGraphObj* TPodwarstwa::GetObjectAt(int Index) const {
  if (!objects_ || Index < 0 || Index >= objects_->Count()) return nullptr;
  return objects_->Get(Index);
}

void TPodwarstwa::AddChangeListener(const TSublayerListener& L) {
  // Data identifies a listener: a second one with the same Data is ignored, and
  // RemoveChangeListener removes by it.
  for (const TSublayerListener& l : listeners_)
    if (l.Data == L.Data) return;
  listeners_.push_back(L);
}

void TPodwarstwa::RemoveChangeListener(const void* Data) {
  std::erase_if(listeners_, [Data](const TSublayerListener& l) { return l.Data == Data; });
}

void TPodwarstwa::ResetSearchCache() {
  if (objects_) objects_->InvalidateFrame();
}

// --- Loading ---

void TPodwarstwa::AddFromRecord(const ObjectSaveRecord& Rec) {
  if (!objects_) CreateObjectList();
  // A load into an empty list computes the cells once, when it ends
  // (MarkLoaded frames the list to the bounds read).
  if (objects_->Count() == 0 && !objects_->CellsDeferred()) objects_->DeferCells();
  // A whole load reads the records in ascending number: a record above the
  // last entry's goes at the end without a search.
  const int count = objects_->Count();
  // With 50 as the last number, record 51 goes straight to the end. Record 50 or a lower one is
  // searched for: if found it is skipped, otherwise Find has set index to the place where it
  // belongs.
  int index = count;
  if (count > 0 && objects_->Get(count - 1)->GetIndex() >= Rec.GetIndex() &&
      objects_->Find(Rec.GetIndex(), index))
    return;  // already loaded (overlapping windows)
  std::unique_ptr<TEGraphObj> obj = CreateObjectFromRecord(Rec);
  // A record that yields no object is passed over during a load, whereas CreateNewFromRecord
  // throws.
  if (!obj) return;
  const bool first = count == 0;
  objects_->Insert(index, obj.get());
  TEGraphObj* placed = obj.release();
  placed->MarkInList();
  ExtendBounds(*placed, first);
}

void TPodwarstwa::FrameLoaded() {
  // The bounds gathered while reading are the list's frame.
  if (objects_ && objects_->CellsDeferred()) objects_->FrameTo(Bounds);
}

void TPodwarstwa::MarkLoaded() {
  FrameLoaded();
  SetFlag(kNodeLoaded);
  // A load that brought no objects leaves the shown flag as it was.
  if (objects_ && objects_->Count() > 0) UpdateShownFlag();
}

void TPodwarstwa::ReserveObjects(int N) {
  if (!objects_) CreateObjectList();
  if (objects_->Capacity() < N) objects_->SetCapacity(N);
}

// Starts loading by position: PlaceLoaded then fills the slots, TakePlaced can empty one again,
// and EndPlacing finishes.
void TPodwarstwa::BeginPlacing(int N) {
  if (!objects_) CreateObjectList();
  objects_->BeginPlacing(N);
}

// Needs BeginPlacing first, for the list is not checked here, and Obj must not be null. The slot
// takes over the ownership.
void TPodwarstwa::PlaceLoaded(int Index, std::unique_ptr<TEGraphObj> Obj) noexcept {
  TEGraphObj* placed = Obj.release();
  placed->MarkInList();
  objects_->Place(Index, placed);
}

std::unique_ptr<TEGraphObj> TPodwarstwa::TakePlaced(int Index) noexcept {
  std::unique_ptr<TEGraphObj> obj(objects_->Placed(Index));
  // The slot is emptied before the object goes back to the caller, so it does not end up with two
  // owners.
  objects_->Place(Index, nullptr);
  TEGraphObj::UnmarkInList(obj.get());
  return obj;
}

void TPodwarstwa::EndPlacing(const TRealRect* PlacedBounds) {
  objects_->EndPlacing();
  // Placing does not gather bounds; with a null argument the previous ones stay.
  if (PlacedBounds != nullptr) Bounds = *PlacedBounds;
}

// Without an owner the count is just large enough to include this sublayer: number 4 answers 5.
int TPodwarstwa::GetSublayerCount() const { return Owner != nullptr ? Owner->GetCount() : Number + 1; }

// --- Canvas and drawing ---

void TPodwarstwa::PrepareCommon(TRealCanvas& Canvas) {
  Canvas.Pen->SetStyle(0);
  Canvas.Pen->SetMode(4);
  Canvas.Pen->SetColor(Colour);
  // The print canvas takes the sublayer's print colour, then the sublayer
  // itself for the occlusion of its lines; the screen ignores both.
  Canvas.SetPrintColor(PrintColour);
  Canvas.UpdateOcclusion(this);
  Canvas.SetOutputHold(HasFlag(kNodeNotClipped));
}

void TPodwarstwa::PrepareCanvas(TRealCanvas& Canvas) {
  PrepareCommon(Canvas);
  // This is the state RestoreCanvasState returns to before each simply drawn object.
  Canvas.SaveCanvasState();
}

// The answer is also kept in kNodeDrawn, which the searches test, so an object of a sublayer left
// out of the drawing is not found.
bool TPodwarstwa::IsDrawable(TDrawParamsImp* Params) {
  if (IsShown() && objects_ && Params != nullptr && Params->PassesThreshold(static_cast<float>(DisplayThreshold))) {
    SetFlag(kNodeDrawn);
    return true;
  }
  ClearFlag(kNodeDrawn);
  return false;
}

void TPodwarstwa::Draw(TRealCanvas& Canvas) {
  // Held for the whole drawing: Unload waits before it drops the list.
  std::lock_guard<std::mutex> life(listLife_);
  if (!IsDrawable(&Canvas)) return;
  TGrObjList& list = *objects_;
  PrepareCanvas(Canvas);
  {
    // Lives to the end of this block because both ways of drawing below read the query's results.
    TListQuery query(list, VisibleWorld(Canvas), &Canvas);
    list.PrepareDensity();
    // False means that nothing has been drawn yet, so the loop here can draw everything without
    // repeating an object.
    if (!DrawInBands(Canvas, list)) {
      // Only the entries the list's grid places near the window.
      const int count = list.QueryCount();
      for (int k = 0; k < count; ++k) {
        const TGrObjEntry& e = list.QueryEntryAhead(k);
        // The window test comes first, so the density grid is not asked about entries outside the
        // window.
        if (!list.InQueryWindow(e) || !list.DensityAccept(e)) continue;
        const TEGraphObj* obj = e.Obj;
        // Objects before this one may have changed the canvas, so a simply drawn one starts from
        // the saved state.
        if (obj->IsSimpleDraw()) Canvas.RestoreCanvasState();
        obj->Draw(Canvas);
      }
    }
  }
  Canvas.SetDrawOption(doClearAll, false);
}

bool TPodwarstwa::DrawInBands(TRealCanvas& Canvas, TGrObjList& List) {
  constexpr int kAbortStride = 1024;
  auto* view = dynamic_cast<TDefRealCanvas*>(&Canvas);
  TBandDrawing* bands = view != nullptr ? view->Bands : nullptr;
  const int count = List.QueryCount();
  // The null test must come first, since the later conditions use bands. A refusal here or below
  // comes before any output.
  if (bands == nullptr || count < bands->MinObjects() || !DrawsInBands() || !bands->Usable()) return false;
  // An object that draws by what the one before it left keeps the query
  // on this canvas, in its order (the objects the query offers are asked,
  // before the density grid counts any).
  if (BandsNeedObjectsAlone())
    for (int k = 0; k < count; ++k)
      if (!List.QueryEntry(k).Obj->DrawsAlone()) return false;

  // The entries to draw are chosen here, in list order, as the loop of one
  // thread chooses them: the density grid counts what it has let through.
  std::vector<std::uint64_t> chosen;
  List.ChooseQueryEntries(chosen);
  // One bit per query entry, 64 to a word: entry 130 is bit 2 of word 2.
  const auto isChosen = [&chosen](int K) { return (chosen[static_cast<std::size_t>(K) / 64] >> (K % 64) & 1u) != 0; };
  // What this canvas holds goes out first: it lies under this sublayer.
  Canvas.FlushLines();
  // Gives the band canvases the same pen, options and saved state as this canvas.
  bands->Prepare([this](TRealCanvas& Band) { PrepareCanvas(Band); });
  {
    // The bands write into the view's image: a paint copying it waits.
    platform::TCanvasLock hold(*Canvas.Canvas);
    // Each band walks the chosen entries in the same order, so overlapping objects cover each
    // other alike in all bands.
    bands->Run([&](int K, TDefRealCanvas& Band) {
      // The entries' cells tell which objects may reach the band without
      // touching the objects.
      const TGraphObjList::TQueryCells cells = List.QueryCellsAlongX(bands->WorldLow(K), bands->WorldHigh(K));
      for (int k = 0; k < count; ++k) {
        // The abort is polled at entry 0 and then once per 1024 entries, which keeps its cost out
        // of the inner loop.
        if (k % kAbortStride == 0 && Canvas.GetAbort()) return;
        if (!isChosen(k)) continue;
        const TGrObjEntry& e = List.QueryEntry(k);
        if (!TGraphObjList::EntryMeetsCells(e, cells)) continue;
        const TEGraphObj* obj = e.Obj;
        if (obj->IsSimpleDraw()) Band.RestoreCanvasState();
        obj->Draw(Band);
      }
    });
  }
  // A band that saw the abort has merely returned early; the canvas is asked once more here, after
  // the image lock is released.
  Canvas.TestAbort();
  return true;
}

// --- Node operations ---

TRealRect TPodwarstwa::GetObszar() {
  // DeleteObjectEx sets this flag. Adding and replacing widen Bounds directly, so without a
  // deletion the stored rectangle is returned at once.
  if (HasFlag(kNodeBoundsStale)) {
    if (!objects_ || objects_->Count() == 0) {
      Bounds = TRealRect{};
    } else {
      const int count = objects_->Count();
      Bounds = objects_->Get(0)->GetBounds();
      for (int i = 1; i < count; ++i) Bounds = UnionRealRect(Bounds, objects_->Get(i)->GetBounds());
      objects_->CheckFrame(Bounds);
    }
    ClearFlag(kNodeBoundsStale);
  }
  return Bounds;
}

std::string TPodwarstwa::GetIdent() const { return std::to_string(Number); }

void TPodwarstwa::ShowInfo(TLayerInfo& Panel) {
  Panel.FullName = FullName;
  if (objects_) {
    Panel.I1c = "Ilość odczytanych elementów";
    Panel.I1v = std::to_string(objects_->Count());
  }
}

bool TPodwarstwa::IsEmpty() { return !objects_ || objects_->Count() == 0; }

void TPodwarstwa::Unload() {
  DropLastAdded();
  std::unique_ptr<TGrObjList> old;
  {
    std::lock_guard<std::mutex> guard(listLife_);
    old = std::move(objects_);
  }
  old.reset();
  // The deletions are lost with the other unsaved changes: a reload shows the
  // stored objects again, and a later save must not archive them.
  deleted_.reset();
  // Two null pointers tell the listeners that no single object changed but the whole content is
  // gone.
  Notify(nullptr, nullptr);
  // Read-only is lifted only together with the historical state; set for another reason, it
  // survives the unload.
  if (HasFlag(kNodeHistorical)) ClearFlag(kNodeHistorical | kNodeReadOnly);
  PostMainFormNotify(kMainFormSublayerList);
  ClearFlag(kNodeLoaded | kNodeChanged);
  NodeState.SetModified(false);
  Bounds = TRealRect{};
  // Comes after the loaded flag and the list are gone, so the shown state is worked out from the
  // emptied sublayer.
  UpdateShownFlag();
  TWarstwaImp::Unload();
}

void TPodwarstwa::ReloadFromFile() {
  TWarstwa* layer = Layer();
  // A sublayer that holds nothing is not loaded just because a reload was asked for.
  if (layer == nullptr || (!HasFlag(kNodeLoaded) && !objects_)) return;
  Unload();
  // The layer reads its file; the other sublayers keep what they hold.
  TSublayerQuery only(Number);
  layer->Load(&only, nullptr);
}

std::string TPodwarstwa::GetDescription() {
  return (Owner != nullptr ? Owner->Name : std::string()) + " (" + Name + ")";
}

// --- Searches ---

// The two loops every sublayer search runs, over the objects of the search
// rectangle (Windowed: the list's query on it, which holds the list's lock)
// or over every object (the lock alone). Both need a list and a sublayer
// drawn at the current scale.
template <class Measure>
void TPodwarstwa::NearestSearch(TDoSearch& S, TSearchHit& Hit, bool Windowed, double Best, Measure Distance) {
  // A null Sublayer means no hit, and it is set before the early returns so an old answer cannot
  // remain.
  Hit.Sublayer = nullptr;
  if (!objects_ || !HasFlag(kNodeDrawn)) return;
  TEGraphObj* found = nullptr;
  ForEachSearched(S, Windowed, [&](TEGraphObj* obj) {
    // A negative distance is no candidate; the first of equal ones stays.
    const double d = Distance(obj);
    // The comparison runs before Accept, so the search's own filter is asked only about objects
    // that would improve the result.
    if (d >= 0 && d < Best && S.Accept(obj)) {
      Best = d;
      found = obj;
    }
  });
  if (found != nullptr) {
    FillHit(Hit, found);
    Hit.Distance = Best;
  }
}

template <class Test>
void TPodwarstwa::LastAcceptedSearch(TDoSearch& S, TSearchHit& Hit, bool Windowed, Test Candidate) {
  Hit.Sublayer = nullptr;
  if (!objects_ || !HasFlag(kNodeDrawn)) return;
  TEGraphObj* found = nullptr;
  ForEachSearched(S, Windowed, [&](TEGraphObj* obj) {
    // Each accepted object replaces the one before, so the last in walking order is the answer.
    if (Candidate(obj) && S.Accept(obj)) found = obj;
  });
  if (found != nullptr) FillHit(Hit, found);
}

template <class Visit>
void TPodwarstwa::ForEachSearched(TDoSearch& S, bool Windowed, Visit Each) {
  TGrObjList& list = *objects_;
  if (Windowed) {
    TListQuery query(list, S.SearchRect(), S.DrawParams.get());
    for (int k = 0; k < list.QueryCount(); ++k) {
      const int i = list.QueryIndex(k);
      // The query can offer entries near the rectangle that miss it, so each is tested before the
      // visitor sees it.
      if (list.InQueryWindow(i)) Each(list.Get(i));
    }
  } else {
    std::lock_guard<std::recursive_mutex> guard(list.Lock());
    for (int i = 0; i < list.Count(); ++i) Each(list.Get(i));
  }
}

platform::TTreeNode* TPodwarstwa::AddTreeNodeWithImage(platform::TTreeView& Items, platform::TTreeNode* Parent,
                                                      int Image) {
  platform::TTreeNode* item = TWarstwaImp::AddTreeNode(Items, Parent);
  if (item != nullptr) {
    item->SetImageIndex(Image);
    item->SetSelectedIndex(Image);
  }
  return item;
}

void TPodwarstwa::FillHit(TSearchHit& Hit, TEGraphObj* Found) {
  Hit.Object = Found;
  Hit.Sublayer = this;
  Hit.TypeMask = GetTypeMask();
}

void TPodwarstwa::Search(TDoSearch& S, TSearchHit& Hit) {
  TDrawParamsImp* params = S.DrawParams.get();
  NearestSearch(S, Hit, true, kNoHit, [&](TEGraphObj* obj) {
    double d = 0;
    // A miss becomes -1, which NearestSearch rejects as a negative distance.
    return obj->HitDistance(S.Point, S.Tolerance, params, d) ? d : -1.0;
  });
}

void TPodwarstwa::SearchNumbered(TDoSearch& S, TSearchHit& Hit) { Search(S, Hit); }

void TPodwarstwa::SearchPoint(TDoSearch& S, TSearchHit& Hit) {
  NearestSearch(S, Hit, true, kNoHit, [&](TEGraphObj* obj) { return obj->DistanceIfNear(S.Point, S.Tolerance); });
}

void TPodwarstwa::SearchField(TDoSearch& S, TSearchHit& Hit) {
  // Over every object, from the distance the search already holds.
  NearestSearch(S, Hit, false, S.Hit.Distance, [&](TEGraphObj* obj) { return obj->RayDistanceY(S.Point); });
}

void TPodwarstwa::SearchFirst(TDoSearch&, TSearchHit& Hit) { Hit.Sublayer = nullptr; }

void TPodwarstwa::SearchMatching(TDoSearch& S, TSearchHit& Hit) {
  LastAcceptedSearch(S, Hit, false, [](TEGraphObj*) { return true; });
}

void TPodwarstwa::SearchNear(TDoSearch& S, TSearchHit& Hit) {
  TDrawParamsImp* params = S.DrawParams.get();
  LastAcceptedSearch(S, Hit, true, [&](TEGraphObj* obj) { return obj->IsNear(S.Point, S.Tolerance, params); });
}

void TPodwarstwa::SearchInRect(TDoSearch& S, TSearchHit& Hit) {
  // ForEachSearched has already tested the rectangle, so the candidate test lets every object
  // through.
  LastAcceptedSearch(S, Hit, true, [](TEGraphObj*) { return true; });
}

// Goes by the list alone and, unlike the searches above, also finds objects of a sublayer that is
// not drawn.
void TPodwarstwa::FindByRecordNumber(std::int32_t, std::uint32_t Record, TSearchHit& Hit) {
  Hit.Sublayer = nullptr;
  Hit.Object = nullptr;
  int index = 0;
  // Record 0 is the key of every object not stored yet, never a stored one.
  if (!objects_ || Record == 0 || !objects_->Find(Record, index)) return;
  Hit.Object = objects_->Get(index);
  Hit.Sublayer = this;
  Hit.TypeMask = GetTypeMask();
}

// --- Values ---

bool TPodwarstwa::FindLoadedValue(std::uint32_t Record, TObjectValueResult& Value) {
  int index = 0;
  // Leaves Value untouched on failure; GetObjectValue has cleared Found beforehand.
  if (!objects_ || Record == 0 || !objects_->Find(Record, index)) return false;
  Value.Value = objects_->Get(index)->GetValue();
  Value.Found = true;
  return true;
}

void TPodwarstwa::ReadValueFromFile(std::uint32_t Record, TObjectValueResult& Value) {
  Value.Found = false;
  OpenLayerFile(true);
  try {
    ObjectSaveRecord rec;
    // A negative answer leaves Found false. The object made from the record serves only to read
    // its value and never enters the list.
    if (DBInt::ReadRecordAt(*Store, FileHandle, Record, rec) >= 0) {
      if (std::unique_ptr<TEGraphObj> obj = CreateObjectFromRecord(rec)) {
        Value.Value = obj->GetValue();
        Value.Found = true;
      }
    }
  } catch (...) {
    CloseAfterError();
    throw;
  }
  CloseFile();
}

void TPodwarstwa::GetObjectValue(std::int32_t, std::uint32_t Record, TObjectValueResult& Value) {
  Value.Found = false;
  // Memory comes first, so an unsaved edit gives its new value rather than the one still in the
  // file.
  if (FindLoadedValue(Record, Value)) return;
  ReadValueFromFile(Record, Value);
}

// --- The layer file ---

void TPodwarstwa::OpenLayerFile(bool ReadOnly) {
  TWarstwa* layer = Layer();
  if (layer == nullptr) throw EInternalError("Layer hasn't owner");
  // Each successful call must be matched by CloseFile, or by CloseAfterError on the way out of an
  // exception.
  layer->OpenAndSync(ReadOnly);
}

void TPodwarstwa::CloseFile() { DBInt::CloseWarstwa(*Store, FileHandle); }

void TPodwarstwa::CloseAfterError() noexcept {
  try {
    CloseFile();
  } catch (...) {
    // The first error is the one the caller hears of.
  }
}

void TPodwarstwa::ReadHeader(TWarstwaHeader& Header) {
  OpenLayerFile(true);
  try {
    Store->ReadPodwarstwaHeader(FileHandle, Number, Header);
  } catch (...) {
    CloseAfterError();
    throw;
  }
  CloseFile();
}

// Changes the file only; the members that mirror the header are set by InitFromHeader and
// ReadHeaderDialog.
void TPodwarstwa::WriteHeader(const TWarstwaHeader& Header) {
  OpenLayerFile(false);
  try {
    Store->WritePodwarstwaHeader(FileHandle, Number, Header);
  } catch (...) {
    CloseAfterError();
    throw;
  }
  CloseFile();
}

void TPodwarstwa::Save() {
  if (!objects_) return;
  TGrObjList& list = *objects_;
  bool anyChanged = false;
  // The marks of the objects decide, not kNodeChanged. With none set and nothing to archive, the
  // file is not even opened.
  for (int i = 0; i < list.Count() && !anyChanged; ++i) anyChanged = list.Get(i)->IsChanged();
  if (!anyChanged && (!deleted_ || deleted_->Count() == 0)) {
    ClearFlag(kNodeChanged);
    NodeState.SetModified(false);
    return;
  }
  OpenLayerFile(false);
  try {
    if (anyChanged) {
      for (int i = 0; i < list.Count(); ++i) {
        TEGraphObj* obj = list.Get(i);
        if (!obj->IsChanged()) continue;
        ObjectSaveRecord rec;
        obj->SaveToRecord(rec);
        rec.SetSublayer(static_cast<std::uint8_t>(Number & 0xFF));
        std::int64_t n = rec.GetIndex();
        // Number 0 adds a record and takes the number the store gives; any other number overwrites
        // that record.
        if (n == 0)
          n = Store->AddRecord(FileHandle, rec);
        else
          Store->WriteRecord(FileHandle, n, rec);
        // Set after each single write, so repeating a save that failed half-way does not add the
        // same object twice.
        obj->SetIndexUnchanged(static_cast<std::uint32_t>(n));
      }
    }
    // Each archived object leaves the list at once, so a save that fails
    // half-way archives only the rest the next time.
    while (deleted_ && deleted_->Count() > 0) {
      TEGraphObj* obj = deleted_->Get(0);
      Store->MoveToArch(FileHandle, obj->GetIndex(), obj->GetIdent());
      deleted_->Delete(0);
      TEGraphObj::UnmarkInList(obj);
      FreeGraphObj(obj);
    }
    deleted_.reset();
    // The layer's statistics were made from the old records and would no longer fit.
    if (TWarstwa* layer = Layer()) layer->DropStatistics();
  } catch (...) {
    CloseAfterError();
    // New objects may already have received their numbers, so the order by record number that Find
    // relies on is restored on failure too.
    list.Sort();
    throw;
  }
  try {
    // If closing fails the list is still sorted, but the node stays marked as changed.
    CloseFile();
  } catch (...) {
    list.Sort();
    throw;
  }
  list.Sort();
  ClearFlag(kNodeChanged);
  NodeState.SetModified(false);
}

// --- Colours and the rest of the node table ---

bool TPodwarstwa::RestoreOriginal() {
  const bool changed = Colour != HeaderColour;
  Colour = HeaderColour;
  return changed;
}

// HeaderColour keeps the stored value, so the change can be taken back.
bool TPodwarstwa::SetColor(std::uint32_t C) {
  const bool changed = Colour != C;
  Colour = C;
  return changed;
}

bool TPodwarstwa::SetDefaultColors() {
  if (!IsLoaded() || !objects_) return false;
  bool changed = false;
  for (int i = 0; i < objects_->Count(); ++i) {
    TEGraphObj* obj = objects_->Get(i);
    if (!obj->HasDefaultColor()) {
      obj->SetDefaultColor(true);
      changed = true;
    }
  }
  return changed;
}

void TPodwarstwa::UpdateIndex(TCancel* Cancel) {
  if (Owner != nullptr) Owner->UpdateIndex(Cancel);
}

std::int32_t TPodwarstwa::GetLayerNumber() const {
  const TWarstwa* layer = Layer();
  return layer != nullptr ? layer->LayerNumber : 0;
}

void TPodwarstwa::Describe(std::string& Out, std::uint8_t) {
  Out += "   " + PadRight(Name, 13) + " " + FullName + "\n";
}

void TPodwarstwa::DescribeLocation(IGrObjInfo& Info, std::uint32_t Record) {
  if (const TWarstwa* layer = Layer()) {
    if (layer->Owner != nullptr) {
      Info.SetLabel(2, 1, "Katalog");
      Info.SetValue(2, 1, layer->Owner->Name);
    }
    Info.SetLabel(3, 1, "Warstwa");
    Info.SetValue(3, 1, layer->Name);
  }
  Info.SetLabel(3, 2, "Podwarstwa");
  Info.SetValue(3, 2, Name);
  // An object not stored yet has no record to read a creator or modifier from.
  if (Record == 0) return;
  TUserIDs ids;
  OpenLayerFile(true);
  try {
    Store->GetUserIDs(FileHandle, Record, ids);
  } catch (...) {
    CloseAfterError();
    throw;
  }
  // The identifiers have been copied into ids, so the file need not stay open while the user names
  // are looked up.
  CloseFile();
  Info.SetLabel(4, 1, "Utworzył");
  Info.SetValue(4, 1, UserManager().GetUserName(ids.Creator));
  Info.SetLabel(4, 2, "Data");
  Info.SetValue(4, 2, PackedDateTimeToStr(ids.Created, true));
  Info.SetValue(5, 1, UserManager().GetUserName(ids.Modifier));
  Info.SetLabel(5, 2, "Data");
  Info.SetValue(5, 2, PackedDateTimeToStr(ids.Modified, true));
}

// --- Header dialogs, the common part ---

void TPodwarstwa::EditHeaderCommon(TChangePodwarstwaHeader& Dialog, const TWarstwaHeader& Header) {
  TChangePodwarstwaHeader::AppendNumberToCaption(Dialog, Number);
  Dialog.Nazwa->SetText(Header.ShortName);
  Dialog.DlugaNazwa->SetText(Header.FullName);
  Dialog.SetKolor(Header.Colour);
  Dialog.SetPrintKolor(Header.PrintColour);
  Dialog.SetWarunek(Header.Threshold);
  Dialog.Visible->SetChecked((Header.Type & 0x4) != 0);
  Dialog.SetGrubosc(Header.LineWidth);
  // Without a view or its dimensions there is no scale, and the dialog keeps its own value.
  if (ViewCanvas != nullptr && ViewCanvas->Dims() != nullptr) Dialog.CurrentScale = ViewCanvas->Dims()->GetScale();
  Dialog.NotClipCB->SetChecked((Header.Type & 0x10) != 0);
  // MoveContents refuses a read-only sublayer as well.
  Dialog.MovePodwarstwaBtn->SetEnabled(!IsReadOnly());
}

int TPodwarstwa::ReadHeaderDialog(TChangePodwarstwaHeader& Dialog, TWarstwaHeader& Header) {
  Header.ShortName = Dialog.Nazwa->Text();
  Name = SublayerNumberText(Number) + " " + Header.ShortName;
  if (GetTreeNode() != nullptr) GetTreeNode()->SetText(Name);
  Header.FullName = Dialog.DlugaNazwa->Text();
  FullName = Header.FullName;
  // Compared before Colour is overwritten further down. The threshold and visibility tests
  // likewise need the old values, so the assignments must stay after them.
  int level = Dialog.Kolor() == Colour ? kRedrawNone : kRedrawNode;
  Header.Colour = Dialog.Kolor();
  Header.PrintColour = Dialog.PrintKolor();
  PrintColour = Header.PrintColour;
  if (Dialog.Warunek() != DisplayThreshold) level = kRedrawAll;
  Header.Threshold = Dialog.Warunek();
  const bool visible = Dialog.Visible->Checked();
  const bool notClipped = Dialog.NotClipCB->Checked();
  // Hiding or showing changes the whole view; the clipping option this node.
  if (visible != IsVisible()) level = kRedrawAll;
  // Takes the larger level, so a full redraw already decided on is not lowered to this node.
  if (notClipped != HasFlag(kNodeNotClipped)) level = std::max(level, kRedrawNode);
  // Clears bits 0x4 and 0x10 and keeps the others: 0x25, now hidden and not clipped, becomes 0x21
  // and then 0x31.
  Header.Type = (Header.Type & ~0x14u) | (visible ? 0x4u : 0u) | (notClipped ? 0x10u : 0u);
  SetFlag(kNodeNotClipped, notClipped);
  Colour = Header.Colour;
  HeaderColour = Header.Colour;
  DisplayThreshold = Header.Threshold;
  SetVisible(visible);
  Header.LineWidth = Dialog.Grubosc();
  LineThickness = Header.LineWidth;
  UpdateShownFlag();
  return level;
}

// A cancel, a move and a deletion answer 0x10, the latter two joined with the redraw level of the
// operation; any other result gives 0.
int TPodwarstwa::HeaderDialogAction(int ModalResult) {
  switch (ModalResult) {
    case mrCancel:
      return 0x10;
    case TChangePodwarstwaHeader::kMoveContent:
      return 0x10 | MoveContents();
    case TChangePodwarstwaHeader::kDeleteContent:
      return 0x10 | ClearContents();
    default:
      return 0;
  }
}

int TPodwarstwa::MoveContents() {
  if (IsReadOnly()) return 0;
  TWarstwa* layer = Layer();
  if (layer == nullptr) throw EInternalError("Layer hasn't owner");
  if (layer->GetCount() < 2) {
    MessageBox("Warstwa nie ma innych podwarstw.", "Informacja", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  TMovePodwarstwaD dialog;
  int own = 0;
  for (int i = 0; i < layer->GetCount(); ++i) {
    TWarstwaOgolna* child = layer->GetItem(i);
    // Filled in the layer's own order, so the chosen position can be used directly as the index of
    // the child.
    dialog.DestPodwarstwa->Items().Add(child->Name, child);
    if (child == this) own = i;
  }
  dialog.DestPodwarstwa->SetItemIndex(own);
  if (dialog.ShowModal() != mrOk) return 0;
  const int chosen = dialog.DestPodwarstwa->ItemIndex();
  // Covers an empty selection, which is a negative index.
  if (chosen < 0 || chosen >= layer->GetCount()) return 0;
  const int target = layer->GetItem(chosen)->GetNumber();
  // What is not saved yet moves too: the content is moved in the file.
  if (IsChanged()) Save();
  OpenLayerFile(false);
  try {
    DBInt::MovePodwarstwa(*Store, FileHandle, Number, target);
    // The objects in memory no longer match what the file holds for this sublayer, so they are
    // dropped rather than left for a later save.
    Unload();
  } catch (...) {
    CloseAfterError();
    throw;
  }
  CloseFile();
  return kRedrawAll;
}

int TPodwarstwa::ClearContents() {
  if (IsReadOnly()) return 0;
  if (MessageBox("Uwaga !\nZawartość podwarstwy łącznie z archiwum zostanie usunięta. Nie będzie można "
                 "cofnąć tej operacji.",
                 "Potwierdź", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return 0;
  OpenLayerFile(false);
  try {
    // The target -1 names no sublayer: the contents are removed instead of moved.
    DBInt::MovePodwarstwa(*Store, FileHandle, Number, -1);
    Unload();
  } catch (...) {
    CloseAfterError();
    throw;
  }
  CloseFile();
  TCancel cancel(2000, "Usuwanie podwarstwy");
  // Runs after the file has been closed, and only when the removal succeeded, since an error has
  // already left through the throw above.
  DBInt::UpdateIndex(*Store, FileHandle, &cancel);
  return kRedrawNode;
}
