/*
 * Runs the change of a precinct's number for its parcels, its points or both, from the dialog to
 * the closing messages. ChangeNumbersCommand checks the right to modify the base, copies the
 * dialog's fields into a request and hands it to RenumberPrecincts. That function turns each
 * precinct into a probe number, tests the probes against the base's formats, asks about a target
 * already in use, and only then calls RenumberPrecinct, which does the locking and writing. The
 * result code, the stop record and the two conflict lists that come back decide which messages the
 * user sees.
 */
#include "parcels/maintenance/renumbercmd.h"

#include <cstdint>
#include <memory>
#include <string>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservation.h"
#include "controls/dialogbuttons.h"
#include "foundation/containers/objlist.h"
#include "parcels/maintenance/maintcmds.h"
#include "parcels/windows/lockwnd.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace renumbercmd {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr char kErrorCaption[] = "Błąd";

// Only spaces and tabs count as blank, and an empty text is blank too, since nothing is found in
// it.
bool Blank(const std::string& Text) { return Text.find_first_not_of(" \t") == std::string::npos; }

// The number a precinct text stands for: the precinct, "-", a number 0.
std::string Probe(const std::string& Precinct) { return Precinct + "-0"; }

// Tests both probes, but only for the kinds the request names, because points and parcels have
// separate formats in the base. For precincts 12 and 15 the numbers tried are "12-0" and "15-0".
// The key is scratch space that each call may overwrite; only the success of the formatting
// matters here.
bool ValidProbes(const TDataBase& Base, const TRenumberRequest& Request) {
  const std::string from = Probe(Request.OldPrecinct);
  const std::string to = Probe(Request.NewPrecinct);
  std::string key;
  if (Request.Points && !(FormatNumberFieldEx(from, Base.PointFormat, key) &&
                          FormatNumberFieldEx(to, Base.PointFormat, key)))
    return false;
  if (Request.Lots &&
      !(FormatNumberField(from, Base.LotFormat, key) && FormatNumberField(to, Base.LotFormat, key)))
    return false;
  return true;
}

// Any answer other than Yes counts as a refusal.
bool Ask(const std::string& Text) { return MessageBox(Text, "", MB_YESNO | MB_ICONQUESTION) == IDYES; }

// The hourglass for the time the locks are held.
class THourGlass {
 public:
  THourGlass() { Application().SetScreenCursor(crHourGlass); }
  // Sets the default cursor, not the one shown before, so a nested instance would end the
  // hourglass of the outer one.
  ~THourGlass() { Application().SetScreenCursor(crDefault); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
};

// A failure before anything was written: the lock service's own text for
// its codes, else the engine's code.
std::string FailedText(std::int32_t Error) {
  // The test takes the lock service's codes as one unbroken range, both ends included; a new lock
  // code has to fall inside it to get its own text.
  if (Error >= kLockErrMemory && Error <= kLockErrAliveByte) return LockServiceErrorText(Error);
  return "Błąd dostępu do bazy działek (kod " + std::to_string(Error) +
         "). Zmiana numerów nie została przeprowadzona";
}

}  // namespace
}  // namespace renumbercmd

// --- TChangeNamesWnd -----------------------------------------------------------------------

TChangeNamesWnd::TChangeNamesWnd() {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  constexpr int width = 440;
  SetClientWidth(width);

  PrevNumbLabel = Create<TLabel>(this, "PrevNumbLabel");
  PrevNumbLabel->SetBounds(12, 15, 200, 16);
  PrevNumbLabel->SetCaption("Numer &zmienianego obrębu:");
  PrevNumb = Create<TEdit>(this, "PrevNumb");
  PrevNumb->SetBounds(240, 12, 188, 22);
  PrevNumbLabel->SetFocusControl(PrevNumb);
  NewNumbLabel = Create<TLabel>(this, "NewNumbLabel");
  NewNumbLabel->SetBounds(12, 45, 200, 16);
  NewNumbLabel->SetCaption("Numer &nowego obrębu:");
  NewNumb = Create<TEdit>(this, "NewNumb");
  NewNumb->SetBounds(240, 42, 188, 22);
  NewNumbLabel->SetFocusControl(NewNumb);

  ChangeBox = Create<TGroupBox>(this, "ChangeBox");
  ChangeBox->SetBounds(12, 74, width - 24, 50);
  ChangeBox->SetCaption("Zmieniaj numery ");
  ChangeLotNumb = ChangeBox->Create<TCheckBox>(ChangeBox, "ChangeLotNumb");
  ChangeLotNumb->SetBounds(16, 20, 120, 20);
  ChangeLotNumb->SetCaption("&działek");
  ChangeLotNumb->SetChecked(true);
  ChangePointNumb = ChangeBox->Create<TCheckBox>(ChangeBox, "ChangePointNumb");
  ChangePointNumb->SetBounds(228, 20, 120, 20);
  ChangePointNumb->SetCaption("p&unktów");
  ChangePointNumb->SetChecked(true);

  const int top = 136;
  // Centres three buttons 88 wide with gaps of 12: (440 - 264 - 24) / 2 = 76. The offsets 100 and
  // 200 below are one and two steps of 88 + 12, so the three must change together.
  const int left = (width - 3 * 88 - 2 * 12) / 2;
  OkBtn = MakeOkButton(*this, left, top);
  CancelBtn = MakeCancelButton(*this, left + 100, top);
  HelpBtn = MakeHelpButton(*this, left + 200, top);
  SetClientHeight(top + 25 + 12);

  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Only OK is held back by the check; Cancel must be able to close the window with empty
    // fields.
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(PrevNumb);
}

bool TChangeNamesWnd::FormCloseQuery() {
  // Picks the first blank edit from the top, so with both blank the message comes once and the
  // focus goes to the old precinct. The number format is not tested here, as the window has no
  // base; RenumberPrecincts does that after the window has closed.
  TEdit* empty = renumbercmd::Blank(PrevNumb->Text()) ? PrevNumb
                 : renumbercmd::Blank(NewNumb->Text()) ? NewNumb
                                                        : nullptr;
  if (empty == nullptr) return true;
  MessageBox(kRenumberMissingPrecinctText, "", renumbercmd::kStop);
  empty->SetFocus();
  return false;
}

// --- The command -----------------------------------------------------------------------------

std::string RenumberStoppedText(const TRenumberRequest& Request, const TRenumberStop& Stop, std::int32_t Error) {
  // Builds the text from how far the run got. Parcels come before points, so the flags are tested
  // in that order and the first pass not done is where the run stopped.
  std::string text = "Zmiana numerów została przerwana z powodu błędu zapisu w bazie (kod " +
                     std::to_string(Error) + ").";
  if (!Stop.LotsDone) {
    // An empty last number means the pass failed before its first renumbering. Otherwise the pair
    // names the last parcel changed, for example 12-7, now 15-7.
    text += Stop.LastLotFrom.empty() ? "\nŻadna działka nie otrzymała nowego numeru."
                                     : "\nOstatnia działka z nowym numerem: " + Stop.LastLotFrom + " (teraz " +
                                           Stop.LastLotTo + ").";
    if (Request.Points) text += "\nNumery punktów nie zostały zmienione.";
  } else if (!Stop.PointsDone) {
    // The parcel pass can count as done without having changed a parcel; the sentence is then left
    // out.
    if (!Stop.LastLotFrom.empty()) text += "\nWszystkie działki otrzymały nowe numery.";
    text += Stop.LastPointFrom.empty() ? "\nŻaden punkt nie otrzymał nowego numeru."
                                       : "\nOstatni punkt z nowym numerem: " + Stop.LastPointFrom + " (teraz " +
                                             Stop.LastPointTo + ").";
  } else {
    // Both passes went through; the end of the transaction, which writes
    // what it kept back, failed.
    std::string last;
    // Either part can be missing when that kind had nothing renumbered; the "; " goes in only
    // between two parts, and the brackets are dropped when both are missing.
    if (!Stop.LastLotFrom.empty()) last = "ostatnia działka: " + Stop.LastLotFrom + ", teraz " + Stop.LastLotTo;
    if (!Stop.LastPointFrom.empty())
      last += (last.empty() ? "" : "; ") + std::string("ostatni punkt: ") + Stop.LastPointFrom + ", teraz " +
              Stop.LastPointTo;
    text += "\nWszystkie numery zostały przetworzone" + (last.empty() ? std::string() : " (" + last + ")") +
            ", lecz zakończenie zapisu nie powiodło się: część zmian mogła nie trafić do bazy.";
  }
  text += "\nZmianę można dokończyć, uruchamiając ją ponownie dla obrębów " + Request.OldPrecinct + " i " +
          Request.NewPrecinct + ", albo sprawdzić bazę poleceniem \"Kontrola danych\".";
  return text;
}

// Everything that needs an answer from the user comes before RenumberPrecinct, so no lock is held
// while a question is open. Leaving early by a bad format or a refusal returns a run whose Ran is
// still as initialised.
TRenumberRun RenumberPrecincts(TDataBase& Base, const TRenumberRequest& Request) {
  using namespace renumbercmd;
  TRenumberRun run;
  if (!ValidProbes(Base, Request)) {
    MessageBox(kRenumberBadPrecinctText, "", kStop);
    return run;
  }
  const std::string from = Probe(Request.OldPrecinct);
  const std::string to = Probe(Request.NewPrecinct);
  TPointsService points(Base);
  TLotsService lots(Base);
  // A kind takes part only if it was asked for and the old precinct has such numbers. Without
  // them, the question about the new precinct is skipped as well.
  const bool withPoints = Request.Points && points.PrecinctHasPoints(from);
  const bool withLots = Request.Lots && lots.PrecinctHasLots(from);
  if (withPoints && points.PrecinctHasPoints(to) &&
      !Ask("W obrębie: " + Request.NewPrecinct + " istnieją już jakieś punkty. Kontynuować ?"))
    return run;
  if (withLots && lots.PrecinctHasLots(to) &&
      !Ask("W obrębie: " + Request.NewPrecinct + " istnieją już jakieś działki. Kontynuować ?"))
    return run;

  TObjList pointConflicts;
  TObjList lotConflicts;
  {
    // The inner block ends before the messages, so the normal cursor is back when they appear.
    THourGlass hourglass;
    // The guard, the base's write transaction and the reservations' read
    // lock, in that order, are held for the whole run and all released
    // when it answers.
    run.Result = RenumberPrecinct(Base, from, to, withPoints, withLots, pointConflicts, lotConflicts, run.Error,
                                  &run.Stop);
    // Says that the run was attempted, not that it succeeded; Result tells the outcome.
    run.Ran = true;
  }
  switch (run.Result) {
    case TRenumberResult::Done: break;
    case TRenumberResult::InvalidNumber: MessageBox(kRenumberBadPrecinctText, "", kStop); break;
    case TRenumberResult::PointNumberTaken:
      MessageBox("W obrębie: " + Request.NewPrecinct +
                     " istnieją punkty o takich samych numerach (lub są zarezerwowane) jak w obrębie: " +
                     Request.OldPrecinct,
                 kErrorCaption, kStop);
      break;
    case TRenumberResult::ReservationsUnchecked:
      MessageBox(kReservationCheckFailedText, kReservationCaption, kStop);
      break;
    case TRenumberResult::LotNumberTaken:
      MessageBox("W obrębie: " + Request.NewPrecinct + " istnieją działki o takich samych numerach jak w obrębie: " +
                     Request.OldPrecinct,
                 kErrorCaption, kStop);
      break;
    case TRenumberResult::PointsLocked:
    // No message here: the lock windows after the switch report these two results from the
    // conflict lists.
    case TRenumberResult::LotsLocked: break;
    case TRenumberResult::Failed: MessageBox(FailedText(run.Error), kErrorCaption, kStop); break;
    case TRenumberResult::WriteFailed:
      MessageBox(RenumberStoppedText(Request, run.Stop, run.Error), kErrorCaption, kStop);
      break;
  }
  // Shown by what the lists hold, not by the result code, so if both are filled the two windows
  // follow one another, points first.
  if (pointConflicts.Count() > 0) ShowLockWindow(kRenumberPointsLockedText, pointConflicts);
  if (lotConflicts.Count() > 0) ShowLockWindow(kRenumberLotsLockedText, lotConflicts);
  return run;
}

void ChangeNumbersCommand(TNTvView&, TLotsDB& Group) {
  TDataBase& base = Group.Base();
  if (!MayChangeBase(base, kRenumberReadOnlyCaption, TBaseRights::ModifyAndSpecial)) return;
  TRenumberRequest request;
  {
    // The window lives only in this block: its fields are copied into the request, and it is gone
    // before the renumbering starts and shows its own messages.
    auto window = MakeForm<TChangeNamesWnd>();
    if (window->ShowModal() != mrOk) return;
    request.OldPrecinct = window->PrevNumb->Text();
    request.NewPrecinct = window->NewNumb->Text();
    request.Points = window->ChangePointNumb->Checked();
    request.Lots = window->ChangeLotNumb->Checked();
  }
  // The returned run is dropped, because its errors and conflicts have already been shown.
  RenumberPrecincts(base, request);
}
