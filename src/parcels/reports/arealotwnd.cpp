/*
 * Lets the user name the transfer file and tick which areas go into it, and remembers the save
 * dialog's folder between windows. A browse puts the chosen path both into FName and into chosen_;
 * the close query, run for OK only, checks the input and then copies the folder of chosen_ into
 * the string shared by the whole program run. The next window reads that string in FormCreate.
 */
#include "parcels/reports/arealotwnd.h"

#include <string>

#include "controls/dialogbuttons.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace arealotwnd {
namespace {

// Made on the first call, so its use does not depend on the order in which globals are
// initialized.
std::string& Directory() {
  static std::string directory;
  return directory;
}

// The folder of a chosen file; the root keeps its slash.
std::string DirectoryOf(const std::string& Path) {
  // "/home/a/Pola" has its last slash at 7 and gives "/home/a"; "/Pola" gives "/"; "Pola" has no
  // slash and gives an empty text, which the callers take as "no folder".
  const std::string::size_type slash = Path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : Path.substr(0, slash);
}

// An empty text counts as blank too: nothing is found in it, so the search answers npos.
bool OnlyBlanks(const std::string& Text) { return Text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace
}  // namespace arealotwnd

const std::string& ExportLotAreaDirectory() { return arealotwnd::Directory(); }
void ResetExportLotAreaDirectory() { arealotwnd::Directory().clear(); }

TExportLotAreaWnd::TExportLotAreaWnd() {
  SetCaption(kExportLotAreaCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(420);
  SetClientHeight(150);

  FNameLabel = Create<TLabel>(this, "FNameLabel");
  FNameLabel->SetBounds(8, 8, 300, 16);
  FNameLabel->SetCaption("&Nazwa pliku do przeniesienia pól:");
  FName = Create<TEdit>(this, "FName");
  FName->SetBounds(8, 27, 300, 22);
  FName->SetText(kExportLotAreaDefaultName);
  FNameLabel->SetFocusControl(FName);
  BrowseBtn = Create<TButton>(this, "BrowseBtn");
  BrowseBtn->SetBounds(316, 26, 96, 25);
  BrowseBtn->SetCaption("Prze&glądaj");
  BrowseBtn->OnClick = [this](TComponent&) { BrowseBtnClick(); };

  Area = Create<TCheckBox>(this, "Area");
  Area->SetBounds(8, 60, 404, 20);
  Area->SetCaption("Przenieś pola &działek");
  Area->SetChecked(true);
  AreaP = Create<TCheckBox>(this, "AreaP");
  AreaP->SetBounds(8, 84, 404, 20);
  AreaP->SetCaption("Przenieś pola działek z &poprawką odwzorowawczą");
  AreaP->SetChecked(true);

  OkBtn = MakeOkButton(*this, 112, 116, 90);
  CancelBtn = MakeCancelButton(*this, 218, 116, 90);

  SaveDialog = Create<TSaveDialog>(nullptr, "SaveDialog");
  SaveDialog->SetTitle(kExportLotAreaDialogTitle);
  SaveDialog->SetOptions(ofOverwritePrompt | ofHideReadOnly | ofPathMustExist);

  OnCreate = [this](TComponent&) { FormCreate(); };
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Any other result leaves CanClose alone, so cancelling is never held up by the checks.
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(FName);
}

void TExportLotAreaWnd::FormCreate() { SaveDialog->SetInitialDir(ExportLotAreaDirectory()); }

void TExportLotAreaWnd::BrowseBtnClick() {
  SaveDialog->SetFileName(FName->Text());
  if (!SaveDialog->Execute()) return;
  const std::string chosen = SaveDialog->FileName();
  if (chosen.empty()) return;
  FName->SetText(chosen);
  // Kept apart from FName, which the user may still retype: only a path picked in the dialog
  // decides the remembered folder.
  chosen_ = chosen;
  // A second look within this window starts where the first choice was.
  const std::string directory = arealotwnd::DirectoryOf(chosen);
  if (!directory.empty()) SaveDialog->SetInitialDir(directory);
}

bool TExportLotAreaWnd::FormCloseQuery() {
  if (!Area->Checked() && !AreaP->Checked()) return false;
  if (arealotwnd::OnlyBlanks(FName->Text())) return false;
  // With nothing chosen in this window chosen_ is empty, so is the directory, and the folder
  // remembered earlier stays.
  const std::string directory = arealotwnd::DirectoryOf(chosen_);
  if (!directory.empty()) arealotwnd::Directory() = directory;
  return true;
}
