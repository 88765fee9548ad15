/*
 * Forwards each call for a raster's modal window to the Run function of that window and hands its
 * bool straight back, so no outcome is interpreted or stored here and the State, Position and
 * Index references carry the user's choice to the caller.
 */
#include "rasters/windows/rasterwindowforms.h"

#include "rasters/windows/colorgeneralizationwnd.h"
#include "rasters/windows/descriptivedescrwnd.h"
#include "rasters/windows/effectswnd.h"
#include "rasters/windows/rastercolorswnd.h"
#include "rasters/windows/rasterdscrcolorswnd.h"

bool TRasterWindowForms::ColorGeneralization(TColorGeneralizationState& State) {
  return RunColorGeneralizationWnd(State);
}

bool TRasterWindowForms::NewGeneralization(std::int32_t& Position) { return RunNewGeneralizationWnd(Position); }

bool TRasterWindowForms::RasterColors(TNewRaster& Raster) { return RunRasterColorsWnd(Raster); }

bool TRasterWindowForms::SelectRasterColor(TNewRaster& Raster, std::int32_t& Index) {
  return RunSelectRasterColorWnd(Raster, Index);
}

bool TRasterWindowForms::Effects(TNewRaster& Raster, std::int32_t Kind) { return RunEffectsWnd(Raster, Kind); }

bool TRasterWindowForms::DescriptiveColors(TDescriptiveRaster& Raster) { return RunDescriptiveColorsWnd(Raster); }

bool TRasterWindowForms::DescriptiveDescription(TDescriptivePalettes& Palettes, TDescriptiveRaster& Raster) {
  return RunDescriptiveDescrWnd(Palettes, Raster);
}

TRasterWindowForms& RasterWindowForms() {
  // Built on the first call and shared by later ones; a reference to it stays valid until the
  // program exits.
  static TRasterWindowForms forms;
  return forms;
}
