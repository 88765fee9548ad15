/*
 * Turns chosen point records into one text file, and holds the steps the point and parcel exports
 * share. A command passes through the right check, record selection, file choice and field window,
 * then hands record numbers, options and path to the core. The core collects encoded lines in
 * memory under read locks, lets the locks and the progress window go, and only then replaces the
 * target file and shows messages. Base access goes through TPointExportSource and display through
 * TExportUi, so the core needs neither an open base nor a window. Result gathers the outcome, the
 * count and the left-out names along the way.
 */
#include "parcels/text_exchange/pointexport.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/basetransform.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/threads/cancel.h"
#include "parcels/text_exchange/exchangedir.h"
#include "parcels/text_exchange/lotblocks.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

using namespace platform;

// --- Shared by the point and the parcel export ---------------------------------------

bool CanWriteExportFile(const std::string& Path, std::uint32_t& Code) {
  // Cleared first, so a true answer leaves 0 and not a code from an earlier call.
  Code = 0;
  if (FileExists(Path)) {
    File existing;
    // OpenExisting keeps the user's file from being created or emptied by the check, and DenyNone
    // lets other programs keep it open meanwhile.
    if (!existing.Open(Path, FileAccess::Write, FileShare::DenyNone, FileCreation::OpenExisting)) {
      // Read straight after the failed call, before another system call can replace the error.
      Code = LastError();
      return false;
    }
    (void)existing.Close();
  }
  // The new file is made beside the target and renamed over it.
  const std::string folder = ExtractFileDir(Path);
  // The probe is made even when the target exists, because replacing it needs a new file in the
  // same folder. A writable file in a folder that refuses new files therefore fails here.
  std::string probe;
  // A bare name such as "Punkty" has no folder part, so "." probes the current directory. An
  // answer of 0 means that no probe was made and there is nothing to delete.
  if (MakeTempFile(folder.empty() ? "." : folder, kExportTempPrefix, probe) == 0) {
    Code = LastError();
    return false;
  }
  (void)DeleteFile(probe);
  return true;
}

namespace exportshared {

constexpr std::int32_t kProgressStep = 100;
constexpr char kUnlockFailed[] = "Nie udało się zwolnić blokady plików bazy";
constexpr int kButtonGap = 7;

// Sets Outcome, Code and Bytes on both paths. Written and LeftOut stay as the core filled them, so
// after a failed write Written still counts the lines that were formatted.
void WriteExportFile(const std::string& Path, const std::string& Bytes, TExportUi& Ui, TExportResult& Result) {
  std::uint32_t code = 0;
  if (ReplaceSharedFile(Path, Bytes, kExportTempPrefix, code)) {
    Result.Outcome = TExportOutcome::Written;
    Result.Code = 0;
    Result.Bytes = Bytes.size();
    return;
  }
  Result.Outcome = TExportOutcome::WriteFailed;
  Result.Code = code;
  Result.Bytes = 0;
  Ui.Message("Nie można zapisać zbioru " + Path + "\n" + ErrorText(code) +
                 "\nPoprzednia zawartość zbioru została zachowana.",
             kExportErrorCaption, MB_OK | MB_ICONERROR);
}

void ReportLeftOut(const std::string& Intro, const std::vector<std::string>& LeftOut, TExportUi& Ui) {
  if (LeftOut.empty()) return;
  // With 32 names the text lists 30 and ends with "... i 2 innych"; with exactly 30 that last line
  // is absent.
  constexpr std::size_t kShown = 30;
  std::string text = Intro;
  for (std::size_t i = 0; i < LeftOut.size() && i < kShown; ++i) text += "\n" + LeftOut[i];
  if (LeftOut.size() > kShown) text += "\n... i " + std::to_string(LeftOut.size() - kShown) + " innych";
  Ui.Message(text, "", MB_OK | MB_ICONWARNING);
}

}  // namespace exportshared

// The window opens here and closes in the destructor, so the object's scope decides how long it is
// shown. End that scope before showing messages.
TExportProgress::TExportProgress(TExportUi& Ui, const char* Caption, std::int32_t Maximum) : ui_(Ui) {
  ui_.ProgressShow(Caption, Maximum);
}

TExportProgress::~TExportProgress() { ui_.ProgressHide(); }

void TExportProgress::Step(std::int32_t I) {
  // For 250 records, counted from 0, the bar is set at 0, 100 and 200 and does not reach its
  // maximum before it is hidden.
  if (I % exportshared::kProgressStep == 0) ui_.ProgressPosition(I);
}

void FinishExport(bool Released, const std::string& Path, const std::string& Bytes, const char* LeftOutIntro,
                  TExportUi& Ui, TExportResult& Result) {
  using namespace exportshared;
  // A failed release is reported but does not stop the export: the lines are already in Bytes and
  // need nothing more from the base.
  if (!Released) Ui.Message(kUnlockFailed, kExportErrorCaption, MB_OK | MB_ICONERROR);
  WriteExportFile(Path, Bytes, Ui, Result);
  // After a failed write the user sees only the error, since names missing from a file that was
  // not replaced would mislead.
  if (Result.Outcome == TExportOutcome::Written) ReportLeftOut(LeftOutIntro, Result.LeftOut, Ui);
}

// The order of creation gives the tab order. With Left 8 the buttons start at 8, 101 and 194, and
// the last ends at 280, which fits the 300 wide point window.
void AddExportButtons(TForm& Form, int Left, int Top, int HelpContext, TButton*& Ok, TButton*& Help,
                      TButton*& Cancel) {
  using namespace exportshared;
  Ok = Form.Create<TButton>(&Form, "OkBtn");
  Ok->SetCaption("OK");
  Ok->SetBounds(Left, Top, kExportButtonWidth, kExportButtonHeight);
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  auto* help = Form.Create<TBitBtn>(&Form, "HelpBtn");
  // The kind is set before the caption, so that the Polish text is the last one assigned.
  help->SetKind(TBitBtnKind::Help);
  help->SetCaption("&Pomoc");
  help->SetHelpContext(HelpContext);
  help->SetBounds(Left + kExportButtonWidth + kButtonGap, Top, kExportButtonWidth, kExportButtonHeight);
  Help = help;
  Cancel = Form.Create<TButton>(&Form, "CancelBtn");
  Cancel->SetCaption("Anuluj");
  Cancel->SetBounds(Left + 2 * (kExportButtonWidth + kButtonGap), Top, kExportButtonWidth, kExportButtonHeight);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
}

void FollowPointOperat(const TCheckBox& Operat, std::initializer_list<TCheckBox*> Fields, const TCheckBox* OldVer,
                       TCheckBox& Reference, TCheckBox& Align) {
  const bool free = !Operat.Checked();
  // Ticking Operat forces the boxes on, while unticking it only unlocks them and leaves them
  // ticked. This loop also enables Reference and Align, so the OldVer step has to come after it.
  for (TCheckBox* b : Fields) {
    if (!free) b->SetChecked(true);
    b->SetEnabled(free);
  }
  // The DOS format keeps its boxes off.
  if (OldVer != nullptr && OldVer->Checked()) {
    Reference.SetEnabled(false);
    Align.SetEnabled(false);
  }
}

namespace pointexport {

// The point files' and the document files' read transactions, released in
// reverse order on every way out; the releases' answers are kept.
class TPointLocks {
 public:
  // Documents are locked before points, and Release goes the other way. Keep one order wherever
  // both are locked, as opposite orders can make two programs wait for each other.
  TPointLocks(TPointExportSource& Source, bool Documents) : source_(Source), documents_(Documents) {
    if (documents_) source_.LockDocumentFiles();
    source_.LockPointFiles();
    points_ = true;
  }
  // Covers the ways out that skip the explicit Release, such as an exception while reading. After
  // an explicit Release both flags are false and this does nothing.
  ~TPointLocks() { (void)Release(); }
  TPointLocks(const TPointLocks&) = delete;
  TPointLocks& operator=(const TPointLocks&) = delete;
  // True when every release went well.
  bool Release() {
    bool ok = true;
    if (points_) {
      // The flag is cleared before the call, so a second Release cannot unlock the same files
      // twice.
      points_ = false;
      // The unlock stands left of && so that it runs whatever ok holds. Swapped, an earlier
      // failure would skip the release of the document files below.
      ok = source_.UnlockPointFiles() && ok;
    }
    if (documents_) {
      documents_ = false;
      ok = source_.UnlockDocumentFiles() && ok;
    }
    return ok;
  }

 private:
  TPointExportSource& source_;
  bool documents_;
  bool points_ = false;
};

}  // namespace pointexport

// --- Point export: the sources ---------------------------------------------------------

TBasePointExportSource::TBasePointExportSource(TPointsService& Points, TOperatService* Operats)
    : points_(Points), operats_(Operats) {
  // refs_ is set once, here, and stands for "documents are available" in the methods below. A
  // non-null refs_ also implies a non-null operats_, which the document locks rely on.
  if (operats_ != nullptr && operats_->Opened) refs_ = std::make_unique<TOperatServiceRefs>(*operats_);
}

void TBasePointExportSource::LockPointFiles() { points_.LockFiles(false); }

bool TBasePointExportSource::UnlockPointFiles() { return points_.UnlockFiles(false); }

bool TBasePointExportSource::ReadPoint(std::int32_t RecNo, TPointRecord& Point) {
  return points_.ReadPoint(RecNo, Point);
}

TOperatRefs* TBasePointExportSource::Documents() { return refs_.get(); }

void TBasePointExportSource::LockDocumentFiles() {
  if (refs_) operats_->LockFiles(false);
}

// Without documents nothing was locked, so the answer is true and counts as a good release.
bool TBasePointExportSource::UnlockDocumentFiles() { return !refs_ || operats_->UnlockFiles(false); }

// --- Point export: the core --------------------------------------------------------------

TExportResult ExportPointsToFile(TPointExportSource& Source, const std::vector<std::int32_t>& RecNos,
                                 const TPointExportOptions& Options, const std::string& Path, TExportUi& Ui) {
  using namespace pointexport;
  TExportResult result;
  std::string bytes;
  // Stays true when no line field is ticked: that path takes no locks, and there is no release to
  // report.
  bool released = true;
  {
    const auto count = static_cast<std::int32_t>(RecNos.size());
    // Declared outside the locks' scope, so the window goes after the locks are released and
    // before FinishExport can show a message.
    TExportProgress progress(Ui, kPointExportProgress, count);
    if (WritesPointLines(Options.Fields)) {
      // Null either when Operat is unticked or when the document base is closed. In both cases the
      // document files are not locked and the lines get no document source.
      TOperatRefs* documents = Options.Fields.Operat ? Source.Documents() : nullptr;
      TPointLocks locks(Source, documents != nullptr);
      TPointRecord point;
      std::string line;
      for (std::int32_t i = 0; i < count; ++i) {
        progress.Step(i);
        const std::int32_t recNo = RecNos[static_cast<std::size_t>(i)];
        if (!Source.ReadPoint(recNo, point)) {
          // The record was not read, so its point number is unknown and the record number has to
          // name it. If the second of three records fails, Written ends at 2 and LeftOut holds one
          // entry.
          result.LeftOut.push_back("rekord " + std::to_string(recNo));
          continue;
        }
        // The record was read but gives no usable line, so here the point's own number can name
        // it.
        if (!FormatPointLine(point, Options.Fields, Options.Decimals, documents, line)) {
          result.LeftOut.push_back(point.Number);
          continue;
        }
        bytes += EncodeExchangeLine(line);
        ++result.Written;
      }
      // Called explicitly because the destructor drops the answer. It also frees the base files
      // before the slower disk write and any message the user may leave open.
      released = locks.Release();
    }
  }
  FinishExport(released, Path, bytes, kPointsLeftOutIntro, Ui, result);
  return result;
}

// --- TPointFields --------------------------------------------------------------------------

namespace pointexport {

constexpr int kWidth = 300;
constexpr int kMargin = 8;
constexpr int kBoxHeight = 20;

}  // namespace pointexport

TPointFields::TPointFields(bool DocumentsOpen) : documentsOpen_(DocumentsOpen) {
  using namespace pointexport;
  SetName("PointFields");
  SetCaption("Eksport punktów");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  SetClientWidth(kWidth);

  const int inner = kWidth - 2 * kMargin;
  FieldsBox = Create<TGroupBox>(this, "FieldsBox");
  int top = 18;
  // Captures top by reference, and each call moves it down by 22. Eight boxes take it from 18 to
  // 194, so the group is 200 high.
  auto box = [&](const char* Name, const char* Caption) {
    auto* b = Create<TCheckBox>(FieldsBox, Name);
    b->SetCaption(Caption);
    b->SetBounds(kMargin, top, inner - 2 * kMargin, kBoxHeight);
    b->SetChecked(true);
    top += kBoxHeight + 2;
    return b;
  };
  Number = box("Number", "&Numer");
  Coordinates = box("Coordinates", "&Współrzędne ");
  NCoordinates = box("NCoordinates", "Współrzędne n&umeru");
  Feature = box("Feature", "&Cecha");
  Stabilization = box("Stabilization", "&Stabilizacja");
  Reference = box("Reference", "&Odnośnik");
  Align = box("Align", "&Jusyfikacja");
  Operat = box("Operat", "Op&erat");
  FieldsBox->SetBounds(kMargin, kMargin, inner, top + 6);
  // Changes top from a position inside the group to one on the form: 194 becomes 212, just below
  // the group's lower edge at 208. The buttons then land at 240 and the client height is 273.
  top += kMargin + 10;
  OldVerBtn = Create<TCheckBox>(this, "OldVerBtn");
  OldVerBtn->SetCaption("&Format zgodny z wesją dla DOS-a");
  OldVerBtn->SetBounds(kMargin, top, inner, kBoxHeight);
  top += kBoxHeight + kMargin;

  AddExportButtons(*this, kMargin, top, kHelpContext, OkBtn, HelpBtn, CancelBtn);
  SetClientHeight(top + kExportButtonHeight + kMargin);

  Operat->OnClick = [this](TComponent&) { OperatClick(); };
  OldVerBtn->OnClick = [this](TComponent&) { OldVerBtnClick(); };
  // FormCreate: without a document base there is no reference to write.
  if (!documentsOpen_) {
    Operat->SetChecked(false);
    Operat->SetEnabled(false);
  }
  // Called directly to bring the boxes into line with the starting state: with documents open
  // Operat is ticked, so the seven field boxes start ticked and disabled.
  OperatClick();
  // Number is disabled while Operat is ticked and cannot take the focus then; when Operat is
  // disabled, Number is free.
  SetActiveControl(Operat->Enabled() ? Operat : static_cast<TWinControl*>(Number));
}

void TPointFields::OperatClick() {
  FollowPointOperat(*Operat, {Number, Coordinates, NCoordinates, Feature, Stabilization, Reference, Align}, OldVerBtn,
                    *Reference, *Align);
}

void TPointFields::OldVerBtnClick() {
  const bool old = OldVerBtn->Checked();
  if (old) {
    Operat->SetChecked(false);
    Reference->SetChecked(false);
    Align->SetChecked(false);
  }
  // Unticking the DOS format must not offer Operat when no document base is open. The boxes it
  // unticked are enabled again but not ticked again.
  Operat->SetEnabled(!old && documentsOpen_);
  Reference->SetEnabled(!old && !Operat->Checked());
  Align->SetEnabled(!old && !Operat->Checked());
}

// OldVerBtn is not read here: the DOS format reaches the lines only through the three boxes it
// unticks.
TPointLineFields TPointFields::Fields() const {
  TPointLineFields f;
  f.Number = Number->Checked();
  f.Coordinates = Coordinates->Checked();
  f.NCoordinates = NCoordinates->Checked();
  f.Feature = Feature->Checked();
  f.Stabilization = Stabilization->Checked();
  f.Reference = Reference->Checked();
  f.Align = Align->Checked();
  f.Operat = Operat->Checked();
  return f;
}

// --- The command ---------------------------------------------------------------------------

namespace pointexport {

// The exports' messages and progress window on screen.
class TScreenUi : public TExportUi {
 public:
  void Message(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    // Closes the progress window before the modal box opens. Later ProgressPosition calls then
    // find no window and are ignored.
    progress_.reset();
    (void)MessageBox(Text, Caption, Flags);
  }
  void ProgressShow(const std::string& Caption, std::int32_t Maximum) override {
    progress_ = MakeForm<TProgressWnd>(Caption, Maximum);
    progress_->Show();
  }
  void ProgressPosition(std::int32_t Position) override {
    if (progress_) progress_->Bar->SetPosition(Position);
  }
  void ProgressHide() override { progress_.reset(); }

 private:
  std::unique_ptr<TProgressWnd> progress_;
};

}  // namespace pointexport

std::unique_ptr<TExportUi> MakeScreenExportUi() { return std::make_unique<pointexport::TScreenUi>(); }

bool ChooseExportRecords(TLotsDB& Group, std::int32_t Mode, std::vector<std::int32_t>& RecNos) {
  // The lists are dereferenced in the call below, so a group without them has to be turned away
  // first.
  if (!Group.HasLists()) return false;
  bool analysis = Group.Analysis();
  std::unique_ptr<TCancel> none;
  const int answer =
      Group.Service().SelectAndLoad(*Group.LoadedLots(), *Group.LoadedPoints(), *Group.LoadedConnections(),
                                    *Group.ChosenLots(), *Group.ChosenPoints(), Mode, analysis, TLoadArg(),
                                    kHowWindow, none);
  // Both tests are needed, as a confirmed selection may still have failed to load. RecNos is left
  // untouched on a false answer.
  if (answer != mrOk || Group.GetLoadError() > 0) return false;
  const TIntList& chosen = Mode == kModePointChoice ? *Group.ChosenPoints() : *Group.ChosenLots();
  RecNos.clear();
  RecNos.reserve(static_cast<std::size_t>(chosen.Count()));
  for (std::int32_t i = 0; i < chosen.Count(); ++i) RecNos.push_back(chosen.Get(i));
  // An empty choice that was confirmed also answers true, and the export then writes an empty
  // file.
  return true;
}

bool AskExportFile(const char* Title, const char* Name, bool PathMustExist, TExportUi& Ui, std::string& Path) {
  TSaveDialog dialog;
  dialog.SetTitle(Title);
  dialog.SetFileName(Name);
  dialog.SetInitialDir(ExchangeDirectory());
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | (PathMustExist ? ofPathMustExist : 0u));
  if (!dialog.Execute() || dialog.FileName().empty()) return false;
  Path = dialog.FileName();
  // Done before the write check, so the next dialog opens in this folder even when the check
  // fails.
  SetExchangeDirectoryFromFile(Path);
  std::uint32_t code = 0;
  if (!CanWriteExportFile(Path, code)) {
    Ui.Message(kExportCannotOpenText, kExportErrorCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

bool StartExportCommand(TLotsDB& Group, std::int32_t Mode, const char* Title, const char* Name, bool PathMustExist,
                        TExportUi& Ui, std::vector<std::int32_t>& RecNos, std::string& Path) {
  if (!BaseUserMayExport(Group.Base())) {
    Ui.Message(kExportNoRightText, "", MB_OK | MB_ICONERROR);
    return false;
  }
  // The && keeps the order: the save dialog appears only after a confirmed selection.
  return ChooseExportRecords(Group, Mode, RecNos) && AskExportFile(Title, Name, PathMustExist, Ui, Path);
}

void RunPointExport(TLotsDB& Group, TOperatService& Operats, TExportUi& Ui) {
  std::vector<std::int32_t> recNos;
  std::string path;
  if (!StartExportCommand(Group, kModePointChoice, "Eksport punktów", "Punkty", false, Ui, recNos, path)) return;
  TPointExportOptions options;
  {
    // The window lives only in this block. The ticks are copied out before it is freed, and it is
    // gone when the progress window opens.
    const auto window = MakeForm<TPointFields>(Operats.Opened);
    if (window->ShowModal() != mrOk) return;
    options.Fields = window->Fields();
  }
  options.Decimals = Group.Settings().Decimals;
  TBasePointExportSource source(Group.PointsService(), &Operats);
  (void)ExportPointsToFile(source, recNos, options, path, Ui);
}

void ExportPointsCommand(TNTvView& View, TLotsDB& Group) {
  const auto ui = MakeScreenExportUi();
  RunPointExport(Group, View.OperatService(), *ui);
}
