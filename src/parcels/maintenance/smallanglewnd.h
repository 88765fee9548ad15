// "Wykrywanie działek posiadających małe kąty": the limit angle of the
// parcels group's small-angle check, in degrees or grads. The window closes
// only with a complete real number in "Graniczny kąt:" (a decimal point, no
// comma), or through "Anuluj"; otherwise "Nieprawidłowea wartość" is said,
// the angle takes the focus and the window stays.
//
// GUI thread only. The window owns its controls; the group's check owns the
// window it gets from MakeSmallAngleWnd (maintcmds.h) for one run.
#pragma once

#include <string>

#include "cadastre/group/lotsdb.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TEdit;
class TLabel;
}  // namespace platform

class TSmallAngleWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Wykrywanie działek posiadających małe kąty";
  static constexpr int kHelpContext = 3310;
  static constexpr char kDefaultAngle[] = "0.1";
  static constexpr char kDegrees[] = "stopni";
  static constexpr char kGrads[] = "gradów";
  static constexpr char kBadAngle[] = "Nieprawidłowea wartość";

  // Degrees: the unit label "stopni", else "gradów".
  explicit TSmallAngleWnd(bool Degrees);

  // Set by "Anuluj": the window may close whatever the angle holds.
  bool Cancelled() const { return cancelled_; }
  void BitBtn2Click() { cancelled_ = true; }

  platform::TLabel* AngleLabel = nullptr;
  platform::TEdit* Angle = nullptr;
  platform::TLabel* MUnit = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* BitBtn2 = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

 private:
  bool cancelled_ = false;
};

// The window as the group's check asks for it: the unit label it is given
// ("gradów" for grads, else degrees), the limit text shown and, after OK,
// the one typed.
class TSmallAngleWndRun : public TLotsDB::TSmallAngleWndI {
 public:
  bool Execute(const std::string& UnitLabel, std::string& LimitText) override;
};
