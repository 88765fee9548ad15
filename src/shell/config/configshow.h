// The general display, raster, objects and sheet-grid pages, and what the main settings add to the objects, layers and window pages.
//
// ShowGeneral: number of decimals (0 to 6; storing it sets the decimal
// factor the importers use), projection zone (0 to 5) and the angle unit.
// ShowRaster: the raster colour and options, the cache and memory limits of
// TVN rasters and the JPEG defaults of 16M-colour rasters.
// Grid: the screen sheet grid, in four boxes; its line-style choosers fall
// back to style number 1 for a name the library does not have. The two
// scale lists offer the scales of the sheet division; a stored scale that
// is not offered (or with no division, when the lists are empty) is kept.
// On the dialog's own pages: the colour of new and changed objects
// (Obiekty), the folder of template layers (OgolneP) and the close
// confirmation (OknoP).
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls.
#pragma once

#include <string>
#include <vector>

#include "controls/justifypicker.h"
#include "shell/config/config.h"
#include "shell/config/configkit.h"

class TConfigDialogI;
class TOpenEditButton;
namespace platform {
class TTrackBar;
}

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

  // ShowGeneral.
  TIntegerEdit* ShowGeneralDecimals = nullptr;
  TIntegerEdit* ShowGeneralZone = nullptr;
  platform::TRadioGroup* ShowGeneralAngle = nullptr;
  // ShowRaster.
  platform::TPanel* ShowRasterColor = nullptr;
  platform::TCheckBox* ShowRasterFast = nullptr;
  platform::TCheckBox* ShowRasterDotPrint = nullptr;
  TFloatEdit* RasterCacheSize = nullptr;
  TIntegerEdit* RasterMonoMaxDataSize = nullptr;
  TIntegerEdit* RasterColorMaxDataSize = nullptr;
  TIntegerEdit* RasterTrueColorMaxDataSize = nullptr;
  platform::TTrackBar* RasterJPEGCompressionQuality = nullptr;
  platform::TRadioGroup* RasterJPEGPerformance = nullptr;
  platform::TCheckBox* RasterJPEGSmoothing = nullptr;
  // Obiekty.
  platform::TPanel* ObjectsNew = nullptr;
  platform::TCheckBox* ObjectsNewChange = nullptr;
  // Grid.
  platform::TPanel* GridPrimaryColor = nullptr;
  platform::TCheckBox* GridPrimaryLineThick = nullptr;
  platform::TComboBox* GridPrimaryScale = nullptr;
  TConfigPageKit::TLineChooser GridPrimaryLineType;
  platform::TCheckBox* GridPrimaryVisibility = nullptr;
  platform::TPanel* GridSecondaryColor = nullptr;
  platform::TCheckBox* GridSecondaryLineThick = nullptr;
  platform::TComboBox* GridSecondaryScale = nullptr;
  TConfigPageKit::TLineChooser GridSecondaryLineType;
  platform::TCheckBox* GridSecondaryVisibility = nullptr;
  platform::TPanel* GridCrossColor = nullptr;
  platform::TCheckBox* GridCrossThick = nullptr;
  TConfigPageKit::TLineChooser GridCrossLineType;
  platform::TCheckBox* GridCrossVisibility = nullptr;
  platform::TPanel* GridNameColor = nullptr;
  platform::TCheckBox* GridNameItalic = nullptr;
  TFloatEdit* GridNameHeight = nullptr;
  TJustyfikacja* GridNameAlign = nullptr;
  platform::TCheckBox* GridNameVisibility = nullptr;
  // OgolneP and OknoP.
  platform::TEdit* EmptyLayerDir = nullptr;
  TOpenEditButton* OpenEditButton1 = nullptr;
  platform::TCheckBox* MiscExitConfirm = nullptr;


 private:
  // The scales the sheet division offers for the grid lists, as listed by
  // the sections of the active document's view, else by the program's
  // sections of the main settings' zone (without a main form: of C's zone).
  static std::vector<std::string> SheetScales(const TConfig& C);
  void BuildShowGeneral();
  void BuildShowRaster();
  void BuildObjects();
  void BuildGrid();
  void BuildMisc();

  TConfigPageKit& kit_;
  TConfigDialogI& dialog_;
};
