/*
 * Shows the information window for a clicked parcel or contour, and moves the printed number of a
 * parcel or a point to a new place. Both moves start in StartNumberMove and follow one path: the
 * pick finds a number, locks its name when WriteOnDisk is set, marks the element as held and rubs
 * the number out. Placing writes the record first and changes the loaded element only if that
 * worked. A held element is known by its index in the loaded list and its saved state, so a move
 * that ends has to restore that state and give back the lock it took. Loaded elements change under
 * the group's lock.
 */
#include "cadbase/locks/lockerrors.h"
#include "parcels/tools/lotnumtools.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "controls/toolbars/toolbarbutton.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "objects/layerobjects.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/etobject.h"
#include "parcels/windows/infownd.h"
#include "parcels/windows/lockwnd.h"
#include "parcels/windows/textpalette.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "view/tools/pointtools.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotnumtools {

constexpr char kLotInfoPrompt[] = "Wskaż numer lub punkt należący do działki, o której chcesz uzyskać informacje";
constexpr char kContourInfoPrompt[] =
    "Wskaż numer lub punkt należący do konturu klasyfikacyjnego, o którym chcesz uzyskać informacje";
constexpr char kMovePrompt[] = "Wskaż numer działki, który chcesz modyfikować|Wskaż nowe miejsce położenia chwyconego numeru";
constexpr char kTooManyLots[] = "Zbyt dużo działek do zablokowania";
constexpr char kLotLocked[] = "Nie można modyfikować tej działki";
constexpr char kLotOutOfDate[] = "Nie można modyfikować tej działki z powodu jej nieaktualności";
constexpr char kOutsideLot[] = "Punktu wewnętrznego działki nie można przesunąć poza jej granice";
constexpr char kErrorCaption[] = "Błąd";
// The service's answer when this client's slot of the lock table has no
// room for the names of the call.
constexpr std::int32_t kLotLockTableFull = 10006;
// The right to modify parcels and points of the base.
constexpr std::uint32_t kRightModifyLots = 0x0100;
// The state of a parcel whose number the tool holds.
constexpr std::uint8_t kHeldState = 4;

void StopBox(const char* Text) {
  platform::MessageBox(Text, kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
}

// The leader window on Tool (the leader forced on with Stabilised) with
// its "Zapis na dysk" box shown, enabled by MayWrite and ticked as
// WriteOnDisk is, Wanted called as the user changes it. True on OK, and
// WriteOnDisk then takes the box; any other close leaves it.
bool LeaderWindow(TWskNapisKrzyzImpl& Tool, bool Stabilised, bool MayWrite, bool& WriteOnDisk,
                  std::function<void(bool& Wanted)> Wanted) {
  int result = platform::mrCancel;
  // Kept apart from WriteOnDisk, so that the box's final value reaches the caller only on OK.
  bool box = WriteOnDisk;
  {
    TModLotWnd window(Stabilised, std::move(Wanted));
    window.SetOdnosnik(Tool);
    window.WriteOnDisk->SetVisible(true);
    window.WriteOnDisk->SetEnabled(MayWrite);
    // Only the unticked case is set, which relies on the window's box starting out ticked.
    if (!WriteOnDisk) {
      // The window's own change: it does not call back.
      window.WriteOnDisk->SetTag(1);
      window.WriteOnDisk->SetChecked(false);
      window.WriteOnDisk->SetTag(0);
    }
    result = window.ShowModal();
    // Read while the window still exists. It is destroyed at the end of this block, before the
    // caller may cancel the tool it worked on.
    box = window.WriteOnDisk->Checked();
  }
  if (result != platform::mrOk) return false;
  WriteOnDisk = box;
  return true;
}


// The move-text tool of a parcel or point number for Button: up ends the
// view's tool (the right click the view's again); down starts it on View
// with the number's Height, Style and Prompt. Pick, Place and Restore (on
// the finish and on the step back) are called only while Alive lives; the
// finish also gives the right click back to the view. Settle runs when the
// tool is freed without its finish (TToolSettlement; PointNames: the names
// it gives back are points'). Null when the button was up.
TMoveNapisKrzyz* StartNumberMove(TNTvView* View, TEditViewI& EditView, TToolbarButton& Button,
                                 const std::shared_ptr<int>& Alive, float Height, const TTextStyleParams& Style,
                                 const char* Prompt, std::function<bool(TWskNapisKrzyzImpl&)> Place,
                                 std::function<void(const TRealPoint&, const TRealPoint&, TGetNapisRes&)> Pick,
                                 std::function<void(std::int32_t)> Restore, std::function<bool()> Settle,
                                 bool PointNames) {
  if (!Button.Down() || View == nullptr) {
    if (View != nullptr) View->ResetKrzyz();
    EditView.ClearRightClickHook();
    // Without a map view a pressed button is raised again, so it does not look like a running
    // tool. The null answer tells the caller to skip its own set-up.
    Button.SetDown(false);
    return nullptr;
  }
  const std::uint16_t font = View->GetCanvas() != nullptr ? View->GetCanvas()->FontNumber : 0;
  // The callbacks copy this weak pointer. A copy of the shared one would keep the token alive, and
  // their test could not tell when the tools are gone.
  const std::weak_ptr<int> alive = Alive;
  TMoveNapisKrzyz* tool = View->StartMoveNapisKrzyz(
      0, Height, font, Style,
      [alive, Place](TKrzyz* Sender) {
        return !alive.expired() && Place(static_cast<TWskNapisKrzyzImpl&>(*Sender));
      },
      [alive, Pick](TMoveNapisKrzyz*, const TRealPoint& Point, const TRealPoint& SightSize, TGetNapisRes& Result) {
        if (!alive.expired()) Pick(Point, SightSize, Result);
      },
      // The tool raises its button as it ends (also when it outlives these
      // tools: the view ends its tool after the groups are gone).
      [alive, Restore, view = &EditView](TKrzyz*, std::int32_t Result) {
        if (alive.expired()) return;
        Restore(Result);
        // Cleared after Restore, because for a point Restore ends in SetRightClick, which may
        // install a hook again.
        view->ClearRightClickHook();
      },
      Prompt);
  // The step back leaves the right click as Restore sets it, since the user can go on to pick
  // another number.
  tool->OnBackspace = [alive, Restore](TKrzyz*, std::int32_t Result) {
    if (!alive.expired()) Restore(Result);
  };
  tool->Button = &Button;
  tool->Data = std::make_unique<TToolSettlement>(Alive, std::move(Settle), PointNames);
  return tool;
}

// The settlement of a number still held when its tool is freed: the right
// click the view's again, the held element (Index into List, -1 for none)
// given its saved state back and Index := -1, a redraw of Group queued (the
// number comes back with it); then Unlock gives back the name the tool took.
template <class Element>
bool SettleHeld(TLotsDB& Group, TEditViewI& EditView, TObjList* List, std::int32_t& Index, std::uint8_t SavedState,
                const std::function<bool(const std::string&)>& Unlock) {
  EditView.ClearRightClickHook();
  // An index of -1 is the usual case of a tool freed with nothing held, and it counts as success.
  if (Index < 0 || List == nullptr || Index >= List->Count()) return true;
  Element& element = *List->ItemAs<Element>(Index);
  // Index refers to the tools' own picked member, so this ends the pick there too. The element has
  // to be fetched before it.
  Index = -1;
  {
    std::unique_lock lock(Group.Lock());
    element.State = SavedState;
  }
  Group.View().QueueRedraw(&Group);
  // Unlock comes last and its answer becomes the settlement's, so a name that could not be given
  // back is reported as false.
  return Unlock(element.Number);
}

}  // namespace lotnumtools

// --- The tools ------------------------------------------------------------------------------------

TLotTools::TLotTools(TLotsDB& Group, std::unique_ptr<TEditViewI> View)
    : group_(Group), view_(View ? std::move(View) : MakeEditView(Group)) {}

TLotTools::~TLotTools() = default;

// Null when the group is shown in a view of another kind, so callers test the result before they
// use it.
TNTvView* TLotTools::MapView() const { return dynamic_cast<TNTvView*>(&group_.View()); }

bool TLotTools::MayWrite() const {
  const TDataBase& base = group_.Base();
  // Both are needed: a user with the right still cannot write to a base opened read-only.
  return UserManager().UserHasRight(base.ClientId, lotnumtools::kRightModifyLots) && !base.ReadOnly;
}

// --- Information ----------------------------------------------------------------------------------

namespace lotnumtools {

// The information pick of Button on View with Prompt: each click calls At
// with the pick's centre and step while Alive lives; the tool stays. A
// raised button (or no view) ends the view's tool instead.
void StartInfoPick(TNTvView* View, TToolbarButton& Button, const char* Prompt, std::weak_ptr<int> Alive,
                   std::function<void(const TRealPoint& P, const TRealPoint& Step)> At) {
  if (!Button.Down() || View == nullptr) {
    // The view's running tool is ended before the button is raised, and no new one is started.
    if (View != nullptr) View->ResetKrzyz();
    Button.SetDown(false);
    return;
  }
  TWskKoloPunktKrzyz* tool = View->StartWskKoloPunktKrzyz(
      0,
      [alive = std::move(Alive), at = std::move(At)](TKrzyz* Sender) {
        // The function called below uses the tools object, so the token is tested before it.
        if (alive.expired()) return false;
        auto& pick = static_cast<TWskKoloPunktKrzyz&>(*Sender);
        at(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize());
        return false;
      },
      Prompt);
  tool->Button = &Button;
}

}  // namespace lotnumtools

void TLotTools::StartLotInfo(TToolbarButton& Button) {
  lotnumtools::StartInfoPick(MapView(), Button, lotnumtools::kLotInfoPrompt, alive_,
                             [this](const TRealPoint& P, const TRealPoint& Step) { LotInfoAt(P, Step); });
}

void TLotTools::StartContourInfo(TToolbarButton& Button) {
  lotnumtools::StartInfoPick(MapView(), Button, lotnumtools::kContourInfoPrompt, alive_,
                             [this](const TRealPoint& P, const TRealPoint& Step) { ContourInfoAt(P, Step); });
}

namespace lotnumtools {

// The parcel of Group at P shown in the short information window under
// Name; false when none (nothing shown).
bool ShowLotAt(TLotsDB& Group, const std::string& Name, const TRealPoint& P, const TRealPoint& Step) {
  TLotRecord record;
  TMLot* loaded = nullptr;
  if (!Group.LotAtPosition(P, Step, record, loaded)) return false;
  // Taken from the group and then given the caller's base name, so that the window names the base
  // the parcel was found in.
  TInfoWindowContext context = InfoContextOf(Group);
  context.BaseName = Name;
  ShowLotShortInfo(record, Group, context);
  return true;
}

}  // namespace lotnumtools

bool TLotTools::LotInfoAt(const TRealPoint& P, const TRealPoint& Step) {
  // The main base is asked first, then the extra bases in the view's order. The first with a
  // parcel under the point wins, so one click shows at most one window.
  if (lotnumtools::ShowLotAt(group_, kMainBaseName, P, Step)) return true;
  TNTvView* view = MapView();
  if (view == nullptr) return false;
  for (const TExtraLotsDB& extra : view->ExtraBases())
    if (extra.Group != nullptr && lotnumtools::ShowLotAt(*extra.Group, extra.Name, P, Step)) return true;
  return false;
}

bool TLotTools::ContourInfoAt(const TRealPoint& P, const TRealPoint& Step) {
  // Unlike LotInfoAt, this does not ask the tools' own group: only the contour bases are searched,
  // and the first hit ends the search.
  TNTvView* view = MapView();
  if (view == nullptr) return false;
  for (const TExtraLotsDB& contour : view->ContourBases())
    if (contour.Group != nullptr && lotnumtools::ShowLotAt(*contour.Group, contour.Name, P, Step)) return true;
  return false;
}

// --- Moving a number ------------------------------------------------------------------------------

void TLotTools::ResetMove() {
  // Each start of the tool turns writing on again for a user who may write, even if it was
  // switched off during an earlier move.
  WriteOnDisk = MayWrite();
  PickedLot = -1;
  LotLocked = false;
}

void TLotTools::StartMoveLotNumber(TToolbarButton& Button) {
  const TConfig& s = group_.Settings();
  // ResetMove runs only when a tool was really started; with a raised button the move's fields
  // stay as they are.
  if (lotnumtools::StartNumberMove(
          MapView(), *view_, Button, alive_, static_cast<float>(s.ParcelNumberHeight), s.ParcelNumberFactors,
          lotnumtools::kMovePrompt, [this](TWskNapisKrzyzImpl& Tool) { return PlaceLotNumber(Tool); },
          [this](const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label) { PickLotNumber(P, Step, Label); },
          [this](std::int32_t Result) { RestorePickedLot(Result); },
          [this] {
            // Runs when the tool is freed, so it reads the picked index and the saved state as
            // they are then, not as they were at the start.
            return lotnumtools::SettleHeld<TMLot>(group_, *view_, group_.LoadedLots(), PickedLot, SavedLotState,
                                                  [this](const std::string& Number) { return UnlockPicked(Number); });
          },
          false) != nullptr)
    ResetMove();
}

bool TLotTools::LockPicked(const TMLot& Lot) {
  TLotsService& service = group_.LotsService();
  TObjList conflicts;
  bool unchanged = true;
  const bool locked = service.LockLotIfUnchanged(Lot, conflicts, unchanged);
  // Success needs all of this at once: the name taken, no service error, no other holder listed,
  // and the parcel still equal to the loaded one.
  if (locked && service.Error == 0 && conflicts.Count() == 0 && unchanged) return true;
  // The order of these tests decides which single message appears. With no error, two conflicts
  // and a changed parcel, the user sees the lock window and not the out-of-date message.
  if (service.Error == lotnumtools::kLotLockTableFull)
    lotnumtools::StopBox(lotnumtools::kTooManyLots);
  else if (service.Error != 0)
    SayLockServiceError(service.Error);
  else if (conflicts.Count() > 0)
    ShowLockWindow(lotnumtools::kLotLocked, conflicts);
  else if (!unchanged)
    lotnumtools::StopBox(lotnumtools::kLotOutOfDate);
  else
    SayLockServiceError(0);
  // A call that published the name and still answered a failure leaves it
  // held: give it back so that nothing stays locked.
  if (locked) service.UnlockLotName(Lot.Number);
  return false;
}

bool TLotTools::UnlockPicked(const std::string& Number) {
  // With no lock of the tool's own there is nothing to give back, and that counts as success.
  // Callers can therefore end a move the same way whether or not it was to be written.
  if (!LotLocked) return true;
  // Cleared before the call, so an unlock that fails is not tried again by a later step.
  LotLocked = false;
  return group_.LotsService().UnlockLotName(Number);
}

void TLotTools::PickLotNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label) {
  Label = TGetNapisRes{};
  // Stays -1 on the early returns below, which together with the blank label leaves nothing held.
  PickedLot = -1;
  std::int32_t index = -1;
  bool inner = false;
  // Only active parcels in state 0 can be picked. One already held has another state and is passed
  // over.
  if (!FindLotNumberAt(
          group_, LotLabelCanvas(group_), P, Step,
          [](std::int32_t, const TMLot& Lot) { return Lot.Archive == RecordActive && Lot.State == 0; }, index, inner))
    return;
  TMLot& lot = *group_.LoadedLots()->ItemAs<TMLot>(index);
  LotLocked = false;
  if (WriteOnDisk) {
    // LockPicked has already told the user why it refused, so this just leaves without a pick.
    if (!LockPicked(lot)) return;
    LotLocked = true;
  }
  PickedLot = index;
  FillLotLabel(group_, lot.Number, lot.X, lot.Y, lot.NumberX, lot.NumberY, lot.Justification, inner, Label);
  // Rubs the number out at once; the state set below only keeps later redraws from bringing it
  // back.
  DrawLotNumber(*view_, group_, index, view_->BackgroundColour(), true);
  // The search accepted only state 0, so 0 is what a restore will put back.
  SavedLotState = lot.State;
  {
    // Held, the parcel is left out of the redraws.
    std::unique_lock lock(group_.Lock());
    lot.State = lotnumtools::kHeldState;
  }
  // The leader window answers the right click only while a number is held. Placing, restoring and
  // the settlement clear this hook again.
  if (TNTvView* view = MapView())
    view->OnToolPopup = [this, alive = std::weak_ptr<int>(alive_)](int, int, TKrzyz* Tool) {
      if (!alive.expired()) MoveRightClick(Tool);
    };
}

int TLotTools::WritePlacing(const TLotRecord& Stored, TLotRecord& Written) {
  TLotsService& service = group_.LotsService();
  TChangeScope scope(group_.Base(), TChangeScope::TFiles::All);
  // Without the scope nothing is written, and the caller treats this like any other failed write.
  if (!scope.Held()) return kChangeWriteFailed;
  const int result = service.WriteLotIfChanged(Written, Stored, -1);
  // The end of the frame writes what the transaction kept back.
  if (!scope.End()) return kChangeWriteFailed;
  // PlaceLotNumber sends the record with Modified at 0. If a successful write leaves it so, the
  // old stamp is kept, and the loaded parcel does not end up with a zero.
  if (result == kLotWritten && Written.Modified == 0) Written.Modified = Stored.Modified;
  return result;
}

bool TLotTools::PlaceLotNumber(TWskNapisKrzyzImpl& Tool) {
  TObjList* lots = group_.LoadedLots();
  // Covers a click with nothing held, and a loaded list that no longer reaches the picked index.
  if (PickedLot < 0 || lots == nullptr || PickedLot >= lots->Count()) return false;
  // Copied because PickedLot is cleared before the number is drawn at its new place.
  const std::int32_t index = PickedLot;
  TMLot& lot = *lots->ItemAs<TMLot>(index);
  const bool leader = Tool.GetLeader();
  // With a leader the parcel's own point is the leader's end, and the text stands apart from it.
  // Text at (10, 20), leader end (5, 8) and alignment 2 give X 5, Y 8, NumberX 10, NumberY 20 and
  // Justification -2. Without a leader both points are (10, 20) and the alignment stays 2.
  const double x = leader ? Tool.TargetX : Tool.X;
  const double y = leader ? Tool.TargetY : Tool.Y;
  const auto justification = static_cast<std::int8_t>(Tool.Justification());
  const std::int8_t stored = leader ? static_cast<std::int8_t>(-justification) : justification;

  TLotsService& service = group_.LotsService();
  TLotRecord record;
  // Read from the base and not taken from the loaded parcel: the containment test and the record
  // to be written both start from it.
  if (!service.ReadLot(lot.RecNo, record)) {
    // Put back before the message, so the number is on the map again and its lock is returned
    // while the box waits for the user.
    RestorePickedLot(1);
    lotnumtools::StopBox(kChangeWriteFailedText);
    return false;
  }
  // Checked even when nothing will be written, so the loaded parcel's point is held to its borders
  // as well.
  if (!service.LotContainsPoint(record, x, y)) {
    RestorePickedLot(1);
    platform::MessageBox(lotnumtools::kOutsideLot, "", platform::MB_OK | platform::MB_ICONINFORMATION);
    return false;
  }
  // Without writing, the loaded parcel keeps its old stamp.
  TPackedDateTime modified = lot.Modified;
  if (WriteOnDisk) {
    TLotRecord written = record;
    written.X = x;
    written.Y = y;
    written.NumberX = Tool.X;
    written.NumberY = Tool.Y;
    written.Justification = stored;
    written.Modified = 0;
    if (WritePlacing(record, written) != kLotWritten) {
      // Nothing of the move stays: the number goes back and the lock with it.
      RestorePickedLot(1);
      lotnumtools::StopBox(kChangeWriteFailedText);
      return false;
    }
    modified = written.Modified;
  }
  {
    // Reached only after a successful write or with writing off. Position, stamp and state change
    // under one lock, so a reader that takes it does not see a half-moved parcel.
    std::unique_lock lock(group_.Lock());
    lot.X = x;
    lot.Y = y;
    lot.NumberX = Tool.X;
    lot.NumberY = Tool.Y;
    lot.Justification = stored;
    lot.Modified = modified;
    lot.State = SavedLotState;
  }
  // Cleared before drawing and unlocking, so a restore that comes later finds nothing held.
  PickedLot = -1;
  view_->ClearRightClickHook();
  DrawLotNumber(*view_, group_, index, LotColour(index), true);
  // A failed unlock is reported but does not undo the move. The first argument reports a parcel's
  // name, the second a point's.
  TETObject::SayUnlockFailed(!UnlockPicked(lot.Number), false);
  return false;
}

void TLotTools::RestorePickedLot(std::int32_t Result) {
  // PlaceLotNumber also calls this with 1 when a move has to be undone.
  if (Result != 1) return;
  view_->ClearRightClickHook();
  TObjList* lots = group_.LoadedLots();
  if (PickedLot < 0 || lots == nullptr || PickedLot >= lots->Count()) {
    // The index no longer fits the loaded list, so the pick is forgotten and no element is
    // touched.
    PickedLot = -1;
    return;
  }
  const std::int32_t index = PickedLot;
  // Cleared before the unlock, so a second call cannot give the name back twice.
  PickedLot = -1;
  TMLot& lot = *lots->ItemAs<TMLot>(index);
  {
    std::unique_lock lock(group_.Lock());
    lot.State = SavedLotState;
  }
  DrawLotNumber(*view_, group_, index, LotColour(index), true);
  TETObject::SayUnlockFailed(!UnlockPicked(lot.Number), false);
}

void TLotTools::MoveRightClick(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TWskNapisKrzyzImpl*>(Tool);
  if (tool == nullptr || PickedLot < 0) return;
  // While the window is open, each change of its box goes to WriteOnDiskWanted, which takes or
  // gives back the lock at once. By OK the lock already matches the box.
  if (lotnumtools::LeaderWindow(*tool, false, MayWrite(), WriteOnDisk,
                                [this](bool& Wanted) { WriteOnDiskWanted(Wanted); }))
    return;
  // Any close other than OK gives up the whole move, not only the changes made in the window.
  if (TNTvView* view = MapView()) view->CancelKrzyz();
}

void TLotTools::WriteOnDiskWanted(bool& Wanted) {
  TObjList* lots = group_.LoadedLots();
  // The box can also change with no usable pick. Then only the flag below changes, and the lock is
  // left to the next pick.
  const bool held = PickedLot >= 0 && lots != nullptr && PickedLot < lots->Count();
  if (Wanted) {
    // The parcel was picked with writing off, so its name is locked only now.
    if (held && !LotLocked) {
      // A refused lock sets Wanted back to false, which reaches the window through the reference
      // and keeps writing off for a parcel the tool could not lock.
      if (LockPicked(*lots->ItemAs<TMLot>(PickedLot)))
        LotLocked = true;
      else
        Wanted = false;
    }
  } else if (held) {
    TETObject::SayUnlockFailed(!UnlockPicked(lots->ItemAs<TMLot>(PickedLot)->Number), false);
  }
  WriteOnDisk = Wanted;
}

// --- Drawing --------------------------------------------------------------------------------------

std::uint32_t TLotTools::LotColour(std::int32_t Index) const {
  // The index is not tested here; the callers have checked it against the loaded list.
  const TMLot& lot = *group_.LoadedLots()->ItemAs<TMLot>(Index);
  return group_.Colours().GetColor(lot.Colour);
}

// --- Moving a point number ------------------------------------------------------------------------

namespace lotnumtools {

constexpr char kPointMovePrompt[] =
    "Wskaż numer punktu, którego położenie chcesz modyfikować|Wskaż nowe miejsce położenia chwyconego numeru";
constexpr char kTooManyPoints[] = "Zbyt dużo punktów do zablokowania";
constexpr char kPointLocked[] = "Nie można modyfikować tego punktu";
constexpr char kPointOutOfDate[] = "Nie można modyfikować tego punktu z powodu jego nieaktualności";
// The state of a point whose number the tool holds.
constexpr std::uint8_t kHeldPointState = 3;

// A coordinate rounded to a multiple of 1 / Factor, half away from zero.
double RoundTo(double Value, std::int32_t Factor) {
  // A factor of zero or less means no rounding, which also keeps the division below from dividing
  // by zero. With factor 100, 12.347 becomes 1235 / 100 = 12.35; with factor 2, 1.25 becomes 1.5
  // and -1.25 becomes -1.5.
  if (Factor <= 0) return Value;
  return std::round(Value * Factor) / Factor;
}

// Whether a workstation other than Self holds a name of Conflicts.
bool HeldByAnother(const TObjList& Conflicts, std::uint16_t Self) {
  // Entries of another type are passed over, and an empty list answers false.
  for (std::int32_t i = 0; i < Conflicts.Count(); ++i)
    if (const auto* e = dynamic_cast<const TErrorElem*>(Conflicts.Items(i)); e != nullptr && e->ClientId != Self)
      return true;
  return false;
}

}  // namespace lotnumtools

// Settings may be empty; the right click then goes back to the view while no number is held. With
// a null View the tools make their own adapter for the group.
TPointNumberTools::TPointNumberTools(TLotsDB& Group, bool& WriteOnDisk, std::function<void(TKrzyz* Tool)> Settings,
                                     std::unique_ptr<TEditViewI> View)
    : WriteOnDisk(WriteOnDisk),
      group_(Group),
      settings_(std::move(Settings)),
      view_(View ? std::move(View) : MakeEditView(Group)) {}

TPointNumberTools::~TPointNumberTools() = default;

TNTvView* TPointNumberTools::MapView() const { return dynamic_cast<TNTvView*>(&group_.View()); }

bool TPointNumberTools::MayWrite() const {
  const TDataBase& base = group_.Base();
  return UserManager().UserHasRight(base.ClientId, lotnumtools::kRightModifyLots) && !base.ReadOnly;
}

void TPointNumberTools::ResetMove() {
  WriteOnDisk = MayWrite();
  PickedPoint = -1;
  PointLocked = false;
}

void TPointNumberTools::SetRightClick() {
  TNTvView* view = MapView();
  if (view == nullptr) return;
  // The handler depends on PickedPoint, so this is called again after a pick, a placing or a
  // restore. A held number gets the leader window, and with nothing held the caller's settings
  // action is used if there is one.
  if (PickedPoint >= 0)
    view->OnToolPopup = [this, alive = std::weak_ptr<int>(alive_)](int, int, TKrzyz* Tool) {
      if (!alive.expired()) MoveRightClick(Tool);
    };
  else if (settings_)
    view->OnToolPopup = [this, alive = std::weak_ptr<int>(alive_)](int, int, TKrzyz* Tool) {
      if (!alive.expired()) settings_(Tool);
    };
  else
    view_->ClearRightClickHook();
}

void TPointNumberTools::StartMovePointNumber(TToolbarButton& Button) {
  const TConfig& s = group_.Settings();
  if (lotnumtools::StartNumberMove(
          MapView(), *view_, Button, alive_, static_cast<float>(s.PointNumberHeight), s.PointNumberFactors,
          lotnumtools::kPointMovePrompt, [this](TWskNapisKrzyzImpl& Tool) { return PlacePointNumber(Tool); },
          [this](const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label) { PickPointNumber(P, Step, Label); },
          [this](std::int32_t Result) { RestorePickedPoint(Result); },
          [this] {
            return lotnumtools::SettleHeld<TMPointG>(group_, *view_, group_.LoadedPoints(), PickedPoint,
                                                     SavedPointState,
                                                     [this](const std::string& Number) { return UnlockPicked(Number); });
          },
          true) == nullptr)
    return;
  // Must come before SetRightClick, which reads the PickedPoint that is reset here.
  ResetMove();
  SetRightClick();
}

bool TPointNumberTools::LockPicked(const TMPointG& Point, bool& Taken) {
  TPointsService& service = group_.PointsService();
  TObjList conflicts;
  std::vector<std::int32_t> own;
  bool unchanged = true;
  // Taken tells the caller whether the tool has a lock of its own to give back, which is separate
  // from whether the move may go on.
  Taken = service.LockPointIfUnchanged(Point, conflicts, &own, unchanged);
  const std::int32_t error = service.Error;
  if (Taken && error == 0 && unchanged) return true;
  // This workstation holds the name already (the parcel editor's): taken
  // without a lock of the tool's own.
  if (error == 0 && unchanged && !own.empty() && !lotnumtools::HeldByAnother(conflicts, group_.Base().ClientId)) {
    if (Taken) service.UnlockPointName(Point.Number);
    Taken = false;
    return true;
  }
  // One message is chosen, as for a parcel, but the lock window opens only when another
  // workstation is among the holders.
  if (error == lotnumtools::kLotLockTableFull)
    lotnumtools::StopBox(lotnumtools::kTooManyPoints);
  else if (error != 0)
    SayLockServiceError(error);
  else if (conflicts.Count() > 0 && lotnumtools::HeldByAnother(conflicts, group_.Base().ClientId))
    ShowLockWindow(lotnumtools::kPointLocked, conflicts);
  else if (!unchanged)
    lotnumtools::StopBox(lotnumtools::kPointOutOfDate);
  else
    SayLockServiceError(0);
  // A name taken by a call that still failed is given back, and Taken is cleared so that the
  // caller records no lock.
  if (Taken) service.UnlockPointName(Point.Number);
  Taken = false;
  return false;
}

bool TPointNumberTools::UnlockPicked(const std::string& Number) {
  // Also false when this workstation held the name before the pick. That lock belongs to someone
  // else in the program and must stay.
  if (!PointLocked) return true;
  PointLocked = false;
  return group_.PointsService().UnlockPointName(Number);
}

void TPointNumberTools::PickPointNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label) {
  Label = TGetNapisRes{};
  PickedPoint = -1;
  const TObjList* points = group_.LoadedPoints();
  TRealCanvas* canvas = LotLabelCanvas(group_);
  if (points == nullptr || canvas == nullptr) return;
  const TConfig& s = group_.Settings();
  double best = 1.7e308;
  std::int32_t index = -1;
  std::string text;
  for (std::int32_t i = 0; i < points->Count(); ++i) {
    const TMPointG& point = *points->ItemAs<TMPointG>(i);
    // A point is passed over only when it is not active or already held. Other states can be
    // picked, unlike for a parcel, which must be in state 0.
    if (point.Archive != RecordActive || point.State == lotnumtools::kHeldPointState) continue;
    text.clear();
    // The test has to measure the text as it is shown, which may differ from the stored number. A
    // point with no text to show cannot be hit.
    PointDisplayName(group_, point.Number, text);
    if (text.empty()) continue;
    const bool leader = point.Justification < 0;
    double d = 0;
    if (!TextHitTestOnCanvas(text, TRealPoint{point.NumberX, point.NumberY}, JustificationOf(point.Justification),
                             s.PointNumberHeight, UnderlineNumber(group_, point.Feature, point.Justification),
                             PointNumberItalic(group_, point.Feature), leader, TRealPoint{point.X, point.Y}, P, Step,
                             *canvas, s.PointNumberFactors, d))
      continue;
    // Strictly smaller, so the earlier of two equal hits stays: values of 4, 2 and 2 pick the
    // second point.
    if (d < best) {
      best = d;
      index = i;
    }
  }
  if (index < 0) return;
  TMPointG& point = *points->ItemAs<TMPointG>(index);
  PointLocked = false;
  if (WriteOnDisk) {
    bool taken = false;
    if (!LockPicked(point, taken)) return;
    // Not simply true: LockPicked also agrees when the name was already held here, and then the
    // tool has no lock to give back.
    PointLocked = taken;
  }
  PickedPoint = index;
  // Kept for MoveRightClick, where it forces the leader on in the window.
  PickedStabilised = point.Stabilised != 0;
  PointDisplayName(group_, point.Number, Label.Text);
  if (Label.Text.empty()) Label.Text = point.Number;
  const bool leader = point.Justification < 0;
  Label.X = point.NumberX;
  Label.Y = point.NumberY;
  Label.TargetX = point.X;
  Label.TargetY = point.Y;
  Label.Flag4 = PointNumberItalic(group_, point.Feature) ? 1 : 0;
  Label.Flag1 = UnderlineNumber(group_, point.Feature, point.Justification) ? 1 : 0;
  Label.Leader = leader;
  Label.Mode = TMoveNapisKrzyz::kMoveText;
  Label.Justification = JustificationOf(point.Justification);
  DrawPoint(index, view_->BackgroundColour());
  // This need not be 0, as points in other states can be picked, so a restore has to use the saved
  // value.
  SavedPointState = point.State;
  {
    std::unique_lock lock(group_.Lock());
    point.State = lotnumtools::kHeldPointState;
  }
  // PickedPoint is set by now, so the right click changes to the leader window.
  SetRightClick();
}

bool TPointNumberTools::PlacePointNumber(TWskNapisKrzyzImpl& Tool) {
  TObjList* points = group_.LoadedPoints();
  if (PickedPoint < 0 || points == nullptr || PickedPoint >= points->Count()) return false;
  const std::int32_t index = PickedPoint;
  TMPointG& point = *points->ItemAs<TMPointG>(index);
  const std::int32_t factor = group_.Settings().DecimalFactor;
  // Rounded once here, so the record and the loaded point get the same position.
  const double x = lotnumtools::RoundTo(Tool.X, factor);
  const double y = lotnumtools::RoundTo(Tool.Y, factor);
  const auto justification = static_cast<std::int8_t>(Tool.Justification());
  // Only the text moves. The point's own X and Y stay as they are even with a leader, whose sign
  // is all that is stored; a parcel's point moves with its number.
  const std::int8_t stored = Tool.GetLeader() ? static_cast<std::int8_t>(-justification) : justification;
  TPackedDateTime modified = point.Modified;
  if (WriteOnDisk) {
    TPointsService& service = group_.PointsService();
    TPointRecord record;
    // Keeps the failure value when the record cannot be read, so a failed read and a failed write
    // leave by the same path below.
    int result = kChangeWriteFailed;
    TPointRecord written;
    if (service.ReadPoint(point.RecNo, record)) {
      written = record;
      written.NumberX = x;
      written.NumberY = y;
      written.Justification = stored;
      result = service.ModifyPoint(written, record, false, nullptr, factor, -1);
    }
    if (result != 0) {
      // Nothing of the move stays: the number goes back and the lock with it.
      RestorePickedPoint(1);
      lotnumtools::StopBox(kChangeWriteFailedText);
      return false;
    }
    // The stamp comes from the written record, so the loaded point and the base agree on it.
    modified = written.Modified;
    // The record is written; links and rings reach the disk now.
    if (!group_.Base().Flush()) lotnumtools::StopBox(kChangeWriteFailedText);
  }
  {
    std::unique_lock lock(group_.Lock());
    point.NumberX = x;
    point.NumberY = y;
    point.Justification = stored;
    point.Modified = modified;
    point.State = SavedPointState;
  }
  // Cleared before SetRightClick at the end, which then chooses the handler for a tool with
  // nothing held.
  PickedPoint = -1;
  DrawPoint(index, NumberColour(index));
  TETObject::SayUnlockFailed(false, !UnlockPicked(point.Number));
  SetRightClick();
  return false;
}

void TPointNumberTools::RestorePickedPoint(std::int32_t Result) {
  if (Result != 1) return;
  TObjList* points = group_.LoadedPoints();
  // A pick that no longer fits the loaded list is dropped without touching an element, but the
  // right click still has to be set for nothing held.
  if (PickedPoint < 0 || points == nullptr || PickedPoint >= points->Count()) {
    PickedPoint = -1;
    SetRightClick();
    return;
  }
  const std::int32_t index = PickedPoint;
  // Cleared before the unlock and before SetRightClick, which would otherwise install the leader
  // window again.
  PickedPoint = -1;
  TMPointG& point = *points->ItemAs<TMPointG>(index);
  {
    std::unique_lock lock(group_.Lock());
    point.State = SavedPointState;
  }
  DrawPoint(index, NumberColour(index));
  TETObject::SayUnlockFailed(false, !UnlockPicked(point.Number));
  SetRightClick();
}

void TPointNumberTools::MoveRightClick(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TWskNapisKrzyzImpl*>(Tool);
  if (tool == nullptr || PickedPoint < 0) return;
  // A stabilised point opens the window with the leader forced on, while the parcel tool passes
  // false here.
  if (lotnumtools::LeaderWindow(*tool, PickedStabilised, MayWrite(), WriteOnDisk,
                                [this](bool& Wanted) { WriteOnDiskWanted(Wanted); }))
    return;
  if (TNTvView* view = MapView()) view->CancelKrzyz();
}

void TPointNumberTools::WriteOnDiskWanted(bool& Wanted) {
  TObjList* points = group_.LoadedPoints();
  const bool held = PickedPoint >= 0 && points != nullptr && PickedPoint < points->Count();
  if (Wanted) {
    if (held && !PointLocked) {
      bool taken = false;
      // The lock can be granted with taken still false, when this workstation already holds the
      // name. Writing is then allowed, but PointLocked stays false and nothing is released later.
      if (LockPicked(*points->ItemAs<TMPointG>(PickedPoint), taken))
        PointLocked = taken;
      else
        Wanted = false;
    }
  } else if (held) {
    // Unticking gives the name back at once, so others can lock the point while its number is
    // moved on the map only.
    TETObject::SayUnlockFailed(false, !UnlockPicked(points->ItemAs<TMPointG>(PickedPoint)->Number));
  }
  WriteOnDisk = Wanted;
}

std::uint32_t TPointNumberTools::NumberColour(std::int32_t Index) const {
  // The number has a colour field of its own. The index must be valid, as it is not tested here.
  return group_.Colours().GetColor(group_.LoadedPoints()->ItemAs<TMPointG>(Index)->NumberColour);
}

void TPointNumberTools::DrawPoint(std::int32_t Index, std::uint32_t Colour) {
  const TObjList* points = group_.LoadedPoints();
  // Checked here, so an index outside the loaded list draws nothing.
  if (points == nullptr || Index < 0 || Index >= points->Count()) return;
  const TMPointG& point = *points->ItemAs<TMPointG>(Index);
  const TEditCanvas drawing(*view_);
  TRealCanvas* canvas = drawing.Canvas();
  if (canvas == nullptr) return;
  const TConfig& s = group_.Settings();
  // The true argument says that a point's number is drawn; the parcel-number tool passes false in
  // the same place. The point itself comes first, then the place of its text.
  TNTvView::PaintLotNumber(*canvas, group_, true, point.X, point.Y, point.NumberX, point.NumberY, point.Number,
                           Colour, s.PointNumberHeight, point.Justification,
                           UnderlineNumber(group_, point.Feature, point.Justification) ? 1 : 0,
                           PointNumberItalic(group_, point.Feature) ? 1 : 0, s.PointNumberFactors);
}
