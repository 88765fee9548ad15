// The dialog "Wygląd markera" of the numbered point markers: the list
// "Kształt" of the five shapes, each item drawn as its picture, the 16-colour
// grid "Kolor", OK, "Anuluj" and "&Pomoc". The arrow keys move the choice in
// the list and the grid; Enter confirms, Escape cancels.
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls
// and the shape pictures it draws with.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/forms/forms.h"
#include "view/markers/rectmarkerdialog.h"

namespace platform {
class TBitmap;
class TLabel;
}  // namespace platform

// A list of the five marker shapes, one item of 22 pixels a shape: white
// with the shape's fill mask centred at its top, black with the mask
// inverted when chosen.
class TMarkerShapeList : public platform::TCustomControl {
public:
  static constexpr int kItemHeight = 22;
  static constexpr int kItems = 5;

  // The five pictures loaded; nothing chosen; a tab stop.
  TMarkerShapeList();
  ~TMarkerShapeList() override;

  // -1 (none) or 0..4; anything else chooses none. Fires no event.
  int ItemIndex() const { return index_; }
  void SetItemIndex(int Index);
  // The item at client point (X, Y), or -1.
  int ItemAt(int X, int Y) const;

protected:
  void Paint() override;
  void KeyDown(std::uint16_t& Key, platform::TShiftState Shift) override;
  void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;

private:
  std::vector<std::unique_ptr<platform::TBitmap>> pictures_;
  int index_ = -1;
};

// The rectangle marker's dialog with the shape list left of its grid.
class TEditMarkerState : public TRectMarkerDialog {
public:
  static constexpr int kHelpContext = 573;

  TEditMarkerState();

  // The grid cell showing Color: its entry among the 20 of the system
  // palette, less 4 from entry 12 on (the grid shows entries 0 to 7 and 12
  // to 19); no cell (-1) for a colour not in the palette or one of the four
  // entries 8 to 11 the grid does not show, so that confirming the dialog
  // cannot turn such a colour into another one.
  static int CellOf(std::uint32_t Color);

  platform::TLabel* ShapeLabel = nullptr;
  TMarkerShapeList* Shape = nullptr;
};
