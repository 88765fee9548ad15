// The user-menu editor: a modal window that edits one menu file (".mnu") of
// either kind in its own copy of the menu model. The menu's buttons stand
// on a test toolbar; a button's drop-down and the submenus opened from it
// are small borderless windows that stay on top and list their items. The
// user adds, deletes, renames and moves buttons and items, links items to
// new submenus, gives them icons, defines what an item does (the definition
// pages, TMenuItemPages) and sets the margin and the button widths. OK
// writes the whole file (menuwriter.h); Cancel writes nothing.
//
// GUI thread only. The caller owns the editor (it is no component of the
// owner given); the editor owns its menu model, its controls and its
// submenu windows (the windows own their panel and list). Every link from a
// window, a row or a test button to the model does not own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/edits/numedit.h"
#include "layerui/menuitempages.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "ui/usermenu.h"

namespace platform {
class TActivationWatch;
class TBitmap;
}  // namespace platform
class TDock;
class TOwnerDrawList;
class TToolbar;
class TToolbarButton;

// One open submenu window: a frame panel with the list of the popup's items
// (one row per item, in item order; each row's data is its item).
class TSubMenuWindow : public platform::TForm {
 public:
  explicit TSubMenuWindow(TAVMenuPopup& popup);

  TAVMenuPopup* Popup;
  platform::TPanel* Panel = nullptr;
  TOwnerDrawList* List = nullptr;
};

class TAVMenuEditor : public platform::TForm, private TMenuItemPagesHost {
 public:
  // Loads the file in edit mode (a file that cannot be opened gives an
  // empty menu); raises ETvError "Błąd w menu: " + the reader's message when
  // the file holds an error, and lets the reader's ETvError for an
  // unreadable icon file through. owner is not used for ownership.
  TAVMenuEditor(platform::TComponent* owner, const std::string& menuFileName, const std::string& menuCaption,
                bool visibility);
  ~TAVMenuEditor() override;

  const std::string MenuFileName;
  const std::int32_t MenuKind;  // 1 visibility, 2 activity
  // The edited model.
  TAVMenu& Menu() override { return *menu_; }

  // Open submenu windows in opening order (the first hangs below a test
  // button).
  const std::vector<std::unique_ptr<TSubMenuWindow>>& SubMenuWindows() const { return subMenuWindows_; }
  // The list of the submenu window clicked last, or null; never a closed one.
  TOwnerDrawList* ActiveSubMenuList() const { return activeSubMenuList_; }
  // The definition pages (built on AActionSheet and VActionSheet).
  TMenuItemPages& Pages() { return *pages_; }

  // The top panel's flat buttons.
  platform::TPanel* TopPanel = nullptr;
  platform::TSpeedButton* AddBtn = nullptr;
  platform::TSpeedButton* DeleteBtn = nullptr;
  platform::TSpeedButton* AddItem = nullptr;
  platform::TSpeedButton* AddSubMenu = nullptr;
  platform::TSpeedButton* DeleteItem = nullptr;
  platform::TSpeedButton* DragBtn = nullptr;
  platform::TSpeedButton* OKBtn = nullptr;
  platform::TSpeedButton* CancelBtn = nullptr;
  platform::TSpeedButton* HelpBtn = nullptr;
  platform::TPageControl* PageControl = nullptr;
  platform::TTabSheet* MenuSheet = nullptr;
  platform::TTabSheet* SubMenuSheet = nullptr;
  platform::TTabSheet* AActionSheet = nullptr;
  platform::TTabSheet* VActionSheet = nullptr;
  // "Menu" tab.
  TIntegerEdit* Margin = nullptr;
  TIntegerEdit* HorizontalSize = nullptr;
  TIntegerEdit* VerticalSize = nullptr;
  platform::TCheckBox* ApplyHorizontalSize = nullptr;
  platform::TCheckBox* ApplyVerticalSize = nullptr;
  platform::TButton* ApplyBtn = nullptr;
  // "Podmenu" tab.
  platform::TEdit* BtnName = nullptr;
  platform::TEdit* BtnBitmap = nullptr;
  platform::TButton* BtnImportBitmap = nullptr;
  platform::TButton* BtnChangeBitmap = nullptr;
  platform::TButton* BtnRemoveBitmap = nullptr;
  platform::TButton* BtnExportBitmap = nullptr;
  // The test area.
  platform::TPanel* TestPanel = nullptr;
  TDock* Dock971 = nullptr;
  TDock* Dock972 = nullptr;
  TToolbar* Toolbar = nullptr;
  platform::TLabel* Note = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;
  platform::TSaveDialog* SaveDialog = nullptr;

  // Handlers of the form's controls.
  void AddBtnClick();
  void DeleteBtnClick();
  void AddItemClick();
  void AddSubMenuClick();
  void DeleteItemClick();
  void DragBtnClick();
  void OKBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();
  void ApplyHorizontalSizeClick();
  void ApplyVerticalSizeClick();
  void ApplyBtnClick();
  void ToolbarRecreated();
  void BtnNameChange();
  void BtnChangeBitmapChange();
  void BtnImportBitmapClick();
  void BtnExportBitmapClick();
  void BtnRemoveBitmapClick();

  // The test button of a main popup (null for a submenu).
  TToolbarButton* ButtonOf(const TAVMenuPopup& popup) const { return popup.Button; }
  // What a click of a test button does: the popup's window opens below it.
  void ToolbarButtonClick(TToolbarButton& button);
  // Clicking and keys of a submenu window's list.
  void SubMenuClick(TOwnerDrawList& list);
  void SubMenuKeyDown(TOwnerDrawList& list, std::uint16_t& key);
  // Drawing of one row (public for tests of the look).
  void SubMenuDrawItem(TOwnerDrawList& list, platform::TCanvas& canvas, int index, const platform::TGdiRect& rect,
                       bool selected);
  void CloseSubMenus();
  void CloseSubMenusAfter(const TSubMenuWindow& window);

 private:
  // TMenuItemPagesHost.
  TAVMenuItemBase* SelectedItem() override;
  void SelectedItemRenamed() override;
  void SelectedItemIconChanged() override;
  platform::TOpenDialog& IconOpenDialog() override { return *OpenDialog; }
  platform::TSaveDialog& IconSaveDialog() override { return *SaveDialog; }
  const std::vector<std::string>& SymbolNames() override { return symbolNames_; }
  const std::vector<std::string>& LineStyleNames() override { return lineStyleNames_; }

  void BuildForm(const std::string& menuCaption);
  void BuildMenuSheet();
  void BuildSubMenuSheet();
  void FormDialogKey(std::uint16_t& key);
  void CreateButtons();
  void CreateToolbarButton(TAVMenuPopup& popup);
  void RefreshToolbarButtons();
  void OpenSubMenuWindow(TAVMenuPopup& popup, platform::TGdiPoint at);
  void ResizeSubMenuWindow(TOwnerDrawList& list);
  void ShowPageForSelection();
  void ToolbarDragOver(TToolbarButton& target, TToolbarButton& source, bool& accept);
  void ToolbarDragDrop(TToolbarButton& target, TToolbarButton& source);
  void SubMenuDragOver(TOwnerDrawList& target, TOwnerDrawList& source, bool& accept);
  void SubMenuDragDrop(TOwnerDrawList& target, int x, int y);
  // Appends a new item (linking submenu, or none) to the last window's popup
  // and selects its row.
  void AppendItem(TAVMenuPopup* submenu);
  // The window whose list is list, or null.
  TSubMenuWindow* WindowOf(const TOwnerDrawList& list) const;
  // Closes the windows from index on (hidden now, freed once the events in
  // progress have returned: one of them may be running a handler).
  void CloseWindowsFrom(std::size_t index);
  void ApplicationActivated(bool active);
  // Refreshes the first window's button after its popup's icon changed.
  void PopupIconChanged();

  std::unique_ptr<TAVMenu> menu_;
  std::unique_ptr<TMenuItemPages> pages_;
  std::vector<std::unique_ptr<TSubMenuWindow>> subMenuWindows_;
  // Closed windows waiting to be freed.
  std::vector<std::unique_ptr<TSubMenuWindow>> closedWindows_;
  TOwnerDrawList* activeSubMenuList_ = nullptr;
  std::vector<std::string> symbolNames_;
  std::vector<std::string> lineStyleNames_;
  std::unique_ptr<platform::TBitmap> subMenuImage_;
  std::unique_ptr<platform::TActivationWatch> activationWatch_;
  // Expires with the editor (for the deferred freeing of windows).
  std::shared_ptr<char> alive_ = std::make_shared<char>('\0');
  int pixelsPerInch_ = 96;
};
