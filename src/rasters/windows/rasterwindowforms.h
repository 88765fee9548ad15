// The real forms of the tiled raster kinds (TRasterFormsI): the
// generalization windows, the palette windows of the 256-colour raster, the
// correction window of the true-colour raster and the palette and
// description windows of the descriptive raster, each shown modally.
// InstallRasters installs one for the whole program (SetRasterForms).
//
// GUI thread only. The forms hold nothing; the windows they show are freed
// before each call returns.
#pragma once

#include "rasters/tiled/rasterforms.h"

class TRasterWindowForms : public TRasterFormsI {
public:
  bool ColorGeneralization(TColorGeneralizationState& State) override;
  bool NewGeneralization(std::int32_t& Position) override;
  bool RasterColors(TNewRaster& Raster) override;
  bool SelectRasterColor(TNewRaster& Raster, std::int32_t& Index) override;
  bool Effects(TNewRaster& Raster, std::int32_t Kind) override;
  bool DescriptiveColors(TDescriptiveRaster& Raster) override;
  bool DescriptiveDescription(TDescriptivePalettes& Palettes, TDescriptiveRaster& Raster) override;
};

// The forms InstallRasters installs.
TRasterWindowForms& RasterWindowForms();
