/*
 * Runs the parcel import as a user command, from the checks of rights to the offer to view the
 * report. RunLotsImport refuses early, copies the dialog's choices into the options, builds the
 * importer, takes the locks, and has RunStages work through the check, archive and write stages.
 * Everything told to the user goes through TLotsImportUi, which TScreenUi implements with real
 * windows and which the importer also uses for progress. The importer's error state, ChangedInPart
 * and report decide the closing question. The objects the options point to must outlive the
 * stages.
 */
#include "parcels/text_exchange/lotsimportcmd.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/operats/operatservice.h"
#include "controls/edits/kbedit.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/users/users.h"
#include "parcels/text_exchange/importlocks.h"
#include "parcels/text_exchange/landcodefiles.h"
#include "parcels/text_exchange/lotexport.h"
#include "parcels/text_exchange/lotsimportwnd.h"
#include "parcels/text_exchange/pointexport.h"
#include "parcels/text_exchange/pointimportwnd.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

using namespace platform;

namespace lotsimportcmd {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;

bool HasRight(const TDataBase& Base, std::uint32_t Right) { return UserManager().UserHasRight(Base.ClientId, Right); }

// The land-use code dialog tells its refusals through the export's sink.
class TMessagesOnly : public TExportUi {
 public:
  explicit TMessagesOnly(TLotsImportUi& Ui) : ui_(Ui) {}
  void Message(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    ui_.Message(Text, Caption, Flags);
  }
  // The progress calls are dropped: the code dialog needs this sink for its messages only.
  void ProgressShow(const std::string&, std::int32_t) override {}
  void ProgressPosition(std::int32_t) override {}
  void ProgressHide() override {}

 private:
  TLotsImportUi& ui_;
};

// The hourglass while the stages run, gone on every path.
class THourglass {
 public:
  explicit THourglass(TLotsImportUi& Ui) : ui_(Ui) { ui_.Hourglass(true); }
  ~THourglass() { ui_.Hourglass(false); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

 private:
  TLotsImportUi& ui_;
};

// The stages in order while each answers true and the error state is 0.
void RunStages(TLotsImporter& Importer) {
  // Asked after a stage as well as its answer, so a stage that answers true but has recorded an
  // error still stops the next one.
  const auto go = [&Importer] { return Importer.ErrorState() == kLotsImportOk; };
  if (!Importer.Run() || !go()) return;
  if (!Importer.CheckPerimeters() || !go()) return;
  // Run and CheckPerimeters test numbers only when a batch fills. The part-filled batches are
  // tested here, while the base is still unchanged; from the next stage on, changes stay in it.
  if (!Importer.CheckRemainingLocks() || !go()) return;
  if (Importer.HasPrimary() && (!Importer.ArchiveReplacedLots() || !go())) return;
  // The answer is not needed: the caller reads the outcome from the error state and ChangedInPart.
  Importer.ImportAll();
}

// Holds at most one progress window: Show makes it, Hide destroys it, and Position does nothing
// while there is none.
class TScreenUi : public TLotsImportUi {
 public:
  int Message(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    return MessageBox(Text, Caption, Flags);
  }
  void ViewReport(const std::string& Path) override {
    const std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(Path, true, 0);
    if (editor) editor->ShowModal();
  }
  // Off sets the default cursor, not the one shown before, so hourglasses must not be nested.
  void Hourglass(bool On) override { Application().SetScreenCursor(On ? crHourGlass : crDefault); }
  void Show(const std::string& Caption, std::int32_t Maximum) override {
    progress_ = MakeForm<TProgressWnd>(Caption, std::max(Maximum, 0));
    progress_->Show();
  }
  void Position(std::int32_t Position) override {
    if (progress_) progress_->Bar->SetPosition(Position);
  }
  void Hide() override { progress_.reset(); }

 private:
  std::unique_ptr<TProgressWnd> progress_;
};

}  // namespace
}  // namespace lotsimportcmd

std::unique_ptr<TLotsImportUi> MakeScreenLotsImportUi() { return std::make_unique<lotsimportcmd::TScreenUi>(); }

// Asks whether to view the report of an import that stopped after changing the base. When some
// lines could not be written to the report, that warning comes first, since the list of changes
// may then be incomplete.
TLotsImportNotice LotsImportChangedInPartQuestion(const std::string& ReportPath, bool ReportWriteFailed) {
  std::string text;
  if (ReportWriteFailed) text += "Nie wszystkie komunikaty zapisano w pliku z raportem.\r\n";
  text += "Import przerwano po zmianie części bazy: zmiany wprowadzone przed błędem pozostały w bazie.\r\n";
  text += "Wymienia je raport " + ReportPath + ".\r\nWyświetlić plik z raportem ?";
  return TLotsImportNotice{text, kLotsImportChangedCaption, MB_YESNOCANCEL | MB_ICONQUESTION};
}

TLotsImportRun RunLotsImport(TLotsDB& Group, TOperatService& Operats, TLotsImportUi& Ui) {
  using lotsimportcmd::HasRight;
  using lotsimportcmd::kStop;
  // Ran is set only once the locks are held, which tells a refused or cancelled command from one
  // whose stages began.
  TLotsImportRun run;
  TDataBase& base = Group.Base();
  if (!HasRight(base, kRightImportLots)) {
    Ui.Message(kNoImportRightText, "", kStop);
    return run;
  }
  if (!HasRight(base, kRightModifyParcelBase)) {
    Ui.Message(kNoModifyBaseRightText, "", kStop);
    return run;
  }
  if (base.ReadOnly) {
    Ui.Message(kBaseReadOnlyText, kImportReadOnlyCaption, kStop);
    return run;
  }

  TLotsImportOptions options;
  bool oldNumbers = false;
  bool impOperat = false;
  {
    TLotsImportWndContext context;
    context.OperatsOpen = Operats.Opened;
    context.AllowAlign = Group.Settings().AllowJustificationChange;
    context.OldLandsNumbers = Group.Kind() == kLotsMainWithCodes;
    const auto window = MakeForm<TLotsImportWnd>(context);
    if (window->ShowModal() != mrOk) return run;
    options.PrimaryName = window->Primary->Text();
    options.SecondaryName = window->Secondary->Text();
    options.Coordinates = window->Coordinates->Checked();
    options.Feature = window->Feature->Checked();
    options.Stabilization = window->Stabilization->Checked();
    options.NCoordinates = window->NCoordinates->Checked();
    options.Align = window->Align->Checked();
    options.Operat = window->Operat->Checked();
    options.Displacement = window->DisplacementValue();
    options.DefaultFeature = window->DefaultFeatureValue();
    options.DefaultStab = window->DefaultStab->Checked();
    // A box that is ticked but hidden does not count.
    oldNumbers = window->OldLandsNumbers->Visible() && window->OldLandsNumbers->Checked();
    impOperat = window->ImpOperat->Checked() && Operats.Opened;
    // Cancelled: empty, and the importer makes a temporary report.
    options.ReportName = window->AskReportName();
  }
  // Tested only now because the dialog decides whether coordinates are to be changed.
  if (options.Coordinates && !HasRight(base, kRightSpecialParcelBase)) {
    Ui.Message(kNoSpecialBaseRightText, "", kStop);
    return run;
  }
  // The options keep a bare pointer to this converter and MakeReader hands it to the readers, so
  // it must live until the stages end.
  std::unique_ptr<TOldLandsNumbersConvert> convert;
  if (oldNumbers) {
    lotsimportcmd::TMessagesOnly messages(Ui);
    convert = ChooseLandCodeFile(messages);
    if (!convert) return run;
    options.OldNumbers = convert.get();
  }
  std::unique_ptr<TOperatServiceRefs> refs;
  if (impOperat) {
    refs = std::make_unique<TOperatServiceRefs>(Operats);
    options.Operats = refs.get();
  } else {
    options.ActiveOperat = Operats.GetActiveOperat();
  }
  options.Decimals = Group.Settings().Decimals;

  // The options are moved into the importer and must not be read here afterwards.
  TLotsImporter importer(std::move(options), Group);
  run.State = importer.ErrorState();
  if (const auto notice = LotsImportCreateNotice(importer.ErrorState())) {
    Ui.Message(notice->Text, notice->Caption, notice->Flags);
    return run;
  }
  if (importer.ErrorState() > 0) return run;
  importer.Progress = &Ui;

  // Stays true unless Release fails; it is declared outside the block because the messages after
  // it need the answer.
  bool released = true;
  {
    TImportLocks locks(base, impOperat ? &Operats : nullptr);
    std::int32_t lockError = 0;
    if (!locks.Take(lockError)) {
      importer.FreeTempFiles();
      Ui.Message(LockServiceErrorText(lockError), kLotsImportErrorCaption, kStop);
      return run;
    }
    run.Ran = true;
    {
      // Its block ends before Release and before the closing messages, so the hourglass is gone by
      // then.
      lotsimportcmd::THourglass hourglass(Ui);
      // Run turns lack of memory into an error of its own; what the other stages raise is caught
      // here, so that the report is completed and the locks are still released.
      try {
        lotsimportcmd::RunStages(importer);
      } catch (const std::bad_alloc&) {
        run.Raised = LotImportMessage(kLotMsgNoMemory, "");
      } catch (const std::exception& e) {
        run.Raised = e.what();
      }
      if (run.Raised) {
        // The report keeps the cause and what the base holds of the import,
        // so that it stays for the user.
        try {
          importer.ReportFailureLine("Import przerwany: " + *run.Raised);
          importer.ReportPartialChanges();
        } catch (const std::exception&) {
          // Raising while the report is written may skip the assignment in ReportPartialChanges.
          // It is repeated here: with two parcels archived, ChangedInPart still becomes true.
          importer.ChangedInPart = importer.ChangedInPart || importer.PartialChanges.Any();
        }
      }
      importer.FreeTempFiles();
    }
    // The end of the write transaction writes what it kept back: its
    // failure is the import's too.
    released = locks.Release();
  }
  run.State = importer.ErrorState();
  run.ChangedInPart = importer.ChangedInPart;
  run.ReleaseFailed = !released;
  run.ReportPath = importer.ReportPath();
  run.ReportWasTemporary = importer.ReportIsTemporary();
  // The importer still holds its bare pointer, so no reader may be made from here on.
  convert.reset();

  if (run.Raised) Ui.Message(*run.Raised, kLotsImportErrorCaption, kStop);
  // The text depends on whether anything was changed: with changes, the failed release may concern
  // records that were kept back; without them, only the locks.
  if (!released)
    Ui.Message(importer.PartialChanges.Any() ? kLotsImportEndFailed : kLotsImportUnlockFailed, kLotsImportErrorCaption,
               kStop);

  std::optional<TLotsImportNotice> question;
  // A partly changed base takes precedence over the question chosen by error state.
  if (importer.ChangedInPart && importer.ReportKept())
    question = LotsImportChangedInPartQuestion(importer.ReportPath(), importer.ReportWriteFailed());
  else
    question = LotsImportEndQuestion(importer.ErrorState(), importer.ReportWriteFailed());
  // Without a kept report no question is asked at all, and only the returned run tells of a
  // partial change.
  if (question && importer.ReportKept() && Ui.Message(question->Text, question->Caption, question->Flags) == IDYES)
    Ui.ViewReport(importer.ReportPath());
  return run;
}

// The returned run is dropped, as the user has already been told the outcome through the UI
// object.
void ImportLotsCommand(TNTvView& View, TLotsDB& Group) {
  const auto ui = MakeScreenLotsImportUi();
  RunLotsImport(Group, View.OperatService(), *ui);
}
