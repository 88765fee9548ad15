// The general display, raster, objects and sheet-grid pages, and what the main settings add to the objects, layers and window pages.
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls.
#pragma once

#include "shell/config.h"
#include "shell/configkit.h"

class TConfigDialogI;

class TConfigShowPages {
 public:
  TConfigShowPages(TConfigPageKit& Kit, TConfigDialogI& Dialog);

  void LoadRaster(const TConfig& C);
  void SaveRaster(TConfig& C);
  void LoadObjects(const TConfig& C);
  void SaveObjects(TConfig& C);
  void LoadShowGeneral(const TConfig& C);
  void SaveShowGeneral(TConfig& C);
  void LoadGrid(const TConfig& C);
  void SaveGrid(TConfig& C);
  void LoadMisc(const TConfig& C);
  void SaveMisc(TConfig& C);
  // Whether "stopnie" is chosen on the general display page (else grads).
  bool DegreesChosen() const;

  // The page panels, on the kit's page area.
  platform::TPanel* ShowGeneral = nullptr;
  platform::TPanel* ShowRaster = nullptr;
  platform::TPanel* Grid = nullptr;

 private:
  TConfigPageKit& kit_;
  TConfigDialogI& dialog_;
};
