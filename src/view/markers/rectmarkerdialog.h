// The dialog "Wygląd markera" of the rectangle and polygon markers: the
// 16-colour grid "Kolor" whose chosen cell is the marker's colour, OK,
// "Anuluj" and "&Pomoc". Enter in the grid confirms, Escape cancels.
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls.
#pragma once

#include <cstdint>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TColorGrid;
class TLabel;
}  // namespace platform

class TRectMarkerDialog : public platform::TForm {
public:
  static constexpr int kHelpContext = 574;
  // The grid's cell before the marker's colour is set.
  static constexpr int kInitialIndex = 13;

  TRectMarkerDialog() : TRectMarkerDialog(kLeft, kHelpContext) {}

  platform::TLabel* Label1 = nullptr;
  platform::TColorGrid* Kolor = nullptr;
  platform::TButton* OKBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

protected:
  // The grid's left edge in this dialog.
  static constexpr int kLeft = 8;
  // The grid with its label at GridLeft and the buttons right of it; a
  // dialog that puts more left of the grid gives a larger GridLeft.
  TRectMarkerDialog(int GridLeft, int HelpContext);
};
