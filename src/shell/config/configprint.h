// The print pages: parcels, contours and extra parcels on printouts, the sheet grid on printouts and the text printouts.
//
// Thicknesses are millimetres held as single-precision reals, edited with two
// decimals. As on the display pages, the print colours of contour points and
// of points of extra bases are held under the meaning the user sees; the
// settings file keeps them under the key naming point numbers.
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls; the pointers below stay valid as long as it.
#pragma once

#include <array>

#include "shell/config/config.h"
#include "shell/config/configkit.h"

class TConfigDialogI;

class TConfigPrintPages {
 public:
  TConfigPrintPages(TConfigPageKit& Kit, TConfigDialogI& Dialog);

  void LoadLotsPrintLot(const TConfig& C);
  void SaveLotsPrintLot(TConfig& C);
  void LoadLotsPrintLand(const TConfig& C);
  void SaveLotsPrintLand(TConfig& C);
  void LoadLotsPrintExtra(const TConfig& C);
  void SaveLotsPrintExtra(TConfig& C);
  void LoadPrintGeneral(const TConfig& C);
  void SavePrintGeneral(TConfig& C);
  void LoadGridPrn(const TConfig& C);
  void SaveGridPrn(TConfig& C);

  // A click of one of the six "Automat." boxes, told by its tag (0 to 5):
  // ticked greys the thickness edit beside it, unticked enables it. A grey
  // edit keeps and saves its value.
  void AutoThickClick(platform::TCheckBox& Box);
  // "Zmień": the save dialog "Podaj nazwę pliku" preset to the file name;
  // OK there puts the chosen name into the edit.
  void ChangeSaveBtnClick();

  // The page panels, on the kit's page area.
  platform::TPanel* LotsPrintLot = nullptr;
  platform::TPanel* LotsPrintLand = nullptr;
  platform::TPanel* LotsPrintExtra = nullptr;
  platform::TPanel* PrintGrid = nullptr;
  platform::TPanel* PrintGeneral = nullptr;

  // "Wydruki - działki"
  platform::TPanel* LotsPrintLotConnectionColor = nullptr;
  platform::TPanel* LotsPrintLotNumberColor = nullptr;
  platform::TPanel* LotsPrintLotPointColor = nullptr;
  platform::TPanel* LotsPrintLotPointNumberColor = nullptr;
  TFloatEdit* LotsPrintLotConnectionThick = nullptr;
  TFloatEdit* LotsPrintLotNumberThick = nullptr;
  platform::TCheckBox* LotsPrintLotNumberAutoThick = nullptr;
  TFloatEdit* LotsPrintLotPointThick = nullptr;
  TFloatEdit* LotsPrintLotPointNumberThick = nullptr;
  platform::TCheckBox* LotsPrintLotPointNumberAutoThick = nullptr;
  platform::TCheckBox* LotsPrintConnectionExactly = nullptr;
  TConfigPageKit::TScaleRow LotsPrintShadowRadius{};

  // "Wydruki - kontury"
  platform::TPanel* LotsPrintLandConnectionColor = nullptr;
  platform::TPanel* LotsPrintLandNumberColor = nullptr;
  platform::TPanel* LotsPrintLandPointColor = nullptr;
  platform::TPanel* LotsPrintLandPointNumberColor = nullptr;
  TFloatEdit* LotsPrintLandConnectionThick = nullptr;
  TFloatEdit* LotsPrintLandNumberThick = nullptr;
  platform::TCheckBox* LotsPrintLandNumberAutoThick = nullptr;
  TFloatEdit* LotsPrintLandPointThick = nullptr;
  TFloatEdit* LotsPrintLandPointNumberThick = nullptr;
  platform::TCheckBox* LotsPrintLandPointNumberAutoThick = nullptr;

  // "Wydruki - dodatkowe działki"
  platform::TPanel* LotsPrintExtraConnectionColor = nullptr;
  platform::TPanel* LotsPrintExtraNumberColor = nullptr;
  platform::TPanel* LotsPrintExtraPointColor = nullptr;
  platform::TPanel* LotsPrintExtraPointNumberColor = nullptr;
  TFloatEdit* LotsPrintExtraConnectionThick = nullptr;
  TFloatEdit* LotsPrintExtraNumberThick = nullptr;
  platform::TCheckBox* LotsPrintExtraNumberAutoThick = nullptr;
  TFloatEdit* LotsPrintExtraPointThick = nullptr;
  TFloatEdit* LotsPrintExtraPointNumberThick = nullptr;
  platform::TCheckBox* LotsPrintExtraPointNumberAutoThick = nullptr;

  // "Podział sekcyjny - wydruki"
  platform::TPanel* GridPrnPrimaryColor = nullptr;
  platform::TPanel* GridPrnSecondaryColor = nullptr;
  platform::TPanel* GridPrnCrossColor = nullptr;
  platform::TPanel* GridPrnNameColor = nullptr;
  TFloatEdit* GridPrnPrimaryThick = nullptr;
  TFloatEdit* GridPrnSecondaryThick = nullptr;
  TFloatEdit* GridPrnCrossThick = nullptr;
  TFloatEdit* GridPrnNameThick = nullptr;

  // "Wydruki tekstowe"
  platform::TCheckBox* PrintGeneralToFile = nullptr;
  platform::TEdit* PrintGeneralFileName = nullptr;
  platform::TButton* ChangeFile = nullptr;
  platform::TCheckBox* PrintGeneralNumber = nullptr;
  platform::TEdit* PrintGeneralNumberText = nullptr;
  TIntegerEdit* PrintGeneralMarg = nullptr;
  platform::TPanel* PrintGeneralFont = nullptr;

 private:
  // The controls of one of the three parcel print pages.
  struct TLotsPrintControls {
    platform::TPanel* ConnectionColor;
    platform::TPanel* NumberColor;
    platform::TPanel* PointColor;
    platform::TPanel* PointNumberColor;
    TFloatEdit* ConnectionThick;
    TFloatEdit* NumberThick;
    platform::TCheckBox* NumberAutoThick;
    TFloatEdit* PointThick;
    TFloatEdit* PointNumberThick;
    platform::TCheckBox* PointNumberAutoThick;
  };
  TLotsPrintControls BuildLotsPrint(platform::TPanel& Page, const std::string& Prefix,
                                    const std::string& NumberWord, int FirstTag);
  void BuildGrid();
  void BuildGeneral();

  TConfigPageKit& kit_;
  // The controls of the three parcels print pages, as their loaders and
  // savers take them.
  TLotsPrintControls lot_{};
  TLotsPrintControls land_{};
  TLotsPrintControls extra_{};
  [[maybe_unused]] TConfigDialogI& dialog_;
  // The thickness edit each "Automat." box greys, by the box's tag.
  std::array<TFloatEdit*, 6> autoThickEdits_{};
};
