// The rotation dialog "Podaj skręcenie": the angle by which the map view is
// turned, typed in the angle unit of the cursor settings (degrees or
// grads), or "Wskaż" to point it on the map with the view's rotation tool
// (the dialog then ends with kPointResult and the caller starts the tool).
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls.
#pragma once

#include "platform/gui/forms/forms.h"

namespace platform {
class TButton;
class TEdit;
class TLabel;
}  // namespace platform

class TSkrecenieD : public platform::TForm {
public:
  // "Wskaż": the angle is to be pointed on the map.
  static constexpr int kPointResult = 18;

  TSkrecenieD();

  // Value in radians, shown in the unit rounded to hundredths.
  void SetAngle(double Value);
  // The angle in radians: after OK the typed one, else the one set.
  double Angle() const { return angle_; }

  platform::TLabel* x1 = nullptr;
  platform::TEdit* Edit1 = nullptr;
  platform::TButton* x2 = nullptr;
  platform::TButton* x3 = nullptr;
  platform::TButton* x4 = nullptr;

private:
  // OK: the text must be a finite number ("Błędna liczba" keeps the dialog
  // open with the focus in the edit); it becomes the angle in radians.
  void OkClick();

  double angle_ = 0.0;
};
