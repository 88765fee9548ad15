// The style picker "Wybierz styl": the 31 fill styles 0 to 30 as samples in
// a grid of 32 rows (the header "Styl wypełniania", then row r showing
// fill style r - 1), OK and "Anuluj". Used by the style window of a
// hatched-area set, the fill dialogs and the raster colour window.
//
// Threads: GUI thread only. Whoever makes the dialog owns it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
}  // namespace platform
class TViewer;

class TStyleDialog : public platform::TForm {
 public:
  // Style (0 to 30; others as 0) selected and scrolled to the top.
  explicit TStyleDialog(std::int32_t Style);
  ~TStyleDialog() override;

  // The fill style of the selected row (the row - 1).
  std::int32_t ChosenStyle() const;
  // Selects the row showing Style.
  void SelectStyle(std::int32_t Style);

  TViewer* Viewer = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
};

// Shows the picker modally preset with Style; the chosen fill style on OK,
// nothing on cancel.
std::optional<std::int32_t> ChooseFillStyle(std::int32_t Style);
