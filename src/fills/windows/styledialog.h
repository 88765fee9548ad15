// The style picker "Wybierz styl": the 31 fill styles 0 to 30 as samples in
// a grid of 32 rows (the header "Styl wypełniania", then row r showing
// fill style r - 1), OK and "Anuluj". Used by the style window of a
// hatched-area set, the fill dialogs and the raster colour window. With it
// the grid of style samples both windows show.
//
// Threads: GUI thread only. Whoever makes the dialog owns it; a grid owns
// the sample pictures it paints with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "fills/layers/styles.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

namespace platform {
class TBitBtn;
class TBitmap;
}  // namespace platform

// A one-column grid whose data rows are painted as samples of a fill style
// (TStyleView::DrawStyle): patterns in green, hatches in red, the selected
// row in blue.
class TStyleGrid : public TViewer {
 public:
  // StyleOfRow: the fill style grid row Row shows; negative: none.
  explicit TStyleGrid(std::function<std::int32_t(int Row)> StyleOfRow);
  ~TStyleGrid() override;

  // The sample painted in Row (null for none), as the grid paints it.
  const platform::TBitmap* SampleOf(int Row, bool Selected);

 protected:
  void GetCellLook(int Col, int Row, bool Selected, bool Focused, platform::TGridCellLook& Look) override;

 private:
  std::function<std::int32_t(int Row)> styleOfRow_;
  // Samples made at the cell's size, by style; [1] selected.
  std::array<std::array<std::unique_ptr<platform::TBitmap>, kFillStyleCount>, 2> samples_;
};

class TStyleDialog : public platform::TForm {
 public:
  // Style (0 to 30; others as 0) selected and brought into view.
  explicit TStyleDialog(std::int32_t Style);
  ~TStyleDialog() override;

  // The fill style of the selected row (the row - 1).
  std::int32_t ChosenStyle() const;
  // Selects the row showing Style.
  void SelectStyle(std::int32_t Style);

  TStyleGrid* Viewer = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
};

// Shows the picker modally preset with Style; the chosen fill style on OK,
// nothing on cancel.
std::optional<std::int32_t> ChooseFillStyle(std::int32_t Style);
