/*
 * Runs the life of a parcel edit on a group's loaded lists: enabling the toolbar buttons, counting
 * how many live connections meet at each point, drawing edited items at once, and giving
 * everything back. CancelEdit and the release button lead to ReleaseLocks, which may ask first;
 * EndEdit asks nothing. Both ways meet in GiveBack, which resets the lists, takes added points
 * back from the base and only then unlocks the names. The Modified flag decides whether a question
 * comes up, and LastDeleted whether the undo button may be enabled. Point states drawn here rest
 * on PointDegrees, so AdjustEditSets or RebuildPointDegrees has to run before DrawPoint gives a
 * meaningful state.
 */
#include "parcels/editor/etobject.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "controls/toolbars/toolbarbutton.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "objects/libraries/symbollib.h"
#include "parcels/editor/editset.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace etobject {

constexpr char kReleaseQuestion[] = "Usunięcie blokady spowoduje anulowanie wszystkich zmian. Kontynuować ?";
constexpr char kCloseQuestion[] = "Zamknięcie edycji spowoduje anulowanie wszystkich zmian. Kontynuować ?";
constexpr char kUnlockLotsFailed[] =
    "Nie udało się zwolnić blokad działek. Inne stanowiska mogą nie mieć dostępu do tych działek.";
constexpr char kUnlockPointsFailed[] =
    "Nie udało się zwolnić blokad punktów. Inne stanowiska mogą nie mieć dostępu do tych punktów.";
constexpr char kUnlockBothFailed[] =
    "Nie udało się zwolnić blokad działek i punktów. Inne stanowiska mogą nie mieć dostępu do nich.";
constexpr char kTakeBackFailed[] = "Nie udało się usunąć z bazy punktów dodanych podczas edycji: ";
constexpr char kTakeBackFailedEnd[] = ". Pozostały w bazie jako punkty nienależące do żadnej działki.";

// The commands whose tools the program has; see the header.
std::vector<int>& WorkingTags() {
  // One list for the whole program, made on first use and handed out by reference so that
  // SetWorkingEditTools can replace it. 313 is left out, so Works(313) is false.
  static std::vector<int> tags{301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311,
                                312, 314, 315, 316, 317, 318, 319, 320, 321};
  return tags;
}

bool Works(int Tag) {
  const std::vector<int>& tags = WorkingTags();
  return std::find(tags.begin(), tags.end(), Tag) != tags.end();
}

// The state a connection goes back to on release.
std::uint8_t ReleasedConnectionState(std::uint8_t State) {
  using namespace editstate;
  // Pairs keep their parity: 2, 4 and 6 go back to 0, while 3, 5 and 7 go back to 1. A connection
  // made in the editor (8 or 9) was never loaded, so it becomes 10, removed, and stays in the
  // list. Results map to themselves, so a second release changes nothing.
  switch (State) {
    case kEdited:
    case kBorder:
    case kDeleted: return kOrdinary;
    case kEditedSame:
    case kBorderSame:
    case kDeletedSame: return kSame;
    case kNew:
    case kNewDeleted: return kRemoved;
    default: return State;
  }
}

// The state a parcel goes back to on release.
std::uint8_t ReleasedLotState(std::uint8_t State) {
  using namespace editstate;
  // 1 and 3 return to 0; a new parcel (2) has no loaded state to return to and becomes 4,
  // discarded. It stays in the list, so the indices of other parcels hold.
  switch (State) {
    case kLotLocked:
    case kLotDeleted: return kLotUntouched;
    case kLotNew: return kLotDiscarded;
    default: return State;
  }
}

// A bit set sized to Count bits; the bits from the old size on cleared (all
// of them when Clear).
void SizeBits(TBit& Bits, std::int32_t Count, bool Clear) {
  // The old size must be read before SetCount. Growing from 5 to 8 bits clears bits 5 to 7 and
  // keeps 0 to 4; shrinking from 8 to 5 starts the fill at 5 and so clears nothing that remains.
  const std::int32_t old = Bits.BitCount();
  if (old != Count) Bits.SetCount(Count);
  Bits.FillFrom(Clear ? 0 : std::min(old, Count), false);
}

std::int32_t CountOf(const TObjList* List) { return List != nullptr ? List->Count() : 0; }

}  // namespace etobject

// --- TMovedLot ------------------------------------------------------------------------------------

TMovedLot::TMovedLot(const TMLot& Lot, std::int32_t LotIndex)
    : LotIndex(LotIndex),
      InnerX(Lot.X),
      InnerY(Lot.Y),
      NumberX(Lot.NumberX),
      NumberY(Lot.NumberY),
      Justification(Lot.Justification) {}

// Puts back position and justification only. The parcel's edit state is not part of the snapshot;
// RestoreLoaded resets it separately.
void TMovedLot::Restore(TObjList& Lots) const {
  if (LotIndex < 0 || LotIndex >= Lots.Count()) return;
  TMLot& lot = *Lots.ItemAs<TMLot>(LotIndex);
  lot.X = InnerX;
  lot.Y = InnerY;
  lot.NumberX = NumberX;
  lot.NumberY = NumberY;
  lot.Justification = Justification;
}

// --- TETObject ------------------------------------------------------------------------------------

TETObject::TETObject(TLotsDB& Group, std::unique_ptr<TEditViewI> View)
    : EditPoints(etobject::CountOf(Group.LoadedPoints())),
      EditLots(etobject::CountOf(Group.LoadedLots())),
      group_(Group),
      view_(View ? std::move(View) : MakeEditView(Group)) {
  MovedLots.reserve(100);
}

TETObject::~TETObject() {
  // The last guard: a group that goes with editing on (its document's set
  // replaced, the program's end without a close) takes no name lock of
  // this client along. Nothing can be asked or said here.
  if (!group_.EditingOn()) return;
  // An exception leaving a destructor would end the program, so all of them stop here. The answers
  // of the two unlock calls are dropped, unlike in UnlockNames, which reports them.
  try {
    TDataBase& base = group_.Base();
    if (base.ReadOnly || !base.LockManager) return;
    group_.LotsService().UnlockAllLots();
    group_.PointsService().UnlockAllPoints();
  } catch (...) {
    // The group goes either way.
  }
}

void TETObject::ReleaseLocks(TToolbarButton& /*Button*/) { ReleaseLocks(true); }

// Closing: closing.cpp. The division window: division.cpp.

// --- Buttons ------------------------------------------------------------------------------------

TToolbarButton* TETObject::EditButton(int Tag) const {
  // Answering null for the switch here keeps every caller in this class from touching it. The
  // other tags become button numbers by taking off 300, so 301 asks for button 1.
  if (Tag == 313) return nullptr;
  TCadastralToolsI* tools = group_.View().ActiveTools();
  return tools != nullptr ? tools->LotEditButton(Tag - 300) : nullptr;
}

TNTvView* TETObject::MapView() const { return dynamic_cast<TNTvView*>(&group_.View()); }

TNTvView* TETObject::ToolView(TToolbarButton& Button) {
  if (!Button.Down()) {
    view_->SetDefaultTool();
    return nullptr;
  }
  TNTvView* view = MapView();
  if (view == nullptr) Button.ForceDown(false);
  return view;
}

void TETObject::EnableEdit(int Tag, bool Rule) const {
  // Rule alone never enables a button: its tag must also be in the working list. A button that
  // cannot be reached now is skipped without an error.
  if (TToolbarButton* button = EditButton(Tag)) button->SetEnabled(Rule && etobject::Works(Tag));
}

void TETObject::UpdateEditButtons() {
  if (group_.View().ActiveTools() == nullptr) return;
  const bool editing = group_.EditingOn();
  const bool numbers = group_.Shown(kSubLotNumbers) && editing;
  for (const int tag : {307, 305, 306, 321}) EnableEdit(tag, numbers);
  const bool connections =
      group_.Shown(kSubConnections) && (group_.Shown(kSubPoints) || group_.Shown(kSubStabilised)) && editing;
  // 303 is in neither list of this method, so releasing stays possible whatever the display
  // switches hide.
  for (const int tag : {301, 302, 304, 308, 310, 309, 311, 312, 314, 315, 317, 318, 319, 320})
    EnableEdit(tag, connections);
  EnableEdit(316, connections && LastDeleted != nullptr);
}

void TETObject::EnableEditButtons(bool Enable) {
  if (group_.View().ActiveTools() == nullptr) return;
  for (const int tag : {301, 308, 312, 302, 303, 304, 310, 309, 311, 305, 306, 307, 314, 315, 317, 318, 319, 320, 321})
    EnableEdit(tag, Enable);
  EnableEdit(316, Enable && LastDeleted != nullptr);
  // The loop above has enabled the buttons regardless of what is shown; this narrows them to the
  // display switches. It is skipped when disabling, because it would enable buttons again while
  // editing is on.
  if (Enable) UpdateEditButtons();
}

void TETObject::ResetLotEditButtons() {
  view_->SetDefaultTool();
  // The default tool frees the modify tool without ending it: a connection
  // it had taken away goes back at once.
  RestoreModifiedConnection();
  for (const int tag : {310, 311, 312, 306, 307, 318}) {
    TToolbarButton* button = EditButton(tag);
    if (button != nullptr && button->Down()) button->ForceDown(false);
  }
}

// --- Release --------------------------------------------------------------------------------------

void TETObject::RestoreLoaded(bool RestoreMoved) {
  // Held to the end of the method, since the redraw thread reads the states and lists rewritten
  // below.
  std::unique_lock lock(group_.Lock());
  if (group_.HasLists()) {
    if (THashTable* table = group_.Service().ConnectionTable.get()) {
      for (std::int32_t slot = 0; slot < table->Slots.Count(); ++slot) {
        const std::int32_t v = table->Slots.Get(slot);
        // Hidden slots count down from -2: -2 holds connection 0 and -7 holds connection 5. A slot
        // at -1 hides no connection and must stay as it is.
        if (v <= -2) table->Slots.Put(slot, THashTable::HiddenIndex(v));
      }
    }
    TObjList& connections = *group_.LoadedConnections();
    for (std::int32_t i = connections.Count() - 1; i >= 0; --i) {
      TMConnection& c = *connections.ItemAs<TMConnection>(i);
      c.SetState(etobject::ReleasedConnectionState(c.State()));
    }
    TObjList& lots = *group_.LoadedLots();
    for (std::int32_t i = lots.Count() - 1; i >= 0; --i) {
      TMLot& lot = *lots.ItemAs<TMLot>(i);
      lot.State = etobject::ReleasedLotState(lot.State);
    }
    // The oldest snapshot of a parcel is restored last: a parcel moved
    // twice is back where it was loaded.
    if (RestoreMoved)
      for (auto it = MovedLots.rbegin(); it != MovedLots.rend(); ++it) it->Restore(lots);
    TObjList& points = *group_.LoadedPoints();
    for (std::int32_t i = 0; i < points.Count(); ++i) {
      TMPointG& point = *points.ItemAs<TMPointG>(i);
      if (point.State == editstate::kPointJoined || point.State == editstate::kPointLoose)
        point.State = editstate::kPointOutside;
    }
  }
  // From here on the work is done even when the group has no lists; the counts are then 0 and both
  // sets end up empty.
  MovedLots.clear();
  etobject::SizeBits(EditPoints, etobject::CountOf(group_.LoadedPoints()), true);
  etobject::SizeBits(EditLots, etobject::CountOf(group_.LoadedLots()), true);
  // Dropping the degrees makes the next AdjustEditSets count them again even if the number of
  // points has not changed.
  PointDegrees.reset();
}

void TETObject::UnlockNames() {
  TDataBase& base = group_.Base();
  // A read-only base, or one opened without the lock manager, holds none.
  if (base.ReadOnly || !base.LockManager) return;
  // Both answers are fetched before either is tested, so a failure with the parcels does not keep
  // the points from being unlocked.
  const bool lots = group_.LotsService().UnlockAllLots();
  const bool points = group_.PointsService().UnlockAllPoints();
  SayUnlockFailed(!lots, !points);
}

void TETObject::SayUnlockFailed(bool LotsFailed, bool PointsFailed) {
  if (!LotsFailed && !PointsFailed) return;
  const char* text = LotsFailed && PointsFailed ? etobject::kUnlockBothFailed
                     : LotsFailed               ? etobject::kUnlockLotsFailed
                                                : etobject::kUnlockPointsFailed;
  platform::MessageBox(text, "Błąd", platform::MB_OK | platform::MB_ICONERROR);
}

bool TETObject::ReleaseLocks(bool RestoreMoved) {
  // Cancel and No are treated alike: nothing has been touched yet, so the edit simply goes on.
  if (Modified &&
      platform::MessageBox(etobject::kReleaseQuestion, "",
                           platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION) != platform::IDYES)
    return false;
  Modified = false;
  // Tools end before the lists are reset. A connection held by the modify tool returns in its old
  // edit state, which RestoreLoaded then turns into the released one; in the other order an edit
  // state would come back into a released list.
  ResetLotEditButtons();
  {
    // The scope gives the default cursor back even when GiveBack throws.
    TEditBusy busy(*view_);
    GiveBack(RestoreMoved);
    view_->RedrawAll();
    LastDeleted = nullptr;
  }
  return true;
}

void TETObject::ConfirmCancelLotEdit(bool& Allowed) {
  Allowed = true;
  if (!Modified) return;
  if (platform::MessageBox(etobject::kCloseQuestion, "", platform::MB_YESNO | platform::MB_ICONQUESTION) ==
      platform::IDYES) {
    // Clearing the flag records the consent, so a ReleaseLocks that follows does not ask again.
    // Nothing is released here; that is left to the caller.
    Modified = false;
    return;
  }
  Allowed = false;
}

bool TETObject::CancelEdit() {
  bool allowed = true;
  ConfirmCancelLotEdit(allowed);
  if (!allowed) return false;
  view_->SetDefaultTool();
  view_->ClearRightClickHook();
  ReleaseLocks(true);
  return true;
}

void TETObject::EndEdit() {
  view_->SetDefaultTool();
  view_->ClearRightClickHook();
  // The edit set goes with the names, so that nothing in memory claims a
  // lock this client no longer holds.
  Modified = false;
  LastDeleted = nullptr;
  GiveBack(true);
}

void TETObject::GiveBack(bool RestoreMoved) {
  // The names go even when putting the lists back failed: none may outlive
  // the edit set. The added points go before them: while this client holds
  // their names no other workstation puts them into a parcel.
  try {
    // The model lock is taken and let go inside RestoreLoaded, so it is no longer held by the time
    // TakeBackAddedPoints may show a message box.
    RestoreLoaded(RestoreMoved);
    TakeBackAddedPoints();
  } catch (...) {
    UnlockNames();
    throw;
  }
  UnlockNames();
}

void TETObject::TakeBackAddedPoints() {
  if (AddedPoints.empty()) return;
  // The list is emptied before the base is touched, so a removal that throws is not tried again
  // with the same points by a later release.
  const std::vector<TAddedPoint> added = std::move(AddedPoints);
  AddedPoints.clear();
  const TAddedPointsRemoval removal = RemoveAddedPoints(group_, added);
  if (!removal.Failed.empty()) {
    std::string text = etobject::kTakeBackFailed;
    for (std::size_t i = 0; i < removal.Failed.size(); ++i) text += (i > 0 ? ", " : "") + removal.Failed[i];
    text += etobject::kTakeBackFailedEnd;
    platform::MessageBox(text, "Błąd", platform::MB_OK | platform::MB_ICONERROR);
  }
  if (removal.GuardError != 0) SayLockServiceError(removal.GuardError);
}

// --- Edit sets and degrees ------------------------------------------------------------------------

void TETObject::AdjustEditSets() {
  const std::int32_t lots = etobject::CountOf(group_.LoadedLots());
  if (lots != EditLots.BitCount()) etobject::SizeBits(EditLots, lots, false);
  const std::int32_t points = etobject::CountOf(group_.LoadedPoints());
  // Only a changed point count or missing degrees cause a recount. Code that adds, deletes or
  // revives a connection leaves the count alike and must adjust PointDegrees itself or call
  // RebuildPointDegrees.
  if (points != EditPoints.BitCount()) {
    etobject::SizeBits(EditPoints, points, false);
    RebuildPointDegrees();
  } else if (!PointDegrees) {
    RebuildPointDegrees();
  }
}

void TETObject::RebuildPointDegrees() {
  const std::int32_t count = etobject::CountOf(group_.LoadedPoints());
  // With live connections 0-1 and 1-2 the counts become 1, 2, 1, which makes point 1 joined and
  // the other two loose. Counting into a local keeps the old degrees if something throws.
  std::vector<std::uint32_t> degrees(static_cast<std::size_t>(count), 0);
  if (const TObjList* connections = group_.LoadedConnections()) {
    for (std::int32_t i = 0; i < connections->Count(); ++i) {
      const TMConnection& c = *connections->ItemAs<TMConnection>(i);
      if (!editstate::LiveConnection(c.State())) continue;
      // A damaged list may name a point outside the list: it counts for
      // nothing.
      for (const std::int32_t p : {c.PointLo, c.PointHi})
        if (p >= 0 && p < count) ++degrees[static_cast<std::size_t>(p)];
    }
  }
  PointDegrees = std::move(degrees);
}

std::uint32_t TETObject::Degree(std::int32_t Index) const {
  // An unknown degree reads as 0, which PointStateFor turns into loose.
  if (!PointDegrees || Index < 0 || static_cast<std::size_t>(Index) >= PointDegrees->size()) return 0;
  return (*PointDegrees)[static_cast<std::size_t>(Index)];
}

// --- Immediate drawing ------------------------------------------------------------------------------

void TETObject::DrawPoint(std::int32_t PointIndex) {
  TObjList* points = group_.LoadedPoints();
  if (points == nullptr || PointIndex < 0 || PointIndex >= points->Count()) return;
  TMPointG& point = *points->ItemAs<TMPointG>(PointIndex);
  {
    // The lock covers only the write. It must be let go before TEditCanvas waits for the redraw
    // thread, which reads the same lists; waiting with the lock held could leave both stuck.
    std::unique_lock lock(group_.Lock());
    // Set before the display switches are looked at, so a hidden point gets its state too. The
    // result is 1 or 2, never 0, so the call suits only points of the edit set.
    point.State = PointStateFor(Degree(PointIndex));
  }
  const bool stabilised = point.Stabilised != 0;
  if (!group_.Shown(stabilised ? kSubStabilised : kSubPoints)) return;
  const TEditCanvas drawing(*view_);
  TRealCanvas* canvas = drawing.Canvas();
  if (canvas == nullptr) return;
  const TConfig& s = group_.Settings();
  canvas->Pen->SetMode(platform::pmCopy);
  canvas->Pen->SetStyle(platform::psSolid);
  canvas->Pen->SetWidth(1);
  canvas->Pen->SetColor(point.State == editstate::kPointJoined ? s.EditedPointColour : s.LonePointColour);
  const TRealPoint at{point.X, point.Y};
  const TControlClass* entry = ControlEntry(group_, point.Feature);
  // The feature's own symbol comes first, then a circle if its radius is not 0, and a plain
  // rectangular mark last, so a point with neither is still visible.
  if (entry != nullptr && entry->Symbol != nullptr) {
    canvas->SetSize(s.ControlSymbolHeight);
    canvas->DrawSymbol(entry->Symbol, at, 0);
  } else if (const double r = PointCircleRadius(group_, point.Feature, stabilised); r != 0) {
    canvas->ScaledCircle(at, r);
  } else {
    canvas->RectMark(s.EditedPointSize, s.EditedPointSize, at);
  }
}

void TETObject::DrawConnection(std::int32_t PointA, std::int32_t PointB, std::uint32_t Colour) {
  TObjList* points = group_.LoadedPoints();
  if (points == nullptr || PointA < 0 || PointB < 0 || PointA >= points->Count() || PointB >= points->Count())
    return;
  const TEditCanvas drawing(*view_);
  TRealCanvas* canvas = drawing.Canvas();
  if (canvas == nullptr) return;
  const TMPointG& a = *points->ItemAs<TMPointG>(PointA);
  const TMPointG& b = *points->ItemAs<TMPointG>(PointB);
  canvas->Pen->SetMode(platform::pmCopy);
  canvas->Pen->SetColor(Colour);
  // Erasing is the same call with the background colour, so it covers the old line only while
  // thickness, line scale and line style are as they were when it was drawn.
  canvas->Pen->SetWidth(group_.Thick() ? 3 : 1);
  canvas->LineStyleFactor = group_.Settings().LineScale;
  canvas->StyledLine(a.X, a.Y, b.X, b.Y, group_.LineStyle());
}

// --- Makers ---------------------------------------------------------------------------------------

std::unique_ptr<TETObjectI> MakeEditor(TLotsDB& Group) { return std::make_unique<TETObject>(Group); }

// The reference follows later changes: whoever wants to put the old list back must copy it before
// calling SetWorkingEditTools.
const std::vector<int>& WorkingEditTools() { return etobject::WorkingTags(); }

// Buttons already on screen keep their look until EnableEditButtons or UpdateEditButtons next
// runs.
void SetWorkingEditTools(std::vector<int> Tags) { etobject::WorkingTags() = std::move(Tags); }
