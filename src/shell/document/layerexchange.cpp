/*
 * Takes a layer-exchange command through its steps and stops at the first one that answers no.
 * RunLayerExchange leads: right, run object, parameter window, export file, worker, and the report
 * if the worker failed. The export folders are shared by all windows; ChooseExportFile reads them
 * to open the dialog and writes them back after an OK.
 */
#include "shell/document/layerexchange.h"

#include <exception>
#include <filesystem>

#include "controls/edits/kbedit.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "view/core/tvview.h"

using namespace platform;

std::string& ExportLayerDir() {
  static std::string folder;
  return folder;
}

std::string& ExportLayer2Dir() {
  static std::string folder;
  return folder;
}

namespace {

// Only Layer2 has a folder of its own here; other values share the first, and RunLayerExchange
// does not ask for a file when the value is None.
std::string& FolderOf(TExportFolder Folder) {
  return Folder == TExportFolder::Layer2 ? ExportLayer2Dir() : ExportLayerDir();
}

// Draws the window's map again when it goes, whatever ended the run.
class TRedrawScope {
 public:
  TRedrawScope(TNMDIChild& Window, bool Redraw) : window_(Window), redraw_(Redraw) {}
  // This may run while an error is unwinding the stack, and an exception leaving a destructor
  // would then end the program, so it is caught here.
  ~TRedrawScope() {
    if (!redraw_) return;
    try {
      window_.View().StartRedraw();
    } catch (const std::exception&) {
      // The run's own outcome goes on to the caller; a redraw that cannot
      // start leaves the old picture until the next one.
    }
  }
  TRedrawScope(const TRedrawScope&) = delete;
  TRedrawScope& operator=(const TRedrawScope&) = delete;

 private:
  TNMDIChild& window_;
  bool redraw_;
};

}  // namespace

bool CheckExchangeRight(TNMDIChild& Window, TExchangeRight Right) {
  if (Right == TExchangeRight::None) return true;
  const bool exporting = Right == TExchangeRight::Export;
  if (Window.Main().Right(exporting ? kRightExportLayers : kRightImportLayers)) return true;
  Application().MessageBox(exporting ? kNoExportRight : kNoImportRight, "", MB_OK | MB_ICONERROR);
  return false;
}

bool ChooseExportFile(TNMDIChild& Window, TExportFolder Folder, std::string& File) {
  TSaveDialog& dialog = *Window.ExportDialog;
  std::string& folder = FolderOf(Folder);
  // A file left as C:\maps\a.txt is offered as a.txt, in the remembered folder.
  dialog.SetInitialDir(folder);
  // The name only: a folder left in it would win over the one offered.
  dialog.SetFileName(std::filesystem::path(dialog.FileName()).filename().string());
  if (dialog.FileName().empty()) dialog.SetFileName(kExportDialogFileName);
  if (!dialog.Execute()) return false;
  File = dialog.FileName();
  // Reached only after OK, so a cancelled dialog leaves the remembered folder as it was.
  folder = std::filesystem::path(File).parent_path().string();
  return true;
}

void ShowReport(const std::string& ReportFile) {
  const std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(ReportFile, true, 0);
  if (editor) editor->ShowModal();
}

bool OfferReport(const std::string& ReportFile, const std::string& Caption) {
  if (Application().MessageBox(kReportQuestion, Caption, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return false;
  ShowReport(ReportFile);
  return true;
}

void RunLayerExchange(TNMDIChild& Window, const TLayerExchangeFlow& Flow) {
  // The right is checked before Make, so a refused user causes no run object and no parameter
  // window.
  if (!CheckExchangeRight(Window, Flow.Right) || !Flow.Make) return;
  const std::unique_ptr<TLayerExchangeRun> run = Flow.Make();
  if (!run || !run->ShowWindow(Window)) return;
  std::string file;
  if (Flow.Folder != TExportFolder::None && !ChooseExportFile(Window, Flow.Folder, file)) return;
  bool succeeded = false;
  {
    // The inner block ends this object's life before the report is handled, so the redraw starts
    // before a modal question or editor opens.
    const TRedrawScope redraw(Window, Flow.Redraw);
    succeeded = run->Run(Window, file);
  }
  if (succeeded) return;
  switch (Flow.Report) {
    case TExchangeReport::None:
      break;
    case TExchangeReport::Question:
      OfferReport(run->ReportFile(), kImportFailedCaption);
      break;
    case TExchangeReport::AtOnce:
      ShowReport(run->ReportFile());
      break;
    case TExchangeReport::QuestionOnErrors:
      OfferReport(run->ReportFile(), "");
      break;
  }
}
