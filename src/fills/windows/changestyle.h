// The style window of a hatched-area set, "Style wypełniania szrafury": one
// row per style slot in use, each painted as a sample of its fill style,
// and "Zmień styl", which lets the user choose another fill style for the
// selected slot (TStyleDialog). A changed slot marks the set modified, so
// that closing the set asks before the change is lost.
//
// Threads: GUI thread only; a slot is changed under the set's draw lock.
//
// Ownership: the window does not own the set; whoever shows it owns the
// window (ShowStyleWindow makes, shows and frees it).
#pragma once

#include <vector>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
}  // namespace platform
class TFilledArea;
class TStyleGrid;

class TChangeStyle : public platform::TForm {
 public:
  explicit TChangeStyle(TFilledArea& Set);
  ~TChangeStyle() override;

  // The style slot shown in grid row Row (from 1); -1 for none.
  int SlotOfRow(int Row) const;
  int RowCount() const { return static_cast<int>(rowSlots_.size()); }
  void SelectRow(int Row);

  // "Zmień styl": the style picker preset with the selected slot's fill
  // style; on OK the slot takes the chosen style and the set is marked
  // modified. Nothing without a row.
  void BitBtn2Click();
  // Whether a slot was changed while the window was open.
  bool Changed() const { return changed_; }

  TStyleGrid* Viewer = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;

 private:
  TFilledArea& set_;
  // Row r (from 1) shows slot rowSlots_[r - 1].
  std::vector<int> rowSlots_;
  bool changed_ = false;
};

// The style window of Set shown modally (the manager's style button) and
// freed; true when a slot was changed.
bool ShowStyleWindow(TFilledArea& Set);
