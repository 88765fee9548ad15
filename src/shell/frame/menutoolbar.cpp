/*
 * Ties the removal of a toolbar to the end of its menu.
 */
#include "shell/frame/menutoolbar.h"

#include <utility>

#include "controls/toolbars/toolbar.h"

TMenuToolbar::TMenuToolbar(TToolbar& MenuBar, std::unique_ptr<TAVMenu> UserMenu)
    : menuBar_(&MenuBar), userMenu_(std::move(UserMenu)) {}

TMenuToolbar::~TMenuToolbar() {
  // Left to member destruction, the menu would outlive the toolbar's removal.
  userMenu_.reset();
  if (platform::TComponent* owner = menuBar_->Owner()) owner->RemoveComponent(menuBar_);
}
