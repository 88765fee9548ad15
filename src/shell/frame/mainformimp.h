// The MDI main frame of the editor: the main menu, the four docks with the
// dockable toolbars, the status bar (hint, tool status text, status lamp),
// the scale ruler, the auto-save timer and the change notification 1032
// that keeps every toolbar button in step with the active map document.
//
// Every part of the program that changes what a button depends on posts
// 1032 to the frame's window (wParam: 0 everything, 1 first show, 2 active
// layer, 3 layer contents, 4 undo state or selection, 5 blocks). The handler
// recomputes only what the code touches, then drops the run of queued 1032s
// at the head of the queue that carry the same code (never a later one of
// another code, so a 5 queued behind a run of 4s is still handled).
//
// The active document window is reached through the small interface
// below, which the document windows implement; the block state through the
// block source, by default the program's block manager.
//
// The block list BlocksList shows the block manager's names ("Brak" first,
// standing for no active block): the frame binds its items to the manager
// at creation and frees the manager (so nothing is left pointing at the
// list) when it is destroyed.
//
// The frame hosts the digitizer (digitizerframe.cpp): it starts and stops
// the tablet's reading thread, runs the calibration that fits tablet
// coordinates to map coordinates, and routes each reading (message 1034) to
// the calibration window, to keystrokes for the tablet's buttons 2 to 16,
// or to the active document's view.
//
// GUI thread only. The frame owns its controls (as components), its menus,
// the timer and the view services it installs, the digitizer thread object,
// the calibration window with its points and the screen-saver inhibitor; it
// does not own the document windows' interfaces nor a block source set for
// it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbars/dock.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layerui/treeform.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/desktop/screensaver.h"
#include "view/fit/calibrate.h"
#include "view/fit/digitizer.h"
#include "view/core/ruler.h"
#include "view/core/viewhost.h"

namespace platform {
class TRegistry;
}  // namespace platform
class TExternalManager;
class TKrzyz;
class TMDIChild;
class TParametryConf;
class TMarkerSet;
class TPolygonMarker;
class TRectMarker;
class TTvView;
class TWarstwaOgolna;
class TWarstwyControl;

// The screen's width and height in pixels.
struct TScreenSize {
  int Width = 0;
  int Height = 0;
};
TScreenSize GetScreenSize();
// Deletes Key (relative to the open key of Registry) with every key below
// it; the open key stays. False when Key does not exist; a registry that
// cannot be written throws platform::ERegistryException and is left as it
// was.
bool DeleteRegistryKeyTree(platform::TRegistry& Registry, const std::string& Key);

// The map-document window as the frame asks it. A document window is an MDI
// child of the frame that also derives from this interface; the frame finds
// it by a class test on the active MDI child. The bases answer as a window
// without layers would.
class TFrameDocumentI {
public:
  virtual ~TFrameDocumentI() = default;
  // Operations are restricted to the active layer. Base: false.
  virtual bool IsEditMode() { return false; }
  // The view's survey-document (operat) mode. Base: false.
  virtual bool ViewStateQuery() { return false; }
  // The view's layer tree is not empty. Base: false.
  virtual bool HasLayers() { return false; }
  // 2: a writable active line sublayer, 1: a writable active text sublayer.
  virtual std::uint32_t ActiveWarstwyQuery() { return 0; }
  // Flags: 1 layers allowed, 2 printing enabled. Base: nothing.
  virtual void UpdateMenus(std::uint32_t Mask, std::uint32_t Flags) {}
  virtual void UpdateEditMenu(std::int32_t BlockState, bool Allowed) {}
  virtual void UpdateUndoRedo(TToolbarButton& Undo, TToolbarButton& Redo) {}
  // Called when the user shows or hides a toolbar; returns the visibility
  // to set. Base: Checked.
  virtual bool SyncToolbarChecks(TToolbar& Toolbar, bool Checked) { return Checked; }
  // Saves the view's changed layers. Base: nothing.
  virtual void AutoSave() {}
  // The document's view (for the block state); null: none.
  virtual TTvView* DocumentView() { return nullptr; }
};

// The block manager's state for a view: bits 1 the active block belongs to
// the view, 2 it also has members, 4 a new block may be made, 8 an active
// block exists, 16 the block list may be used. Base: the program's block
// manager's state code, 0 (block work off) while no manager exists.
class TFrameBlocksI {
public:
  virtual ~TFrameBlocksI() = default;
  virtual std::int32_t StateCode(TTvView* View);
};
// Not owned; null brings the base back.
void SetFrameBlocks(TFrameBlocksI* Blocks);
TFrameBlocksI& FrameBlocks();

// Message numbers and codes of the notification.
inline constexpr std::uint32_t kMsgRefreshTools = platform::WM_USER + 8;  // 1032
inline constexpr std::uintptr_t kRefreshAll = 0;
inline constexpr std::uintptr_t kRefreshFirstShow = 1;
inline constexpr std::uintptr_t kRefreshActiveLayer = 2;
inline constexpr std::uintptr_t kRefreshContents = 3;
inline constexpr std::uintptr_t kRefreshUndo = 4;
inline constexpr std::uintptr_t kRefreshBlocks = 5;

// A system command of the frame's window, and the screen saver's start among
// them (the low four bits of the command are the system's own).
inline constexpr std::uint32_t kMsgSysCommand = 274;
inline constexpr std::uintptr_t kScScreenSave = 0xF140;

// Rights masks the frame tests.
inline constexpr std::uint32_t kRightPrint = 2;
inline constexpr std::uint32_t kRightEditLayers = 0x10000;

// Width of status panel 1 for a text TextWidth pixels wide: plus 16, rounded
// down to a multiple of 16.
int StatusPanelWidthFor(int TextWidth);

class TMainFormImp : public platform::TForm, public TLayerPanelOwnerI {
public:
  TMainFormImp();
  ~TMainFormImp() override;

  // The frame's own creation steps (status procedure, view services,
  // ruler, status bar sizes); the main form calls it inside its creation.
  void FormCreate();

  // Enables the frame's controls by the number of documents and the rights;
  // runs the notification handler with code 0.
  virtual void UpdateControls();
  // Sets the toolbar-menu check mark of one toolbar.
  virtual void SetMenuItemChecked(TToolbar& Bar, bool Checked);

  // The handler of message 1032.
  void WMRefreshTools(std::uintptr_t WParam);
  // How many times the handler ran (a burst collapses into few).
  std::uint64_t RefreshCount() const { return refreshCount_; }

  // The status bar: panel 0 the hint, panel 1 a tool's text, panel 2 the
  // lamp (0 off, 1 green, 2 red).
  void SetStatusText();
  void SetStatusPanel(const std::string& Text);
  // A cursor tool's status: panel 1 shows Text while a document is shown;
  // without one the status line is cleared (ClearStatusLine).
  void ShowToolStatus(const std::string& Text);
  // Without a document the status line has no point or tool to tell of:
  // panel 1 and the hint are emptied.
  void ClearStatusLine();
  void SetStatusFlag(std::uint8_t State);
  std::uint8_t StatusLamp() const { return statusLamp_; }
  void StatusBarResize();
  // The views' automatic image size follows the documents' area.
  void WorkAreaResized();
  // Draws the lamp panel into Rect of Canvas.
  void StatusBarDrawPanel(platform::TCanvas& Canvas, const platform::TGdiRect& Rect) const;
  // The widths the frame gave the three panels.
  int PanelWidth(int i) const { return panelWidths_.at(static_cast<std::size_t>(i)); }
  // Measures a status text in the status bar's font; tests may replace it.
  std::function<int(const std::string& Text)> MeasureStatusText;

  // Tool-button modes: glyph number and hint of the button.
  void SetPrintButtonMode(int Mode);
  void SetAreaMeasureMode(int Mode);
  void SetAddBlockButtonMode(int Mode);
  void SetDelBlockButtonMode(int Mode);
  void SetCopyButtonMode(int Mode);
  void SetModifyPositionMode(int Mode);
  void SetFindLayerMode(int Mode);
  void SetCzolowkaMode(int Mode);
  static std::string DropDownButtonHint(const std::string& Name);

  // The docks' pop-up menu of toolbars.
  void BuildToolbarMenu();
  void RebuildToolbarMenu();
  void ToolbarMenuClick(platform::TMenuItem& Item);
  void ToolbarClose(TToolbar& Bar);

  void SetAutoSaveTimer(TParametryConf* Sender);
  void AutoSaveTimerTimer();
  platform::TTimer& AutoSaveTimer() { return autoSaveTimer_; }

  // The logged-on program user (0: nobody).
  std::uint16_t LoggedUserNo = 0;
  // The rights test; unset: the user manager's.
  std::function<bool(std::uint16_t User, std::uint32_t Mask)> HasRight;
  // Whether the logged-on user holds the right Mask (by HasRight when set).
  bool Right(std::uint32_t Mask) const;

  // A system command (274): the screen saver's start is dropped while the
  // digitizer blocks it; true when the command was dropped, false when it
  // goes on to the window's own handling.
  bool WMSysCommand(std::uintptr_t Command);
  // A digitizer reading thread runs and its settings do not allow the
  // screen saver meanwhile.
  virtual bool DigitizerBlocksScreenSaver() const;

  // The active document window (a class test on the active MDI child), or
  // null.
  virtual TFrameDocumentI* ActiveDocument() const;
  // The document windows open (one being closed is hidden first and no
  // longer counts).
  virtual int DocumentCount() const;

  // Controls.
  platform::TMainMenu* MainMenu = nullptr;
  platform::TMenuItem* BazaMenu = nullptr;
  platform::TMenuItem* OpenDatabase = nullptr;
  platform::TMenuItem* CloseBase = nullptr;
  platform::TMenuItem* Konfiguracja1 = nullptr;
  platform::TMenuItem* Wyjscie = nullptr;
  platform::TMenuItem* CascadeM = nullptr;
  platform::TMenuItem* TileM = nullptr;
  platform::TMenuItem* HorzTileM = nullptr;
  platform::TMenuItem* AllToIc = nullptr;
  platform::TMenuItem* PomocMenu = nullptr;
  platform::TMenuItem* SpisTresci = nullptr;
  platform::TPopupMenu* DockPopup = nullptr;
  TDock* DockTop = nullptr;
  TDock* DockLeft = nullptr;
  TDock* DockBottom = nullptr;
  TDock* DockRight = nullptr;
  platform::TStatusBar* StatusBar = nullptr;
  TToolbar* ZoomToolbar = nullptr;
  TToolbar* Toolbar = nullptr;
  TToolbar* Markery = nullptr;
  TToolbar* PomiaryToolbar = nullptr;
  TToolbar* Podzialka = nullptr;
  TToolbar* EdycjaToolbar = nullptr;
  TToolbar* BlokToolbar = nullptr;
  TToolbar* DigitizerToolbar = nullptr;
  TRuler* Ruler = nullptr;
  TToolbarButton *ZoomOut = nullptr, *ZoomIn = nullptr, *ZoomRect = nullptr, *ZoomAll = nullptr,
                 *ZoomMove = nullptr, *ZoomPrev = nullptr, *Redraw = nullptr;
  TToolbarButton *WarstwyControlSB = nullptr, *FindWarstwaSB = nullptr, *LocalCfgSB = nullptr,
                 *PrintSB = nullptr;
  TToolbarButton *Mark1 = nullptr, *Mark2 = nullptr, *Mark3 = nullptr, *Mark4 = nullptr,
                 *MarkRect = nullptr, *PolygonMarkerSB = nullptr;
  TToolbarButton *LengthPom = nullptr, *DistPom = nullptr, *AreaPom = nullptr;
  TToolbarButton *UndoSB = nullptr, *RedoSB = nullptr, *InfoSB = nullptr, *AddLineB = nullptr,
                 *AddLineSB = nullptr, *Circle = nullptr, *GeneratorSB = nullptr, *Newtext = nullptr,
                 *NewSymbol = nullptr, *CzolowkaSB = nullptr, *ModifyParams = nullptr,
                 *ModifyPosition = nullptr, *MoveObj = nullptr, *SetOperatSB = nullptr,
                 *CopySB = nullptr, *DelSB = nullptr, *DelRectSB = nullptr, *ActFlag = nullptr;
  TToolbarButton *AddBlockSB = nullptr, *AddAreaBlockSB = nullptr, *DelBlockSB = nullptr,
                 *DelAreaBlockSB = nullptr, *NewBlockSB = nullptr, *BlockDelSB = nullptr,
                 *BlockOriginSB = nullptr, *ConnectSB = nullptr;
  platform::TComboBox* BlocksList = nullptr;
  platform::TPopupMenu* BlockChName = nullptr;
  platform::TMenuItem* ZmienNazwe = nullptr;
  TToolbarButton *DigitizerSB = nullptr, *DigitCalibrSB = nullptr;

  // The rectangle and polygon markers' looks (on MarkRect and
  // PolygonMarkerSB), made and read from the profile ini file by FormCreate
  // and written back there when the frame goes (unless
  // WriteMarkerSettings was cleared: a start that ended at once).
  std::unique_ptr<TRectMarker> RectMarker;
  std::unique_ptr<TPolygonMarker> PolygonMarker;
  // The four numbered point markers on Mark1..Mark4 with their pop-up
  // menu, made and read by FormCreate and written back with the looks
  // above.
  std::unique_ptr<TMarkerSet> PointMarkers;
  platform::TPopupMenu* MarkerPopUp = nullptr;
  bool WriteMarkerSettings = true;

  // The glyph number the last mode setter gave a button (base + mode).
  int ModeGlyph(const TToolbarButton& Button) const;

  // --- The frame's commands (framecmds.cpp) ---
  // The active MDI child when it is a document window, else null.
  TMDIChild* ActiveMDIDocument() const;
  // The room left to the MDI children: the client width less the left and
  // right docks and 4, the client height less the top and bottom docks, the
  // status bar and 4 (the views size their first window by it).
  int GetWorkAreaWidth() const;
  int GetWorkAreaHeight() const;
  // "Sąsiadująco w poziomie": up to three children side by side in columns
  // of the full height (the last taking what the division leaves), four or
  // more tiled as "Sąsiadująco" tiles them.
  void HorzTileClick();
  // "Minimalizuj wszystkie": every child minimised, the active one last.
  void MinimizeAllClick();
  // "Spis treści": the help file's contents.
  void HelpContentsClick();
  // ActFlag pressed: the active document's operations follow the button,
  // then the buttons are brought in step at once, with or without a
  // document.
  void ActFlagClick();
  void SetOperatClick();
  // A right-button press at (X, Y) of Button's client area: the active
  // document window's pop-up of that button opens there, knowing the button
  // (nothing without a document window, or for a button without one).
  void DropDownButtonPress(TToolbarButton& Button, int X, int Y);
  // The active document window's pop-up of a drop-down button (null: none).
  platform::TPopupMenu* DropDownPopup(const TToolbarButton& Button) const;

  // --- Blocks (framecmds.cpp) ---
  // "Nowy blok": a new block with the default name for the active
  // document's view becomes the active one and is selected in BlocksList.
  void NewBlockClick();
  // "Odznacz blok": every document's undo operations forget the active
  // block, the block goes, and "Brak" is selected.
  void BlockDelClick();
  // A block chosen in BlocksList becomes the active block.
  void BlocksListChange();
  // "Zmień nazwę": the selected block's name is offered for a new one; a
  // cancelled box leaves it, and "Brak" (no block) is not renamed.
  void BlockRenameClick();

  // --- The layer panel (framecmds.cpp) ---
  // The panel, or null: made on first show, forgotten when it goes.
  TWarstwyControl* LayersControl() const { return layersControl_; }
  // Shows (or only makes) the panel; a new one is pointed at the active
  // document's view.
  void ShowLayersControl(bool Show);
  // Makes sure the panel exists and starts its "Ustal warstwę" tool.
  void FindWarstwa();
  // Rebuild the tree / refresh the controls, each only when the panel exists.
  void RefreshLayersControl();
  void UpdateLayersControl();
  // The panel went: forgotten.
  void LayersControlClosed();
  // Frees the panel at once (a tree form takes the layer nodes).
  void FreeLayersControl() override;
  TTvView* ActiveMapView() override;
  // The panel follows the documents: closed with the last one, else pointed
  // at the active document's view.
  void FollowActiveDocument();

  // The looks' colours into the profile ini file, once (nothing when
  // WriteMarkerSettings is off); a failure to write is raised.
  void SaveMarkerSettings();

  // --- The digitizer (digitizerframe.cpp) ---
  // The reading thread, or null; cleared when the thread that ended is
  // this one.
  std::unique_ptr<TDigitizer> Digitizer;
  // Tablet to map; valid while DigitizerCalibrated (never cleared, never
  // saved).
  TAffineMatrix CalibrationTransform;
  bool DigitizerCalibrated = false;
  // The calibration window while a calibration runs (also while its points
  // are picked on the map), else null.
  std::unique_ptr<TCalibrateDigitizer> CalibrationWnd;
  // Holds the screen saver off while the thread runs with "ScreenSave" off;
  // tests point it at a bus of their own.
  std::unique_ptr<platform::TScreenSaverInhibitor> ScreenSaver;

  // Stops a running thread and waits for it, then starts a new one with the
  // settings' driver and port (the calibration copied in when there is
  // one). A driver that cannot be loaded raises EDriverError; no thread
  // runs then.
  void StartDigitizer();
  // Asks the running thread to end (not waited for).
  void StopDigitizer();
  // StartDigitizer, DigitizerSB down, the views told; a failed start
  // raises with the button up and the views told the digitizer is off.
  void DigitizerOn();
  void DigitizerOff();
  // The cursor settings' digitizer flag and every document view's outside
  // pointer follow On.
  void NotifyChildrenDigitizer(bool On);
  // A thread exists and has not ended.
  bool DigitizerRunning() const;
  // DigitizerSB was toggled: down starts the digitizer (the calibration
  // first when there is none; no calibration leaves the button up), up
  // stops it. A start that fails shows its error and leaves the button up.
  void DigitizerSBClick();
  // The calibration: the thread (started when it was off, its readings raw
  // tablet coordinates) feeds the calibration window; " OK " makes the fit
  // the calibration, "Dodaj punkty przez wskazanie" hands the window to a
  // pointing tool on the active document's map, cancelling keeps the old
  // calibration. A thread that was off is stopped again afterwards.
  void DigitCalibrSBClick();
  // "&Aktywacja" of the document menu: DigitizerSB pressed from the menu.
  void ToggleDigitizer();
  // The pointing tool's callbacks: each map point picked becomes a fit point
  // and the window is shown for its tablet position; true ends the tool.
  bool CalibrateDigitizer(TKrzyz* Tool);
  void EndCalibration(TKrzyz* Tool, std::int32_t Result);
  // Message 1034 (WParam: kind << 16 | buttons; LParam: the reading's point
  // for kinds 1 to 3). Always 0.
  std::intptr_t WMDigitizer(std::uintptr_t WParam, std::intptr_t LParam);

protected:
  // The active-form change no longer reaches the frame (its destruction
  // begins).
  void StopFollowingActiveForm();
  void DoShow() override;
  std::intptr_t HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) override;
  void DoClose(platform::TCloseAction& Action) override;

private:
  // The view services of the frame: the ruler follows the view's scale.
  class TFrameViewServices : public TViewServicesI {
  public:
    explicit TFrameViewServices(TMainFormImp& Frame);
    ~TFrameViewServices() override;
    void ShowRulerScale(double PixelsPerMetre) override;
    // The views' local settings are edited in the display settings dialog.
    TConfigDialogClass LocalConfigDialog() override;
    // Each view's markers are made by the frame's looks.
    std::unique_ptr<TPaintItem> CreateRectMarker(TTvView& View) override;
    std::unique_ptr<TPaintItem> CreatePolygonMarker(TTvView& View) override;
    // The text search's "Przeglądaj": the layer picker over the view.
    bool BrowseLayerNode(TTvView& View, TWarstwaOgolna*& Node, std::string& Path) override;
    // Each view's numbered markers are the frame's point markers'.
    void CreateViewMarkers(TTvView& View, std::vector<std::unique_ptr<TViewMarkerI>>& Markers) override;
    // Each view has a manager of the layer plug-ins of the plug-in folder,
    // their menus under the document window's layer menu.
    void LoadPlugins(TTvView& View, platform::TMenuItem* LayersItem) override;
    void ResetPlugins(TTvView& View) override;
    void FreePlugins(TTvView& View) override;
    void HandlePluginMessage(TTvView& View, std::intptr_t Container, std::uintptr_t Request) override;
    bool PluginsCanClose(TTvView& View) override;
    // The fit windows' decimals: the active document's settings, or the
    // main form's when no document is open.
    std::int32_t CoordinateDecimals() override;
    // The survey documents of the active document window's cadastral view.
    std::uint32_t ActiveSurveyDocument() override;
    std::string SurveyDocumentName(std::uint32_t Number) override;

  private:
    TMainFormImp& frame_;
    std::map<const TTvView*, std::unique_ptr<TExternalManager>> plugins_;
  };

  // Binds the frame's own commands and the forwarders to the active
  // document window to their buttons and items (framecmds.cpp).
  void BindCommands();
  TToolbar* MakeToolbar(const char* Name, const char* Caption, TDock* Dock, bool Visible);
  TToolbarButton* MakeButton(TToolbar* Bar, const char* Name, const char* Caption, const char* Hint);
  void SetModeButton(TToolbarButton* Button, int Base, int Mode, const std::string& Hint);
  void ApplyPanelWidths();
  // Drops the run of queued 1032s at the head that carry WParam.
  void DropQueuedDuplicates(std::uintptr_t WParam);

  // The digitizer's helpers (digitizerframe.cpp). The settings are the
  // registered group DigitizerCfg(), looked up at each use.
  TDigitizerCfg& DigitizerSettings() const;
  void DigitizerTerminated(std::uint64_t Generation);
  void UpdateScreenSaver();
  void DigitizerSettingsChanged(TParametryConf* Sender);
  // Starts the thread and shows a failure; false when none runs.
  bool StartDigitizerShown();
  // Hands the calibration window and its points to a pointing tool on View.
  void StartCalibrationTool(TTvView& View);
  void FreeCalibration();

  std::unique_ptr<TFrameViewServices> services_;
  std::unique_ptr<TPointFitList> calibrationPoints_;
  std::uint64_t digitizerGeneration_ = 0;
  bool calibrationTool_ = false;
  bool digitizerCfgSubscribed_ = false;
  // Expires with the frame: callbacks queued for it or kept by tools check it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::TTimer autoSaveTimer_;
  std::vector<int> panelWidths_{300, 100, 25};
  std::vector<std::pair<const TToolbarButton*, int>> modeGlyphs_;
  std::uint8_t statusLamp_ = 0;
  bool setupDone_ = false;
  bool viewCfgSubscribed_ = false;
  bool destroying_ = false;
  bool activeFormHandlerBound_ = false;
  std::uint64_t refreshCount_ = 0;
  TWarstwyControl* layersControl_ = nullptr;  // owned as a component
};
