/*
 * Runs the check, re-indexing and repair of a parcels base from one modal window and shows the
 * outcome when a report was asked for. RunLotsControl copies the choices out of the window, passes
 * the refusals and the backup question, and then makes one call of TDataBase::ControlAndRepair. A
 * refusal or a cancel returns before that call, so the run on the base is not started. After a
 * repair the group's remembered records are dropped, because their numbers belong to the old
 * files. The helpers keep no state of their own and work on the group passed in.
 */
#include "parcels/maintenance/lotscontrol.h"

#include <cstdint>
#include <memory>
#include <string>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "controls/dialogbuttons.h"
#include "controls/edits/kbedit.h"
#include "foundation/containers/objlist.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/files/files.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace lotscontrol {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr char kReadOnlyCaption[] = "Nie można usunąć problemów w bazie";
constexpr char kLoadedText[] = "Nie można usuwać problemów w bazie kiedy są wybrane jakieś działki lub punkty";
constexpr char kNoErrors[] = "Nie wykryto żadnych błędów";

}  // namespace
}  // namespace lotscontrol

bool MayRebuildBase(TLotsDB& Group, const char* ReadOnlyCaption, const char* LoadedText) {
  if (!MayChangeBase(Group.Base(), ReadOnlyCaption, TBaseRights::ModifyAndSpecial)) return false;
  // HasLists is tested first, so the lists are not dereferenced for a group that has none; such a
  // group counts as having nothing loaded. A single loaded point with no parcel is enough to
  // refuse.
  const bool loaded = Group.HasLists() && (Group.LoadedLots()->Count() > 0 || Group.LoadedPoints()->Count() > 0);
  if (!loaded) return true;
  MessageBox(LoadedText, "", lotscontrol::kStop);
  return false;
}

void ForgetOldRecords(TLotsDB& Group) {
  if (!Group.HasLists()) return;
  Group.Service().ClearLoaded();
  Group.ChosenLots()->Clear();
  Group.ChosenPoints()->Clear();
}

bool AskBackup(bool& Backup) {
  const int answer = MessageBox(kBackupQuestion, "", MB_YESNOCANCEL | MB_ICONQUESTION);
  // An answer other than yes or no counts as a cancel and leaves Backup as the caller set it.
  if (answer != IDYES && answer != IDNO) return false;
  Backup = answer == IDYES;
  return true;
}

// --- The window ----------------------------------------------------------------------------

TLotsControlWnd::TLotsControlWnd() {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(380);
  SetClientHeight(184);

  auto box = [this](const char* Name, const char* Caption, int Top) {
    TCheckBox* b = Create<TCheckBox>(this, Name);
    b->SetBounds(12, Top, 356, 20);
    b->SetCaption(Caption);
    return b;
  };
  MakeIndex = box("MakeIndex", "&Indeksowanie bazy działek", 10);
  MakeControl = box("MakeControl", "&Usuwanie problemów w bazie", 34);
  MakeRaport = box("MakeRaport", "&Tworzenie raportu o problemach w bazie", 58);

  RaportFileLabel = Create<TLabel>(this, "RaportFileLabel");
  RaportFileLabel->SetBounds(12, 92, 356, 16);
  RaportFileLabel->SetCaption("Plik z &raportem:");
  RaportFile = Create<TEdit>(this, "RaportFile");
  RaportFile->SetBounds(12, 110, 262, 21);
  RaportFile->SetText(kDefaultReport);
  RaportFileLabel->SetFocusControl(RaportFile);
  BrowseBtn = Create<TButton>(this, "BrowseBtn");
  BrowseBtn->SetBounds(282, 108, 86, 25);
  BrowseBtn->SetCaption("&Wybierz...");
  BrowseBtn->OnClick = [this](TComponent&) { BrowseClick(); };

  OkBtn = MakeOkButton(*this, 92, 150);
  CancelBtn = MakeCancelButton(*this, 186, 150);
  HelpBtn = MakeHelpButton(*this, 280, 150);
  SetActiveControl(MakeIndex);
}

void TLotsControlWnd::BrowseClick() {
  TSaveDialog dialog;
  dialog.SetTitle(kReportDialogTitle);
  dialog.SetFileName(RaportFile->Text());
  // The two flags are added to the options the dialog already has rather than put in their place.
  dialog.SetOptions(dialog.Options() | ofOverwritePrompt | ofPathMustExist);
  if (dialog.Execute()) RaportFile->SetText(dialog.FileName());
}

// --- The command ---------------------------------------------------------------------------

void RunLotsControl(TLotsDB& Group) {
  using namespace lotscontrol;
  bool reindex = false, repair = false, report = false;
  std::string reportFile;
  {
    // The window lives only inside this block. Its fields are copied out here because the
    // questions, the run and the report come after it is gone.
    auto window = MakeForm<TLotsControlWnd>();
    if (window->ShowModal() != mrOk) return;
    reindex = window->MakeIndex->Checked();
    repair = window->MakeControl->Checked();
    report = window->MakeRaport->Checked();
    reportFile = window->RaportFile->Text();
  }
  // Nothing asked: the base is not taken for exclusive use for nothing.
  if (!reindex && !repair && !report) return;
  // A report alone only reads the files: no rights are needed for it.
  if ((reindex || repair) && !MayRebuildBase(Group, kReadOnlyCaption, kLoadedText)) return;
  bool backup = false;
  // The question belongs to a repair alone; when the indexes are rebuilt without one, backup stays
  // false.
  if (repair && !AskBackup(backup)) return;

  TDataBase& base = Group.Base();
  const bool clean = base.ControlAndRepair(reindex, repair, report, reportFile, backup);
  // A repair renumbers the records.
  if (repair) ForgetOldRecords(Group);
  // The result of the run is shown here only for a report, so a run without one ends without a
  // message from this function.
  if (!report) return;
  if (clean) {
    MessageBox(kNoErrors, "", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A run that stopped before it wrote any finding has said why; an empty
  // report would only look like a clean base.
  const std::int64_t size = FileSizeByName(reportFile);
  if (size <= 0) return;
  const std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(reportFile, true, 0);
  editor->ShowModal();
}

void LotsControlCommand(TNTvView&, TLotsDB& Group) { RunLotsControl(Group); }
