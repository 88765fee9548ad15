// Menus: main menus (the bar under a form's caption), pop-up menus and their
// items. An item with items of its own opens a submenu; the caption "-"
// makes a separator. Items are components: an item made by Add(caption) is
// owned by its parent item; one made elsewhere (Create on a form) is owned
// there and only shown here.
//
// Columns: an item with Break set begins a new column of its pop-up menu or
// submenu. The toolkit's menus break columns only by height, so a menu with
// such an item shows its items through an arrangement of our own (columns
// side by side, chosen by mouse or by the arrow keys, Enter and Escape);
// the items stay the same objects with the same events.
//
// GUI thread only. An item owns the copy of its picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls/controls.h"
#include "platform/paint/gdi.h"

namespace platform {

class TBitmap;

// The size of a menu check mark (X width, Y height) in pixels, taken from
// the style once, the first time it is asked for. Pictures of menu items
// are made this size.
TGdiPoint MenuCheckMarkSize();

struct TMenuItemImpl;

// Shortcut = virtual-key code plus these bits.
inline constexpr std::uint16_t scShift = 0x2000;
inline constexpr std::uint16_t scCtrl = 0x4000;
inline constexpr std::uint16_t scAlt = 0x8000;

class TMenuItem : public TComponent {
 public:
  TMenuItem();
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // The item is a separator line (caption "-").
  bool IsLine() const { return caption_ == "-"; }
  // The text the menu shows on the item: the caption, none on a separator.
  std::string ShownText() const;
  bool Checked() const { return checked_; }
  // Checking a radio item unchecks the radio items of its group on its menu.
  void SetChecked(bool checked);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool radio) { radioItem_ = radio; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index) { groupIndex_ = index; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  std::uint16_t ShortCut() const { return shortCut_; }
  void SetShortCut(std::uint16_t shortCut);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint) { hint_ = std::move(hint); }
  // The help topic of the item (0: none).
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int context) { helpContext_ = context; }
  // The item begins a new column of its menu (no effect on the first item
  // shown, nor on the items of a main menu's bar).
  bool Break() const { return break_; }
  void SetBreak(bool brk);
  // A small picture shown in the item beside its caption, as given (make it
  // the check-mark size); the item keeps a copy, whose bottom-left pixel's
  // colour is shown transparent. nullptr removes it.
  void SetBitmap(const TBitmap* bitmap);
  const TBitmap* Bitmap() const { return bitmap_.get(); }
  // Where the item stands in the menu that shows it, in that menu's pixels,
  // as the menu is arranged now (shown or not); empty for an item on no
  // menu, a hidden item, or an item of a main menu's bar.
  TGdiRect ArrangedBounds() const;

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  TMenuItem* Parent() const { return parent_; }
  int IndexOf(const TMenuItem* item) const;
  // Shows item (not owned) at the end / at index.
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Makes a new item owned by this one, shown at the end.
  TMenuItem* Add(std::string caption);
  // Takes item index off the menu (and frees it when this item owns it).
  void Delete(int index);
  void Clear();

  TNotifyEvent OnClick;
  // Runs just before the item's submenu opens (items with a submenu only),
  // so that its items' state can be brought up to date.
  TNotifyEvent OnPopup;
  // What choosing the item does: OnClick.
  void Click();

  // The Qt side (platform .cpp files only).
  TMenuItemImpl& Impl() const { return *impl_; }

 private:
  friend class TMenu;
  void Detach(TMenuItem* item);
  void* SubmenuContainer();
  // Shows the items in the menu's own list, or in columns of our own when
  // an item other than the first shown begins a column.
  void ArrangeItems();

  std::unique_ptr<TMenuItemImpl> impl_;
  std::string caption_;
  std::string hint_;
  bool checked_ = false;
  bool radioItem_ = false;
  int groupIndex_ = 0;
  bool enabled_ = true;
  bool visible_ = true;
  std::uint16_t shortCut_ = 0;
  int helpContext_ = 0;
  bool break_ = false;
  std::unique_ptr<TBitmap> bitmap_;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
};

// Base of the two menus: a root item whose items are the menu's.
class TMenu : public TComponent {
 public:
  ~TMenu() override;
  TMenuItem& Items() { return *root_; }

 protected:
  TMenu();
  // Makes the root's items go into container (a QMenuBar* or QMenu*).
  void SetRootContainer(void* container);

 private:
  std::unique_ptr<TMenuItem> root_;
};

// Merging: another main menu's top items (an MDI child's) can stand on
// this menu's bar among its own, ordered by group index (the order of the
// items of one group kept, this menu's first); an own item whose group index
// a merged item also has is not shown while merged. The merged items stay
// the other menu's (same objects, same events).
class TMainMenu : public TMenu {
 public:
  TMainMenu();
  // Leaves the menu it is merged into, and takes away the one merged in.
  ~TMainMenu() override;
  // The menu bar (a QMenuBar*) the form shows.
  void* NativeMenuBar() const;

  // Shows menu's top items on this bar (nullptr, or this menu itself: only
  // the own items); a menu merged before leaves. Items added to either
  // menu while merged are placed at the next Merge.
  void Merge(TMainMenu* menu);
  // Takes menu's items off this bar when it is the one merged in.
  void Unmerge(TMainMenu* menu);
  TMainMenu* Merged() const { return merged_; }
  // The top items the bar shows now, in order (own and merged, visible or
  // not).
  std::vector<TMenuItem*> ShownItems() const;

 private:
  // The top items in the order the bar is to show them.
  std::vector<TMenuItem*> ArrangedItems() const;
  void Rearrange();
  struct Bar;
  std::unique_ptr<Bar> bar_;
  TMainMenu* merged_ = nullptr;    // not owned
  TMainMenu* mergedInto_ = nullptr;  // not owned
};

// Where a pop-up menu stands against the point it opens at: its left edge,
// its right edge or its middle there (its top always there).
enum class TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
 public:
  TPopupMenu();
  ~TPopupMenu() override;
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment alignment) { alignment_ = alignment; }
  // Opens the menu at screen point (x, y) after OnPopup; returns at once.
  void Popup(int x, int y);
  // Opens the menu at screen point (x, y) after OnPopup and returns when it
  // has closed; the program's events run meanwhile. A mouse press or double
  // click inside the screen rectangle keepOut, made while the menu is open
  // (the one that closes it included), reaches no window: the click that
  // closes a menu over the control that opened it does not open it again.
  // A press elsewhere that closes the menu goes on to the window under it.
  // Without a screen and a test responder the menu is not shown (stderr
  // says so) and the call returns at once.
  void PopupModal(int x, int y, const TGdiRect* keepOut = nullptr);
  // The control that opened the menu last (a button whose right-click
  // shows it), so that an item's handler knows where it was asked from;
  // nullptr when none was set or that control was freed. Not owned.
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* component);
  // Whether the menu is shown now.
  bool Showing() const;
  // Where the menu stands (or stood when last shown), in screen pixels.
  TGdiRect ScreenBounds() const;
  TNotifyEvent OnPopup;
  // The menu closed, an item chosen (before that item's OnClick) or none;
  // once for every Popup and PopupModal, also for one not shown for want of
  // a screen.
  TNotifyEvent OnClose;

 private:
  struct Menu;
  // The menu's top-left corner for a menu opening at (x, y).
  void PlaceAt(int x, int y, int& left, int& top) const;
  // Calls OnClose.
  void Closed();
  void Notification(TComponent& freed) override;

  std::unique_ptr<Menu> menu_;
  TPopupAlignment alignment_ = TPopupAlignment::paLeft;
  TComponent* popupComponent_ = nullptr;
  // Expires when the menu is freed (also while PopupModal waits).
  std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace platform
