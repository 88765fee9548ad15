// The pages of the group "Działki i punkty" that set how parcels, points and their numbers show.
//
// Each page has a loader copying fields of the settings record into its
// controls and a saver copying them back. The colours of contour points and
// of points of extra bases are held in the record under the meaning the user
// sees ("Kolor punktów:" is ContourPointColour), which the settings file
// keeps under the key that names point numbers; the record's rows do the
// swap, the pages only move values.
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls; the pointers below stay valid as long as it.
#pragma once

#include "controls/justifypicker.h"
#include "shell/config/config.h"
#include "shell/config/configkit.h"

class TConfigDialogI;

class TConfigLotsPages {
 public:
  TConfigLotsPages(TConfigPageKit& Kit, TConfigDialogI& Dialog);

  void LoadLotsGeneral(const TConfig& C);
  void SaveLotsGeneral(TConfig& C);
  void LoadLotsEdit(const TConfig& C);
  void SaveLotsEdit(TConfig& C);
  void LoadLotsLot(const TConfig& C);
  void SaveLotsLot(TConfig& C);
  void LoadLotsPoint(const TConfig& C);
  void SaveLotsPoint(TConfig& C);
  void LoadLotsOsnowa(const TConfig& C);
  void SaveLotsOsnowa(TConfig& C);
  void LoadLotsLandL(const TConfig& C);
  void SaveLotsLandL(TConfig& C);
  void LoadLotsLandP(const TConfig& C);
  void SaveLotsLandP(TConfig& C);
  void LoadLotsExtra(const TConfig& C);
  void SaveLotsExtra(TConfig& C);

  // A click of "Zezwolenie na zmianę justyfikacji": ticked enables the
  // picker, unticked sets it to 7 and disables it.
  void LotsGeneralAlignPermClick();

  // The page panels, on the kit's page area.
  platform::TPanel* LotsGeneral = nullptr;
  platform::TPanel* LotsLot = nullptr;
  platform::TPanel* LotsPoint = nullptr;
  platform::TPanel* LotsOsnowa = nullptr;
  platform::TPanel* LotsEdit = nullptr;
  platform::TPanel* LotsLandL = nullptr;
  platform::TPanel* LotsLandP = nullptr;
  platform::TPanel* LotsExtra = nullptr;

  // "Ustawienia ogólne"
  platform::TCheckBox* LotsGeneralAlignPerm = nullptr;
  TJustyfikacja* LotsGeneralAlign = nullptr;
  TFloatEdit* LotsGeneralRatio = nullptr;
  platform::TCheckBox* LotsGeneralItalic = nullptr;

  // "Działki"
  platform::TPanel* LotsLotConnection = nullptr;
  platform::TPanel* LotsLotNumber = nullptr;
  platform::TPanel* LotsLotAnalyse = nullptr;
  TFloatEdit* LotsLotFontH = nullptr;
  TFloatEdit* LotsLotShow = nullptr;
  TFloatEdit* LotsLotConnectionShow = nullptr;
  platform::TCheckBox* LotsLotFill = nullptr;
  TConfigPageKit::TLineChooser LotsLotLine;  // LotsLotLineList, LotsLotLine
  TConfigPageKit::TScaleRow LotsLotRatio{};

  // "Punkty"
  platform::TPanel* LotsPointPoint = nullptr;
  platform::TPanel* LotsPointNumber = nullptr;
  TFloatEdit* LotsPointFont = nullptr;
  TIntegerEdit* LotsPointSize = nullptr;
  TConfigPageKit::TScaleRow LotsPointRadius{};
  TFloatEdit* LotsPointShowNumber = nullptr;
  TFloatEdit* LotsPointShow = nullptr;
  TConfigPageKit::TScaleRow LotsPointRatio{};

  // "Osnowa"
  TFloatEdit* LotsOsnowaI = nullptr;
  TFloatEdit* LotsOsnowaII = nullptr;
  TFloatEdit* LotsOsnowaIII = nullptr;
  TFloatEdit* LotsOsnowaIV = nullptr;
  platform::TCheckBox* LotsOsnowaUnderline = nullptr;
  TFloatEdit* LotsOsnowaH = nullptr;

  // "Edycja"
  platform::TPanel* LotsEditConnection = nullptr;
  platform::TPanel* LotsEditBorder = nullptr;
  platform::TPanel* LotsEditPoint = nullptr;
  platform::TPanel* LotsEditSinglePoint = nullptr;
  platform::TPanel* LotsEditLot = nullptr;
  platform::TPanel* LotsEditPointNumber = nullptr;
  platform::TPanel* LotsEditAddedLot = nullptr;
  platform::TPanel* LotsEditAddedConnection = nullptr;
  TIntegerEdit* LotsEditPointSize = nullptr;

  // "Kontury - połączenia, numery"
  platform::TPanel* LotsLandLConnection = nullptr;
  platform::TPanel* LotsLandLNumber = nullptr;
  TFloatEdit* LotsLandLShow = nullptr;
  TFloatEdit* LotsLandLShowConnection = nullptr;
  TConfigPageKit::TLineChooser LotsLandLLine;  // LotsLandLLineList, LotsLandLLine
  TConfigPageKit::TScaleRow LotsLandLRatio{};

  // "Kontury - punkty"
  platform::TPanel* LotsLandPPoint = nullptr;
  platform::TPanel* LotsLandPNumber = nullptr;
  TFloatEdit* LotsLandPShowNumber = nullptr;
  TFloatEdit* LotsLandPShow = nullptr;
  TConfigPageKit::TScaleRow LotsLandPRatio{};

  // "Dodatkowe bazy działek"
  platform::TPanel* LotsExtraConnection = nullptr;
  platform::TPanel* LotsExtraLNumber = nullptr;
  platform::TPanel* LotsExtraPNumber = nullptr;
  platform::TPanel* LotsExtraPoint = nullptr;
  TConfigPageKit::TLineChooser LotsExtraLine;  // LotsExtraLineList, LotsExtraLine

 private:
  void BuildGeneral();
  void BuildLot();
  void BuildPoint();
  void BuildOsnowa();
  void BuildEdit();
  void BuildLandL();
  void BuildLandP();
  void BuildExtra();

  TConfigPageKit& kit_;
  [[maybe_unused]] TConfigDialogI& dialog_;
};
