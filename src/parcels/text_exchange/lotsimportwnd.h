// The "Import działek" window: the secondary file (the parcels to import,
// required) and the primary file (the stored parcels they replace,
// optional), each typed or chosen with "Przeglądaj...", what existing
// points may change ("Modyfikacja punktów") with the largest allowed move,
// the default feature and stabilisation of points given by number and
// coordinates only, and the old contour notation of number lines. The two
// open dialogs start in the window's import folder: one folder for the whole
// program run, empty at start, replaced by the folder of every file chosen
// there, and separate from the exchange directory of the exports.
//
// Closing the window by any way while "Współrzędnych punktu" is ticked and
// the move is not a real number of 0 or more shows "Nieprawidłowea wartość"
// and keeps it open with the move focused.
//
// GUI thread only. The command makes the window, shows it modally, reads
// its controls after OK and frees it; the window owns its controls and
// dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMaskEdit;
class TOpenDialog;
class TSaveDialog;
}  // namespace platform

inline constexpr char kLotsImportCaption[] = "Import działek";
inline constexpr char kLotsImportBadValue[] = "Nieprawidłowea wartość";
inline constexpr int kLotsImportHelpContext = 339;

// What the window takes from the command.
struct TLotsImportWndContext {
  // The view's survey-document base is open: "Importować operaty" offered.
  bool OperatsOpen = false;
  // "Zezwolenie na zmianę justyfikacji" of the document window is on.
  bool AllowAlign = false;
  // The group is a main base with land-contour codes: the old contour
  // notation offered.
  bool OldLandsNumbers = false;
};

class TLotsImportWnd : public platform::TForm {
 public:
  explicit TLotsImportWnd(TLotsImportWndContext Context);

  platform::TLabel* Label1 = nullptr;
  platform::TEdit* Primary = nullptr;
  platform::TButton* Button1 = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TEdit* Secondary = nullptr;
  platform::TButton* Button2 = nullptr;
  platform::TGroupBox* PointsGroup = nullptr;  // "Modyfikacja punktów"
  platform::TCheckBox* Coordinates = nullptr;
  platform::TCheckBox* Feature = nullptr;
  platform::TCheckBox* Stabilization = nullptr;
  platform::TCheckBox* NCoordinates = nullptr;
  platform::TCheckBox* Align = nullptr;
  platform::TCheckBox* Operat = nullptr;
  platform::TCheckBox* ImpOperat = nullptr;
  platform::TLabel* Label3 = nullptr;
  platform::TEdit* Displacement = nullptr;
  platform::TLabel* Label4 = nullptr;
  platform::TLabel* Label5 = nullptr;
  platform::TMaskEdit* DefaultFeature = nullptr;
  platform::TCheckBox* DefaultStab = nullptr;
  platform::TCheckBox* OldLandsNumbers = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;
  // The report dialog the command shows after OK.
  platform::TSaveDialog* SaveDialog = nullptr;

  // The open dialog in the import folder; "Importować operaty" by the
  // document base.
  void FormCreate();
  // The open dialog for Primary (Button1) or Secondary (Button2).
  void Button1Click();
  void Button2Click();
  // Displacement and its labels follow Coordinates.
  void CoordinatesClick();
  // Operat follows ImpOperat.
  void ImpOperatClick();
  // False (after the message) while Coordinates is ticked and the move is
  // not valid.
  bool FormCloseQuery();

  // After OK: the move in metres (0 unless Coordinates is ticked) and the
  // default feature (0 .. 99; 0 when empty).
  double DisplacementValue() const;
  std::int32_t DefaultFeatureValue() const;

  // The report dialog ("Raport o imporcie działek", "ImpDzial", "rap",
  // asking before it overwrites); the chosen name, or empty when it was
  // cancelled (the import then goes on with a temporary report).
  std::string AskReportName();

  // The import folder of the program run.
  static const std::string& ImportFolder();
  static void ResetImportFolder();

 private:
  // The open dialog in the import folder; the chosen file into Target and
  // its folder made the import folder.
  void Browse(platform::TEdit& Target);

  TLotsImportWndContext context_;
};
