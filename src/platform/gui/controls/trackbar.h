// A track bar: a horizontal slider over a range of whole numbers, with tick
// marks below it every Frequency steps. The arrow keys move it by one, Page
// Up and Page Down by a tenth of the range, Home and End to its ends.
//
// GUI thread only. The track bar belongs to its parent control, as every
// control.
#pragma once

#include "platform/gui/controls/controls.h"

namespace platform {

class TTrackBar : public TWinControl {
 public:
  // Range 0..10, position 0, a tick every step, 150 x 45 pixels.
  TTrackBar();

  int Min() const { return min_; }
  int Max() const { return max_; }
  // Max below Min counts as Min; the position is kept within the range.
  void SetRange(int min, int max);
  void SetMin(int min) { SetRange(min, max_); }
  void SetMax(int max) { SetRange(min_, max); }
  int Position() const { return position_; }
  // Kept within Min..Max; set in code, it fires no event.
  void SetPosition(int position);
  // Steps between two ticks (1 or more).
  int Frequency() const { return frequency_; }
  void SetFrequency(int frequency);

  // What a user's move to position does: the position, then OnChange.
  void UserMove(int position);

  // Fires after the user moved the slider.
  TNotifyEvent OnChange;

 private:
  void Update();
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int frequency_ = 1;
  bool updating_ = false;
};

}  // namespace platform
