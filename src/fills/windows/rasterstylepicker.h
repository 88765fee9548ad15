// The fill-style picker of the raster windows (rasters/windows/stylepicker.h)
// over the hatched areas' own: the style dialog "Wybierz styl" with its list
// cut to the styles offered, and the style samples TStyleView::DrawStyle
// paints. InstallFills installs one for the whole program.
//
// Threads: GUI thread only. The picker holds nothing; the dialog it shows
// is its own while shown.
#pragma once

#include <cstdint>

#include "rasters/windows/stylepicker.h"

class TRasterStylePicker : public TFillStylePickerI {
public:
  // TStyleDialog listing the styles 0 to Count - 1 (all 31 when Count is
  // outside 1 to 31), opened at Style (the first when not listed).
  bool PickStyle(std::int32_t& Style, std::int32_t Count) override;
  // The sample of Style (0 to 30) as the style grids paint it; nothing for
  // another style.
  bool PaintStyle(platform::TCanvas& Canvas, std::int32_t Style, const platform::TGdiRect& Rect,
                  bool Selected) override;
};
