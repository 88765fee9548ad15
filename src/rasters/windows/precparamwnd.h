// The window "Parametry wpasowania precyzyjnego" (TPrecParamWnd): the
// numbers of points of the precision grid across ("Ilość punktów w
// poziomie:", V) and down ("Ilość punktów w pionie:", H). The caller fills
// both edits and reads PointsV and PointsH after OK. OK refuses, keeping
// the window open, a value that is no integer ("Niepoprawna postać
// parametrów") and one below 3 ("Za mało punktów"); the caller checks the
// upper bound itself.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); the window
// owns its controls.
#pragma once

#include <cstdint>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TEdit;
class TLabel;
}  // namespace platform

inline constexpr char kPrecParamCaption[] = "Parametry wpasowania precyzyjnego";
inline constexpr char kPrecParamBadForm[] = "Niepoprawna postać parametrów";
inline constexpr char kPrecParamTooFew[] = "Za mało punktów";

class TPrecParamWnd : public platform::TForm {
public:
  static constexpr int kHelpContext = 6353;
  // The fewest points along each side.
  static constexpr std::int32_t kMinPoints = 3;

  explicit TPrecParamWnd(platform::TComponent* Owner = nullptr);

  // With OK: converts and checks both edits into PointsV and PointsH, or
  // keeps the window open (Action None) after the message.
  void FormClose(platform::TCloseAction& Action);

  platform::TLabel* VLabel = nullptr;
  platform::TEdit* V = nullptr;  // "Ilość punktów w poziomie:"
  platform::TLabel* HLabel = nullptr;
  platform::TEdit* H = nullptr;  // "Ilość punktów w pionie:"
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

  // The values of V and H after OK (0 before).
  std::int32_t PointsV = 0;
  std::int32_t PointsH = 0;
};
