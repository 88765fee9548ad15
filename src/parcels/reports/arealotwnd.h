// "Przenoszenie pól działek": the window through which the parcel-area
// transfer (areareport.h) gets its file name and what to write.
//
// FName "Nazwa pliku do przeniesienia pól:" (starting "Pola") with a browse
// button opening the save dialog "Podaj nazwę pliku do eksportu pól" (asks
// before overwriting, the folder must exist); Area "Przenieś pola działek"
// and AreaP "Przenieś pola działek z poprawką odwzorowawczą", both ticked
// at the start; OK (Enter) and "Anuluj" (Escape). OK keeps the window open,
// without a message, unless a box is ticked and FName holds a name. The
// save dialog's starting folder is remembered for the program run (empty at
// start): the folder of the file last chosen through it, taken when the
// window closes with OK.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); the window
// owns its controls and its dialog.
#pragma once

#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TSaveDialog;
}  // namespace platform

inline constexpr char kExportLotAreaCaption[] = "Przenoszenie pól działek";
inline constexpr char kExportLotAreaDialogTitle[] = "Podaj nazwę pliku do eksportu pól";
inline constexpr char kExportLotAreaDefaultName[] = "Pola";

// The save dialog's starting folder remembered for the program run.
const std::string& ExportLotAreaDirectory();
// Back to the start state (the tests).
void ResetExportLotAreaDirectory();

class TExportLotAreaWnd : public platform::TForm {
 public:
  TExportLotAreaWnd();

  platform::TLabel* FNameLabel = nullptr;
  platform::TEdit* FName = nullptr;
  platform::TButton* BrowseBtn = nullptr;
  platform::TCheckBox* Area = nullptr;
  platform::TCheckBox* AreaP = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TSaveDialog* SaveDialog = nullptr;

  // The save dialog starts in the remembered folder.
  void FormCreate();
  // The save dialog (in the folder of the last choice, else the remembered
  // one) with FName's text; the chosen file into FName.
  void BrowseBtnClick();
  // With OK: true when Area or AreaP is ticked and FName is not empty (the
  // folder of the file chosen through the dialog is then remembered);
  // false keeps the window open.
  bool FormCloseQuery();

 private:
  // The file last chosen through the dialog; empty when none was.
  std::string chosen_;
};
