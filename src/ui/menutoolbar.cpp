// A user menu shown as a toolbar: one button for every main popup with
// items, which runs its only item or drops down a menu of its items (with
// their submenus, column breaks and icons); button widths for the side the
// toolbar lies on; the icons' copies for the drop-down menus.
#include <algorithm>
#include <memory>
#include <string>

#include "controls/toolbars/dock.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/stringgrid.h"
#include "ui/usermenu.h"

namespace {

// Extra width of a button that shows a drop-down arrow.
constexpr int kArrowWidth = 9;
// Submenus open submenus that stand earlier in the file, so the nesting is
// finite; this bound only guards a menu put together by hand.
constexpr int kMaxSubmenuDepth = 32;

// The click of a button or menu item: runs item on the active document
// window, if there is one.
platform::TNotifyEvent RunOnClick(TAVMenu& menu, TAVMenuItemBase& item) {
  return [&menu, &item](platform::TComponent&) {
    TUserMenuTarget* target = menu.ActiveTarget ? menu.ActiveTarget() : nullptr;
    if (target != nullptr) item.Execute(*target);
  };
}

// Appends a menu item (owned by the toolbar) under parent for every item of
// the list: "|" makes the next item begin a new column, "-" is a separator,
// an item that opens a submenu gets that submenu's items under it.
void FillDropdown(TAVMenu& menu, TToolbar& toolbar, platform::TMenuItem& parent,
                  const std::vector<std::unique_ptr<TAVMenuItemBase>>& items, int depth) {
  bool columnBreak = false;
  for (const auto& item : items) {
    if (item->Name == "|") {
      columnBreak = true;
      continue;
    }
    auto* entry = toolbar.InsertComponent(std::make_unique<platform::TMenuItem>());
    entry->SetBreak(columnBreak);
    columnBreak = false;
    entry->SetCaption(item->Name);
    entry->SetHint(item->Name);
    if (item->Submenu == nullptr) entry->OnClick = RunOnClick(menu, *item);
    parent.Add(entry);
    item->MenuItem = entry;
    if (item->Submenu != nullptr && depth < kMaxSubmenuDepth)
      FillDropdown(menu, toolbar, *entry, item->Submenu->Items, depth + 1);
  }
}

// Gives every item built under the list its icon's menu copy.
void SetDropdownIcons(const std::vector<std::unique_ptr<TAVMenuItemBase>>& items, int depth) {
  for (const auto& item : items) {
    if (item->MenuItem != nullptr && item->Icon != nullptr)
      item->MenuItem->SetBitmap(item->Icon->GetMenuBitmap());
    if (item->Submenu != nullptr && depth < kMaxSubmenuDepth) SetDropdownIcons(item->Submenu->Items, depth + 1);
  }
}

// The caption without its last character (UTF-8).
std::string WithoutLastCharacter(const std::string& caption) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < caption.size(); i += platform::Utf8CharLength(caption, i)) last = i;
  return caption.substr(0, last);
}

}  // namespace

platform::TBitmap* TMenuBitmap::GetMenuBitmap() {
  if (!menuBitmap_ && bitmap_) {
    const platform::TGdiPoint size = platform::MenuCheckMarkSize();
    menuBitmap_ = std::make_unique<platform::TBitmap>(size.X, size.Y);
    menuBitmap_->Canvas().StretchDraw(platform::TGdiRect{0, 0, size.X, size.Y}, *bitmap_);
  }
  return menuBitmap_.get();
}

bool TAVMenuPopup::DropsDown() const {
  return Items.size() > 1 || (Items.size() == 1 && Items.front()->Submenu != nullptr);
}

std::string TAVMenuPopup::ButtonCaption() const {
  if (DropsDown() || Items.empty()) return Name;
  return Items.front()->Name;
}

void TAVMenu::BuildToolbar(TToolbar& toolbar) { BuildToolbar(toolbar, platform::ScreenPixelsPerInch()); }

void TAVMenu::BuildToolbar(TToolbar& toolbar, int pixelsPerInch) {
  const int height = pixelsPerInch * 31 / 120;
  for (const auto& popup : Popups) {
    if (popup->IsSubmenu || popup->Items.empty()) continue;
    auto* button = toolbar.Create<TToolbarButton>(&toolbar);
    popup->Button = button;
    button->SetHeight(height);
    button->SetMargin(Margin);
    button->SetCaption(popup->ButtonCaption());
    if (popup->DropsDown()) {
      button->SetDropdownArrow(true);
      auto* dropdown = toolbar.Create<platform::TPopupMenu>(nullptr);
      FillDropdown(*this, toolbar, dropdown->Items(), popup->Items, 0);
      SetDropdownIcons(popup->Items, 0);
      button->SetDropdownMenu(dropdown);
    } else {
      button->SetDropdownArrow(false);
      button->OnClick = RunOnClick(*this, *popup->Items.front());
    }
    if (popup->Icon != nullptr && popup->Icon->Bitmap() != nullptr) button->SetGlyph(popup->Icon->Bitmap());
    button->SetHint(button->Caption());
    button->SetShowHint(true);
    ArrangeToolbar(toolbar, *button);
  }
}

void TAVMenu::ArrangeToolbar(TToolbar& toolbar, TToolbarButton& button) {
  const TDock* dock = toolbar.DockedTo();
  const bool vertical =
      dock != nullptr && (dock->Position() == TDockPosition::dpLeft || dock->Position() == TDockPosition::dpRight);
  const int setWidth = vertical ? SizeV : SizeH;
  auto needed = [&] {
    const platform::TBitmap* glyph = button.Glyph();
    return (glyph != nullptr ? glyph->Width() : 0) + button.Spacing() + button.CaptionWidth() + 2 * Margin +
           (button.DropdownArrow() ? kArrowWidth : 0);
  };
  if (setWidth > 0) {
    button.SetWidth(setWidth);
    while (!button.Caption().empty() && needed() > setWidth)
      button.SetCaption(WithoutLastCharacter(button.Caption()));
  } else if (!button.Caption().empty()) {
    button.SetWidth(std::max(needed(), button.Height()));
  } else {
    button.SetMargin(-1);  // the glyph centred
    button.SetWidth(button.Height());
  }
}

void TAVMenu::UpdateButtonCaptions(TToolbar& toolbar) {
  for (const auto& popup : Popups) {
    if (popup->IsSubmenu || popup->Items.empty() || popup->Button == nullptr) continue;
    popup->Button->SetCaption(popup->ButtonCaption());
    ArrangeToolbar(toolbar, *popup->Button);
  }
}

void TAVMenu::SetButtonsEnabled(bool enabled) {
  for (const auto& popup : Popups) {
    if (popup->IsSubmenu || popup->Items.empty() || popup->Button == nullptr) continue;
    popup->Button->SetEnabled(enabled);
  }
}
