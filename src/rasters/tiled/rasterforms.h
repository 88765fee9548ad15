// The forms the tiled raster kinds open: the generalization forms of the
// 256-colour and two-colour kinds (TColorGeneralizationWnd,
// TNewGeneralizationWnd), the palette window and its colour picker
// (TRasterColorsWnd, TSelectRasterColorWnd) and the correction window of
// the true-colour kind (TEffectsWnd). The raster windows' library installs
// the real forms (SetRasterForms); until then the null forms answer every
// one as Cancel, and the tests install fakes.
//
// Threads: GUI thread only. The installed forms are not owned; they outlive
// every call.
#pragma once

#include <cstdint>

class TNewRaster;
class TDescriptiveRaster;
class TDescriptivePalettes;

// What the 256-colour generalization form shows and answers: the type
// ("Sposób generalizacji": 0 "losowa", 1 "kwantowana"), the track bar
// position (25 to 100), "Preferuj ciemne kolory" and "Ustal przezroczysty
// kolor" (offered only when FindTransparentEnabled).
struct TColorGeneralizationState {
  std::int32_t GenerType = 1;
  std::int32_t Position = 50;
  bool PreferDark = true;
  bool FindTransparent = false;
  bool FindTransparentEnabled = true;
};

class TRasterFormsI {
public:
  virtual ~TRasterFormsI() = default;
  // TColorGeneralizationWnd, started from State; on OK State holds what the
  // user chose and the answer is true.
  virtual bool ColorGeneralization(TColorGeneralizationState& State) = 0;
  // TNewGeneralizationWnd ("Współczynnik kwantowania:", 25 to 100), started
  // at Position; on OK Position holds the choice and the answer is true.
  virtual bool NewGeneralization(std::int32_t& Position) = 0;
  // TRasterColorsWnd over the raster's palette; on OK the form has changed
  // the entries, marked the raster changed and refreshed its transparency.
  virtual bool RasterColors(TNewRaster& Raster) = 0;
  // TSelectRasterColorWnd ("Wybierz kolor dla tła skręconego rastra"); on OK
  // Index is the palette index of the chosen row.
  virtual bool SelectRasterColor(TNewRaster& Raster, std::int32_t& Index) = 0;
  // TEffectsWnd of Kind (0 brightness, 1 contrast, 2 gamma); on OK the form
  // has copied its correction block into the raster, corrections active.
  virtual bool Effects(TNewRaster& Raster, std::int32_t Kind) = 0;

  // The descriptive raster's windows; by default Cancel.
  // TRasterDscrColorsWnd over the palettes of Raster's palette file
  // (FullRcdPath); on OK the form has written the file and set the raster's
  // palette name to the palette chosen.
  virtual bool DescriptiveColors(TDescriptiveRaster& Raster) {
    (void)Raster;
    return false;
  }
  // TDescriptiveDescrWnd ("Modyfikacja opisu") with the reader's palettes; on
  // OK the form has set the header's title fields, the palette file name and
  // the default palette of the raster's block.
  virtual bool DescriptiveDescription(TDescriptivePalettes& Palettes, TDescriptiveRaster& Raster) {
    (void)Palettes;
    (void)Raster;
    return false;
  }
};

// Every form answers Cancel and changes nothing.
class TNullRasterForms : public TRasterFormsI {
public:
  bool ColorGeneralization(TColorGeneralizationState&) override { return false; }
  bool NewGeneralization(std::int32_t&) override { return false; }
  bool RasterColors(TNewRaster&) override { return false; }
  bool SelectRasterColor(TNewRaster&, std::int32_t&) override { return false; }
  bool Effects(TNewRaster&, std::int32_t) override { return false; }
};

// Installs Forms (not owned; null: the null forms) for the whole program.
void SetRasterForms(TRasterFormsI* Forms);
// The installed forms, or the null forms.
TRasterFormsI& RasterForms();
