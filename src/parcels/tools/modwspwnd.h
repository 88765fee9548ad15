// "Modyfikacja współrzędnych numeru punktu": how point numbers are moved
// (written to the base or kept on the map, also numbers moved before, back
// onto the points, with a chosen justification) and the button that places
// the numbers of many points at once, of all loaded points or of those in
// a rectangle drawn afterwards. OK closes with mrOk, "Anuluj" (and the
// window's close) with mrCancel, the placement button with kPlaceResult.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
#pragma once

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TCheckBox;
}  // namespace platform

class TModWspWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Modyfikacja współrzędnych numeru punktu";
  static constexpr char kAutoCaption[] = "Rozmieszczenie automatyczne";
  static constexpr char kPrimaryCaption[] = "Rozmieszczenie pierwotne";
  static constexpr int kHelpContext = 327;
  // The result of the placement button.
  static constexpr platform::TModalResult kPlaceResult = 6;

  // WriteOnDisk ticked as given and enabled only with MayWrite; ModAlign
  // enabled only with AllowJustification; the other boxes clear.
  TModWspWnd(bool WriteOnDiskValue, bool MayWrite, bool AllowJustification);

  // Auto takes Primary's caption while Primary is ticked.
  void PrimaryClick();

  platform::TCheckBox* WriteOnDisk = nullptr;
  platform::TCheckBox* ModAll = nullptr;
  platform::TCheckBox* SelectPoints = nullptr;
  platform::TCheckBox* Primary = nullptr;
  platform::TCheckBox* ModAlign = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK
  platform::TBitBtn* BitBtn2 = nullptr;  // "Anuluj"
  platform::TBitBtn* BitBtn3 = nullptr;  // help
  platform::TBitBtn* Auto = nullptr;
};
