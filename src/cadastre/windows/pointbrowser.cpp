/*
 * Runs the point list: a manager that fetches, finds, adds, edits and deletes points, and the
 * window that shows it. The manager gets a point from the points service and Take encodes it into
 * the shared record buffer; the display, key and change methods decode a copy from the address
 * they are handed. A delete works inside the lock manager's guard when the base has one, an edit
 * under a lock on the point's name. An edit that alters a point loaded on the map sets
 * RedrawNeeded, which the window's destructor reads to redraw the map once.
 */
#include "cadastre/windows/pointbrowser.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/locks/lockmanager.h"
#include "shell/document/cadastral.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/containers/objlist.h"
#include "foundation/text/numtext.h"
#include "foundation/users/users.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "ui/navigator.h"

using namespace platform;

namespace pointbrowser {
namespace {

constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;
constexpr int kMaxDecimals = 6;
// The name-lock error of a slot without room for the names.
constexpr std::int32_t kNoRoomForNames = 10006;

// The manager's constructor passes this answer to its base class, and the window reads it back to
// choose the navigator's buttons. Either condition is enough: a writable base is still read-only
// for a user without the right.
bool ReadOnlyFor(const TDataBase& Base) {
  return Base.ReadOnly || !UserManager().UserHasRight(Base.ClientId, kRightModifyBase);
}

// Whether a client other than this one holds a name of Conflicts.
bool HeldByOther(const TObjList& Conflicts, std::uint16_t Self) {
  // An element that is not a TErrorElem is skipped. An empty list, or one with nothing but this
  // client's own entries, gives false, which EditRecord takes as no obstacle.
  for (std::int32_t i = 0; i < Conflicts.Count(); ++i)
    if (const auto* e = Conflicts.ItemAs<TErrorElem>(i); e != nullptr && e->ClientId != Self) return true;
  return false;
}

// The information window the parcel operations installed.
TPointGBrowserManager::TInfoWindow& InstalledInfoWindow() {
  // One function for the whole process, made on the first call and empty until SetInfoWindow fills
  // it.
  static TPointGBrowserManager::TInfoWindow show;
  return show;
}

}  // namespace
}  // namespace pointbrowser

// --- TPointGBrowserManager ----------------------------------------------------------

std::function<std::uint32_t()> ActiveOperatOf(TOperatServiceI* Documents) {
  // The service is asked on each call, so a document activated while a browser is open counts for
  // the next change. The pointer is captured as it is: Documents must outlive the returned
  // function.
  return [Documents]() -> std::uint32_t {
    const std::int32_t active = Documents != nullptr ? Documents->GetActiveOperat() : 0;
    // A negative number must not reach the cast: -1 would become 4294967295 instead of 0.
    return active > 0 ? static_cast<std::uint32_t>(active) : 0;
  };
}

// Group and Redraw keep their empty defaults. A caller that wants the information window or the
// redraw of the map sets them afterwards.
TPointBrowserContext MakePointBrowserContext(const TConfig& Settings, TOperatServiceI* Documents) {
  TPointBrowserContext context;
  context.Options.Decimals = Settings.Decimals;
  context.Options.AllowJustificationChange = Settings.AllowJustificationChange;
  context.Options.DefaultJustification = Settings.DefaultJustification;
  context.Factor = Settings.DecimalFactor;
  context.ActiveOperat = ActiveOperatOf(Documents);
  return context;
}

TPointGBrowserManager::TPointGBrowserManager(TViewer* Grid, std::int32_t HeaderRows, TDataBaseService* Loading,
                                             TDataBase& Base, TPointBrowserContext Context)
    : TViewerManager(Grid, pointbrowser::ReadOnlyFor(Base), HeaderRows, PointRecSize),
      base_(Base),
      loading_(Loading),
      context_(std::move(Context)),
      service_(std::make_unique<TPointsService>(Base)) {
  // A setting of 9 decimals becomes 6 and -1 becomes 0. The list and the point windows opened from
  // here share the clamped value.
  context_.Options.Decimals = std::clamp(context_.Options.Decimals, 0, pointbrowser::kMaxDecimals);
  // Start comes last: service_ and the clamped settings exist by now, and virtual calls reach this
  // class's overrides, which they would not do from the base constructor.
  Start();
}

// Defined here and not in the header, where TPointsService is only declared: the unique_ptr needs
// the complete type to free it.
TPointGBrowserManager::~TPointGBrowserManager() = default;

std::uint32_t TPointGBrowserManager::ActiveOperat() const {
  return context_.ActiveOperat ? context_.ActiveOperat() : 0;
}

// Gives the address of the shared buffer, so the next successful Take overwrites the record. Null
// means that no point was found or that it could not be encoded.
void* TPointGBrowserManager::Take(bool Found, const TPointRecord& Point) {
  if (!Found) return nullptr;
  if (!EncodePointRecord(Point, RecordBuffer())) return nullptr;
  return RecordBuffer();
}

// Returns a copy that stays valid when the buffer is refilled. A null record gives a default
// point.
TPointRecord TPointGBrowserManager::Decode(const void* Record) const {
  TPointRecord point;
  if (Record != nullptr) DecodePointRecord(static_cast<const std::uint8_t*>(Record), point);
  return point;
}

void TPointGBrowserManager::FillHeader() {
  static constexpr const char* kTitles[] = {"Punkty", "Współrzędna X", "Współrzędna Y", "Cecha", "Stab"};
  for (int c = 0; c < static_cast<int>(std::size(kTitles)) && c < Grid()->ColCount(); ++c)
    Grid()->SetCells(c, 0, kTitles[c]);
}

// Paired with EndRead, which must pass the same argument to release what is locked here.
void TPointGBrowserManager::BeginRead() { service_->LockFiles(false); }

void TPointGBrowserManager::EndRead() { service_->UnlockFiles(false); }

// The order of the texts must match the titles of FillHeader and, in TPointViewer, the column
// widths and alignment bits.
void TPointGBrowserManager::FormatRecord(const void* Record, std::vector<std::string>& Texts) {
  const TPointRecord point = Decode(Record);
  Texts.push_back(point.Number);
  Texts.push_back(RealToStr(point.X, context_.Options.Decimals));
  Texts.push_back(RealToStr(point.Y, context_.Options.Decimals));
  Texts.push_back(std::to_string(point.Feature));
  Texts.push_back(point.Stabilised != 0 ? "tak" : "nie");
}

void* TPointGBrowserManager::GetFirst() {
  TPointGClass point;
  const bool found = service_->FirstPoint(point);
  return Take(found, point.Rec);
}

void* TPointGBrowserManager::GetLast() {
  // The window at the end starts a page before the last point.
  TPointGClass last;
  if (!service_->LastPoint(last)) return nullptr;
  // A grid of 11 rows with one title row gives 10 data rows, so the page starts 9 points before
  // the last one and ends on it. Without a grid a page is one row.
  const std::int32_t rows = Grid() != nullptr ? std::max(1, Grid()->RowCount() - HeaderRows()) : 1;
  TPointGClass start;
  if (rows > 1 && service_->StepPoint(last.Rec.Number, -(rows - 1), start)) return Take(true, start.Rec);
  // When the step back finds no point, the page starts at the first point.
  if (rows > 1 && service_->FirstPoint(start)) return Take(true, start.Rec);
  return Take(true, last.Rec);
}

void* TPointGBrowserManager::GetRelative(std::int32_t Offset) {
  TPointGClass point;
  // Offset counts points in key order from FirstKey(); a negative one goes backwards.
  const bool found = service_->StepPoint(FirstKey(), Offset, point);
  return Take(found, point.Rec);
}

void* TPointGBrowserManager::FindByKey(const TViewerKey& Key) {
  if (Key.empty()) return nullptr;
  TPointGClass point;
  const bool found = service_->FindPointEx(Key, point, true);
  return Take(found, point.Rec);
}

bool TPointGBrowserManager::HasNext(const TViewerKey& Key) { return service_->HasNextPoint(Key); }

bool TPointGBrowserManager::HasPrev(const TViewerKey& Key) { return service_->HasPreviousPoint(Key); }

// False means that the window was cancelled. A number that was looked for and not found gives true
// with a null Record, so the caller can tell the two apart.
bool TPointGBrowserManager::Search(void*& Record) {
  auto window = MakeForm<TPointNameWnd>(base_.PointFormat);
  if (window->ShowModal() != mrOk) return false;
  TPointGClass point;
  const bool found = service_->FindPointEx(window->Point->Text(), point, false);
  Record = Take(found, point.Rec);
  return true;
}

void TPointGBrowserManager::SetInfoWindow(TInfoWindow Show) { pointbrowser::InstalledInfoWindow() = std::move(Show); }

void TPointGBrowserManager::ShowRecord(void* Record) {
  const TInfoWindow& show = pointbrowser::InstalledInfoWindow();
  if (Record == nullptr || context_.Group == nullptr || !show) return;
  // A copy: the window may outlive a refill of the record buffer.
  const TPointRecord point = Decode(Record);
  show(point, *service_, *context_.Group);
}

void TPointGBrowserManager::GetKey(const void* Record, TViewerKey& Key) {
  if (Record == nullptr) return;
  Key = Decode(Record).Number;
}

bool TPointGBrowserManager::AddPoint(TPointRecord& Rec, bool Serial, bool FixedCoordinates) {
  bool addNext = false;
  const bool added = AddPointDialog(Rec, Serial, FixedCoordinates, *service_, context_.Options, ActiveOperat(),
                                    context_.Factor, addNext);
  // A cancelled window clears AddAgain even when the point before had set it, which ends the
  // serial entry.
  AddAgain = added && addNext;
  return added;
}

void* TPointGBrowserManager::AddRecord() {
  TPointRecord point;
  if (!AddPoint(point, true, false)) return nullptr;
  // AddPointDialog hands back the record as stored, so the buffer holds the service's rounding and
  // stamps, not the typed values.
  return Take(true, point);
}

void TPointGBrowserManager::DeleteRecord(void* Record) {
  const TPointRecord listed = Decode(Record);
  // A first test on the listed record, so that the user is not asked to confirm a delete that is
  // bound to be refused. It is repeated below on the point read again.
  if (listed.LinkCount > 0) {
    MessageBox(kLinkedPoint, kErrorBoxCaption, pointbrowser::kStopBox);
    return;
  }
  if (Confirm && MessageBox(kDeleteQuestion, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The link count as listed may be old: another workstation may have put a
  // parcel on the point since. Every parcel writer takes the guard, so the
  // point read again inside it stays as read until the delete is done.
  std::optional<TLockGuard> guard;
  // A base without a lock manager is changed without a guard; the optional then stays empty and
  // the Leave calls are skipped.
  if (base_.LockManager) {
    guard.emplace(*base_.LockManager);
    if (!guard->IsHeld()) {
      SayLockServiceError(base_.LockManager->Error());
      return;
    }
  }
  TPointGClass current;
  if (!service_->FindPointEx(listed.Number, current, true)) {
    // Gone meanwhile: the list is read again by the caller.
    return;
  }
  if (current.Rec.LinkCount > 0) {
    // The guard is left before the box opens. Otherwise the other workstations would wait until
    // the user closes it.
    if (guard) guard->Leave();
    MessageBox(kLinkedPoint, kErrorBoxCaption, pointbrowser::kStopBox);
    return;
  }
  TObjList conflicts;
  const int result = service_->DeletePoint(listed.Number, ActiveOperat(), true, &conflicts);
  // Left before any message for the same reason; the result and the conflicts are already in local
  // variables.
  if (guard) guard->Leave();
  if (result == kChangeWriteFailed) {
    ShowDiskWriteFailed();
    return;
  }
  // The service stopped at a number held in the lock file.
  if (conflicts.Count() > 0) TLotsDB::ReportLocks(kCannotDelete, {listed.Number}, conflicts);
}

// Locks the name, then opens the window again after each refusal until the point is written or the
// user cancels. The result is true only when the number changed: an edit of the coordinates alone
// gives false.
bool TPointGBrowserManager::EditRecord(void* Record) {
  const TPointRecord old = Decode(Record);
  TObjList conflicts;
  std::vector<std::int32_t> own;
  const bool locked = service_->LockPointName(old.Number, conflicts, &own);
  // Own names reported by the lock call mean that this client held the point before the edit. The
  // name then must not be unlocked at the end.
  const bool ownBefore = !own.empty();
  if (!locked) {
    if (service_->Error == pointbrowser::kNoRoomForNames) {
      MessageBox(kTooManyLocks, kErrorBoxCaption, pointbrowser::kStopBox);
      return false;
    }
    if (service_->Error != 0) {
      SayLockServiceError(service_->Error);
      return false;
    }
    // No error, yet not locked: the edit goes on only if the name was already this client's and no
    // other client appears among the conflicts.
    if (!ownBefore || pointbrowser::HeldByOther(conflicts, base_.ClientId)) {
      TLotsDB::ReportLocks(kCannotEdit, {old.Number}, conflicts);
      return false;
    }
  }
  bool moved = false;
  // Lives outside the loop, so a refused entry is shown again in the next window instead of the
  // old values.
  TPointRecord edited = old;
  TEditPointOptions options = context_.Options;
  options.OperatActive = ActiveOperat() > 0;
  for (;;) {
    auto window = MakeForm<TEditPoint>(edited, *service_, true, false, options);
    window->SetCaption(TEditPoint::kEditCaption);
    if (window->ShowModal() != mrOk) break;
    std::string key;
    FormatNumberFieldEx(edited.Number, base_.PointFormat, key);
    // The window skips its own reservation test when the number equals the one it opened with.
    // After a refusal it opens with the refused number, so the comparison with old.Number here is
    // what tests that number again.
    if (TReservationService* reservations = base_.Reservations.get();
        reservations != nullptr && edited.Number != old.Number && reservations->IsReservedForOther(key, false)) {
      ShowNumberReserved(*reservations);
      continue;
    }
    // The box is disabled when no survey document is active; -1 is then passed instead of a
    // document number.
    const bool underOperat = window->Operat->Checked() && window->Operat->Enabled();
    // The service works on a copy, so that a retry starts from the entry as typed and not from a
    // changed record.
    TPointRecord stored = edited;
    TObjList held;
    const int result = service_->ModifyPoint(stored, old, true, &held, context_.Factor,
                                             underOperat ? static_cast<std::int32_t>(ActiveOperat()) : -1);
    if (result == kPointNumberExists) {
      MessageBox(TEditPoint::kExists, kErrorBoxCaption, pointbrowser::kStopBox);
      continue;
    }
    if (result == kPointNumberLocked) {
      TLotsDB::ReportLocks(kPointNumberHeld, {edited.Number}, held);
      continue;
    }
    if (result == kChangeWriteFailed) {
      // The service put the base back: the list and the map stay as they were.
      ShowDiskWriteFailed();
      continue;
    }
    if (result != kPointWritten) continue;
    base_.Flush();
    if (loading_ != nullptr) {
      loading_->CheckBaseChanged();
      bool changed = false;
      TObjList lockList;
      if (loading_->UpdateLoadedPoint(old, stored, changed, &lockList)) {
        moved = stored.Number != old.Number;
      } else if (lockList.Count() > 0) {
        TLotsDB::ReportLocks(kPointNumberHeld, {stored.Number}, lockList);
      } else {
        MessageBox(kTooManyLocks, kErrorBoxCaption, pointbrowser::kStopBox);
      }
      // Tested after both outcomes: the loading service may report a change even when its update
      // returned false.
      if (changed) RedrawNeeded = true;
    } else {
      moved = stored.Number != old.Number;
    }
    // The caller's record gets the new number, so GetKey on it gives the key under which the point
    // is now found.
    if (moved) EncodePointRecord(stored, static_cast<std::uint8_t*>(Record));
    break;
  }
  // Reached after a cancel too, since the loop is left with break. A return from inside the loop
  // would leave the name locked.
  if (!ownBefore) service_->UnlockPointName(old.Number);
  return moved;
}

// --- TPointViewer --------------------------------------------------------------------

TViewer* MakeBrowserGrid(TForm& Form, const int* Widths, int Columns, int Rows) {
  auto* grid = Form.Create<TViewer>(&Form, "Browser");
  grid->PixelsPerInch = 120;
  grid->SetColCount(Columns);
  grid->SetFixedCols(0);
  grid->SetRowCount(1 + Rows);
  grid->SetFixedRows(1);
  grid->SetDefaultRowHeight(24);
  // Each column adds its width and 1 pixel to a base of 4. The point window's 180, 166, 149, 55
  // and 41 give 591 + 5 + 4 = 600.
  int width = 4;
  for (int c = 0; c < Columns; ++c) {
    grid->SetColWidths(c, Widths[c]);
    width += Widths[c] + 1;
  }
  grid->SetBounds(8, 8, width, (1 + Rows) * 25 + 4);
  grid->SetOptions(grid->Options() | goRowSelect);
  return grid;
}

void MakeOkAndHelp(TForm& Form, int Right, int Top, TButton*& Ok, TButton*& Help) {
  Ok = Form.Create<TButton>(&Form, "OkBtn");
  // Two buttons of 88 with a gap of 8 make 184, so the help button ends exactly at Right.
  Ok->SetBounds(Right - 184, Top, 88, 25);
  Ok->SetCaption("OK");
  Ok->SetModalResult(mrOk);
  Ok->SetCancel(true);
  auto* help = Form.Create<TBitBtn>(&Form, "HelpBtn");
  help->SetKind(TBitBtnKind::Help);
  help->SetBounds(Right - 88, Top, 88, 25);
  help->SetCaption("Pomoc");
  Help = help;
}

// redraw_ is copied in the initialiser list, before the body moves Context into the manager; read
// after that move, it could be empty.
TPointViewer::TPointViewer(TDataBase& Base, TDataBaseService* Loading, TPointBrowserContext Context)
    : redraw_(Context.Redraw) {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  SetClientWidth(620);
  SetClientHeight(372);

  static constexpr int kWidths[] = {180, 166, 149, 55, 41};
  Browser = MakeBrowserGrid(*this, kWidths, static_cast<int>(std::size(kWidths)), kDataRows);
  // Bit n stands for column n: bits 1 to 3 are X, Y and the feature, bit 4 the stabilisation.
  Browser->RightText = (1u << 1) | (1u << 2) | (1u << 3);
  Browser->CenterText = 1u << 4;

  manager_ = std::make_unique<TPointGBrowserManager>(Browser, 1, Loading, Base, std::move(Context));
  Browser->Manager = manager_.get();
  // A read-only manager gets the browsing buttons alone, so the adding, editing and deleting
  // buttons are not offered.
  Navigator = TNavigator::Make(*this, kNavigatorBrowse | (manager_->ReadOnly ? 0u : kNavigatorChanges), *manager_,
                               *Browser);

  const int below = Navigator->Top() + Navigator->Height() + 10;
  Confirmation = Create<TCheckBox>(this, "Confirmation");
  Confirmation->SetBounds(8, below + 4, 300, 20);
  Confirmation->SetCaption("Pytać o potwierdzenie usunięcia");
  Confirmation->SetChecked(true);
  Confirmation->OnClick = [this](TComponent&) { ConfirmationClick(); };
  MakeOkAndHelp(*this, Browser->Left() + Browser->Width(), below, OkBtn, HelpBtn);
  // The size set at the top was provisional. The final one follows the grid: 8 + 600 + 8 = 616
  // wide.
  SetClientWidth(Browser->Left() + Browser->Width() + 8);
  SetClientHeight(below + 25 + 8);
  SetActiveControl(Browser);
}

// The order matters: RedrawNeeded is read while the manager exists, and the grid, which the form
// frees later, is detached before the manager goes, so it keeps no dangling pointer.
TPointViewer::~TPointViewer() {
  if (manager_ && manager_->RedrawNeeded && redraw_) redraw_();
  if (Browser != nullptr) Browser->Manager = nullptr;
  manager_.reset();
}

void TPointViewer::ConfirmationClick() {
  if (manager_) manager_->Confirm = Confirmation->Checked();
}
