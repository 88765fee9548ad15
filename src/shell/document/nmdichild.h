// The cadastral document window: the map-document window (mdichild.h) that
// the main form really opens for a database set. Besides the plain window
// it carries
// - the cadastral menus "P&unkty" and "&Działki" and what it adds to
//   "&Warstwy", "&Obiekty" and "&Mapa", their pop-ups, and the plain
//   commands behind them, each handed to the cadastral view, its objects
//   manager or its survey-document service (cadastral.h);
// - a copy of the main settings and of three print layouts taken when the
//   window is made: the rest of the program reads the active window's copy,
//   and the settings window edits it and copies it back over the main
//   form's record, so other open windows keep theirs;
// - a snapshot of the main form's cadastral tool buttons (Down and Enabled)
//   and of its cadastral and user-menu toolbars: saved when the window
//   loses activation, put back when it gains it, since those toolbars exist
//   once for every document;
// - menu twins of the tool buttons (same name and Tag) that press the
//   button in code, with check marks following the buttons;
// - the submenus "Menu &widoczności" and "Menu &aktywności" that show and
//   hide the user-menu toolbars for this window.
//
// GUI thread only. The window owns its view (through the plain window), its
// menus and pop-ups and its settings copies (the interface lists of the
// copy are its own, not the main form's). The main form owns the toolbars,
// their buttons and the user menus; it must outlive the window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/document/cadastral.h"
#include "shell/config/config.h"
#include "shell/document/mdichild.h"

class TDocumentAskHost;
class TInterfaceQAsk;
class TInterfaceQLAsk;
class TInterfaceQLayerAsk;
class TInterfaceQPAsk;
class TMainForm;
class TMenuToolbar;
class TViewRectMarker;
namespace platform {
class TSaveDialog;
}  // namespace platform

// A deep copy of the main settings record: the interface descriptors are
// copied too, so the copy and the source never share them.
TConfig CopyConfig(const TConfig& Source);

// The two keys of a database set for the interface programs:
// "Identyfikator bazy dla interfejsow" and "Kartoteka z danymi dla
// interfejsow" of section BaseId of "baza.ini"; a missing key reads as empty.
struct TInterfaceKeys {
  std::string Id;
  std::string DataDir;
};
TInterfaceKeys ReadInterfaceKeys(const platform::TIniFile& Ini, const std::string& BaseId);

class TNMDIChild : public TMDIChild, public TCadastralWindowI {
public:
  // Menu groups of the two cadastral menus on the frame's bar, before
  // "&Warstwy".
  static constexpr int kGroupPunkty = 20;
  static constexpr int kGroupDzialki = 25;
  // Left of the interface run window's place before it was ever placed.
  static constexpr std::int32_t kAnswerUnplaced = -1000;

  explicit TNMDIChild(TMainForm& Main);
  ~TNMDIChild() override;

  TMainForm& Main() const { return main_; }
  // The window's cadastral view, its objects manager and survey-document
  // service (the null stand-ins until the cadastral subsystems exist).
  TCadastralViewI& Cadastral() override;
  // The main form's cadastral toolbars (null: a frame without them).
  TCadastralToolsI* Tools() const;

  // --- Settings copies ---
  TConfig WindowConfig;
  TCoordPrnConfig CoordPrnConfig;
  TAreaPrnConfig AreaPrnConfig;
  TLPPrnConfig LPPrnConfig;
  // Where the next interface run window opens: where the last one over this
  // window closed (Left kAnswerUnplaced: none yet, the client area's corner).
  struct TAnswerWindowPos {
    std::int32_t Left = kAnswerUnplaced;
    std::int32_t Top = 0;
  } AnswerWindowPos;
  // The set's "Identyfikator bazy dla interfejsow" and "Kartoteka z danymi
  // dla interfejsow" of "baza.ini", read when the set opens (ReadInterfaceKeys).
  std::string InterfaceId;
  std::string InterfaceDataDir;
  // Reads both from section BaseId of the profile's "baza.ini" at IniPath
  // (the free ReadInterfaceKeys).
  void ReadInterfaceKeys(const std::string& IniPath, const std::string& BaseId);

  // --- Tool-button snapshot ---
  struct TButtonState {
    bool Down = false;
    bool Enabled = false;
    friend bool operator==(const TButtonState&, const TButtonState&) = default;
  };
  // The groups in snapshot order: points, parcels, parcel editing,
  // contours, objects, coordinates, inserted parcel numbers.
  static constexpr int kSnapshotGroups = 7;
  static constexpr std::array<int, kSnapshotGroups> kGroupSizes{12, 10, 21, 8, 17, 4, 6};
  // State of button Index (from 1) of group Group as last saved.
  TButtonState Snapshot(int Group, int Index) const;
  bool SnapshotRasterValuesDown() const { return rasterValuesDown_; }
  void SaveToolButtons();
  // Puts the snapshot back on the buttons, then SyncMenuEnabled.
  void RestoreToolButtons();

  // --- Twins, toolbars and user-menu submenus ---
  // Copies the buttons' Enabled to their twins and, for 34 of them, Down
  // to the twin's check mark.
  void SyncMenuEnabled() override;
  // A twin chosen: its button pressed or released in code and clicked.
  void ToolClick(platform::TMenuItem& Item);
  // The twin menu item of Tag (null: none).
  platform::TMenuItem* Twin(int Tag) const;
  // The user-menu submenus emptied and filled again from the main form.
  void RebuildUserMenus();
  void ViewMenuItemClick(platform::TMenuItem& Item);
  void ActiveMenuItemClick(platform::TMenuItem& Item);
  bool SyncToolbarChecks(TToolbar& Bar, bool Checked) override;

  // The parcel menus for a window with (true) or without a parcels base.
  void EnableLotsMenus(bool Enabled);

  // --- Query interfaces ---
  // The window's builders, one per item kind: parcels, points, texts.
  std::unique_ptr<TInterfaceQLAsk> LotsAsk;
  std::unique_ptr<TInterfaceQPAsk> PointsAsk;
  std::unique_ptr<TInterfaceQLayerAsk> LayerAsk;
  // The main form's chosen interface (null: none, or no toolbars).
  const TInterfaceChoice* ChosenInterfaceChoice() const;
  // The builder of Kind. Parcels and points need a parcels base: without
  // one "Nie można uruchomić interfejsu dla działek" (or "... dla
  // punktów") is shown, both buttons are raised and null is answered, as
  // for a kind no builder serves.
  TInterfaceQAsk* CheckInterfaceRunnable(int Kind);
  // Inter (401) and InterFinish (402) were pressed or released.
  void InterButtonClick() override;
  void InterFinishClick() override;
  // The picking modes for the chosen interface (Item null: the mode
  // checked now; KeepAsker: only the menu and the glyph follow).
  void UpdateInterfaceTools(platform::TMenuItem* Item, bool KeepAsker) override;
  // The picking menu at a screen point, the two markers' items enabled
  // when their markers are set.
  void EnableInterfaceMenu(int ScreenX, int ScreenY) override;
  // An item of the picking menu: a mode (Tags 0 to 2) or a marker's area
  // picked at once (3 rectangle, 4 polygon).
  void IntSelClick(platform::TMenuItem& Sender);

  // --- Plain commands ---
  void SelectionClick() override;
  void DrawRasterClick() override;
  void FilledAreaClick() override;
  void NewLotsDBClick();
  // Locking the chosen points or parcels for this workstation, and
  // releasing every lock of this workstation.
  void MarkPointsClick();
  void MarkLotsClick();
  void RemoveMarkPointsClick();
  void RemoveMarkLotsClick();
  // Object editing through the active cadastral window (Tag of Item).
  void EditObjectClick(platform::TMenuItem& Item);

  // An item of the window's menus or pop-ups by its name (null: none).
  platform::TMenuItem* Item(const std::string& Name) const;

  // --- Layer-exchange commands ---
  // The commands of the layer exchange come from the exchange subsystem,
  // which installs them at start-up into one table for the program, by the
  // name of their menu item ("ExportText" ... "ImportPikiety",
  // "BuildingAreas", "BuildingAreaObjects"). An item is enabled exactly
  // while its command is installed: every open window's item follows a
  // change at once. An empty Command takes the item's command away.
  using TLayerCommand = std::function<void(TNMDIChild& Window)>;
  static void SetLayerCommand(const std::string& ItemName, TLayerCommand Command);
  static bool LayerCommandInstalled(const std::string& ItemName);
  // The save dialog of the single-sublayer text exports (layerexchange.h):
  // default name "Warstwa", overwrite prompt, the folder must exist.
  platform::TSaveDialog* ExportDialog = nullptr;

  // The user-menu item posted with message 1025 (null: a null operation).
  void PostMenuItem(TAVMenuItemBase* Item) override;

  bool CloseQuery() override;
  void MDIActivated(platform::TForm* Previous, platform::TForm* Current) override;

  // Top-level menus and the items named by other parts.
  platform::TMenuItem *Dziaki1 = nullptr, *Dziaki2 = nullptr, *ViewMenu = nullptr, *ActiveMenu = nullptr,
                      *NewLotsDB = nullptr;
  platform::TMenuItem *PointToolBar = nullptr, *LotToolBar = nullptr, *EditConnectionsToolbar = nullptr,
                      *LandToolbar = nullptr, *InterToolbar = nullptr, *ObjectToolbar = nullptr,
                      *ShowActiveOperat = nullptr, *DscrRaster = nullptr, *LotNamesToolbar = nullptr;
  platform::TPopupMenu *EditObjectMenu = nullptr, *EditAreaObjectMenu = nullptr, *SelToInterface = nullptr,
                       *SelectObjects = nullptr, *GetCoordMenu = nullptr, *NamesPopup = nullptr;

protected:
  void DoClose(platform::TCloseAction& Action) override;

private:
  void BuildCadastralMenus();
  void BuildCadastralPopups();
  // The nine toolbar items with their main-form toolbars, in the order of
  // creation (null toolbars: a frame without them).
  std::vector<std::pair<platform::TMenuItem*, TToolbar*>> ToolbarItems() const;
  TToolbar* CadBar(TCadToolbar Which) const;
  void CadastralToolbarItemClick(platform::TMenuItem& Item);
  void FillToolbarMenu(const std::vector<std::unique_ptr<TMenuToolbar>>& List, platform::TMenuItem& Parent,
                       bool Visibility);
  void ReportToolbarMenuChecks();
  // The button of the lookup of group Group (0..6) at Index.
  TToolbarButton* GroupButton(int Group, int Index) const;
  // Runs Command, showing what it raises.
  void Guarded(const std::function<void()>& Command);
  platform::TMenuItem* Register(platform::TMenuItem* Item, const std::string& Name);
  // The layer-exchange items enabled by the command table.
  void SyncLayerCommandItems();
  // Inter or InterFinish pressed or released.
  void InterfaceButtonClick(bool Finish);
  // Presses Inter (when up) and adds every item inside Marker's area.
  void PickByMarker(TViewRectMarker* Marker);
  // Raises Inter and InterFinish.
  void RaiseInterfaceButtons();

  TMainForm& main_;
  std::array<std::vector<TButtonState>, kSnapshotGroups> snapshot_;
  bool rasterValuesDown_ = false;
  std::map<std::string, platform::TMenuItem*> named_;
  std::map<int, platform::TMenuItem*> twins_;
  std::vector<std::string> layerCommandItems_;
  std::unique_ptr<TDocumentAskHost> askHost_;
};

// The main form's active document window, or null when none is open.
TNMDIChild* ActiveNMDIChild();

// The settings record the settings window edits: the active document
// window's copy, or the main form's record when no document is open.
TConfig& EditedConfig(TMainForm& Main);
// After an edit: the active window's copy copied over the main form's
// record (nothing when no document is open: the edit was the record's).
// Other open windows keep theirs; windows opened later copy the new record.
void ConfigEdited(TMainForm& Main);
