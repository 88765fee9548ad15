// The print pages: parcels, contours and extra parcels on printouts, the sheet grid on printouts and the text printouts.
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls.
#pragma once

#include "shell/config.h"
#include "shell/configkit.h"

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

  // The page panels, on the kit's page area.
  platform::TPanel* LotsPrintLot = nullptr;
  platform::TPanel* LotsPrintLand = nullptr;
  platform::TPanel* LotsPrintExtra = nullptr;
  platform::TPanel* PrintGrid = nullptr;
  platform::TPanel* PrintGeneral = nullptr;

 private:
  TConfigPageKit& kit_;
  [[maybe_unused]] TConfigDialogI& dialog_;
};
