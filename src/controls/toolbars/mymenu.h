// A floating button panel: a panel of controls (usually speed buttons, the
// choices of one command) that stays hidden on its form until ShowAt shows
// it beside the button that was pressed, in a borderless window of its own
// that stays on top, the controls in a row or a column. The panel goes
// away again when the left mouse button is released anywhere in it (after
// the control under the mouse has handled the click), when its window loses
// the activation, or on Escape: it is hidden, its window closed and freed,
// and the panel is back on the parent it had before.
//
// GUI thread only. The panel belongs to its owner as every component; it
// owns the window made for each showing (freed once the events in progress
// have returned). The controls on the panel are the panel's children as
// usual.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/controls/controls_std.h"

namespace platform {
class TForm;
}

class TMyMenu : public platform::TPanel {
public:
  // Made hidden.
  TMyMenu();
  ~TMyMenu() override;

  // The margin around the controls, in pixels (0).
  std::int32_t OdstepZ() const { return odstepZ_; }
  void SetOdstepZ(std::int32_t Value) { odstepZ_ = Value; }
  // The spacing between neighbouring controls, in pixels (0).
  std::int32_t OdstepW() const { return odstepW_; }
  void SetOdstepW(std::int32_t Value) { odstepW_ = Value; }
  // 0: a row right of the button; 1: a column below it; 2: a column below
  // a button of a toolbar docked at the top or the bottom, else a row to
  // its right (0).
  std::uint8_t Uklad() const { return uklad_; }
  void SetUklad(std::uint8_t Value) { uklad_ = Value; }
  // Arrange the controls and size the window by them (true); false: the
  // window takes the panel's own size and the controls stay where they are.
  bool Automatycznie() const { return automatycznie_; }
  void SetAutomatycznie(bool Value) { automatycznie_ = Value; }

  // Shows the panel beside Control (the pressed button): in a row to its
  // right (left of it when the window would leave the screen there), or in
  // a column below it (above it likewise). Nothing for nullptr. A panel
  // already shown is closed first.
  void ShowAt(platform::TControl* Control);
  // Closes the shown panel (nothing when it is not shown).
  void CloseMenu();
  // The window the panel is shown in, or nullptr while it is not shown.
  platform::TForm* HostForm() const { return host_.get(); }

  // Arranges the controls in ascending order of their Tag (in a row when
  // Row, else in a column) and answers the client size the window needs;
  // the panel's own size when it has no controls.
  platform::TGdiPoint ArrangeControls(bool Row);

protected:
  void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
  void Notification(platform::TComponent& Freed) override;

private:
  // Hooks the release of the left button on every control of the panel
  // while it is shown; gives the handlers back.
  void HookControls();
  void UnhookControls();
  // Closes the panel once the events in progress have returned.
  void CloseLater();

  std::int32_t odstepZ_ = 0;
  std::int32_t odstepW_ = 0;
  std::uint8_t uklad_ = 0;
  bool automatycznie_ = true;
  std::unique_ptr<platform::TForm> host_;
  platform::TWinControl* oldParent_ = nullptr;
  platform::TAlign oldAlign_ = platform::TAlign::None;
  struct THooked {
    platform::TControl* Control;
    platform::TMouseEvent Handler;
  };
  std::vector<THooked> hooked_;
  // Cleared when the panel is freed: a close queued before then does
  // nothing.
  std::shared_ptr<TMyMenu*> self_;
};
