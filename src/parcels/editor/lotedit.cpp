// The parcel tools of the editor: adding a parcel by its number and inner
// point, replacing a parcel by several new ones, deleting a parcel, moving
// a number or an inner point, and the area check.
//
// Name locks. A new number is locked when its placement tool is made; the
// lock stays with the parcel once it is placed (until writing or the
// release of every name of this client) and is given back only when the
// number was never placed or the new parcel is discarded. Deleting a parcel
// of the base keeps its lock: the parcel stays in the base until writing.
// The lock file refuses a name this client holds already, so a number a
// parcel of the edit set carries (a parcel deleted in the editor whose
// number is given to a new one) is not locked again, and a lock is given
// back only when no parcel of the edit set carries its number any more.
//
// The tools' ends. A tool may be freed without its finish handler (the view
// puts its default tool back when a button is raised): what a tool holds (a
// lock of a number not placed, a grabbed number) is settled also when it is
// freed, through an object in its Data that reaches the editor only while
// the editor lives.
//
// GUI thread only. The group's loaded lists and states change under the
// group's model lock held exclusively; drawing happens after it is let go.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "controls/edits/numedit.h"
#include "controls/toolbars/toolbarbutton.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "objects/layerobjects.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/lotlabels.h"
#include "parcels/windows/generlotnamewnd.h"
#include "parcels/windows/lockwnd.h"
#include "parcels/windows/textpalette.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "view/tools/pointtools.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotedit {

constexpr char kAddPrompt[] = "Wskaż miejsce położenia numeru i punktu wewnętrznego nowej działki";
constexpr char kPlacePrompt[] = "Wskaż miejsce położenia numeru i punktu wewnętrznego nowej działki: ";
constexpr char kReplacePrompt[] = "Wskaż numer lub punkt wewnętrzny działki, którą chcesz zastąpić innymi";
constexpr char kDeletePrompt[] = "Wskaż numer lub punkt wewnętrzny działki, którą chcesz usunąć";
constexpr char kMovePrompt[] =
    "Wskaż numer lub punkt wewnętrzny działki, którą chcesz modyfikować|Wskaż nowe miejsce położenia chwyconego "
    "numeru działki lub punktu wewnętrznego działki";
constexpr char kBadNumber[] = "Zły format numeru działki";
constexpr char kBadLandCode[] = "Niedozwolony mianownik dla numeru konturu";
constexpr char kNumberExists[] = "Działka o tym numerze już istnieje";
constexpr char kTooManyLots[] = "Zbyt dużo działek do zablokowania";
constexpr char kNumberLocked[] = "Działka o tym numerze jest już zablokowana";
constexpr char kNumbersLocked[] = " działek było już wcześniej zablokowane";
constexpr char kErrorCaption[] = "Błąd";
// The service's answer when this client's slot of the lock table has no
// room for the names of the call.
constexpr std::int32_t kLotLockTableFull = 10006;
// The justification of a new number when changes are not allowed.
constexpr std::uint8_t kFixedJustification = 7;

// Whether a parcel's number is the number of Key (formatted by the base's
// format; Keyed false: the number makes no key, only the same text counts).
bool SameNumber(const std::string& LotNumber, const std::string& Number, const TNumberFormat& Format,
                const std::string& Key, bool Keyed) {
  if (LotNumber == Number) return true;
  if (!Keyed) return false;
  std::string lotKey;
  return FormatNumberField(LotNumber, Format, lotKey) && lotKey == Key;
}

// The lock report of a refused lock of parcel numbers: a full table, another
// error, or the holders (Message) in the lock window.
void SayLockRefused(std::int32_t Error, const TObjList& Conflicts, const std::string& Message) {
  if (Error == kLotLockTableFull)
    platform::MessageBox(kTooManyLots, kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
  else if (Error != 0)
    SayLockServiceError(Error);
  else if (Conflicts.Count() > 0)
    ShowLockWindow(Message, Conflicts);
}

// One new number in placement: its lock is settled once, when the tool
// ends; a placed number keeps it.
struct TNewNumber {
  std::string Number;
  bool Placed = false;
  bool Settled = false;
};

}  // namespace lotedit

// --- Picking --------------------------------------------------------------------------------------

bool TETObject::FindEditedLotAt(const TRealPoint& P, const TRealPoint& Step, std::int32_t& Index, bool& InnerPoint) {
  return FindLotNumberAt(
      group_, LotLabelCanvas(group_), P, Step,
      [this](std::int32_t I, const TMLot& Lot) {
        return I < EditLots.BitCount() && EditLots.Get(I) != 0 && Lot.State != editstate::kLotDeleted &&
               Lot.State != editstate::kLotDiscarded;
      },
      Index, InnerPoint);
}

// --- Numbers taken and held -----------------------------------------------------------------------

bool TETObject::LotNumberTaken(TLotsDB& Group, const std::string& Number) {
  const TNumberFormat& format = Group.Base().LotFormat;
  std::string key;
  const bool keyed = FormatNumberField(Number, format, key);
  if (const TObjList* lots = Group.LoadedLots()) {
    for (std::int32_t i = lots->Count() - 1; i >= 0; --i) {
      const TMLot& lot = *lots->ItemAs<TMLot>(i);
      // A parcel left as loaded or discarded says nothing of the number.
      if (lot.State != editstate::kLotLocked && lot.State != editstate::kLotNew && lot.State != editstate::kLotDeleted)
        continue;
      if (!lotedit::SameNumber(lot.Number, Number, format, key, keyed)) continue;
      // A new parcel carries the number before it is written; one deleted
      // in the editor gives it free.
      return lot.State != editstate::kLotDeleted;
    }
  }
  return Group.LotsService().FindLot(Number) >= 0;
}

bool TETObject::LotNumberHeld(const std::string& Number, std::int32_t Except) const {
  const TObjList* lots = group_.LoadedLots();
  if (lots == nullptr) return false;
  const TNumberFormat& format = group_.Base().LotFormat;
  std::string key;
  const bool keyed = FormatNumberField(Number, format, key);
  for (std::int32_t i = 0; i < lots->Count(); ++i) {
    if (i == Except) continue;
    const TMLot& lot = *lots->ItemAs<TMLot>(i);
    if (lot.State != editstate::kLotLocked && lot.State != editstate::kLotNew && lot.State != editstate::kLotDeleted)
      continue;
    if (lotedit::SameNumber(lot.Number, Number, format, key, keyed)) return true;
  }
  return false;
}

// --- Adding ---------------------------------------------------------------------------------------

std::unique_ptr<TWskNapisKrzyz> TETObject::MakeLotNumberTool(const std::string& Text, const std::string& Prompt) {
  const TConfig& s = group_.Settings();
  const bool italic = group_.Italic(kItalicLotNumbers);
  const auto size = static_cast<float>(s.ParcelNumberHeight);
  std::unique_ptr<TWskNapisKrzyz> tool;
  if (TNTvView* view = MapView()) {
    const std::uint16_t font = view->GetCanvas() != nullptr ? view->GetCanvas()->FontNumber : 0;
    tool = view->StartWskNapisKrzyz(Text, 0, italic ? 1 : 0, size, font, s.ParcelNumberFactors, 0, 0, nullptr,
                                    nullptr, Prompt);
  } else {
    tool = std::make_unique<TWskNapisKrzyz>(0, nullptr, Text, 0, italic ? 1 : 0, size, 0, s.ParcelNumberFactors, 0, 0);
    tool->SetHint(Prompt);
  }
  tool->SetJustification(s.AllowJustificationChange ? static_cast<std::uint8_t>(s.DefaultJustification)
                                                    : lotedit::kFixedJustification);
  tool->SetLeader(false);
  return tool;
}

void TETObject::StartAddLot(TToolbarButton& /*Button*/) {
  ResetLotEditButtons();
  TNTvView* view = MapView();
  if (view == nullptr) return;
  std::unique_ptr<TWskNapisKrzyz> tool = AskNewLot();
  if (tool) view->SetKrzyz(std::move(tool));
}

std::unique_ptr<TWskNapisKrzyz> TETObject::AskNewLot() {
  std::unique_ptr<TWskNapisKrzyz> tool = MakeLotNumberTool(std::string(), lotedit::kAddPrompt);
  std::string typed;
  {
    TAddLotWnd window;
    window.SetOdnosnik(*tool);
    if (window.ShowModal() != platform::mrOk) return nullptr;
    typed = window.LotName->Text();
  }
  if (!TakeNewLotNumber(typed)) return nullptr;
  tool->SetText(NewLotNumber);
  NewLotJustification = static_cast<std::int8_t>(tool->Justification());

  auto number = std::make_shared<lotedit::TNewNumber>();
  number->Number = NewLotNumber;
  // Settled once: at the tool's finish or when it is freed.
  auto settle = [number](TETObject& Editor) {
    if (number->Settled) return true;
    number->Settled = true;
    return number->Placed || Editor.UnlockNewLotNumber(number->Number);
  };
  tool->OnPoint = [this, number](TKrzyz* Sender) {
    number->Placed = AddLot(static_cast<TWskNapisKrzyzImpl&>(*Sender)) || number->Placed;
    return number->Placed;
  };
  tool->OnFinish = [this, settle](TKrzyz*, std::int32_t) { SayUnlockFailed(!settle(*this), false); };
  tool->Data = std::make_unique<TToolSettlement>(lotToolsOwner_, [this, settle] { return settle(*this); });
  return tool;
}

bool TETObject::TakeNewLotNumber(const std::string& Typed) {
  std::string key;
  if (Typed.empty() || !FormatNumberField(Typed, group_.Base().LotFormat, key)) {
    platform::MessageBox(lotedit::kBadNumber, "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  std::string number = platform::TruncateCp1250(Typed, LotNumberLength);
  if (!group_.CheckLandCode(number)) {
    platform::MessageBox(lotedit::kBadLandCode, "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  if (LotNumberTaken(group_, number)) {
    platform::MessageBox(lotedit::kNumberExists, lotedit::kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  // A number a parcel of the edit set carries (one deleted in the editor) is
  // this client's already.
  if (!LotNumberHeld(number)) {
    TLotsService& service = group_.LotsService();
    TObjList conflicts;
    if (!service.LockLotName(number, conflicts) || service.Error != 0 || conflicts.Count() > 0) {
      lotedit::SayLockRefused(service.Error, conflicts, lotedit::kNumberLocked);
      return false;
    }
  }
  NewLotNumber = number;
  return true;
}

bool TETObject::AddLot(TWskNapisKrzyzImpl& Tool) {
  if (!group_.HasLists()) return true;
  Modified = true;
  std::int32_t index = 0;
  {
    std::unique_lock lock(group_.Lock());
    auto lot = std::make_unique<TMLot>(NewLotNumber, editstate::kLotNew, Tool.X, Tool.Y, Tool.X, Tool.Y,
                                       NewLotJustification, group_.SlotEntry(kSlotLotNumbers));
    index = group_.LoadedLots()->Add(std::move(lot));
  }
  AdjustEditSets();
  EditLots.Put(index, 1);
  DrawLotNumber(*view_, group_, index, group_.Settings().NewParcelNumberColour, false);
  return true;
}

bool TETObject::UnlockNewLotNumber(const std::string& Number) {
  if (Number.empty() || LotNumberHeld(Number)) return true;
  return group_.LotsService().UnlockLotName(Number);
}

// --- Replacing ------------------------------------------------------------------------------------

void TETObject::StartReplaceLot(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  TWskKoloKrzyz* tool = view->StartWskKoloKrzyz(
      0,
      [this](TKrzyz* Sender) {
        auto& pick = static_cast<TWskKoloKrzyz&>(*Sender);
        ReplaceLotDone(pick, TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize());
        return false;
      },
      lotedit::kReplacePrompt);
  tool->OnFinish = [this](TKrzyz* Sender, std::int32_t Result) { EndLotPickTool(Sender, Result); };
  tool->Button = &Button;
}

void TETObject::ReplaceLotDone(TKrzyz& Pick, const TRealPoint& P, const TRealPoint& Step) {
  std::int32_t index = -1;
  bool inner = false;
  if (!FindEditedLotAt(P, Step, index, inner)) return;
  std::vector<std::string> numbers;
  {
    TGenerLotNameWnd window(group_, group_.LoadedLots()->ItemAs<TMLot>(index)->Number, numbers);
    if (window.ShowModal() != platform::mrOk) return;
  }
  if (numbers.empty()) return;
  // Numbers a parcel of the edit set carries are this client's already.
  TStrList toLock;
  for (const std::string& n : numbers)
    if (!LotNumberHeld(n)) toLock.Add(n);
  if (toLock.Count() > 0) {
    TLotsService& service = group_.LotsService();
    TObjList conflicts;
    if (!service.LockLotNamesList(toLock, conflicts) || service.Error != 0 || conflicts.Count() > 0) {
      lotedit::SayLockRefused(service.Error, conflicts, std::to_string(conflicts.Count()) + lotedit::kNumbersLocked);
      return;
    }
  }
  NewLotNumbers = std::move(numbers);
  std::unique_ptr<TWskNapisKrzyz> tool =
      MakeLotNumberTool(NewLotNumbers.front(), lotedit::kPlacePrompt + NewLotNumbers.front());
  tool->Extra = static_cast<std::uint32_t>(index);
  tool->OnPoint = [this](TKrzyz* Sender) { return PlaceNewLotNumbers(static_cast<TWskNapisKrzyzImpl&>(*Sender)); };
  tool->OnFinish = [this](TKrzyz*, std::int32_t) { SayUnlockFailed(!UnlockNewLotNumbers(), false); };
  tool->OnRightClick = [this](TKrzyz* Sender) {
    return ReplaceLotRightClick(static_cast<TWskNapisKrzyzImpl&>(*Sender));
  };
  tool->Data = std::make_unique<TToolSettlement>(lotToolsOwner_, [this] { return UnlockNewLotNumbers(); });
  Pick.StartNested(std::move(tool));
}

bool TETObject::PlaceNewLotNumbers(TWskNapisKrzyzImpl& Tool) {
  if (NewLotNumbers.empty()) return true;
  NewLotNumber = platform::TruncateCp1250(NewLotNumbers.front(), LotNumberLength);
  NewLotJustification = static_cast<std::int8_t>(Tool.Justification());
  AddLot(Tool);
  NewLotNumbers.erase(NewLotNumbers.begin());
  if (NewLotNumbers.empty()) {
    const auto replaced = static_cast<std::int32_t>(Tool.Extra);
    if (group_.LoadedLots() != nullptr && replaced >= 0 && replaced < group_.LoadedLots()->Count())
      MarkLotDeleted(replaced);
    return true;
  }
  Tool.SetText(NewLotNumbers.front());
  Tool.SetHint(lotedit::kPlacePrompt + NewLotNumbers.front());
  return false;
}

std::int32_t TETObject::ReplaceLotRightClick(TWskNapisKrzyzImpl& Tool) {
  int result = platform::mrCancel;
  {
    TModLotWnd window(false, nullptr);
    window.SetOdnosnik(Tool);
    window.Odnosnik->SetVisible(false);
    result = window.ShowModal();
  }
  if (result == platform::mrOk) return kRightNothing;
  SayUnlockFailed(!UnlockNewLotNumbers(), false);
  return kRightEnd;
}

bool TETObject::UnlockNewLotNumbers() {
  if (NewLotNumbers.empty()) return true;
  TStrList numbers;
  for (const std::string& n : NewLotNumbers)
    if (!LotNumberHeld(n)) numbers.Add(n);
  NewLotNumbers.clear();
  return numbers.Count() == 0 || group_.LotsService().UnlockLotNamesList(numbers);
}

// --- Deleting -------------------------------------------------------------------------------------

void TETObject::StartDeleteLot(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  TWskKoloKrzyz* tool = view->StartWskKoloKrzyz(
      0,
      [this](TKrzyz* Sender) {
        auto& pick = static_cast<TWskKoloKrzyz&>(*Sender);
        DeleteLotDone(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize());
        // The tool stays for the next parcel.
        return false;
      },
      lotedit::kDeletePrompt);
  tool->OnFinish = [this](TKrzyz* Sender, std::int32_t Result) { EndLotPickTool(Sender, Result); };
  tool->Button = &Button;
}

void TETObject::DeleteLotDone(const TRealPoint& P, const TRealPoint& Step) {
  std::int32_t index = -1;
  bool inner = false;
  if (!FindEditedLotAt(P, Step, index, inner)) return;
  Modified = true;
  MarkLotDeleted(index);
}

void TETObject::MarkLotDeleted(std::int32_t Index) {
  TObjList* lots = group_.LoadedLots();
  if (lots == nullptr || Index < 0 || Index >= lots->Count()) return;
  TMLot& lot = *lots->ItemAs<TMLot>(Index);
  if (lot.State != editstate::kLotLocked && lot.State != editstate::kLotNew) return;
  DrawLotNumber(*view_, group_, Index, view_->BackgroundColour(), true);
  const bool discarded = lot.State == editstate::kLotNew;
  {
    std::unique_lock lock(group_.Lock());
    lot.State = discarded ? editstate::kLotDiscarded : editstate::kLotDeleted;
  }
  // A parcel of the base keeps its lock until it is written or released; a
  // new one discarded gives its number back.
  if (discarded) SayUnlockFailed(!UnlockNewLotNumber(lot.Number), false);
}

// --- Moving numbers -------------------------------------------------------------------------------

void TETObject::StartMoveLotNumber(TToolbarButton& Button) {
  if (!Button.Down()) {
    RestoreGrabbedLotNumber(1);
    view_->SetDefaultTool();
    view_->ClearRightClickHook();
    return;
  }
  TNTvView* view = MapView();
  if (view == nullptr) {
    Button.SetDown(false);
    return;
  }
  GrabbedLot = -1;
  const TConfig& s = group_.Settings();
  const std::uint16_t font = view->GetCanvas() != nullptr ? view->GetCanvas()->FontNumber : 0;
  TMoveNapisKrzyz* tool = view->StartMoveNapisKrzyz(
      0, static_cast<float>(s.ParcelNumberHeight), font, s.ParcelNumberFactors,
      [this](TKrzyz* Sender) { return MoveLotNumberDone(static_cast<TWskNapisKrzyzImpl&>(*Sender)); },
      [this](TMoveNapisKrzyz*, const TRealPoint& Point, const TRealPoint& SightSize, TGetNapisRes& Result) {
        GrabLotNumber(Point, SightSize, Result);
      },
      [this](TKrzyz* Sender, std::int32_t Result) { EndLotPickTool(Sender, Result); }, lotedit::kMovePrompt);
  tool->OnBackspace = [this](TKrzyz*, std::int32_t Remaining) { RestoreGrabbedLotNumber(Remaining); };
  tool->Button = &Button;
  // A number still held when the tool goes gets its state back.
  tool->Data = std::make_unique<TToolSettlement>(lotToolsOwner_, [this] {
    TObjList* lots = group_.LoadedLots();
    if (GrabbedLot < 0 || lots == nullptr || GrabbedLot >= lots->Count()) return true;
    std::unique_lock lock(group_.Lock());
    lots->ItemAs<TMLot>(GrabbedLot)->State = GrabbedLotState;
    GrabbedLot = -1;
    return true;
  });
}

void TETObject::GrabLotNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label) {
  Label = TGetNapisRes{};
  bool inner = false;
  if (!FindEditedLotAt(P, Step, GrabbedLot, inner)) {
    GrabbedLot = -1;
    return;
  }
  TMLot& lot = *group_.LoadedLots()->ItemAs<TMLot>(GrabbedLot);
  FillLotLabel(group_, lot.Number, lot.X, lot.Y, lot.NumberX, lot.NumberY, lot.Justification, inner, Label);
  DrawLotNumber(*view_, group_, GrabbedLot, view_->BackgroundColour(), true);
  GrabbedLotState = lot.State;
  {
    // Held, the parcel is left out of the redraws.
    std::unique_lock lock(group_.Lock());
    lot.State = editstate::kLotDiscarded;
  }
  if (TNTvView* view = MapView())
    view->OnToolPopup = [this](int, int, TKrzyz* Tool) { MoveLotNumberRightClick(Tool); };
}

bool TETObject::MoveLotNumberDone(TWskNapisKrzyzImpl& Tool) {
  TObjList* lots = group_.LoadedLots();
  if (GrabbedLot < 0 || lots == nullptr || GrabbedLot >= lots->Count()) return false;
  Modified = true;
  TMLot& lot = *lots->ItemAs<TMLot>(GrabbedLot);
  {
    std::unique_lock lock(group_.Lock());
    lot.State = GrabbedLotState;
    if (lot.State == editstate::kLotLocked) MovedLots.emplace_back(lot, GrabbedLot);
    const bool leader = Tool.GetLeader();
    lot.X = leader ? Tool.TargetX : Tool.X;
    lot.Y = leader ? Tool.TargetY : Tool.Y;
    lot.NumberX = Tool.X;
    lot.NumberY = Tool.Y;
    const auto justification = static_cast<std::int8_t>(Tool.Justification());
    lot.Justification = leader ? static_cast<std::int8_t>(-justification) : justification;
  }
  const TConfig& s = group_.Settings();
  DrawLotNumber(*view_, group_, GrabbedLot,
                lot.State == editstate::kLotNew ? s.NewParcelNumberColour : s.EditedParcelNumberColour, true);
  GrabbedLot = -1;
  view_->ClearRightClickHook();
  return false;
}

void TETObject::RestoreGrabbedLotNumber(std::int32_t Result) {
  TObjList* lots = group_.LoadedLots();
  if (Result != 1 || GrabbedLot < 0 || lots == nullptr || GrabbedLot >= lots->Count()) return;
  view_->ClearRightClickHook();
  const std::int32_t index = GrabbedLot;
  GrabbedLot = -1;
  TMLot& lot = *lots->ItemAs<TMLot>(index);
  {
    std::unique_lock lock(group_.Lock());
    lot.State = GrabbedLotState;
  }
  const TConfig& s = group_.Settings();
  DrawLotNumber(*view_, group_, index,
                lot.State == editstate::kLotNew ? s.NewParcelNumberColour : s.EditedParcelNumberColour, true);
}

void TETObject::MoveLotNumberRightClick(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TWskNapisKrzyzImpl*>(Tool);
  if (tool == nullptr || GrabbedLot < 0) return;
  int result = platform::mrCancel;
  {
    TModLotWnd window(false, nullptr);
    window.SetOdnosnik(*tool);
    result = window.ShowModal();
  }
  if (result == platform::mrOk) return;
  if (TNTvView* view = MapView()) view->CancelKrzyz();
}

void TETObject::EndLotPickTool(TKrzyz* /*Sender*/, std::int32_t Result) {
  // The tool's button is raised by the tool as it ends.
  RestoreGrabbedLotNumber(Result);
  view_->ClearRightClickHook();
}

// --- The area check -------------------------------------------------------------------------------

void TETObject::StartCheckArea(TToolbarButton& Button) {
  TNTvView* view = ToolView(Button);
  if (view == nullptr) return;
  // Parcel boundaries, not line sublayers.
  view->CmdPickClosedArea(1);
  if (TKrzyz* tool = view->Krzyz())
    tool->SetButton(&Button);
  else
    Button.SetDown(false);
}
