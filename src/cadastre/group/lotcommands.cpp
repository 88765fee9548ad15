// The menu commands of the parcels group: loading the parcels of a pointed
// rectangle, one batch-control line with its markers, and locking or
// releasing chosen points and parcels for this workstation.
//
// GUI thread only: the loaded lists are changed on that thread alone.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/load/loaderror.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/grobj.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/remote/batchfile.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

namespace lotcommands {

constexpr std::uint32_t kCancelDelay = 2000;
constexpr const char* kLoadingLots = "Ładowanie działek";
constexpr const char* kLoadingLayer = "Ładowanie warstwy";
constexpr const char* kMainBaseText = "Główna baza";
constexpr const char* kLockCaption = "Blokada";
constexpr const char* kErrorCaption = "Błąd";
// The lock service's code: this workstation's slot has no room left.
constexpr std::int32_t kTooManyLocks = 10006;
// The growth step of the lists of numbers held already.
constexpr std::int32_t kReportGrowth = 1000;

TLotsDB::TLockReport& InstalledReport() {
  static TLotsDB::TLockReport report;
  return report;
}

// The hourglass while the group loads; the default cursor again after it.
class THourGlass {
 public:
  THourGlass() { platform::Application().SetScreenCursor(platform::crHourGlass); }
  ~THourGlass() { Restore(); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
  void Restore() {
    if (shown_) platform::Application().SetScreenCursor(platform::crDefault);
    shown_ = false;
  }

 private:
  bool shown_ = true;
};

// The view that shows the group when it is a map view (the tests' groups
// may have a view of their own).
TTvView* MapViewOf(TLotsViewI& View) { return dynamic_cast<TTvView*>(&View); }

// What a lock command needs of its service: the all-or-nothing lock of
// record numbers, the number of a record and the service's error code.
struct TLockKind {
  std::int32_t Mode;
  const char* TooMany;
  const char* Held;
  std::function<bool(const TIntList&, TObjList&)> Lock;
  std::function<std::string(std::int32_t)> Number;
  std::function<std::int32_t()> Error;
};

void ShowLockError(const TLockKind& Kind, std::int32_t Error) {
  if (Error == kTooManyLocks)
    platform::MessageBox(Kind.TooMany, kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
  else
    SayLockServiceError(Error);
}

// Locks the numbers of Chosen. A call refused because some numbers are
// held already locks none of the others; those are then locked in one more
// call, and so on while further numbers turn out to be held meanwhile
// (each round leaves out at least one more, so the rounds end). The
// numbers held already go into Held, one entry per holder as the service
// reports them, and their conflicts into HeldBy (positions in Chosen, the
// holders in the service's order). False after a refused call with an
// error (shown).
bool LockChosen(const TLockKind& Kind, const TIntList& Chosen, std::vector<std::string>& Held, TObjList& HeldBy) {
  std::vector<std::int32_t> wanted;
  std::vector<std::int32_t> positions;  // of wanted's entries in Chosen
  wanted.reserve(static_cast<std::size_t>(Chosen.Count()));
  for (std::int32_t i = 0; i < Chosen.Count(); ++i) {
    wanted.push_back(Chosen.Get(i));
    positions.push_back(i);
  }
  while (!wanted.empty()) {
    TIntList request;
    for (std::int32_t recNo : wanted) request.Add(recNo);
    TObjList conflicts;
    conflicts.GrowStep = kReportGrowth;
    const bool locked = Kind.Lock(request, conflicts);
    if (Kind.Error() != 0) {
      ShowLockError(Kind, Kind.Error());
      return false;
    }
    if (locked || conflicts.Count() == 0) return true;
    std::set<std::int32_t> refused;
    for (std::int32_t i = 0; i < conflicts.Count(); ++i) {
      const auto& conflict = *conflicts.ItemAs<TErrorElem>(i);
      if (conflict.Index < 0 || static_cast<std::size_t>(conflict.Index) >= wanted.size()) continue;
      refused.insert(conflict.Index);
      Held.push_back(Kind.Number(wanted[static_cast<std::size_t>(conflict.Index)]));
      HeldBy.Add(std::make_unique<TErrorElem>(positions[static_cast<std::size_t>(conflict.Index)], conflict.ClientId));
    }
    // A refusal that names no position of the call cannot be narrowed.
    if (refused.empty()) return true;
    std::vector<std::int32_t> rest;
    std::vector<std::int32_t> restPositions;
    for (std::size_t i = 0; i < wanted.size(); ++i)
      if (refused.count(static_cast<std::int32_t>(i)) == 0) {
        rest.push_back(wanted[i]);
        restPositions.push_back(positions[i]);
      }
    wanted = std::move(rest);
    positions = std::move(restPositions);
  }
  return true;
}

}  // namespace lotcommands

// --- Loading by rectangle ----------------------------------------------------------------

bool TLotsDB::LoadAreaPicked(const TRealRect& Rect) {
  TLoadExtent extent;
  extent.MinX = std::min(Rect.Left, Rect.Right);
  extent.MaxX = std::max(Rect.Left, Rect.Right);
  extent.MinY = std::min(Rect.Top, Rect.Bottom);
  extent.MaxY = std::max(Rect.Top, Rect.Bottom);
  lotcommands::THourGlass hourGlass;
  TCancel cancel(lotcommands::kCancelDelay, lotcommands::kLoadingLots);
  cancel.SetMessage(lotcommands::kMainBaseText);
  LoadHow(kHowRegion, &extent, &cancel);
  hourGlass.Restore();
  FinishAreaLoad();
  return true;
}

void TLotsDB::FinishAreaLoad() {
  if (HasLists() && GetLoadError() != 0) {
    const std::int32_t error = GetLoadError();
    ReportLoadError();
    if (error > 0) LoadHow(kHowRemoveAll, nullptr, nullptr);
  }
  if (Owner != nullptr) Owner->ExtendExtent(*this);
  view_.QueueRedraw(this);
  if (numberTextLayer_ != nullptr) view_.QueueRedraw(numberTextLayer_);
}

// --- Batch control -----------------------------------------------------------------------

TLotsDBI::TBatchLoad TLotsDB::LoadBatchLine(const TBatchLine& Line, bool Neighbours, bool& Mark,
                                             TBatchExtent& Extent, std::string& Message) {
  if (!HasLists()) {
    Message = LoadErrorMessage(service_->ErrorCode, service_->LastMessage).Text;
    return TBatchLoad::Failed;
  }
  const bool isLot = Line.Kind == TBatchItemKind::Parcel;
  // The caller shows what goes wrong, with its own question whether to go
  // on: the service's boxes stay off, also when the load raises.
  struct TQuiet {
    TDataBaseService& Service;
    bool Was;
    ~TQuiet() { Service.ShowMessages = Was; }
  } quiet{*service_, service_->ShowMessages};
  service_->ShowMessages = false;
  service_->LastMessage.clear();
  bool analysis = analysis_;
  std::unique_ptr<TCancel> none;
  const int result =
      service_->SelectAndLoad(*loadedLots_, *loadedPoints_, *loadedConnections_, *chosenLots_, *chosenPoints_,
                              kModeLayer, analysis, TLoadArg(TLoadName{isLot, isLot && Neighbours, Line.Number}),
                              kHowName, none);
  if (!isLot) pointsOnlyExtent_[0] = true;
  TTvView* view = lotcommands::MapViewOf(view_);
  if (result == 0 && Mark && isLot && view != nullptr) {
    // The parcel of that number loaded last: the neighbours came with it.
    for (std::int32_t i = loadedLots_->Count() - 1; i >= 0; --i) {
      const TMLot& lot = *loadedLots_->ItemAs<TMLot>(i);
      if (lot.Number != Line.Number) continue;
      view->AddToLastViewMarker(lot.X, lot.Y);
      break;
    }
  }
  if (service_->ErrorCode != 0) {
    Message = LoadErrorMessage(service_->ErrorCode, service_->LastMessage).Text;
    if (service_->ErrorCode > 0) LoadHow(kHowRemoveAll, nullptr, nullptr);
    return TBatchLoad::Failed;
  }
  if (Owner != nullptr) Owner->ExtendExtent(*this);
  if (result == 0) return TBatchLoad::Loaded;

  // Not in the base: a parcel may still be written as a text of the number
  // text layer.
  if (isLot && numberTextLayer_ != nullptr && view != nullptr) {
    if (!numberTextLayer_->IsLoaded()) {
      TCancel cancel(lotcommands::kCancelDelay, lotcommands::kLoadingLayer);
      cancel.SetMessage(numberTextLayer_->Name);
      numberTextLayer_->Load(nullptr, &cancel);
    }
    TSearchHit hit;
    TSearchHitGuard guard(hit);
    view->SearchTextPattern(Line.Number, *numberTextLayer_, hit);
    if (hit.Sublayer != nullptr && hit.Object != nullptr) {
      if (!Mark) {
        view->ClearLastViewMarker();
        Mark = true;
      }
      const TRealPoint at = hit.Object->GetStartPoint();
      view->AddToLastViewMarker(at.X, at.Y);
      Extent.Include(at.X, at.Y);
      return TBatchLoad::Loaded;
    }
  }
  Message = service_->LastMessage;
  return TBatchLoad::NotFound;
}

void TLotsDB::ExtendOwnerExtent() {
  if (Owner != nullptr) Owner->ExtendExtent(*this);
}

void TLotsDB::ClearMarkers() {
  if (TTvView* view = lotcommands::MapViewOf(view_)) view->ClearLastViewMarker();
}

void TLotsDB::RefreshMarkers() {
  if (TTvView* view = lotcommands::MapViewOf(view_)) view->ShowLastViewMarker();
}

// --- Locks -------------------------------------------------------------------------------

void TLotsDB::SetLockReport(TLockReport Report) { lotcommands::InstalledReport() = std::move(Report); }

void TLotsDB::ReportLocks(const std::string& Message, const std::vector<std::string>& Numbers,
                          const TObjList& Conflicts) {
  if (const TLockReport& report = lotcommands::InstalledReport()) {
    report(Message, Numbers, Conflicts);
    return;
  }
  std::string text = Message;
  for (const std::string& number : Numbers) text += "\n" + number;
  platform::MessageBox(text, lotcommands::kLockCaption, platform::MB_OK | platform::MB_ICONWARNING);
}

namespace lotcommands {

// The selection window in Kind's choice mode, then the chosen records
// locked and the numbers held already reported.
void RunLockCommand(TDataBaseService& Service, TObjList& Lots, TObjList& Points, TObjList& Connections,
                    TIntList& ChosenLots, TIntList& ChosenPoints, bool& Analysis, const TLockKind& Kind) {
  std::unique_ptr<TCancel> none;
  const int answer = Service.SelectAndLoad(Lots, Points, Connections, ChosenLots, ChosenPoints, Kind.Mode, Analysis,
                                           TLoadArg(), kHowWindow, none);
  if (answer != platform::mrOk || Service.ErrorCode != 0) return;
  const TIntList& chosen = Kind.Mode == kModePointChoice ? ChosenPoints : ChosenLots;
  std::vector<std::string> held;
  TObjList heldBy;
  heldBy.GrowStep = kReportGrowth;
  LockChosen(Kind, chosen, held, heldBy);
  if (!held.empty()) TLotsDB::ReportLocks(std::to_string(held.size()) + Kind.Held, held, heldBy);
}

}  // namespace lotcommands

void TLotsDB::LockPoints() {
  if (!HasLists()) return;
  TPointsService& points = *points_;
  const lotcommands::TLockKind kind{
      kModePointChoice,
      "Zbyt dużo punktów do zablokowania",
      " punktów było już wcześniej zablokowane",
      [&points](const TIntList& RecNos, TObjList& Conflicts) { return points.LockPointsByRecNo(RecNos, Conflicts); },
      [&points](std::int32_t RecNo) { return points.ReadPointNumber(RecNo); },
      [&points] { return points.Error; }};
  bool analysis = analysis_;
  lotcommands::RunLockCommand(*service_, *loadedLots_, *loadedPoints_, *loadedConnections_, *chosenLots_,
                              *chosenPoints_, analysis, kind);
}

void TLotsDB::LockLots() {
  if (!HasLists()) return;
  TLotsService& lots = *lots_;
  const lotcommands::TLockKind kind{
      kModeLotChoice,
      "Zbyt dużo działek do zablokowania",
      " działek było już wcześniej zablokowane",
      [&lots](const TIntList& RecNos, TObjList& Conflicts) { return lots.LockLotsByRecNo(RecNos, Conflicts); },
      [&lots](std::int32_t RecNo) { return lots.ReadLotNumber(RecNo); },
      [&lots] { return lots.Error; }};
  bool analysis = analysis_;
  lotcommands::RunLockCommand(*service_, *loadedLots_, *loadedPoints_, *loadedConnections_, *chosenLots_,
                              *chosenPoints_, analysis, kind);
}

void TLotsDB::UnlockPoints() {
  if (!points_->UnlockAllPoints()) SayUnlockServiceError(points_->Error);
}

void TLotsDB::UnlockLots() {
  if (!lots_->UnlockAllLots()) SayUnlockServiceError(lots_->Error);
}

void TLotsDB::LoadInArea(const TLoadExtent& Extent, bool ControlOnly, TCancel& Cancel) {
  LoadHow(ControlOnly ? kHowControlNetwork : kHowRegion, &Extent, &Cancel);
  if (ControlOnly) SetControlNetworkRead(true);
  FinishAreaLoad();
}
