/*
 * Implements the layer, catalogue and root nodes of the layer tree, and builds that tree from a
 * store's listing. A layer node stands for one layer file, and its children are the file's
 * sublayers, numbered by their position. To load, a layer opens its file, adds nodes for sublayers
 * it does not have yet, reads record by record into the sublayers and then closes the file;
 * whatever was read stays even if the reading breaks off. OpenAndSync leaves the file open, so it
 * has to be followed by WithOpenFile or FinishReading, which close it on success and on error.
 * Catalogues own a symbol library and point the program-wide symbol manager at it, and the root
 * only groups catalogues.
 */
#include "layers/tree/layertree.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <utility>

#include "drawing/realcanvas.h"
#include "foundation/threads/cancel.h"
#include "foundation/text/textutil.h"
#include "foundation/users/users.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerenum.h"
#include "layers/dialogs/layerdlg.h"
#include "layers/store/layerquery.h"
#include "layers/tree/objectlist.h"
#include "layers/store/layerstats.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/saverecord.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/files/files.h"

namespace {

constexpr std::uint32_t kTransformRight = 0x40000;
// Limits both the sublayers OpenAndSync adds and the dialog's button for a new one. With 250
// sublayers the highest index is 249, which still fits the byte EditHeader casts it to.
constexpr int kMaxSublayers = 250;
// Header slots a new file starts with; AddSublayer adds more, kSlotsStep at a time, once they run
// out.
constexpr int kNewFileSlots = 10;
constexpr int kSlotsStep = 10;
constexpr std::uint32_t kNoSublayersColour = 0x808080;
// How many records a load reads between two looks at the cancel window.
constexpr int kCancelStride = 64;

bool TransformAllowed() { return UserManager().UserHasRight(LayerTreeHost().LoggedUser, kTransformRight); }

// Makes a sublayer node without reading a stored header, for a layer just created or a sublayer
// the user is adding. SublayerFromHeader is the counterpart for sublayers already in the file.
std::unique_ptr<TPodwarstwa> NewSublayer(bool line, TLayerStore* store, TWarstwaFile* handle, int number,
                                         TRealCanvas* canvas) {
  if (line) return std::make_unique<TPodwarstwaLiniowa>(store, handle, number, canvas);
  return std::make_unique<TPodwarstwaTextowa>(store, handle, number, canvas);
}

// A sublayer read from its stored header; the file is open.
std::unique_ptr<TPodwarstwa> SublayerFromHeader(bool line, TLayerStore* store, TWarstwaFile* handle, int number,
                                                TRealCanvas* canvas) {
  TWarstwaHeader header;
  if (line) return TPodwarstwaLiniowa::CreateFromHeader(header, store, handle, number, canvas);
  return TPodwarstwaTextowa::CreateFromHeader(header, store, handle, number, canvas);
}

// Raises Error again, of its own class and code, with Suffix after its message.
[[noreturn]] void RethrowWithSuffix(const std::string& suffix) {
  // Must be called from inside a catch block: the bare throw raises the exception being handled,
  // and with none the program would terminate. Handlers are tried in order, so the general
  // EDBWarstwaError stands last, or a class derived from it would lose its own type. An exception
  // of another class passes through unchanged.
  try {
    throw;
  } catch (const EDBWarstwaInvalidHIdx& e) {
    throw EDBWarstwaInvalidHIdx(e.Message() + suffix, e.Code);
  } catch (const EDBWarstwaExist& e) {
    throw EDBWarstwaExist(e.Message() + suffix, e.Code);
  } catch (const EDBWarstwaCreate& e) {
    throw EDBWarstwaCreate(e.Message() + suffix, e.Code);
  } catch (const EAccessError& e) {
    throw EAccessError(e.Message() + suffix, e.Code);
  } catch (const ENotOpen& e) {
    throw ENotOpen(e.Message() + suffix, e.Code);
  } catch (const EDBWarstwaError& e) {
    throw EDBWarstwaError(e.Message() + suffix, e.Code);
  }
}

// Closes the layer file on the way out of an error: the error being raised
// is the one the caller must see, so a failing close is not reported over it.
void CloseQuietly(TLayerStore& store, TWarstwaFile* handle) noexcept {
  try {
    DBInt::CloseWarstwa(store, handle);
  } catch (...) {
  }
}

// Runs Body on the open file and closes it in every case: a failed close
// after a successful Body is raised, after a failed Body the first error is.
template <class F>
void WithOpenFile(TLayerStore& store, TWarstwaFile* handle, F&& body) {
  // The file must already be open, since this only closes it.
  try {
    body();
  } catch (...) {
    CloseQuietly(store, handle);
    throw;
  }
  // Stands outside the try, so a close that fails here is raised as it is and not followed by a
  // second close.
  DBInt::CloseWarstwa(store, handle);
}

// Looks at the cancel window every kCancelStride calls; true once the user
// cancelled. Only the GUI thread's window shows and is served here.
class TCancelPoll {
 public:
  explicit TCancelPoll(TCancel* cancel) : cancel_(cancel) {}
  bool Canceled() {
    // Without a cancel window nothing can be cancelled. A cancel already noted is seen on every
    // call, while the window itself is served only on each 64th: calls 1 to 63 just count, and
    // call 64 resets the count and asks.
    if (cancel_ == nullptr) return false;
    if (cancel_->Canceled()) return true;
    if (++count_ < kCancelStride) return false;
    count_ = 0;
    try {
      cancel_->CheckCanceled();
    } catch (const ECanceled&) {
      // The exception becomes a plain true, so the reading loop ends in the normal way and keeps
      // the objects it has.
      return true;
    }
    return false;
  }

 private:
  TCancel* cancel_;
  int count_ = 0;
};

// What the layer header dialog asks of the layer it edits.
class TLayerLink : public TWarstwaLinkI {
 public:
  // Holds only a reference, so the dialog using the link must be gone before the layer is freed;
  // EditHeader resets the dialog first when it deletes the layer.
  explicit TLayerLink(TWarstwa& layer) : layer_(layer) {}
  std::string LayerName() const override { return layer_.Name; }
  bool AddSublayer() override { return layer_.AddSublayer() != 0; }

 private:
  TWarstwa& layer_;
};

}  // namespace

// The cancel check the cached statistics keep: it forwards to the caller's
// cancel window only while the statistics are being read.
class TWarstwa::TStatisticsCancel : public ICancelCheck {
 public:
  // Null except while GetFileStatistics reads. The cached list outlives that call, but the
  // caller's cancel window need not, so the list is given this forwarder instead of the window.
  ICancelCheck* Target = nullptr;
  void CheckCanceled() override {
    if (Target != nullptr) Target->CheckCanceled();
  }
};

// --- TWarstwa ----------------------------------------------------------------

TWarstwa::TWarstwa(TLayerStore* Store, TWarstwaFile* Handle, const std::string& Name)
    : TGrupaWarstw(NameFromText(Name)), statisticsCancel_(std::make_unique<TStatisticsCancel>()) {
  this->Store = Store;
  FileHandle = Handle;
}

// For a layer whose file has just been created: sublayer 0 is made from scratch, without a stored
// header, and the layer is shown at once.
TWarstwa::TWarstwa(TLayerStore* Store, TWarstwaFile* Handle, const TMainWarstwaHeader& Header,
                   const std::string& Name, TRealCanvas* ViewCanvas)
    : TWarstwa(Store, Handle, Name) {
  Description = Header.Description;
  // Only the low two bits count, so a stored 5 becomes 1, a line layer.
  Kind = static_cast<std::uint8_t>(Header.Kind & 3);
  AddChild(NewSublayer(Kind == 1, Store, Handle, 0, ViewCanvas));
  SetVisible(true);
}

// Builds the node and its sublayers from the stored headers without loading any objects. If one
// header fails, the file is closed and the half-built layer is freed with the exception.
std::unique_ptr<TWarstwa> TWarstwa::CreateFromHeader(TLayerStore* Store, const TAllWarstwaHeader& Entry,
                                                     TRealCanvas* ViewCanvas) {
  if (Store == nullptr || Entry.File == nullptr) throw EInternalError("TWarstwa.CreateFromHeader");
  std::unique_ptr<TWarstwa> layer(new TWarstwa(Store, Entry.File, Entry.Name));
  layer->Description = Entry.Description;
  layer->Kind = Entry.Kind;
  layer->LayerNumber = Entry.LayerNumber;

  // The open asks for write access and reports in mode what it got. The answer is kept in
  // fileReadOnly_ as well as in the flag, because Unload needs it to set the flag again.
  std::uint8_t mode = kOpenWriteIfPossible;
  DBInt::OpenWarstwa2(*Store, Entry.File, mode);
  const bool readOnly = mode == kOpenRead;
  layer->fileReadOnly_ = readOnly;
  if (readOnly) layer->SetFlag(kNodeReadOnly);
  WithOpenFile(*Store, Entry.File, [&] {
    // Highest is an index and not a count, so the bound is inclusive: 0 gives one sublayer, 3
    // gives four.
    for (int n = 0; n <= Entry.Highest; ++n) {
      std::unique_ptr<TPodwarstwa> sublayer;
      try {
        sublayer = SublayerFromHeader(layer->Kind == 1, Store, Entry.File, n, ViewCanvas);
      } catch (const EDBWarstwaError&) {
        // The suffix names the layer and sublayer, as the error alone may not tell which of many
        // headers was bad.
        RethrowWithSuffix(" Warstwa:" + layer->Name + ", Podwarstwa:" + std::to_string(n));
      }
      if (readOnly) sublayer->SetFlag(kNodeReadOnly);
      layer->AddChild(std::move(sublayer));
    }
  });

  bool anyVisible = false;
  for (int i = 0; i < layer->GetCount(); ++i) anyVisible = anyVisible || layer->GetItem(i)->IsVisible();
  // One visible sublayer is enough to make the layer visible. The qualified call runs exactly the
  // TWarstwaImp version and no override of it.
  if (anyVisible) layer->TWarstwaImp::SetVisible(true);
  return layer;
}

// Defined here because unique_ptr can only delete TStatisticsCancel where that class is complete.
TWarstwa::~TWarstwa() = default;

// An empty text becomes "-" and spaces become underscores, so "A B" is stored as "A_B".
std::string TWarstwa::NameFromText(const std::string& Text) {
  if (Text.empty()) return "-";
  std::string name = Text;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

// Returns null for an index out of range, which callers use to detect a missing sublayer. The
// static_cast relies on a layer having only TPodwarstwa children, so nothing else may be added to
// it.
TPodwarstwa* TWarstwa::Sublayer(int Index) const {
  return Index >= 0 && Index < GetCount() ? static_cast<TPodwarstwa*>(GetItem(Index)) : nullptr;
}

std::uint32_t TWarstwa::GetColor() const {
  const TPodwarstwa* first = Sublayer(0);
  return first != nullptr ? first->GetColor() : kNoSublayersColour;
}

void TWarstwa::ShowInfo(TLayerInfo& Panel) {
  // The first sublayer fills the panel first, and the layer then overwrites the fields it answers
  // for itself. An empty description leaves the sublayer's full name in place.
  if (TPodwarstwa* first = Sublayer(0)) first->ShowInfo(Panel);
  if (!Description.empty()) Panel.FullName = Description;
  Panel.EditEnabled = !IsReadOnly();
  Panel.I2c = "Ilość podwarstw";
  Panel.I2v = std::to_string(GetCount());
  Panel.TransformEnabled = TransformAllowed();
}

int TWarstwa::GetImageIndex() const {
  // Text layers use images 1 to 4 and line layers 5 to 8. A line layer that is loaded and visible
  // gets 5 + 2 + 1 = 8, a text layer that is neither gets 1.
  return (Kind == 1 ? 5 : 1) + 2 * (IsLoaded() ? 1 : 0) + (IsVisible() ? 1 : 0);
}

std::uint32_t TWarstwa::GetTypeMaskEx() {
  std::uint32_t mask;
  if (NodeState.GetFlag0()) {
    TPodwarstwa* first = Sublayer(0);
    mask = (first != nullptr ? first->GetTypeMaskEx() : 0) | kMaskTicked;
  } else {
    mask = TGrupaWarstw::GetTypeMaskEx();
  }
  // The mask came from the sublayers or the group, so its level bits are replaced; otherwise the
  // layer would pass for a node of another level.
  return (mask & ~kMaskLevel) | kMaskLayer;
}

std::uint32_t TWarstwa::GetTypeMask() {
  TPodwarstwa* first = Sublayer(0);
  std::uint32_t mask = first != nullptr ? first->GetTypeMask() : 0;
  if (LayerNumber != 0) mask |= kMaskNumbered;
  return (mask & ~kMaskLevel) | kMaskLayer;
}

// Opens the file and adds nodes for sublayers the file has gained since the tree was built. On
// return the file is open and the caller must close it; on an exception it is already closed.
// Nodes are only added here, never removed.
void TWarstwa::OpenAndSync(bool ReadOnly) {
  if (Store == nullptr || FileHandle == nullptr) throw EInternalError("TWarstwa.OpenAndSync");
  DBInt::OpenWarstwa(*Store, FileHandle, ReadOnly);
  try {
    TMainWarstwaHeader header;
    Store->ReadWarstwaHeader(FileHandle, header);
    TPodwarstwa* first = Sublayer(0);
    // The class of the existing first sublayer decides, and Kind is used only when the layer has
    // no children, so a layer does not mix line and text sublayers.
    const bool line = first != nullptr ? dynamic_cast<TPodwarstwaLiniowa*>(first) != nullptr : Kind == 1;
    TRealCanvas* canvas = first != nullptr ? first->ViewCanvas : nullptr;
    // Starts at the first number without a node: with 2 children and Highest 3, sublayers 2 and 3
    // are added.
    for (int n = GetCount(); n <= header.Highest && n < kMaxSublayers; ++n) {
      std::unique_ptr<TPodwarstwa> sublayer = SublayerFromHeader(line, Store, FileHandle, n, canvas);
      // A sublayer joining a read-only or historical layer is so as well.
      sublayer->SetFlag(static_cast<std::uint16_t>(Flags() & (kNodeReadOnly | kNodeHistorical)));
      AddChild(std::move(sublayer));
    }
  } catch (...) {
    // The caller would otherwise go on with a closed file and fail later as
    // for a file never opened: close it and let the real error through.
    CloseQuietly(*Store, FileHandle);
    throw;
  }
}

void TWarstwa::AddRecordToSublayer(const ObjectSaveRecord& Rec) {
  // A record naming a sublayer the layer lacks goes to sublayer 0.
  TPodwarstwa* sublayer = Sublayer(Rec.GetSublayer());
  if (sublayer == nullptr) sublayer = Sublayer(0);
  if (sublayer == nullptr) throw EInternalError("TWarstwa.AddRecordToSublayer: warstwa bez podwarstw");
  sublayer->AddFromRecord(Rec);
}

void TWarstwa::MarkSublayersLoaded() {
  for (int i = 0; i < GetCount(); ++i) Sublayer(i)->MarkLoaded();
}

// The order matters: the layer's extent is worked out from its children before the owner extends
// its own by it. kNodeWalkDone makes a second Load in the same walk return at once.
void TWarstwa::FinishLoad() {
  SetFlag(kNodeLoaded);
  RecalcExtentFromChildren();
  UpdateShownFlag();
  SetFlag(kNodeWalkDone);
  if (Owner != nullptr) Owner->ExtendExtent(*this);
}

void TWarstwa::Load(TWarQuery* Filter, TCancel* Cancel) {
  // During a walk over the tree a layer is handled once; outside a walk the done mark is ignored
  // and the layer can be loaded again.
  if (HasFlag(kNodeWalking) && HasFlag(kNodeWalkDone)) return;
  if (Cancel != nullptr) Cancel->SetMessage(Name);
  // A null Filter gives a null cast, so a whole load skips this. The flags are set before the file
  // is opened, so sublayers that OpenAndSync adds take them over too.
  if (dynamic_cast<TStanNaDzienQuery*>(Filter) != nullptr) {
    SetFlag(kNodeHistorical | kNodeReadOnly);
    for (int i = 0; i < GetCount(); ++i) Sublayer(i)->SetFlag(kNodeHistorical | kNodeReadOnly);
  }
  if (Filter == nullptr) {
    // A whole load: the steps a set's open takes on several threads, here
    // one after another.
    BeginWholeLoad();
    ReadWholeLoad(Cancel);
    EndWholeLoad();
    return;
  }
  SelectSymbols();
  // The first call seeks the first record matching the filter, and later calls go on from that
  // seek.
  ReadIntoSublayers(Cancel, true, [&](ObjectSaveRecord& rec, bool first) {
    return first ? DBInt::SeekRecord(*Store, FileHandle, Filter, rec)
                 : DBInt::ReadRecordAtSeek(*Store, FileHandle, rec);
  });
  FinishLoad();
}

// Reserves list space from the live counts in the sublayer headers. It is only an estimate to save
// regrowing, so an unreadable header is passed over.
void TWarstwa::ReserveForWholeLoad() {
  const std::int64_t recordSize = FileHandle->RecordSize();
  const std::int64_t fileSize = platform::FileSizeByName(FileHandle->Path());
  if (recordSize <= 0 || fileSize <= 0) return;
  // The file's size limits the total, so a damaged count cannot ask for huge memory. A file of
  // 10000 bytes with records of 100 has room for 100: live counts of 70 and 50 reserve 70 and 30.
  std::int64_t room = fileSize / recordSize;
  for (int i = 0; i < GetCount() && room > 0; ++i) {
    TWarstwaHeader header;
    try {
      Store->ReadPodwarstwaHeader(FileHandle, i, header);
    } catch (const EDBError&) {
      continue;
    }
    if (header.Live <= 0) continue;
    const std::int64_t n = std::min<std::int64_t>(header.Live, room);
    room -= n;
    TPodwarstwa* sublayer = Sublayer(i);
    if (sublayer->Objects() == nullptr || sublayer->Objects()->Count() == 0)
      sublayer->ReserveObjects(static_cast<int>(n));
  }
}

void TWarstwa::LoadInWindow(const TRealRect& Window, TCancel* Cancel) {
  if (HasFlag(kNodeWalking) && HasFlag(kNodeWalkDone)) return;
  SetVisible(true);
  if (Cancel != nullptr) Cancel->SetMessage(Name);
  SelectSymbols();
  const TLayerRect rect{Window.Left, Window.Top, Window.Right, Window.Bottom};
  // Works like the filtered load, but the store picks the records by rectangle, and the sublayers
  // are marked loaded only after the file is closed.
  ReadIntoSublayers(Cancel, false, [&](ObjectSaveRecord& rec, bool first) {
    return first ? DBInt::SeekFirst(*Store, FileHandle, rect, rec) : DBInt::ReadNext(*Store, FileHandle, rec);
  });
  FinishLoad();
}

// Adds up the live counts of the sublayer headers. A header that cannot be read, or a count that
// is not positive, adds nothing and does not stop the sum.
std::int64_t TWarstwa::StoredLiveRecords() {
  std::int64_t live = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TWarstwaHeader header;
    try {
      Store->ReadPodwarstwaHeader(FileHandle, i, header);
    } catch (const EDBError&) {
      continue;
    }
    if (header.Live > 0) live += header.Live;
  }
  return live;
}

// ReadRecords does not throw but keeps its error in run, so FinishReading is reached whenever the
// open succeeded and the file gets closed. A null Expected turns off the check for missing
// objects.
void TWarstwa::ReadIntoSublayers(TCancel* Cancel, bool MarkBeforeClose,
                                 const std::function<int(ObjectSaveRecord&, bool)>& Read,
                                 const std::int64_t* Expected) {
  OpenForReading();
  TReadRun run;
  ReadRecords(Cancel, Read, run);
  FinishReading(MarkBeforeClose, run, Expected);
}

void TWarstwa::OpenForReading() {
  OpenAndSync(IsReadOnly());
  // Set only after the open succeeded, so a failed open leaves no flag behind. The damage text is
  // cleared so that it describes the latest reading alone.
  SetFlag(kNodeFileOpen);
  loadDamage_.clear();
}

void TWarstwa::ReadRecords(TCancel* Cancel, const std::function<int(ObjectSaveRecord&, bool)>& Read,
                           TReadRun& Run) noexcept {
  // Records the layer cannot hold (a damaged file: coordinates that are no
  // number or far off the Earth, a kind without a class, a text longer than
  // its field) are passed over: one of them must neither end the reading nor
  // stretch the extent of the whole set.
  const bool line = Kind == 1;
  try {
    TCancelPoll cancel(Cancel);
    ObjectSaveRecord rec;
    int rc = Read(rec, true);
    // The cancel check comes after a record is read and before it is added, so the record in hand
    // at a cancel is dropped. The loop also ends on any code other than kDBOk, and Canceled then
    // keeps the answer of the previous check.
    for (; rc == kDBOk && !(Run.Canceled = cancel.Canceled()); rc = Read(rec, false)) {
      if (!RecordFitsLayer(rec, line)) {
        ++Run.Damaged;
        continue;
      }
      AddRecordToSublayer(rec);
      ++Run.Accepted;
    }
    // A scan ends with kDBEnd; kDBNothing is a read error in the file.
    Run.ReadError = rc == kDBNothing;
  } catch (...) {
    // Kept for FinishReading to raise, after which the sublayers are still marked and the file
    // closed.
    Run.Error = std::current_exception();
  }
}

void TWarstwa::FinishReading(bool MarkBeforeClose, TReadRun& Run, const std::int64_t* Expected) {
  // What was read stays and is marked loaded, whether the reading ends, is
  // cancelled or fails; the file is closed in every case.
  try {
    // The inner try sees to the marking that must come before the close, the outer one to the
    // close itself, so both happen in the requested order when an error passes through.
    try {
      if (Run.Error) std::rethrow_exception(Run.Error);
      // Adds the records refused by ReadRecords to those the file handle has counted as damaged
      // itself.
      const std::int64_t damaged = Run.Damaged + FileHandle->DamagedRecords();
      std::string what;
      const auto add = [&what](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
      if (damaged > 0) add("pominięte uszkodzone rekordy: " + std::to_string(damaged));
      if (Run.ReadError)
        add("odczyt przerwany błędem po " + std::to_string(Run.Accepted) + " obiektach");
      else if (!Run.Canceled && Expected != nullptr && *Expected > Run.Accepted + damaged)
        add("wczytane obiekty: " + std::to_string(Run.Accepted) + " z " + std::to_string(*Expected) +
            " zapisanych w nagłówkach podwarstw");
      if (!what.empty())
        loadDamage_ = "Plik " + ShownPath(FileHandle->Path()) + " (warstwa " + Name + "): " + what;
    } catch (...) {
      if (MarkBeforeClose) MarkSublayersLoaded();
      throw;
    }
    if (MarkBeforeClose) MarkSublayersLoaded();
  } catch (...) {
    CloseQuietly(*Store, FileHandle);
    ClearFlag(kNodeFileOpen);
    if (!MarkBeforeClose) MarkSublayersLoaded();
    throw;
  }
  // A separate try, so a failing close is not tried again by the handler above. The flag is
  // cleared and the sublayers are marked loaded before the error goes on.
  try {
    DBInt::CloseWarstwa(*Store, FileHandle);
  } catch (...) {
    ClearFlag(kNodeFileOpen);
    if (!MarkBeforeClose) MarkSublayersLoaded();
    throw;
  }
  ClearFlag(kNodeFileOpen);
  if (!MarkBeforeClose) MarkSublayersLoaded();
}

void TWarstwa::Unload() {
  TGrupaWarstw::Unload();
  // Dropping a historical state makes the layer writable again, but not a
  // layer whose file could only be opened read-only.
  if (fileReadOnly_) {
    SetFlag(kNodeReadOnly);
    for (int i = 0; i < GetCount(); ++i) Sublayer(i)->SetFlag(kNodeReadOnly);
  }
}

// A layer without a number has nothing to offer here. The hit is cleared, not just left, so the
// caller does not take an old hit for a result.
void TWarstwa::SearchNumbered(TDoSearch& S, TSearchHit& Hit) {
  if (LayerNumber == 0) {
    ClearSearchHit(Hit);
    return;
  }
  Search(S, Hit);
}

void TWarstwa::FindByRecordNumber(std::int32_t LayerNumber, std::uint32_t Record, TSearchHit& Hit) {
  // The parameter hides the field of the same name, so the field needs this->.
  if (LayerNumber != this->LayerNumber) {
    ClearSearchHit(Hit);
    return;
  }
  TGrupaWarstw::FindByRecordNumber(LayerNumber, Record, Hit);
}

void TWarstwa::FetchObject(std::int32_t LayerNumber, std::uint32_t Record, TSearchHit& Hit) {
  if (LayerNumber != this->LayerNumber) {
    ClearSearchHit(Hit);
    return;
  }
  TGrupaWarstw::FindByRecordNumber(LayerNumber, Record, Hit);
  // An object already in memory is preferred; the file is opened only when the search there found
  // nothing.
  if (Hit.Sublayer != nullptr) return;

  OpenAndSync(true);
  SetFlag(kNodeFileOpen);
  try {
    WithOpenFile(*Store, FileHandle, [&] {
      ObjectSaveRecord rec;
      // This return leaves only the lambda: WithOpenFile still closes the file, the flag is
      // cleared below, and the hit stays without a sublayer, which means not found.
      if (DBInt::ReadRecordAt(*Store, FileHandle, Record, rec) != kDBOk) return;
      TPodwarstwa* sublayer = Sublayer(rec.GetSublayer());
      if (sublayer == nullptr) sublayer = Sublayer(0);
      if (sublayer == nullptr) return;
      // Nothing holds the object: the hit owns it until ClearSearchHit.
      std::unique_ptr<TEGraphObj> obj = sublayer->CreateObjectFromRecord(rec);
      if (obj == nullptr) return;
      Hit.Object = obj.release();
      Hit.Sublayer = sublayer;
      Hit.TypeMask = sublayer->GetTypeMask();
    });
  } catch (...) {
    ClearFlag(kNodeFileOpen);
    throw;
  }
  ClearFlag(kNodeFileOpen);
}

TWarstwaOgolna* TWarstwa::FindByNumber(std::int32_t LayerNumber) {
  return LayerNumber == this->LayerNumber ? this : nullptr;
}

void TWarstwa::GetObjectValue(std::int32_t LayerNumber, std::uint32_t Record, TObjectValueResult& Value) {
  // Set first, so each early return reports that nothing was found.
  Value.Found = false;
  if (LayerNumber != this->LayerNumber) return;
  for (int i = 0; i < GetCount(); ++i) {
    TSearchHit hit;
    Sublayer(i)->FindByRecordNumber(LayerNumber, Record, hit);
    if (hit.Object != nullptr) {
      // The value has to be taken before ClearSearchHit, which may free the object.
      Value.Value = hit.Object->GetValue();
      Value.Found = true;
      ClearSearchHit(hit);
      return;
    }
    ClearSearchHit(hit);
  }
  // Not loaded: the first sublayer reads the record from the file.
  if (TPodwarstwa* first = Sublayer(0)) first->GetObjectValue(LayerNumber, Record, Value);
}

int TWarstwa::EditHeader(int Mode) {
  // A read-only layer refuses editing before any file is opened or dialog shown.
  if (IsReadOnly()) return 0;

  TMainWarstwaHeader header;
  OpenAndSync(true);
  // The header is read and the file closed before the dialog shows, so the file is not held open
  // while the user types. The fields the dialog does not change are written back from this copy.
  WithOpenFile(*Store, FileHandle, [&] { Store->ReadWarstwaHeader(FileHandle, header); });

  TLayerLink link(*this);
  auto dialog = platform::MakeForm<TChangeWarstwaHeader>();
  dialog->Warstwa = &link;
  dialog->FullName->SetText(header.Description);
  dialog->Name->SetText(Name);
  dialog->NewPodw->SetEnabled(!IsReadOnly() && GetCount() < kMaxSublayers);

  switch (dialog->ShowModal()) {
    case platform::mrOk: {
      const std::string typed = dialog->Name->Text();
      if (typed != Name) {
        // The store renames first: if it raises, the node and its tree item keep the old name.
        Store->RenameWarstwa(FileHandle, typed);
        Name = typed;
        if (platform::TTreeNode* item = GetTreeNode()) item->SetText(Name);
      }
      Description = dialog->FullName->Text();
      header.Description = Description;
      OpenAndSync(false);
      WithOpenFile(*Store, FileHandle, [&] {
        // Taken from the child count at the time of writing, since the dialog can have added
        // sublayers after the header was read: with 4 children it stores 3.
        header.Highest = static_cast<std::uint8_t>(GetCount() - 1);
        Store->WriteWarstwaHeader(FileHandle, header);
      });
      DropStatistics();
      return 1;
    }
    case TChangeWarstwaHeader::kDeleteLayer: {
      if (IsActive()) throw EWarstwaError("Próba usunięcia aktywnej warstwy");
      if (Owner == nullptr) throw EInternalError("TWarstwa.EditHeader: Owner=nil");
      // The store deletes first, so a failure here leaves the node in the tree.
      Store->DeleteWarstwa(FileHandle);
      // The file and its handle are gone; the node frees itself and from
      // here nothing of it may be touched. The view redraws everything.
      dialog.reset();
      // Copied to a local because the next line destroys this node, and Owner with it.
      TGrupaWarstw* owner = Owner;
      owner->RemoveChild(this).reset();
      owner->RecalcVisibility();
      owner->RecalcExtent();
      return kRedrawAll;
    }
    case TChangeWarstwaHeader::kDeleteLastSublayer: {
      TPodwarstwa* last = Sublayer(GetCount() - 1);
      if (last == nullptr) return 0;
      if (last->IsActive()) throw EWarstwaError("Próba usunięcia aktywnej podwarstwy");
      // A plain open and not OpenAndSync, which could append new nodes, so that last would no
      // longer be the last child.
      DBInt::OpenWarstwa(*Store, FileHandle, false);
      WithOpenFile(*Store, FileHandle, [&] { Store->DeleteLastPodwarstwa(FileHandle); });
      // The node goes only after the file has lost its sublayer, so an error above leaves the tree
      // unchanged.
      RemoveChild(last).reset();
      RecalcExtent();
      DropStatistics();
      return kRedrawNode;
    }
    default:
      return 0;
  }
}

void TWarstwa::UpdateIndex(TCancel* Cancel) { DBInt::UpdateIndex(*Store, FileHandle, Cancel); }

void TWarstwa::DeleteOldArch(std::uint32_t Date, TCancel* Cancel) {
  if (HasFlag(kNodeWalking) && HasFlag(kNodeWalkDone)) return;
  OpenAndSync(IsReadOnly());
  WithOpenFile(*Store, FileHandle, [&] {
    DBInt::DeleteOldArch(*Store, FileHandle, Date, Cancel);
    // Set inside the body, after the deletion, so a layer whose deletion failed is not taken as
    // done in this walk.
    SetFlag(kNodeWalkDone);
  });
  DropStatistics();
}

std::string TWarstwa::GetPrefixedName() const { return (Kind == 1 ? "l-" : "t-") + Name; }

void TWarstwa::Describe(std::string& Out, std::uint8_t Option) {
  Out += "\n";
  Out += std::string("Warstwa ") + (Kind == 1 ? "liniowa : " : "tekstowa: ") + PadRight(Name, 12) + " " +
         Description + "\n";
  TGrupaWarstw::Describe(Out, Option);
}

void TWarstwa::Transform(const TAffineMatrix& M, const std::string& Target, TCancel* Cancel) {
  if (Target.empty()) throw EInternalError("TWarstwa.Transform");
  if (Cancel != nullptr) {
    // ECanceled is let through here, so it also ends the catalogue's loop over its layers.
    Cancel->CheckCanceled();
    Cancel->SetMessage(Name);
  }
  const TAffineMatrix copy = M;
  DBInt::TransformWarstwa(*Store, FileHandle, copy, Target, Cancel);
}

// Clears any done mark left from before, or the walk's guards would skip this layer. EndWalk
// clears it again so that the next operation starts fresh.
void TWarstwa::BeginWalk() { ClearFlag(kNodeWalkDone); }

void TWarstwa::EndWalk() { ClearFlag(kNodeWalkDone); }

// Returns 0 when the dialog gave nothing; the new node is then freed and the tree is unchanged.
// The node's number is the current child count, so it equals the index it gets on joining.
int TWarstwa::AddSublayer() {
  TPodwarstwa* first = Sublayer(0);
  const bool line = first != nullptr ? dynamic_cast<TPodwarstwaLiniowa*>(first) != nullptr : Kind == 1;
  std::unique_ptr<TPodwarstwa> sublayer =
      NewSublayer(line, Store, FileHandle, GetCount(), first != nullptr ? first->ViewCanvas : nullptr);
  // It reaches the file through the layer before it is a child.
  sublayer->Owner = this;
  int result;
  for (;;) {
    try {
      result = sublayer->EditHeader(0);
      break;
    } catch (const EDBWarstwaInvalidHIdx&) {
      // No free sublayer header slot: the file gets ten more and the
      // dialog runs again. A file at the slot limit raises from here.
      DBInt::AddPodwarstwaHeaderSpace(*Store, FileHandle, kSlotsStep);
    }
  }
  if (result == 0) return 0;
  // The temporary link served only the dialog; AddChild then takes the node in the ordinary way.
  sublayer->Owner = nullptr;
  AddChild(std::move(sublayer));
  DropStatistics();
  return result;
}

// Reads the statistics of the whole file once and answers later calls from that cache. The
// returned pointer is good only until DropStatistics, which runs after changes to the header, the
// sublayers or the records. An index out of range gives null.
const TDBStatystyka* TWarstwa::GetFileStatistics(int Sublayer, TCancel* Cancel) {
  if (!statistics_) {
    auto list = std::make_unique<TDBStatystykaList>(*statisticsCancel_);
    statisticsCancel_->Target = Cancel;
    try {
      OpenAndSync(true);
      WithOpenFile(*Store, FileHandle, [&] { Store->Statystyka(FileHandle, *list); });
    } catch (...) {
      statisticsCancel_->Target = nullptr;
      throw;
    }
    statisticsCancel_->Target = nullptr;
    // Stored only after a complete reading, so a cancelled or failed one leaves no partial cache
    // and the next call reads again.
    statistics_ = std::move(list);
  }
  if (Sublayer < 0 || Sublayer >= statistics_->Count()) return nullptr;
  return &statistics_->Item(Sublayer);
}

void TWarstwa::DropStatistics() { statistics_.reset(); }

bool TWarstwa::Clean(const std::string& Backup) {
  // Noted before Unload, which can change it, and returned so the caller knows whether the layer
  // was on view.
  const bool shown = IsShown();
  Unload();
  DBInt::CleanWarstwa(*Store, FileHandle, Backup);
  DropStatistics();
  return shown;
}

void TWarstwa::RefreshNumber() {
  const std::int32_t number = Store->GetWarstwaNumber(FileHandle);
  // Only 1 to 65535 fit the field, and anything else becomes 0, which means no number. Without the
  // check, 70000 would be cut to 4464 and name the wrong layer.
  LayerNumber = number > 0 && number <= 0xFFFF ? static_cast<std::uint16_t>(number) : 0;
}

// --- TKatalogWarstw ----------------------------------------------------------

TKatalogWarstw::TKatalogWarstw(TLayerStore* Store, const std::string& Name, const std::string* Catalogue,
                               const std::string& DatabaseId, const std::string& ObjectsConfig,
                               TRealCanvas* ViewCanvas)
    : TGrupaWarstw(Name),
      Catalogue(Catalogue),
      ViewCanvas(ViewCanvas),
      DatabaseId(DatabaseId),
      ObjectsConfig(ObjectsConfig) {
  // Store must be set before LoadSymbols, which returns at once without it. Catalogue is kept as a
  // pointer, so the string it points to must outlive this node.
  this->Store = Store;
  SetFlag(kNodeLoaded | kNodeVisible);
  LoadSymbols();
}

TKatalogWarstw::~TKatalogWarstw() {
  if (symbols_) {
    // The program-wide library must not keep pointing at a freed library.
    ForgetCatalogueLibrary(symbols_.get());
    symbols_.reset();
  }
}

void TKatalogWarstw::LoadSymbols() {
  if (Store == nullptr || Catalogue == nullptr) return;
  std::string fileName;
  Store->OpenSymbols(Catalogue, fileName);
  // With no symbol file the library held so far, if any, stays in use.
  if (fileName.empty()) return;
  // Directory and file name are joined as they stand, so the directory must already end with a
  // separator. The new library is built before the old one is let go, so a failure keeps the old
  // one.
  std::unique_ptr<TSymbolManager> symbols = TSymbolManager::CreateFromFile(*Catalogue + fileName);
  if (symbols_) ForgetCatalogueLibrary(symbols_.get());
  symbols_ = std::move(symbols);
  SymbolFileName = fileName;
}

std::string TKatalogWarstw::GetDirectory() const { return Catalogue != nullptr ? *Catalogue : std::string(); }

void TKatalogWarstw::UpdateLayers() {
  // The number lists are released before the layers ask the store for their numbers again.
  if (Store != nullptr) Store->ReleaseNumberLists();
  for (int i = 0; i < GetCount(); ++i)
    if (auto* layer = dynamic_cast<TWarstwa*>(GetItem(i))) layer->RefreshNumber();
}

void TKatalogWarstw::Draw(TRealCanvas& Canvas) {
  Canvas.PrepareOcclusion(this);
  TGrupaWarstw::Draw(Canvas);
}

void TKatalogWarstw::ShowInfo(TLayerInfo& Panel) {
  Panel.FullName = Name;
  Panel.I1c = "Ilość warstw";
  Panel.I1v = std::to_string(GetCount());
  if (symbols_) {
    Panel.I2c = "Symbole";
    Panel.I2v = SymbolFileName;
  }
  Panel.EditEnabled = true;
  Panel.TransformEnabled = TransformAllowed();
}

int TKatalogWarstw::GetImageIndex() const { return 9; }

std::uint32_t TKatalogWarstw::GetTypeMask() { return TGrupaWarstw::GetTypeMask() | kMaskCatalogue; }

std::uint32_t TKatalogWarstw::GetTypeMaskEx() { return TGrupaWarstw::GetTypeMaskEx() | kMaskCatalogue; }

// Adds the catalogue itself, not its layers, and only when at least one of them has a number. A
// catalogue already in the list is not added twice.
void TKatalogWarstw::CollectLayers(std::vector<TWarstwaOgolna*>& List) {
  if (Catalogue == nullptr) return;
  bool numbered = false;
  for (int i = 0; i < GetCount() && !numbered; ++i) {
    auto* layer = dynamic_cast<TWarstwa*>(GetItem(i));
    numbered = layer != nullptr && layer->LayerNumber != 0;
  }
  if (!numbered) return;
  for (TWarstwaOgolna* n : List)
    if (n == this) return;
  List.push_back(this);
}

// For a catalogue, editing means creating a new layer in it: the names already present are offered
// in the list, and the button pressed decides between line and text.
int TKatalogWarstw::EditHeader(int Mode) {
  auto dialog = platform::MakeForm<TNewWarstwa>();
  dialog->DirName->SetCaption(Name);
  for (int i = 0; i < GetCount(); ++i) dialog->Name->Items().Add(GetItem(i)->Name);

  TMainWarstwaHeader header;
  switch (dialog->ShowModal()) {
    case TNewWarstwa::kLineLayer:
      header.Kind = 1;
      break;
    case TNewWarstwa::kTextLayer:
      header.Kind = 0;
      break;
    default:
      return kRedrawNone;
  }
  header.Description = dialog->DlugaNazwa->Text();
  // Highest 0 means a single sublayer, which matches the sublayer 0 that the layer's constructor
  // makes.
  header.Highest = 0;
  header.Slots = kNewFileSlots;
  const std::string name = platform::UpperCase(dialog->Name->Text());

  if (Store == nullptr) throw EInternalError("TKatalogWarstw.EditHeader");
  TWarstwaFile* handle = Store->CreateWarstwa(Catalogue, name, header);
  if (handle == nullptr) throw EInternalError("TKatalogWarstw.EditHeader: katalog poza otwartymi bazami");
  auto layer = std::make_unique<TWarstwa>(Store, handle, header, name, ViewCanvas);
  // The plain pointer is taken before the move, as the unique_ptr is empty afterwards.
  TWarstwa* added = layer.get();
  AddChild(std::move(layer));
  dialog.reset();
  // The first sublayer is set up at once; its dialog cannot be cancelled.
  added->GetItem(0)->EditHeader(1);
  return kRedrawNode;
}

void TKatalogWarstw::Describe(std::string& Out, std::uint8_t Option) {
  Out += "\nKatalog: " + Name + "\n";
  TGrupaWarstw::Describe(Out, Option);
}

// A catalogue without symbols passes null, so the library of the catalogue selected before does
// not stay in force.
void TKatalogWarstw::SelectSymbols() { SymbolManager().SetCatalogueLibrary(symbols_.get()); }

void TKatalogWarstw::Transform(const TAffineMatrix& M, const std::string& Target, TCancel* Cancel) {
  // The layers are transformed one after another; an exception stops the loop, and the layers
  // before it stay done.
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->Transform(M, Target, Cancel);
}

void TKatalogWarstw::ChildActivated(bool B) {
  TGrupaWarstw::ChildActivated(B);
  if (B) SelectSymbols();
}

// --- TBazaWarstw -------------------------------------------------------------

TBazaWarstw::TBazaWarstw(const std::string& Name) : TGrupaWarstw(Name) { SetFlag(kNodeLoaded | kNodeVisible); }

int TBazaWarstw::GetImageIndex() const { return 10; }

platform::TTreeNode* TBazaWarstw::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  platform::TTreeNode* item = TGrupaWarstw::AddTreeNode(Items, Parent);
  // The root is opened as soon as its item exists, and CanCollapse then refuses to close it.
  if (item != nullptr) item->Expand(false);
  return item;
}

bool TBazaWarstw::CanCollapse() { return false; }

// --- Building a view's tree --------------------------------------------------

std::unique_ptr<TBazaWarstw> BuildLayerTree(TLayerStore& Store, TBaza* Database, const std::string& Name,
                                            TRealCanvas* ViewCanvas) {
  auto root = std::make_unique<TBazaWarstw>(Name);
  TAllWarstwaHeader entry;
  // The first call starts the listing and the later ones continue it with the same entry. Any code
  // other than kDBOk ends the loop.
  for (int rc = DBInt::GetWarstwyList(Store, entry, Database); rc == kDBOk;
       rc = DBInt::GetWzorceList(Store, entry, Database)) {
    TKatalogWarstw* catalogue = nullptr;
    for (int i = 0; i < root->GetCount() && catalogue == nullptr; ++i) {
      auto* c = dynamic_cast<TKatalogWarstw*>(root->GetItem(i));
      // Catalogues are matched by name, so entries with the same catalogue name share one node,
      // created at the first of them.
      if (c != nullptr && c->Name == entry.CatalogueName) catalogue = c;
    }
    if (catalogue == nullptr) {
      auto made = std::make_unique<TKatalogWarstw>(&Store, entry.CatalogueName, entry.Directory, entry.BaseId,
                                                   entry.ObjInterfKonf, ViewCanvas);
      catalogue = made.get();
      root->AddChild(std::move(made));
    }
    // An entry without a file still creates its catalogue, so a catalogue with no layers shows in
    // the tree. An exception while a layer is being built gives up the whole tree, which root
    // frees.
    if (entry.File != nullptr) catalogue->AddChild(TWarstwa::CreateFromHeader(&Store, entry, ViewCanvas));
  }
  return root;
}
