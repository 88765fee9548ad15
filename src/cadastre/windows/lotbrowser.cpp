/*
 * Feeds a grid with parcel rows and carries out the search, edit and delete the user asks for on
 * the current one. The manager turns each request for a row into a query on the parcels service
 * and hands the answer back encoded in one record buffer, which the other overrides decode again.
 * An edit holds the lock on the old number across repeated tries, and each write of a new number
 * goes through the guard. The window builds the grid first, then the manager on it, then the
 * navigator on both, and its two check boxes just set flags in the manager.
 */
#include "cadastre/windows/lotbrowser.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "foundation/containers/objlist.h"
#include "foundation/text/numtext.h"
#include "foundation/users/users.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/navigator.h"

using namespace platform;

namespace lotbrowser {
namespace {

constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;
constexpr int kMaxDecimals = 6;
// The service's Error value that EditRecord tells as kTooManyLocks; other nonzero values go to
// SayLockServiceError.
constexpr std::int32_t kNoRoomForNames = 10006;
// The results of a parcel change besides kChangeWriteFailed.
constexpr int kWritten = 0;
// A refusal for this reason or the next keeps the edit loop going, so the user can type another
// number.
constexpr int kNumberExists = 1;
constexpr int kNumberLocked = 2;
// The ring of the parcel could not be read: nothing written.
constexpr int kRingUnread = -1;

// A free function because its result goes to the base class constructor, before the manager's own
// members exist. It is asked once, so a right changed later does not reach an open window.
bool ReadOnlyFor(const TDataBase& Base) {
  return Base.ReadOnly || !UserManager().UserHasRight(Base.ClientId, kRightModifyBase);
}

// The information window the parcel operations installed.
TLotBrowserManager::TInfoWindow& InstalledInfoWindow() {
  // A local static is made at its first use, so installing a window works however early in the
  // program's start it happens.
  static TLotBrowserManager::TInfoWindow show;
  return show;
}

}  // namespace
}  // namespace lotbrowser

// --- TLotBrowserManager ---------------------------------------------------------------

TLotBrowserManager::TLotBrowserManager(TViewer* Grid, std::int32_t HeaderRows, TDataBaseService* Loading,
                                       TDataBase& Base, TLotBrowserContext Context)
    : TViewerManager(Grid, lotbrowser::ReadOnlyFor(Base), HeaderRows, LotRecSize),
      base_(Base),
      loading_(Loading),
      context_(std::move(Context)),
      service_(std::make_unique<TLotsService>(Base)) {
  // Out of range settings are pulled to the nearest end: 8 gives 6, -1 gives 0. Start() stays last
  // in this body because the overrides rely on the context and the service being ready.
  context_.Decimals = std::clamp(context_.Decimals, 0, lotbrowser::kMaxDecimals);
  service_->Zone = context_.Zone;
  DeleteAllowed = UserManager().UserHasRight(Base.ClientId, kRightDeleteLots);
  Start();
}

// Defined here, where TLotsService is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TLotBrowserManager::~TLotBrowserManager() = default;

std::uint32_t TLotBrowserManager::ActiveOperat() const {
  return context_.ActiveOperat ? context_.ActiveOperat() : 0;
}

// Null stands for both "not found" and "could not be encoded". A returned pointer is the shared
// record buffer, not a copy, so it must not be kept past the next read.
void* TLotBrowserManager::Take(bool Found, const TLotRecord& Lot) {
  if (!Found) return nullptr;
  if (!EncodeLotRecord(Lot, RecordBuffer())) return nullptr;
  return RecordBuffer();
}

// A null record gives a default TLotRecord, so callers need no test of their own before decoding.
TLotRecord TLotBrowserManager::Decode(const void* Record) const {
  TLotRecord lot;
  if (Record != nullptr) DecodeLotRecord(static_cast<const std::uint8_t*>(Record), lot);
  return lot;
}

// The order here must match the order in which FormatRecord adds its texts. With a zone there are
// four titles, without one three, and a grid with fewer columns drops the last ones.
void TLotBrowserManager::FillHeader() {
  std::vector<const char*> titles = {"Działki", "Pole powierzchni"};
  if (context_.Zone != 0) titles.push_back("Pole z poprawką");
  titles.push_back("Ilość pkt.");
  for (int c = 0; c < static_cast<int>(titles.size()) && c < Grid()->ColCount(); ++c)
    Grid()->SetCells(c, 0, titles[static_cast<std::size_t>(c)]);
}

void TLotBrowserManager::BeginRead() { service_->LockFiles(false); }

void TLotBrowserManager::EndRead() { service_->UnlockFiles(false); }

// A cell without a value gets a blank text instead of being left out, since a missing entry would
// move the point count one column to the left. A RingCount of 5 shows as 4 points, and 0 stays 0
// rather than becoming -1.
void TLotBrowserManager::FormatRecord(const void* Record, std::vector<std::string>& Texts) {
  const TLotRecord lot = Decode(Record);
  Texts.push_back(lot.Number);
  double area = 0;
  double corrected = 0;
  // With ShowAreas off the service is not asked at all, so unticking the box saves the computing
  // and not just the display.
  const bool areas = ShowAreas && service_->LotArea(lot, area, corrected);
  Texts.push_back(areas ? RealToStr(area, context_.Decimals) : " ");
  if (context_.Zone != 0) Texts.push_back(areas ? RealToStr(corrected, context_.Decimals) : " ");
  // The ring repeats its first point at its end.
  Texts.push_back(std::to_string(std::max(0, static_cast<int>(lot.RingCount) - 1)));
}

void* TLotBrowserManager::GetFirst() {
  TLotClass lot;
  const bool found = service_->FirstLot(lot);
  return Take(found, lot.Rec);
}

// Returns the record for the top row of the last page, not the last parcel. With 11 grid rows and
// 1 header row, rows is 10 and the step goes 9 back from the last parcel, which then lands in the
// bottom row. If the step finds nothing, the page starts at the first parcel.
void* TLotBrowserManager::GetLast() {
  TLotClass last;
  if (!service_->LastLot(last)) return nullptr;
  const std::int32_t rows = Grid() != nullptr ? std::max(1, Grid()->RowCount() - HeaderRows()) : 1;
  TLotClass start;
  if (rows > 1 && service_->StepLot(last.Rec.Number, -(rows - 1), start)) return Take(true, start.Rec);
  if (rows > 1 && service_->FirstLot(start)) return Take(true, start.Rec);
  return Take(true, last.Rec);
}

// Offset counts from FirstKey(), not from the selected row; a negative one goes back.
void* TLotBrowserManager::GetRelative(std::int32_t Offset) {
  TLotClass lot;
  const bool found = service_->StepLot(FirstKey(), Offset, lot);
  return Take(found, lot.Rec);
}

void* TLotBrowserManager::FindByKey(const TViewerKey& Key) {
  if (Key.empty()) return nullptr;
  TLotClass lot;
  const bool found = service_->FindLotEx(Key, lot, true);
  return Take(found, lot.Rec);
}

bool TLotBrowserManager::HasNext(const TViewerKey& Key) { return service_->HasNextLot(Key); }

bool TLotBrowserManager::HasPrev(const TViewerKey& Key) { return service_->HasPreviousLot(Key); }

// The result tells whether a search was made, not whether it succeeded: false means cancelled,
// while true with a null Record means that no such parcel was found.
bool TLotBrowserManager::Search(void*& Record) {
  auto window = MakeForm<TLotNameWnd>(base_.LotFormat);
  if (window->ShowModal() != mrOk) return false;
  TLotClass lot;
  const bool found = service_->FindLotEx(window->Lot->Text(), lot, false);
  Record = Take(found, lot.Rec);
  return true;
}

void TLotBrowserManager::SetInfoWindow(TInfoWindow Show) { lotbrowser::InstalledInfoWindow() = std::move(Show); }

void TLotBrowserManager::ShowRecord(void* Record) {
  const TInfoWindow& show = lotbrowser::InstalledInfoWindow();
  // Without a record, a parcels group or an installed window the button does nothing and gives no
  // message.
  if (Record == nullptr || context_.Group == nullptr || !show) return;
  // A copy: the window may outlive a refill of the record buffer.
  const TLotRecord lot = Decode(Record);
  show(lot, *context_.Group);
}

// A null record leaves Key as the caller had it.
void TLotBrowserManager::GetKey(const void* Record, TViewerKey& Key) {
  if (Record == nullptr) return;
  Key = Decode(Record).Number;
}

// The question comes before the service is called, so a "No" changes nothing. Parcels locked by
// others are named from the conflicts the service collects.
void TLotBrowserManager::DeleteRecord(void* Record) {
  const TLotRecord lot = Decode(Record);
  if (Confirm && MessageBox(kDeleteQuestion, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  TObjList conflicts;
  const int result = service_->DeleteLot(lot.Number, ActiveOperat(), true, &conflicts);
  if (result == kChangeWriteFailed) {
    ShowDiskWriteFailed();
    return;
  }
  if (result == lotbrowser::kNumberLocked) {
    TLotsDB::ReportLocks(kCannotDelete, {lot.Number}, conflicts);
    return;
  }
  // Reached after both refusals have returned, so a failed or refused delete causes no flush.
  base_.Flush();
}

int TLotBrowserManager::WriteNumber(TLotRecord& New, const TLotRecord& Old, bool UnderOperat, TObjList& Conflicts) {
  // The guard first, as every writer of the base takes it, held from the
  // reading of the ring to the end of the write: no other workstation
  // changes the ring's points meanwhile. The service's write transaction
  // comes inside it (its own entry into the guard only counts), so that a
  // failed write is known, and put back, within the change.
  std::optional<TLockGuard> guard;
  // A base without a lock manager is written without a guard. The guard is declared before the
  // ring and released on return, after ModifyLot has finished.
  if (base_.LockManager) {
    guard.emplace(*base_.LockManager);
    // No guard counts as a failed write: nothing has been read or changed yet, and EditRecord
    // shows the disk message and opens the window again.
    if (!guard->IsHeld()) return kChangeWriteFailed;
  }
  TObjList ring;
  if (!service_->ReadLotRing(Old, kRingPoints, ring)) return lotbrowser::kRingUnread;
  // ModifyLot gets the numbers of the ring's points along with the parcel; ring items of another
  // type are skipped.
  std::vector<std::string> numbers;
  for (std::int32_t i = 0; i < ring.Count(); ++i)
    if (const auto* point = ring.ItemAs<TPointGClass>(i)) numbers.push_back(point->Rec.Number);
  // The active document's number is passed when the user asked for it, else -1.
  return service_->ModifyLot(New, Old, true, &Conflicts,
                             UnderOperat ? static_cast<std::int32_t>(ActiveOperat()) : -1, numbers);
}

// Returns false on every path, a successful write included. Once the name is locked, the loop is
// left by break and not by return, so that the unlock at the end is reached.
bool TLotBrowserManager::EditRecord(void* Record) {
  const TLotRecord old = Decode(Record);
  TObjList lockConflicts;
  // The old number is locked before the window opens and stays locked through all retries.
  if (!service_->LockLotName(old.Number, lockConflicts)) {
    if (service_->Error == lotbrowser::kNoRoomForNames)
      MessageBox(kTooManyLocks, kErrorBoxCaption, lotbrowser::kStopBox);
    else if (service_->Error != 0)
      SayLockServiceError(service_->Error);
    else
      TLotsDB::ReportLocks(kCannotEdit, {old.Number}, lockConflicts);
    return false;
  }
  // Lives outside the loop so that a refused entry survives: if 12 is changed to 15 and 15 exists,
  // the next window opens with 15, not 12.
  std::string number = old.Number;
  for (;;) {
    auto window = MakeForm<TEditLot>(number, *service_, context_.CheckLandCode, ActiveOperat() > 0);
    if (window->ShowModal() != mrOk) break;
    // Each try starts again from the old record, so nothing a refused write left in the copy is
    // carried over.
    TLotRecord edited = old;
    edited.Number = number;
    TObjList conflicts;
    // The box must be enabled as well as ticked, as it is disabled when no document is active.
    const int result = WriteNumber(edited, old, window->Operat->Checked() && window->Operat->Enabled(), conflicts);
    // An unread ring ends the edit without a message; another number would not help.
    if (result == lotbrowser::kRingUnread) break;
    if (result == lotbrowser::kWritten) {
      // The flush precedes the recount, and the counts are refreshed while the data files are
      // locked.
      base_.Flush();
      if (loading_ != nullptr) {
        base_.LockDataFiles(false);
        loading_->RefreshCounts();
        base_.UnlockDataFiles(false);
      }
      break;
    }
    if (result == lotbrowser::kNumberExists) {
      MessageBox(kExists, kErrorBoxCaption, lotbrowser::kStopBox);
    } else if (result == lotbrowser::kNumberLocked) {
      // Names the new number, the one found locked, unlike the report before the loop, which names
      // the old one.
      TLotsDB::ReportLocks(kNumberHeld, {number}, conflicts);
    } else if (result == kChangeWriteFailed) {
      // The service put the base back: the list stays as it was.
      ShowDiskWriteFailed();
    }
  }
  // The lock was taken under the old number, so that one is released even when the parcel now has
  // a new number.
  service_->UnlockLotName(old.Number);
  return false;
}

// --- TLotViewer ----------------------------------------------------------------------

TLotViewer::TLotViewer(TDataBase& Base, TDataBaseService* Loading, TLotBrowserContext Context)
    : TLotViewer(Base, Loading, std::move(Context), false) {}

// Corrected must agree with Context.Zone: the manager decides by the zone whether to supply the
// corrected area, the window decides by this flag whether there is a column for it.
TLotViewer::TLotViewer(TDataBase& Base, TDataBaseService* Loading, TLotBrowserContext Context, bool Corrected) {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  static constexpr int kWidthsC[] = {155, 133, 121, 81};
  static constexpr int kWidths[] = {155, 133, 83};
  const int* widths = Corrected ? kWidthsC : kWidths;
  const int cols = Corrected ? 4 : 3;

  Browser = MakeBrowserGrid(*this, widths, cols, kDataRows);
  Browser->RightText = Corrected ? 0x0Eu : 0x06u;

  manager_ = std::make_unique<TLotBrowserManager>(Browser, 1, Loading, Base, std::move(Context));
  Browser->Manager = manager_.get();
  // Edit needs a writable base, and delete needs the delete right on top of that: with the right
  // alone, on a read-only base, neither button appears.
  std::uint32_t actions = kNavigatorBrowse;
  if (!manager_->ReadOnly) {
    actions |= 1u << nbEdit;
    if (manager_->DeleteAllowed) actions |= 1u << nbDelete;
  }
  Navigator = TNavigator::Make(*this, actions, *manager_, *Browser);

  const int below = Navigator->Top() + Navigator->Height() + 10;
  Confirmation = Create<TCheckBox>(this, "Confirmation");
  Confirmation->SetBounds(8, below, 260, 20);
  Confirmation->SetCaption("Pytać o potwierdzenie usunięcia");
  Confirmation->SetChecked(true);
  // Attached after the first tick is set, so the handler cannot run while the window is being
  // built.
  Confirmation->OnClick = [this](TComponent&) { ConfirmationClick(); };
  CalculateArea = Create<TCheckBox>(this, "CalculateArea");
  CalculateArea->SetBounds(8, below + 24, 260, 20);
  CalculateArea->SetCaption("Obliczać powierznie");
  CalculateArea->SetChecked(true);
  CalculateArea->OnClick = [this](TComponent&) { CalculateAreaClick(); };
  // At least 460 wide (8 + 260 + 8 + 184), so that the buttons have room beside the check boxes
  // even under a narrow grid.
  const int right = std::max(Browser->Left() + Browser->Width(), 8 + 260 + 8 + 184);
  MakeOkAndHelp(*this, right, below, OkBtn, HelpBtn);
  SetClientWidth(right + 8);
  SetClientHeight(below + 48 + 8);
  SetActiveControl(Browser);
}

TLotViewer::~TLotViewer() {
  // The link is cut before the manager is freed, since the grid still exists and would be left
  // with a dangling pointer.
  if (Browser != nullptr) Browser->Manager = nullptr;
  manager_.reset();
}

void TLotViewer::ConfirmationClick() {
  if (manager_) manager_->Confirm = Confirmation->Checked();
}

void TLotViewer::CalculateAreaClick() {
  if (!manager_) return;
  manager_->ShowAreas = CalculateArea->Checked();
  // The rows on show were formatted with the old setting; the refresh makes them pass through
  // FormatRecord again.
  manager_->Refresh();
}
