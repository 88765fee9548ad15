// The menu editor's "Definicja pozycji" pages: what one item of a user menu
// does, shown and edited on the page of the menu's kind.
//
// - Activity page (menu kind 2): the layer type ("liniowa"/"tekstowa"), the
//   parameter grid of that type (ALGrid for line layers, ATGrid for text
//   layers; rows 1 to 4 are shared, rows from 5 on belong to their grid and
//   both are stored whatever the type), the name, the next item and the
//   icon.
// - Visibility page (menu kind 1): the action grid (operation, kind of
//   data, path; one row an action), the name, the next item and the icon.
//
// ExchangeItem stores the page into the item shown so far and shows another.
// Values that do not convert take their row's default; nothing raises. The
// grids' "..." buttons open the layer pickers (menupickers.h) while a map
// document is open; without one the grids offer none.
//
// GUI thread only. The controls belong to the owner given (the editor form)
// and stand on the given tab sheets; the pages keep pointers to them and to
// the host, which must outlive the pages. The controls' events reach the
// pages only while the pages exist, so the owner may free the controls
// before or after the pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TButton;
class TComponent;
class TEdit;
class TLabel;
class TOpenDialog;
class TRadioGroup;
class TSaveDialog;
class TTabSheet;
}  // namespace platform
class TAMenuItem;
class TAVMenu;
class TAVMenuItemBase;
class TDataGrid;
class TVMenuItem;

// What the definition pages need of the editor.
class TMenuItemPagesHost {
 public:
  virtual ~TMenuItemPagesHost() = default;
  virtual TAVMenu& Menu() = 0;
  // The item of the row selected in the last clicked submenu window, or null.
  virtual TAVMenuItemBase* SelectedItem() = 0;
  // That item's name changed: resize its window and show the new text.
  virtual void SelectedItemRenamed() = 0;
  // That item's icon changed: redraw its list.
  virtual void SelectedItemIconChanged() = 0;
  // The open/save dialogs of the editor (titles set up by SetupMenuIcon*Dialog).
  virtual platform::TOpenDialog& IconOpenDialog() = 0;
  virtual platform::TSaveDialog& IconSaveDialog() = 0;
  // Symbol and line-style names for the pick lists (sorted).
  virtual const std::vector<std::string>& SymbolNames() = 0;
  virtual const std::vector<std::string>& LineStyleNames() = 0;
};

// The value rows of the activity grids: ALGrid has rows 1 to
// kLineGridRows, ATGrid rows 1 to kTextGridRows, under the title row.
inline constexpr int kLineGridRows = 10;
inline constexpr int kTextGridRows = 11;

class TMenuItemPages {
 public:
  // Builds the controls of both pages on the two sheets (owned by owner);
  // menuKind 1 visibility, 2 activity. The activity grids get their row
  // captions and their current cells are prepared (AGridSelectCell); the
  // path column of the visibility grid gets its "..." button only while a
  // map document is open.
  TMenuItemPages(platform::TComponent& owner, platform::TTabSheet& aSheet, platform::TTabSheet& vSheet,
                 std::int32_t menuKind, TMenuItemPagesHost& host);
  ~TMenuItemPages();
  TMenuItemPages(const TMenuItemPages&) = delete;
  TMenuItemPages& operator=(const TMenuItemPages&) = delete;

  // Stores the page into the item shown so far (CurrentAItem or
  // CurrentVItem, by the menu's kind), then shows item; null only stores
  // (the activity grids' values are emptied, other controls keep their text).
  void ExchangeItem(TAVMenuItemBase* item);
  // CurrentAItem/CurrentVItem := none without storing.
  void Forget();
  // The grids are enabled for an ordinary item (not named "-" or "|") that
  // links no submenu; the next-item, icon edits and icon buttons for an
  // ordinary item; the name edits always.
  void EnableItemControls(TAVMenuItemBase* item);

  TAMenuItem* CurrentAItem = nullptr;
  TVMenuItem* CurrentVItem = nullptr;

  // Activity page.
  platform::TRadioGroup* LayerType = nullptr;
  TDataGrid* ALGrid = nullptr;
  TDataGrid* ATGrid = nullptr;
  platform::TLabel* AItemNameLabel = nullptr;
  platform::TEdit* AItemName = nullptr;
  platform::TLabel* ANextItemLabel = nullptr;
  platform::TEdit* ANextItem = nullptr;
  platform::TLabel* ABitmapLabel = nullptr;
  platform::TEdit* ABitmap = nullptr;
  platform::TButton* AImportBitmapBtn = nullptr;
  platform::TButton* ABitmapBtn = nullptr;
  platform::TButton* ABitmapRemoveBtn = nullptr;
  platform::TButton* AExportBitmapBtn = nullptr;
  // Visibility page.
  TDataGrid* VGrid = nullptr;
  platform::TLabel* VItemNameLabel = nullptr;
  platform::TEdit* VItemName = nullptr;
  platform::TLabel* VNextItemLabel = nullptr;
  platform::TEdit* VNextItem = nullptr;
  platform::TLabel* VBitmapLabel = nullptr;
  platform::TEdit* VBitmap = nullptr;
  platform::TButton* VImportBitmapBtn = nullptr;
  platform::TButton* VBitmapBtn = nullptr;
  platform::TButton* VBitmapRemoveBtn = nullptr;
  platform::TButton* VExportBitmapBtn = nullptr;

  // Handlers (the controls call them; public for the editor and tests).
  // A name edit changed (ignored while the pages fill it): the selected
  // item takes the text as its name.
  void ItemNameChange(platform::TEdit& edit);
  // ALGrid is shown for "liniowa", ATGrid for "tekstowa".
  void LayerTypeClick();
  // A cell of an activity grid is selected: the value column's "..." button
  // on rows 1 to 3 while a map document is open, the symbol names as pick
  // list on ATGrid row 11 and the line-style names on ALGrid row 7.
  void AGridSelectCell(TDataGrid& grid, int col, int row, bool& canSelect);
  // The layer picker for rows 1 to 3 of the grid.
  void AGridEditButtonClick(TDataGrid& grid);
  // The node picker for the path of VGrid's current row.
  void VGridEditButtonClick();
  // The icon buttons of either page ("Dołącz", "Przypisz", "Usuń",
  // "Eksportuj"): sender tells the page, so the icon edit served.
  void ImportBitmapBtnClick(platform::TComponent& sender);
  void BitmapBtnChange(platform::TComponent& sender);
  void BitmapRemoveBtnClick(platform::TComponent& sender);
  void ExportBitmapBtnClick(platform::TComponent& sender);

 private:
  void BuildActivityPage(platform::TTabSheet& sheet);
  void BuildVisibilityPage(platform::TTabSheet& sheet);
  void StoreActivityItem();
  void ShowActivityItem(TAMenuItem& item);
  void StoreVisibilityItem();
  void ShowVisibilityItem(TVMenuItem& item);
  void SetNameQuietly(platform::TEdit& edit, const std::string& text);
  platform::TEdit& IconEditOf(const platform::TComponent& button);

  platform::TComponent& owner_;
  std::int32_t menuKind_;
  TMenuItemPagesHost& host_;
  // The pages filling a name edit: ItemNameChange ignores the change.
  bool fillingName_ = false;
  // What the controls' events call through: cleared when the pages go, so
  // an event of a control that outlives them does nothing.
  std::shared_ptr<TMenuItemPages*> self_;
};
