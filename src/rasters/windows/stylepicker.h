// The fill-style picker the raster windows use: a choice of one fill style
// among the first styles of the hatched areas, and the sample of a style
// painted into a grid cell. The hatched areas, which stand above the
// rasters, install theirs at start (InstallFills); until then, and in tests
// that install none, the null picker answers every choice as Cancel and
// paints no sample.
//
// Threads: GUI thread only. The installed picker is not owned; it outlives
// every call.
#pragma once

#include <cstdint>

#include "platform/paint/gdi.h"

class TFillStylePickerI {
public:
  virtual ~TFillStylePickerI() = default;
  // The style picker over the styles 0 to Count - 1, opened at Style; on OK
  // Style is the chosen style and the answer is true.
  virtual bool PickStyle(std::int32_t& Style, std::int32_t Count) = 0;
  // Paints a sample of Style into Rect of Canvas (Selected: as a selected
  // cell); false when it painted nothing.
  virtual bool PaintStyle(platform::TCanvas& Canvas, std::int32_t Style, const platform::TGdiRect& Rect,
                          bool Selected) = 0;
};

// Chooses nothing and paints nothing.
class TNullFillStylePicker : public TFillStylePickerI {
public:
  bool PickStyle(std::int32_t&, std::int32_t) override { return false; }
  bool PaintStyle(platform::TCanvas&, std::int32_t, const platform::TGdiRect&, bool) override { return false; }
};

// Installs Picker (not owned; null: the null picker) for the whole program.
void SetFillStylePicker(TFillStylePickerI* Picker);
// The installed picker, or the null picker.
TFillStylePickerI& FillStylePicker();
