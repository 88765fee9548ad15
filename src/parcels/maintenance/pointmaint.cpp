/*
 * Deletes isolated points, lists points lying close together and merges points with the same
 * coordinates, each through a dialog, a worker function and a command that joins them. The listing
 * and merging commands also have the user choose points; the deletion works from the isolated
 * points the service lists. The two changing runs hold one change scope: they gather targets, test
 * for locks of others before the first write, then write. After the scope ends they read the
 * targets again to count what really changed. TPointMaintRun carries the outcome to the messages,
 * which wait until the scope is gone.
 */
#include "parcels/maintenance/pointmaint.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/listfile.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/nearpoints.h"
#include "cadbase/services/pointsservice.h"
#include "controls/dialogbuttons.h"
#include "controls/edits/combodesc.h"
#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/errors.h"
#include "foundation/storage/recordfile.h"
#include "foundation/text/numtext.h"
#include "foundation/threads/cancel.h"
#include "parcels/maintenance/featurecombo.h"
#include "parcels/maintenance/maintcmds.h"
#include "parcels/windows/lockwnd.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

using namespace platform;

namespace pointmaint {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr char kErrorCaption[] = "Błąd";
// The progress bars move every this many points (entries of the groups).
constexpr std::int32_t kIsolatedStep = 20;
constexpr std::int32_t kGroupStep = 10;
// A failure list names at most this many numbers.
constexpr std::size_t kListedNumbers = 30;

constexpr char kLotsReadError[] = "Błąd podczas odczytu działek";
constexpr char kPointsReadError[] = "Błąd podczas odczytu punktów";
constexpr char kLinksReadError[] = "Błąd podczas odczytu powiązań między punktami i działkami";
constexpr char kChangedByOther[] =
    "Część z wybranych punktów została usunięta lub zmodyfikowana przez innego użytkownika. "
    "Przeprowadzenie unifikacji nie jest możliwe";

TLabel* Label(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* label = Parent->Create<TLabel>(Parent, Name);
  label->SetBounds(Left, Top, Width, 16);
  label->SetCaption(Caption);
  return label;
}

// OK, "Anuluj" and "Pomoc" centred in a row at Top of a form Width wide.
void Buttons(TForm& Form, int Width, int Top, TButton*& Ok, TButton*& Cancel, TButton*& Help) {
  // Three buttons of 88 and two gaps of 12 take 288, so a form 340 wide starts the row at 26 and
  // the others follow at 126 and 226.
  const int left = (Width - 3 * 88 - 2 * 12) / 2;
  Ok = MakeOkButton(Form, left, Top);
  Cancel = MakeCancelButton(Form, left + 100, Top);
  Help = MakeHelpButton(Form, left + 200, Top);
  // The form's height follows from the row, 25 for the buttons and 12 below them: Top 298 gives
  // 335.
  Form.SetClientHeight(Top + 25 + 12);
}

// A save dialog titled Title in Folder (asking before it overwrites, the
// folder must exist); the name chosen goes into Edit and its folder into
// Folder.
void Browse(const char* Title, TEdit& Edit, std::string& Folder) {
  TSaveDialog dialog;
  dialog.SetTitle(Title);
  dialog.SetInitialDir(Folder);
  dialog.SetFileName(ExtractFileName(Edit.Text()));
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);
  // A cancelled dialog or an empty name leaves both the field and the remembered folder as they
  // were.
  if (!dialog.Execute() || dialog.FileName().empty()) return;
  Edit.SetText(dialog.FileName());
  Folder = FolderOfFile(dialog.FileName());
}

// Cuts blanks, tabs and line ends from both ends and keeps those inside. A text made of nothing
// else gives an empty string, so the search for the last character below cannot fail.
std::string Trimmed(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = Text.find_last_not_of(" \t\r\n");
  return Text.substr(first, last - first + 1);
}

// The lock service's failure as its own text.
std::string LockFailure(const TDataBase& Base) {
  // Without a lock manager, or with one that reports no error code, the text of kLockErrFile is
  // used, so code 0 is not looked up as an error.
  return LockServiceErrorText(Base.LockManager && Base.LockManager->Error() != 0 ? Base.LockManager->Error()
                                                                                : kLockErrFile);
}

// The holders of Names (point or parcel numbers) other than this
// workstation: what the lock file holds, less this workstation's own entry
// of each name it holds itself. False (Error the text) when the lock file
// could not be searched.
bool HeldByOthers(TDataBase& Base, bool PointNames, const std::vector<std::string>& Names, TObjList& Others,
                  std::string& Error) {
  Others.Clear();
  // With no lock manager or no names there is nothing to search: the result is true and Others
  // stays empty, which the callers take as nobody else holding anything.
  if (!Base.LockManager || Names.empty()) return true;
  TObjList found;
  std::vector<std::int32_t> own;
  const bool searched = PointNames ? Base.LockManager->FindLockedPoints(Names, found, &own)
                                   : Base.LockManager->FindLockedLots(Names, found, &own);
  if (!searched) {
    Error = LockFailure(Base);
    return false;
  }
  // A multiset, because the same index may occur more than once and each own hold may cancel just
  // one found entry. With own holding {3} and two entries of this client for index 3, the first is
  // dropped and the second goes to Others.
  std::multiset<std::int32_t> ownLeft(own.begin(), own.end());
  for (std::int32_t i = 0; i < found.Count(); ++i) {
    const auto* entry = static_cast<const TErrorElem*>(found.Get(i));
    const auto mine = ownLeft.find(entry->Index);
    // The client id alone does not make an entry our own; it must also match a hold still left in
    // ownLeft. Otherwise it is reported like an entry of another workstation.
    if (entry->ClientId == Base.ClientId && mine != ownLeft.end()) {
      ownLeft.erase(mine);
      continue;
    }
    // A new element is made because found, a local list, ends with this function while Others goes
    // on to the lock window.
    Others.Add(std::make_unique<TErrorElem>(entry->Index, entry->ClientId));
  }
  return true;
}

// A progress window shown at once; Move sets the bar every Step positions.
class TProgress {
 public:
  TProgress(const std::string& Caption, std::int32_t Maximum) : wnd_(MakeForm<TProgressWnd>(Caption, Maximum)) {
    wnd_->Show();
  }
  void Reset(const std::string& Caption, std::int32_t Maximum) {
    if (wnd_) wnd_->Reset(Caption, Maximum);
  }
  void Move(std::int32_t Position, std::int32_t Step) {
    // Step is tested before the remainder is taken, so a zero step cannot divide. With step 20 the
    // bar moves at 0, 20, 40 and so on.
    if (wnd_ && Step > 0 && Position % Step == 0) wnd_->Bar->SetPosition(Position);
  }
  // Once the window is gone, the tests of wnd_ turn Reset and Move into calls that do nothing.
  void Close() { wnd_.reset(); }

 private:
  std::unique_ptr<TProgressWnd> wnd_;
};

// A record to change and what it is called, for the look afterwards.
struct TTarget {
  std::int32_t RecNo = 0;
  std::string Number;
};

// The numbers of Targets whose records are still active after the run
// (each record once): what the run was to change and did not. A record
// that cannot be read counts as not changed.
template <typename TRecord, typename TRead>
std::vector<std::string> StillActive(const std::vector<TTarget>& Targets, TRead&& Read) {
  std::vector<std::string> left;
  std::set<std::int32_t> seen;
  for (const TTarget& t : Targets) {
    // The same record can be listed twice, for example a parcel left active by a failed rewrite
    // and reached again through the next merged point. Without this test it would be named and
    // counted twice.
    if (!seen.insert(t.RecNo).second) continue;
    TRecord record;
    if (!Read(t.RecNo, record) || record.Archive == RecordActive) left.push_back(t.Number);
  }
  return left;
}

// Joins the first kListedNumbers numbers with commas and sums up the rest, which keeps the message
// box readable: 33 numbers give 30 of them and then " i 3 innych".
std::string NumberList(const std::vector<std::string>& Numbers) {
  std::string text;
  for (std::size_t i = 0; i < Numbers.size() && i < kListedNumbers; ++i) text += (i ? ", " : "") + Numbers[i];
  if (Numbers.size() > kListedNumbers)
    text += " i " + std::to_string(Numbers.size() - kListedNumbers) + " innych";
  return text;
}

// A point is a control point when the class of its feature is 1 to 4. Without the class table, or
// with a feature outside it, the answer is false, so KeepControl does not hold such a point back.
// The range test has to stay before the indexing.
bool ControlPoint(const TDataBase& Base, std::uint8_t Feature) {
  if (!Base.ControlClasses || Feature >= kFeatureCount) return false;
  const std::uint8_t c = (*Base.ControlClasses)[Feature].Class;
  return c >= 1 && c <= 4;
}

// Writes Bytes as the whole file Path; false (Code the platform's) when
// it could not be created or written.
bool WriteWholeFile(const std::string& Path, const std::string& Bytes, bool& Created) {
  File file;
  // Created lets the caller tell a file that could not be made from one that could not be written.
  // CreateAlways empties an existing file, so the bytes must be complete before this call.
  Created = file.Open(Path, FileAccess::Write, FileShare::DenyWrite, FileCreation::CreateAlways);
  if (!Created) return false;
  // An empty text needs no write and counts as written; for any other a short write is a failure,
  // hence the comparison with the full size.
  bool ok = Bytes.empty() ||
            file.WriteAt(0, Bytes.data(), Bytes.size()) == static_cast<std::int64_t>(Bytes.size());
  // Flush and Close stand to the left of "&& ok" so that they run even after a failed write. The
  // other way round the short circuit would skip them.
  ok = file.Flush() && ok;
  ok = file.Close() && ok;
  return ok;
}

// Makes the records the changes so far kept back in the transaction reach
// their files now, so that a failed write shows at the change that made it
// (and the run stops there) rather than at the end of the run; false when
// one of the two failed.
bool WrittenOutNow(TDataBase& Base) {
  // Both results are fetched before they are joined, so a failure with the points does not keep
  // the parcels from being written out.
  const bool points = WriteOutKeptBack(Base.Points);
  const bool lots = WriteOutKeptBack(Base.Lots);
  return points && lots;
}

std::uint32_t ActiveDocument(TNTvView& View) {
  // Zero or a negative number means no active operat and becomes document 0. The test comes before
  // the cast, which would turn a negative number into a huge unsigned one.
  const std::int32_t active = View.OperatService().GetActiveOperat();
  return active > 0 ? static_cast<std::uint32_t>(active) : 0;
}

// The selection window in point choice; false unless confirmed and loaded.
bool ChoosePoints(TLotsDB& Group) {
  if (!Group.HasLists()) return false;
  // The flag is handed over in a local variable, so a change made to it by the selection would not
  // reach the group.
  bool analysis = Group.Analysis();
  std::unique_ptr<TCancel> none;
  const int answer =
      Group.Service().SelectAndLoad(*Group.LoadedLots(), *Group.LoadedPoints(), *Group.LoadedConnections(),
                                    *Group.ChosenLots(), *Group.ChosenPoints(), kModePointChoice, analysis, TLoadArg(),
                                    kHowWindow, none);
  // Confirming the selection is not enough: a load error above zero also makes the answer false,
  // and the commands then end without working on a partly loaded choice.
  return answer == mrOk && Group.GetLoadError() <= 0;
}

// The failures of a run and the end of its transaction, said after all
// locks are gone.
void SayRunEnd(const TPointMaintRun& Run, bool Unification, bool Released) {
  // Both runs fill the failure lists only when Error is empty, so the first and the third message
  // do not come together. A scope that ended badly can add the second to either. A run stopped by
  // locks has its own window, shown by the caller.
  if (!Run.Error.empty()) MessageBox(Run.Error, kErrorCaption, kStop);
  if (!Released) MessageBox(kChangeWriteFailedText, kErrorCaption, kStop);
  const std::string failures = PointMaintFailuresText(Run, Unification);
  if (!failures.empty()) MessageBox(failures, kErrorCaption, kStop);
}

}  // namespace
}  // namespace pointmaint

// --- TDelPointsWnd -------------------------------------------------------------------------

TDelPointsWnd::TDelPointsWnd(TPointsService& Points) : points_(Points) {
  using namespace pointmaint;
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  constexpr int width = 340;
  SetClientWidth(width);

  Category = Create<TRadioGroup>(this, "Category");
  Category->SetBounds(12, 8, width - 24, 66);
  Category->SetCaption("Usuwaj punkty izolowane według");
  Category->Items().Add("&numerów punktów");
  Category->Items().Add("&cech");
  // The order of the items is relied on elsewhere: index 1 means features, and any other index is
  // taken as numbers.
  Category->SetItemIndex(0);

  NumbersBox = Create<TGroupBox>(this, "NumbersBox");
  NumbersBox->SetBounds(12, 82, width - 24, 84);
  NumbersBox->SetCaption("Numery punktów");
  FirstPointLabel = Label(NumbersBox, "FirstPointLabel", "o&d:", 14, 25, 40);
  FirstPoint = NumbersBox->Create<TEdit>(NumbersBox, "FirstPoint");
  FirstPoint->SetBounds(60, 22, 180, 22);
  FirstPointLabel->SetFocusControl(FirstPoint);
  LastPointLabel = Label(NumbersBox, "LastPointLabel", "d&o:", 14, 55, 40);
  LastPoint = NumbersBox->Create<TEdit>(NumbersBox, "LastPoint");
  LastPoint->SetBounds(60, 52, 180, 22);
  LastPointLabel->SetFocusControl(LastPoint);

  FeaturesBox = Create<TGroupBox>(this, "FeaturesBox");
  FeaturesBox->SetBounds(12, 174, width - 24, 84);
  FeaturesBox->SetCaption("Cechy");
  FirstLabel = Label(FeaturesBox, "FirstLabel", "&większe lub równe:", 14, 25, 140);
  First = FeaturesBox->Create<TMyComboBox>(FeaturesBox, "First");
  First->SetBounds(160, 22, 80, 22);
  First->Width2 = 260;
  FirstLabel->SetFocusControl(First);
  SecondLabel = Label(FeaturesBox, "SecondLabel", "&mniejsze lub równe:", 14, 55, 140);
  Second = FeaturesBox->Create<TMyComboBox>(FeaturesBox, "Second");
  Second->SetBounds(160, 52, 80, 22);
  Second->Width2 = 260;
  SecondLabel->SetFocusControl(Second);
  // The same 0 and 99 are what Choice falls back to when a field holds no integer.
  First->SetText("0");
  Second->SetText("99");
  FillFeatureCombo(*First, Points.Base);
  FillFeatureCombo(*Second, Points.Base);

  NoDelOsnowa = Create<TCheckBox>(this, "NoDelOsnowa");
  NoDelOsnowa->SetBounds(20, 266, width - 40, 20);
  NoDelOsnowa->SetCaption("Nie &usuwaj punktów osnowy");
  NoDelOsnowa->SetChecked(true);

  Buttons(*this, width, 298, OkBtn, CancelBtn, HelpBtn);

  Category->OnClick = [this](TComponent&) { CategoryClick(); };
  // Called once by hand, because no click has come yet and the fields must already match the item
  // chosen above.
  CategoryClick();
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // The fields are checked only on the way out through OK. After a cancel CanClose is left
    // alone, so wrong entries do not keep the window open.
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(Category);
}

void TDelPointsWnd::CategoryClick() {
  // FormCloseQuery and Choice make the same comparison with 1. The three must agree, or the fields
  // checked would not be the ones enabled or used.
  const bool numbers = Category->ItemIndex() != 1;
  for (TControl* c : std::initializer_list<TControl*>{FirstPointLabel, FirstPoint, LastPointLabel, LastPoint})
    c->SetEnabled(numbers);
  for (TControl* c : std::initializer_list<TControl*>{FirstLabel, First, SecondLabel, Second}) c->SetEnabled(!numbers);
}

bool TDelPointsWnd::FormCloseQuery() {
  using namespace pointmaint;
  if (Category->ItemIndex() != 1) {
    std::string key;
    for (auto [edit, text] : {std::pair{FirstPoint, kBadFirstPointText}, std::pair{LastPoint, kBadLastPointText}}) {
      // An empty field is refused before it is formatted. The key made here serves only as the
      // test; Choice builds the keys again. The first bad field stops the loop, so the user gets
      // one message and lands in that field.
      if (!Trimmed(edit->Text()).empty() && FormatNumberFieldEx(edit->Text(), points_.Base.PointFormat, key))
        continue;
      MessageBox(text, "", kStop);
      edit->SetFocus();
      edit->SelectAll();
      return false;
    }
    return true;
  }
  std::int32_t first = 0;
  std::int32_t second = 0;
  // For features it is enough that both texts are integers; the filter in DeleteIsolatedPoints
  // applies them as the two ends of a range.
  if (TryStrToInt(Trimmed(First->Text()), first) && TryStrToInt(Trimmed(Second->Text()), second)) return true;
  MessageBox(kBadFeaturesText, "", kStop);
  return false;
}

TIsolatedChoice TDelPointsWnd::Choice() const {
  using namespace pointmaint;
  TIsolatedChoice c;
  c.ByNumbers = Category->ItemIndex() != 1;
  // Both kinds of range are converted whichever is chosen, but FormCloseQuery has checked only the
  // chosen one. The other may hold anything, so a failed conversion is replaced by an empty key
  // here, and by 0 or 99 below.
  if (!FormatNumberFieldEx(FirstPoint->Text(), points_.Base.PointFormat, c.FirstKey)) c.FirstKey.clear();
  if (!FormatNumberFieldEx(LastPoint->Text(), points_.Base.PointFormat, c.LastKey)) c.LastKey.clear();
  if (!TryStrToInt(Trimmed(First->Text()), c.FirstFeature)) c.FirstFeature = 0;
  if (!TryStrToInt(Trimmed(Second->Text()), c.LastFeature)) c.LastFeature = 99;
  c.KeepControl = NoDelOsnowa->Checked();
  return c;
}

// --- Isolated points ----------------------------------------------------------------------

TPointMaintRun DeleteIsolatedPoints(TDataBase& Base, TPointsService& Points, const TIsolatedChoice& Choice,
                                    std::uint32_t Document) {
  using namespace pointmaint;
  TPointMaintRun run;
  // Declared outside the block because the lock window is shown after the scope and the progress
  // window have ended.
  TObjList others;
  std::vector<TTarget> chosen;
  // Stays true when the scope was not held: there is then no transaction whose end could fail.
  bool released = true;
  {
    TProgress progress("Odczyt punktów", 0);
    TChangeScope scope(Base, TChangeScope::TFiles::All);
    if (!scope.Held()) {
      run.Error = LockFailure(Base);
    } else {
      run.Ran = true;
      // The lambda is called on the spot, so that each early return inside it leaves just the work
      // and still reaches scope.End() below.
      [&] {
        TIntList isolated;
        if (!Points.ListIsolatedPoints(isolated)) {
          run.Error = kLotsReadError;
          return;
        }
        progress.Reset("Sprawdzanie punktów izolowanych", isolated.Count());
        std::string key;
        for (std::int32_t i = 0; i < isolated.Count(); ++i) {
          progress.Move(i, kIsolatedStep);
          TPointRecord point;
          // A point that cannot be read is left alone.
          if (!Points.ReadPoint(isolated.Get(i), point)) continue;
          if (Choice.ByNumbers) {
            // A point whose number does not fit the base's format has no key to compare, so a
            // choice by numbers leaves it alone.
            if (!FormatNumberFieldEx(point.Number, Base.PointFormat, key)) continue;
            // Both ends belong to the range. The formatted keys are compared, as the ends were
            // formatted the same way in Choice; raw texts would order differently.
            if (CompareOrdinal(key, Choice.FirstKey) < 0 || CompareOrdinal(key, Choice.LastKey) > 0) continue;
          } else if (point.Feature < Choice.FirstFeature || point.Feature > Choice.LastFeature) {
            continue;
          }
          if (Choice.KeepControl && ControlPoint(Base, point.Feature)) continue;
          chosen.push_back({isolated.Get(i), point.Number});
        }
        run.Chosen = static_cast<std::int32_t>(chosen.size());
        std::vector<std::string> names;
        names.reserve(chosen.size());
        for (const TTarget& t : chosen) names.push_back(t.Number);
        // The lock test covers the whole choice before the first deletion. One point held
        // elsewhere ends the run with nothing deleted, rather than with a part of the points gone.
        if (!HeldByOthers(Base, true, names, others, run.Error)) return;
        if (others.Count() > 0) {
          run.Locked = true;
          return;
        }
        progress.Reset("Usuwanie punktów izolowanych", run.Chosen);
        for (std::int32_t i = 0; i < run.Chosen; ++i) {
          progress.Move(i, kIsolatedStep);
          // Only a failed write stops the loop. After any other refusal the run goes on, and the
          // point, if still active, turns up in FailedPoints. WrittenOutNow is called after a
          // deletion that did not report a write failure, so a delayed write error is tied to the
          // point that caused it.
          if (Points.DeletePoint(chosen[static_cast<std::size_t>(i)].Number, Document, false, nullptr) ==
                  kChangeWriteFailed ||
              !WrittenOutNow(Base)) {
            // The engine takes no further write of the transaction.
            run.Stopped = true;
            break;
          }
        }
      }();
      // Ended by hand rather than left to the closing brace, because the result is needed for the
      // message and the files are read again below.
      released = scope.End();
    }
  }
  // What was deleted is read from the files now that every write reached
  // them or failed: a write kept back by the transaction shows here too.
  if (run.Ran && !run.Locked && run.Error.empty()) {
    // The whole choice is looked at, including points a stopped run did not reach. With 10 chosen
    // and a stop after 3 deletions that reached the files, FailedPoints holds 7 and DeletedPoints
    // becomes 3.
    run.FailedPoints = StillActive<TPointRecord>(
        chosen, [&](std::int32_t RecNo, TPointRecord& P) { return Points.ReadPoint(RecNo, P); });
    run.DeletedPoints = run.Chosen - static_cast<std::int32_t>(run.FailedPoints.size());
  }
  // The window waits for the user, so it comes after the scope has ended; inside it, the wait
  // would prolong the hold on the base.
  if (run.Locked) ShowLockWindow(kIsolatedLockedText, others);
  SayRunEnd(run, false, released);
  return run;
}

std::string PointMaintFailuresText(const TPointMaintRun& Run, bool Unification) {
  using namespace pointmaint;
  // The text depends on records that failed: without one it is empty, and SayRunEnd then shows no
  // box for it.
  if (Run.FailedPoints.empty() && Run.FailedLots.empty()) return {};
  std::string text;
  // Stopped chooses between "broken off by a write error" and "not done completely", and at the
  // end adds the advice to run the base check.
  if (Run.Stopped)
    text = Unification ? "Unifikacja punktów została przerwana z powodu błędu zapisu w bazie."
                       : "Usuwanie punktów zostało przerwane z powodu błędu zapisu w bazie.";
  else
    text = Unification ? "Unifikacja punktów nie została przeprowadzona w całości."
                       : "Nie wszystkie wybrane punkty zostały usunięte.";
  if (!Run.FailedLots.empty())
    text += "\nNie zmieniono działek (" + std::to_string(Run.FailedLots.size()) + "): " + NumberList(Run.FailedLots);
  if (!Run.FailedPoints.empty())
    text += "\nNie usunięto punktów (" + std::to_string(Run.FailedPoints.size()) +
            "): " + NumberList(Run.FailedPoints);
  if (Run.Stopped) text += "\nNależy sprawdzić bazę poleceniem \"Kontrola danych\".";
  return text;
}

// --- TNearPointsWnd -------------------------------------------------------------------------

TNearPointsWnd::TNearPointsWnd() {
  using namespace pointmaint;
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  constexpr int width = 380;
  SetClientWidth(width);

  FileNameLabel = Label(this, "FileNameLabel", "&Nazwa pliku wyjściowego:", 12, 12, 300);
  FileName = Create<TEdit>(this, "FileName");
  // The field ends at 334 and the button starts at 340 and ends at 368, which leaves a gap of 6
  // and a margin of 12 in a form 380 wide.
  FileName->SetBounds(12, 30, width - 24 - 34, 22);
  FileName->SetText("Blisko.txt");
  FileNameLabel->SetFocusControl(FileName);
  BrowseBtn = Create<TButton>(this, "BrowseBtn");
  BrowseBtn->SetBounds(width - 12 - 28, 29, 28, 24);
  BrowseBtn->SetCaption("...");
  DistanceLabel = Label(this, "DistanceLabel", "&Dystans między punktami mniejszy od [m]:", 12, 67, 250);
  Distance = Create<TFloatEdit>(this, "Distance");
  Distance->SetBounds(266, 64, width - 12 - 266, 22);
  // Zero is a valid distance: WriteNearPointsList then heads the list as one of coinciding points.
  Distance->SetMin(0);
  Distance->SetMax(1000000);
  Distance->SetPrecision(3);
  Distance->SetValue(1.0);
  DistanceLabel->SetFocusControl(Distance);
  ShowDistance = Create<TCheckBox>(this, "ShowDistance");
  ShowDistance->SetBounds(12, 98, width - 24, 20);
  ShowDistance->SetCaption("&Wypisz odległość między punktami");

  Buttons(*this, width, 132, OkBtn, CancelBtn, HelpBtn);
  BrowseBtn->OnClick = [this](TComponent&) { BrowseClick(); };
  SetActiveControl(FileName);
}

std::string& TNearPointsWnd::Folder() {
  // Static, so the folder chosen last is offered again by the next window of the same program run.
  // It starts empty and is changed by Browse only after a confirmed choice.
  static std::string folder;
  return folder;
}

void TNearPointsWnd::BrowseClick() { pointmaint::Browse(kDialogTitle, *FileName, Folder()); }

bool WriteNearPointsList(TPointsService& Points, const TIntList* Subset, const TNearListOptions& Options) {
  using namespace pointmaint;
  TDataBase& base = Points.Base;
  // Keeps the precision passed to snprintf within 0 to 6: -1 gives 0 and 9 gives 6.
  const int decimals = Options.Decimals < 0 ? 0 : (Options.Decimals > 6 ? 6 : Options.Decimals);
  std::string bytes;
  std::string error;
  bool released = true;
  {
    // One state of the point files for the search and the numbers read.
    TReadScope hold(base, TChangeScope::TFiles::Points);
    try {
      TIntList groups;
      TNearPointsService near(Points);
      near.FindNearPoints(Subset, groups, Options.Distance);
      char buffer[128];
      if (Options.Distance == 0) {
        // The text is built directly in code page 1250, piece by piece, and written to the file as
        // it stands, so each non-ASCII literal and each number has to be converted before it is
        // added.
        bytes = Utf8ToCp1250("Lista punktów pokrywających się");
      } else {
        std::snprintf(buffer, sizeof buffer, "%.3f", Options.Distance);
        bytes = Utf8ToCp1250("Lista punktów o odległości względem siebie mniejszej niż: ") + buffer + " m";
      }
      bytes += "\r\n\r\n";
      bytes += Utf8ToCp1250("Punkt               Punkty bliskoleżące") + "\r\n";
      bytes += std::string(39, '-') + "\r\n";
      bool first = true;
      TPointRecord head;
      std::string line;
      for (std::int32_t i = 0; i < groups.Count(); ++i) {
        const std::int32_t recNo = groups.Get(i);
        // A zero closes a group, and the line is written out only here. The sequence 5, 9, 0, 7,
        // 8, 0 gives two lines, headed by points 5 and 7. A zero with no point before it finds
        // first still true and writes nothing.
        if (recNo == 0) {
          if (!first) bytes += line + "\r\n";
          first = true;
          continue;
        }
        TPointRecord point;
        // An unreadable point abandons the whole list, since a line with a gap would look like a
        // complete result.
        if (!Points.ReadPoint(recNo, point)) throw Exception(kNearPointsReadErrorText);
        const std::string number = Utf8ToCp1250(point.Number);
        if (first) {
          head = point;
          line = number;
          // The number is padded to 20, the width of the first column in the heading. The length
          // is taken after conversion, when a character is one byte; in UTF-8 Polish letters would
          // count double and shift the column. A longer number is not cut.
          if (line.size() < 20) line.append(20 - line.size(), ' ');
          first = false;
          continue;
        }
        line += number + " ";
        if (Options.ShowDistance) {
          // The distance is measured from the first point of the group, not from the previous one.
          // A head at (0, 0) and a point at (0.3, 0.4) give "(0.50) " with two decimals.
          std::snprintf(buffer, sizeof buffer, "(%.*f) ", decimals, std::hypot(point.X - head.X, point.Y - head.Y));
          line += buffer;
        }
      }
    } catch (const std::bad_alloc&) {
      // This handler has to precede the general one, which would catch bad_alloc as well, being a
      // handler for its base class.
      error = "Za mało pamięci do wyszukania punktów bliskoleżących";
    } catch (const std::exception& e) {
      error = e.what();
    }
    // The hold ends before the file is written and before a message box waits for the user.
    released = hold.End();
  }
  // Both failures return before the output file is opened, so a list from an earlier run under the
  // same name is not emptied.
  if (!error.empty()) {
    MessageBox(error, kErrorCaption, kStop);
    return false;
  }
  if (!released) {
    MessageBox(kNearPointsReadErrorText, kErrorCaption, kStop);
    return false;
  }
  bool created = false;
  if (WriteWholeFile(Options.FileName, bytes, created)) return true;
  MessageBox((created ? "Błąd zapisu pliku: " : "Nie można utworzyć pliku: ") + Options.FileName, kErrorCaption,
             kStop);
  return false;
}

// --- TPointUnificationWnd --------------------------------------------------------------------

TPointUnificationWnd::TPointUnificationWnd() {
  using namespace pointmaint;
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  constexpr int width = 340;
  SetClientWidth(width);

  UnionType = Create<TRadioGroup>(this, "UnionType");
  UnionType->SetBounds(12, 8, width - 24, 86);
  UnionType->SetCaption("Unifikacja punktów do punktu");
  UnionType->Items().Add("o &najwyższym numerze");
  UnionType->Items().Add("o n&ajniższym numerze");
  UnionType->Items().Add("wg &listy");
  // The position of the items is what Type() translates: 0 highest, 1 lowest, 2 by list.
  // Reordering them means changing Type() too.
  UnionType->SetItemIndex(0);
  UnionFileLabel = Label(this, "UnionFileLabel", "Nazwa pli&ku z listą:", 12, 104, 200);
  UnionFile = Create<TEdit>(this, "UnionFile");
  UnionFile->SetBounds(12, 122, width - 24 - 34, 22);
  UnionFile->SetText("Unifik.txt");
  UnionFileLabel->SetFocusControl(UnionFile);
  BrowseBtn = Create<TButton>(this, "BrowseBtn");
  BrowseBtn->SetBounds(width - 12 - 28, 121, 28, 24);
  BrowseBtn->SetCaption("...");

  Buttons(*this, width, 158, OkBtn, CancelBtn, HelpBtn);
  BrowseBtn->OnClick = [this](TComponent&) { BrowseClick(); };
  UnionType->OnClick = [this](TComponent&) { UnionTypeClick(); };
  // Brings the list fields into line with the item chosen above before the first click.
  UnionTypeClick();
  SetActiveControl(UnionType);
}

void TPointUnificationWnd::UnionTypeClick() {
  const bool list = Type() == TUnionType::List;
  UnionFileLabel->SetEnabled(list);
  UnionFile->SetEnabled(list);
  BrowseBtn->SetEnabled(list);
}

std::string& TPointUnificationWnd::Folder() {
  // Separate from the folder of the near points window, so the two dialogs do not change each
  // other's starting place.
  static std::string folder;
  return folder;
}

void TPointUnificationWnd::BrowseClick() { pointmaint::Browse(kDialogTitle, *UnionFile, Folder()); }

TUnionType TPointUnificationWnd::Type() const {
  switch (UnionType->ItemIndex()) {
    case 1: return TUnionType::Lowest;
    case 2: return TUnionType::List;
    // Takes index 0 and also the case of no selection, so the function has a valid answer for any
    // index.
    default: return TUnionType::Highest;
  }
}

// --- Unification -------------------------------------------------------------------------------

bool ReadUnificationList(const std::string& FileName, std::vector<std::string>& Lines) {
  using namespace pointmaint;
  if (!ReadListFileLines(FileName, Lines)) {
    MessageBox("Nie można otworzyć pliku: " + FileName, "", kStop);
    return false;
  }
  // Empty lines are trimmed but not removed, because the position of a line in the file is the
  // priority of what it names.
  for (std::string& line : Lines) line = Trimmed(line);
  return true;
}

// The key is the upper-cased line and the value its position, where a smaller one is better.
// emplace leaves an existing key alone, so the first of repeated lines counts: "A", "B", "a" give
// A 0 and B 1.
TUnificationList::TUnificationList(const std::vector<std::string>& Lines) {
  for (std::size_t i = 0; i < Lines.size(); ++i)
    first_.emplace(UpperCase(Lines[i]), static_cast<std::int32_t>(i));
}

std::int32_t TUnificationList::Priority(const std::string& Number) const {
  // The point's own line is looked for first, and the part before the first dash only when there
  // is none. With the lines "12" and "12-7", point 12-8 gets 0 through its prefix while 12-7 gets
  // 1 from its own line, though the prefix stands higher.
  if (const auto found = first_.find(UpperCase(Number)); found != first_.end()) return found->second;
  const std::size_t dash = Number.find('-');
  if (dash == std::string::npos) return kUnlisted;
  const auto precinct = first_.find(UpperCase(Number.substr(0, dash)));
  return precinct != first_.end() ? precinct->second : kUnlisted;
}

namespace pointmaint {
namespace {

// One point of a group as the merging reads it.
struct TMember {
  std::int32_t RecNo = 0;
  TPointRecord Rec;
  // The number formatted for ordinal comparison; empty when it does not fit the base's format.
  std::string Key;
  // Filled in only for a merge by list; in the other two kinds it keeps this value and is not
  // consulted.
  std::int32_t Priority = TUnificationList::kUnlisted;
};

// Whether Candidate is a better target than Target.
bool Better(const TMember& Candidate, const TMember& Target, TUnionType Type) {
  // The comparisons are strict, so on a tie the member met earlier stays the target.
  switch (Type) {
    case TUnionType::Highest: return CompareOrdinal(Candidate.Key, Target.Key) > 0;
    case TUnionType::Lowest: return CompareOrdinal(Candidate.Key, Target.Key) < 0;
    case TUnionType::List: return Candidate.Priority < Target.Priority;
  }
  return false;
}

// The merging of all groups, the guard and the transaction held.
class TUnifier {
 public:
  // Prepare has to come first, as it fills the groups that Merge walks through, and Merge may run
  // only if it returned true. The services and the run are held by reference and must outlive this
  // object, while the priorities are built from List here.
  TUnifier(TDataBase& Base, TPointsService& Points, TLotsService& Lots, TUnionType Type,
           const std::vector<std::string>& List, std::uint32_t Document, TPointMaintRun& Run)
      : base_(Base), points_(Points), lots_(Lots), type_(Type), list_(List), document_(Document), run_(Run) {}

  // The memory a search needs could not be had.
  static constexpr char kNoMemory[] = "Za mało pamięci do wyszukania punktów o tych samych współrzędnych";

  // Steps 1..3 of the run: the groups, the check, the lock test; false when
  // the run ends there (Run tells why).
  bool Prepare(const TIntList* Subset, TProgress& Progress, TObjList& PointsHeld, TObjList& LotsHeld) {
    try {
      TNearPointsService near(points_);
      // Distance 0 asks for points at the same coordinates, the only ones this run merges.
      near.FindNearPoints(Subset, groups_, 0);
    } catch (const std::bad_alloc&) {
      run_.Error = kNoMemory;
      return false;
    } catch (const std::exception& e) {
      run_.Error = e.what();
      return false;
    }
    // Nothing to merge ends the run without an error text, so the user sees no message about it.
    if (groups_.Count() == 0) return false;
    Progress.Reset("Sprawdzanie punktów i działek", groups_.Count());
    std::set<std::string> pointNames;
    std::set<std::string> lotNames;
    for (std::int32_t i = 0; i < groups_.Count(); ++i) {
      Progress.Move(i, kGroupStep);
      const std::int32_t recNo = groups_.Get(i);
      if (recNo == 0) {
        // Each zero closes a group, so Chosen counts groups in this run, whereas
        // DeleteIsolatedPoints counts points: 5, 9, 0, 7, 8, 0 gives 2.
        ++run_.Chosen;
        continue;
      }
      TPointRecord point;
      if (!points_.ReadPoint(recNo, point)) {
        run_.Error = kPointsReadError;
        return false;
      }
      // A chosen point that is already archived means the selection is out of date. The run ends
      // as a whole here, before the first write.
      if (point.Archive != RecordActive) {
        run_.Error = kChangedByOther;
        return false;
      }
      // Sets, because a parcel can come up through several of its points; each name then goes into
      // the lock search once.
      pointNames.insert(point.Number);
      TObjList lots;
      if (!points_.ReadPointLots(point, lots)) {
        run_.Error = kLinksReadError;
        return false;
      }
      for (std::int32_t k = 0; k < lots.Count(); ++k) {
        const std::string& number = lots.ItemAs<TLotClass>(k)->Rec.Number;
        // A parcel without a number cannot be searched for by name. MergePoint does not rewrite
        // such parcels either, so leaving them out opens no untested change.
        if (!number.empty()) lotNames.insert(number);
      }
    }
    if (!HeldByOthers(base_, true, {pointNames.begin(), pointNames.end()}, PointsHeld, run_.Error)) return false;
    if (!HeldByOthers(base_, false, {lotNames.begin(), lotNames.end()}, LotsHeld, run_.Error)) return false;
    // Both searches are done before the decision, so when points and parcels are both held the
    // user is shown the two lists and not just the first.
    run_.Locked = PointsHeld.Count() > 0 || LotsHeld.Count() > 0;
    return !run_.Locked;
  }

  void Merge(TProgress& Progress) {
    Progress.Reset("Modyfikacja działek", groups_.Count());
    std::vector<std::int32_t> group;
    // A failed write sets Stopped deep inside a group and ends this loop too, as no further write
    // of the transaction is accepted.
    for (std::int32_t i = 0; i < groups_.Count() && !run_.Stopped; ++i) {
      Progress.Move(i, kGroupStep);
      const std::int32_t recNo = groups_.Get(i);
      if (recNo != 0) {
        group.push_back(recNo);
        continue;
      }
      // Groups are merged one after another, and each reads its points afresh, so it sees what the
      // groups before it changed.
      MergeGroup(group);
      group.clear();
    }
  }

  std::vector<TTarget> LotsToRewrite;
  std::vector<TTarget> PointsToDelete;

 private:
  void MergeGroup(const std::vector<std::int32_t>& Group) {
    std::vector<TMember> members;
    members.reserve(Group.size());
    for (const std::int32_t recNo : Group) {
      TMember m;
      m.RecNo = recNo;
      // A point that cannot be read or is archived (merged in a group
      // before this one) leaves the whole group as it is.
      if (!points_.ReadPoint(recNo, m.Rec) || m.Rec.Archive != RecordActive) return;
      if (!FormatNumberFieldEx(m.Rec.Number, base_.PointFormat, m.Key)) m.Key.clear();
      if (type_ == TUnionType::List) m.Priority = list_.Priority(m.Rec.Number);
      members.push_back(std::move(m));
    }
    if (members.size() < 2) return;
    // A plain search for the best member: the first is assumed and replaced whenever a later one
    // is strictly better.
    std::size_t target = 0;
    for (std::size_t k = 1; k < members.size(); ++k)
      if (Better(members[k], members[target], type_)) target = k;
    // The target has the smallest priority of the group, so if it is unlisted, no member is listed
    // and the group stays as it is. This relies on kUnlisted being greater than any line position.
    if (type_ == TUnionType::List && members[target].Priority == TUnificationList::kUnlisted) return;
    for (std::size_t k = 0; k < members.size() && !run_.Stopped; ++k)
      if (k != target) MergePoint(members[k], members[target].Rec.Number);
  }

  // Every parcel that uses Point named with Target instead, then Point
  // deleted when no parcel uses it any more.
  void MergePoint(const TMember& Point, const std::string& Target) {
    // Noted before any work is done, so that a point given up on at one of the returns below is
    // still found active later and reported as not deleted.
    PointsToDelete.push_back({Point.RecNo, Point.Rec.Number});
    TObjList lots;
    if (!points_.ReadPointLots(Point.Rec, lots)) return;
    for (std::int32_t k = 0; k < lots.Count(); ++k) {
      const TLotClass& lot = *lots.ItemAs<TLotClass>(k);
      // Appended rather than summed: g++ 12 at -O3 takes the inlined sum of
      // a literal and a temporary string for an overlapping copy (-Wrestrict,
      // a false alarm).
      std::string number = lot.Rec.Number;
      // A parcel without a number is named by its record in the failure list, for example "#57".
      if (number.empty()) number.append("#").append(std::to_string(lot.RecNo));
      // Noted before the two skips below: an active parcel passed over for want of a number or a
      // readable ring is then reported as not changed, while one already archived does not count
      // as a failure.
      LotsToRewrite.push_back({lot.RecNo, number});
      if (lot.Rec.Number.empty() || lot.Rec.Archive != RecordActive) continue;
      TObjList ring;
      if (!lots_.ReadLotRing(lot.Rec, kRingPoints, ring)) continue;
      std::vector<std::string> names;
      names.reserve(static_cast<std::size_t>(ring.Count()));
      for (std::int32_t r = 0; r < ring.Count(); ++r) {
        const std::string& name = ring.ItemAs<TPointGClass>(r)->Rec.Number;
        // Only the name is exchanged and the order of the ring is kept: A, B, C with B merged into
        // T becomes A, T, C.
        names.push_back(name == Point.Rec.Number ? Target : name);
      }
      // ModifyLot takes the new and the old record side by side, so the new one is a copy and
      // lot.Rec keeps the state that was read.
      TLotRecord rewritten = lot.Rec;
      if (lots_.ModifyLot(rewritten, lot.Rec, false, nullptr, -1, names) == kChangeWriteFailed ||
          !WrittenOutNow(base_)) {
        run_.Stopped = true;
        // Leaves before the deletion below, since parcels not yet rewritten may still use the
        // point.
        return;
      }
    }
    // Read again because the rewriting above should have taken links away, while Point.Rec still
    // shows the count from before it.
    TPointRecord now;
    // A parcel that could not be rewritten keeps its link, so the count is not zero and the point
    // stays. It is then reported among the points not deleted.
    if (!points_.ReadPoint(Point.RecNo, now) || now.Archive != RecordActive || now.LinkCount != 0) return;
    if (points_.DeletePoint(now.Number, document_, false, nullptr) == kChangeWriteFailed || !WrittenOutNow(base_))
      run_.Stopped = true;
  }

  TDataBase& base_;
  TPointsService& points_;
  TLotsService& lots_;
  TUnionType type_;
  TUnificationList list_;
  std::uint32_t document_;
  TPointMaintRun& run_;
  TIntList groups_;
};

}  // namespace
}  // namespace pointmaint

TPointMaintRun UnifyPoints(TDataBase& Base, TPointsService& Points, TLotsService& Lots, const TIntList* Subset,
                           TUnionType Type, const std::vector<std::string>& List, std::uint32_t Document) {
  using namespace pointmaint;
  TPointMaintRun run;
  // These two lists and the unifier live outside the block, because the lock windows and the
  // second reading of the targets come after the scope has ended.
  TObjList pointsHeld;
  TObjList lotsHeld;
  TUnifier unifier(Base, Points, Lots, Type, List, Document, run);
  bool released = true;
  bool merged = false;
  {
    TProgress progress("Sprawdzanie punktów i działek", 0);
    TChangeScope scope(Base, TChangeScope::TFiles::All);
    if (!scope.Held()) {
      run.Error = LockFailure(Base);
    } else {
      run.Ran = true;
      if (unifier.Prepare(Subset, progress, pointsHeld, lotsHeld)) {
        unifier.Merge(progress);
        // Set after a stopped merge as well, so that a run broken off halfway also gets its
        // failures listed and its changes counted.
        merged = true;
      }
      // Reached also when Prepare refused: the scope was held in either case and has to be ended
      // before a window is shown.
      released = scope.End();
    }
  }
  if (merged) {
    // What changed is read from the files now that every write reached them
    // or failed: a parcel rewritten is archived in its old version, a point
    // merged is archived.
    run.FailedLots = StillActive<TLotRecord>(unifier.LotsToRewrite,
                                             [&](std::int32_t RecNo, TLotRecord& L) { return Lots.ReadLot(RecNo, L); });
    run.FailedPoints = StillActive<TPointRecord>(
        unifier.PointsToDelete, [&](std::int32_t RecNo, TPointRecord& P) { return Points.ReadPoint(RecNo, P); });
    // StillActive reports a record once, so the totals must be counted without repeats too.
    // Records 10, 10 and 12 with 12 still active give 2 - 1 = 1 rewritten parcel; the plain length
    // of the list would give 2.
    std::set<std::int32_t> lots;
    for (const auto& t : unifier.LotsToRewrite) lots.insert(t.RecNo);
    std::set<std::int32_t> points;
    for (const auto& t : unifier.PointsToDelete) points.insert(t.RecNo);
    run.RewrittenLots = static_cast<std::int32_t>(lots.size() - run.FailedLots.size());
    run.DeletedPoints = static_cast<std::int32_t>(points.size() - run.FailedPoints.size());
  }
  if (pointsHeld.Count() > 0) ShowLockWindow(kUnificationPointsLockedText, pointsHeld);
  if (lotsHeld.Count() > 0) ShowLockWindow(kUnificationLotsLockedText, lotsHeld);
  SayRunEnd(run, true, released);
  return run;
}

// --- The commands ---------------------------------------------------------------------------

void DeleteIsolatedPointsCommand(TNTvView& View, TLotsDB& Group) {
  using namespace pointmaint;
  TDataBase& base = Group.Base();
  // The rights are tested before the window opens, so the user does not fill it in for nothing.
  if (!MayChangeBase(base, kDeletePointsReadOnlyCaption, TBaseRights::Modify)) return;
  TIsolatedChoice choice;
  {
    // The choice is copied out while the window exists; the deletion then runs with it closed.
    auto window = MakeForm<TDelPointsWnd>(Group.PointsService());
    if (window->ShowModal() != mrOk) return;
    choice = window->Choice();
  }
  const std::uint32_t document = ActiveDocument(View);
  DeleteIsolatedPoints(base, Group.PointsService(), choice, document);
}

void NearPointsListCommand(TNTvView&, TLotsDB& Group) {
  using namespace pointmaint;
  TNearListOptions options;
  {
    auto window = MakeForm<TNearPointsWnd>();
    window->Distance->SetValue(1.0);
    if (window->ShowModal() != mrOk) return;
    options.FileName = window->FileName->Text();
    try {
      options.Distance = window->Distance->Value();
    } catch (const std::exception&) {
      // A distance that cannot be read from the field is taken as 0, which lists the coinciding
      // points.
      options.Distance = 0;
    }
    options.ShowDistance = window->ShowDistance->Checked();
  }
  if (!ChoosePoints(Group)) return;
  options.Decimals = Group.Settings().Decimals;
  // The writer has already shown why it failed, so the command just ends and no old file is opened
  // in the editor.
  if (!WriteNearPointsList(Group.PointsService(), Group.ChosenPoints(), options)) return;
  const std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(options.FileName, true, 0);
  if (editor) editor->ShowModal();
}

void PointUnificationCommand(TNTvView& View, TLotsDB& Group) {
  using namespace pointmaint;
  TDataBase& base = Group.Base();
  if (!MayChangeBase(base, kUnificationReadOnlyCaption, TBaseRights::Modify)) return;
  TUnionType type = TUnionType::Highest;
  std::string listFile;
  {
    auto window = MakeForm<TPointUnificationWnd>();
    if (window->ShowModal() != mrOk) return;
    type = window->Type();
    listFile = window->UnionFile->Text();
  }
  if (!ChoosePoints(Group)) return;
  std::vector<std::string> list;
  // The file is read before the change scope is taken, so a list that cannot be opened ends the
  // command with the base untouched. For the other two kinds the list stays empty and is not
  // consulted.
  if (type == TUnionType::List && !ReadUnificationList(listFile, list)) return;
  const std::uint32_t document = ActiveDocument(View);
  UnifyPoints(base, Group.PointsService(), Group.LotsService(), Group.ChosenPoints(), type, list, document);
}
