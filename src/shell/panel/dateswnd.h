// The date dialog "Podaj datę": a day and an hour typed in two masked edits
// ("rrrr.mm.dd" and "gg.mm"), read and shown as a packed date-time. Callers
// may change the caption and the three labels before showing it.
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls.
#pragma once

#include "foundation/text/datetime.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TLabel;
class TMaskEdit;
}  // namespace platform

class TDatesWindow : public platform::TForm {
 public:
  static constexpr char kDateMask[] = "!9999.99.99;1; ";
  static constexpr char kTimeMask[] = "!99.99;1; ";
  static constexpr int kHelpContext = 313;

  TDatesWindow();

  // A set value shows its date ("2003.05.07") and its hour and minute
  // ("08.05"); the unset value 0 leaves both edits as they are.
  void SetDateTime(TPackedDateTime Value);
  // 0 when the date still holds a blank. Otherwise the year limited to 1980
  // to 2107, the month to 1 to 12, the day to 1 to 31; an hour or minute
  // that is not a number counts as 0, at most 23 and 59; no seconds.
  TPackedDateTime GetDateTime() const;

  platform::TLabel* TitleLabel = nullptr;
  platform::TLabel* DayLabel = nullptr;
  platform::TMaskEdit* Date = nullptr;
  platform::TLabel* HourLabel = nullptr;
  platform::TMaskEdit* Time = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
};
