// The pages of the group "Działki i punkty" that set how parcels, points and their numbers show.
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls.
#pragma once

#include "shell/config.h"
#include "shell/configkit.h"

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

  // The page panels, on the kit's page area.
  platform::TPanel* LotsGeneral = nullptr;
  platform::TPanel* LotsLot = nullptr;
  platform::TPanel* LotsPoint = nullptr;
  platform::TPanel* LotsOsnowa = nullptr;
  platform::TPanel* LotsEdit = nullptr;
  platform::TPanel* LotsLandL = nullptr;
  platform::TPanel* LotsLandP = nullptr;
  platform::TPanel* LotsExtra = nullptr;

 private:
  TConfigPageKit& kit_;
  [[maybe_unused]] TConfigDialogI& dialog_;
};
