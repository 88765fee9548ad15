// The map view: the window control that shows one map document. It owns the
// layer tree of one layer database, the off-screen image the tree is drawn
// into by background redraw threads, the canvases, its window on the world,
// the current cursor tool (every command is one), its undo manager and its
// local copies of the display and cursor settings. Paint only copies the
// image and paints the light things over it: paint items, markers and the
// tool's XOR figures. Mouse, keys and messages go to the current tool.
//
// The view and its tools live on the GUI thread. A redraw thread (redraw.h)
// draws the tree on Canvas into BackBitmap (a small full redraw asked for
// while none lives is drawn on the GUI thread itself); the GUI thread never
// draws on Canvas while a thread may (WaitForRedraw first) and never frees
// the tree while one draws. Calls from a redraw thread to the GUI thread are queued,
// never waited for. The view owns its tree, tools, canvases, image, undo
// manager, dimensions and local configuration; the document window, the
// layer store and the popup menu are not owned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/windowdim.h"
#include "foundation/geometry/realgeom.h"
#include "view/tools/krzyz.h"
#include "view/core/presets.h"
#include "view/core/viewhost.h"
#include "view/core/viewimp.h"

namespace platform {
class TBitmap;
class TCanvas;
class TPopupMenu;
class TSurfaceCanvas;
class TTreeView;
}  // namespace platform
class TBaza;
class TBazaWarstw;
class TDefRealCanvas;
class TGrupaWarstw;
class TKatalogWarstw;
class TSections;
class TKrzyzConf;
class TSearch;
struct TActivityRecord;
class TLayerStore;
class TLokalnaKonfiguracja;
class TParametryConf;
class TPodwarstwa;
class TPodwarstwaLiniowa;
class TPodwarstwaTextowa;
class TUndoManager;
class TWarstwaOgolna;
class TEGraphObj;
class ObjectSaveRecord;
class IScaleCorrection;
class TRedrawThread;
class TVItem;
class TWarstwaFile;
class TUpdateWarstwa;
class TBlock;
class TDoSearch;
class TMoveNodeBlock;
class TPolygon;
class TRealPointsList;
class TViewPolygonMarker;
class TViewRectMarker;
class TPomiarD;
class TPowierzchniaD;
class TRealPolygon;
class TAreaKrzyz;
struct TAllWarstwaHeader;
struct TSearchHit;

// Messages of the view.
inline constexpr std::uint32_t kMsgPressToolButton = 1031;  // WM_USER + 7
inline constexpr std::uint32_t kMsgPluginRequest = 1033;    // WM_USER + 9
// Containers handled in one drain of message 1033 at most.
inline constexpr int kPluginDrainLimit = 16;
// A full redraw asked for while more than this many threads live is
// remembered and started when one ends.
inline constexpr int kMaxRedrawThreads = 9;

// A graphic object with its sublayer (what RedrawPodwarstwa draws).
struct TGrObjItem {
  TEGraphObj* Object = nullptr;
  TWarstwaOgolna* Sublayer = nullptr;
};

class TTvView : public TTvViewImp, public TClientAreaControl {
public:
  // State bits.
  static constexpr std::uint8_t kRightClick = 0x01;
  static constexpr std::uint8_t kRedrawing = 0x02;
  static constexpr std::uint8_t kFitted = 0x04;
  static constexpr std::uint8_t kPopupOpen = 0x08;
  static constexpr std::uint8_t kEditMode = 0x10;
  static constexpr std::uint8_t kSurveyMode = 0x20;
  static constexpr std::uint8_t kStoredPoint = 0x40;
  static constexpr std::uint8_t kExternalPointer = 0x80;

  // Document: the owning window (null: a null document).
  explicit TTvView(TViewDocumentI* Document = nullptr);
  // Stops and waits for every redraw thread before anything is freed.
  ~TTvView() override;

  // --- Lifecycle ---
  // Parent set once; activates the current tool; loads the plug-ins.
  void Start(platform::TWinControl* AParent);
  // Stops the redraw and waits for it, frees the old tree and closes the
  // previous database (not when Base is that database again), loads the
  // layers of Base and starts a redraw. An abort ("Anuluj") leaves the
  // layers read so far and starts no redraw.
  void AttachBaza(TLayerStore* Store, TBaza* Base);
  // The layers the last AttachBaza left out after the user (or, without a
  // screen, the question's default) chose to go on without them: the
  // question's text for each, which names the layer.
  std::vector<std::string> LayersLeftOut;
  // "TTvView.SetBaza" (EInternalError): the name is read-only.
  void SetBaza(const std::string& Name);
  const std::string& Baza() const { return baza_; }
  TBaza* BaseHandle() const { return baseHandle_; }
  TLayerStore* Store() const { return store_; }

  std::uint32_t Status() const { return status_; }
  void SetStatus(std::uint32_t Value);

  // --- Tools ---
  void SetKrzyz(std::unique_ptr<TKrzyz> Tool);
  void ResetKrzyz();
  void SetDefaultKrzyz();
  void CancelKrzyz();
  void FreeKrzyz();
  // Starts the object-pointing tool (the sight box) with Hint on the view
  // while it waits for the point, and gives the view the focus.
  void StartPointKrzyz(TKrzyzPointEvent OnPoint, TKrzyzFinishEvent OnFinish, std::string Hint = {});
  void ReleaseToolButton();
  TKrzyz* Krzyz() const { return krzyz_.get(); }
  // The newest tool replaced while it was still inside its callback (null
  // when none is parked).
  TKrzyz* ParkedKrzyz() const { return parked_.empty() ? nullptr : parked_.back().get(); }

  // --- Pointer ---
  void GetPointerPos(TRealPoint& Point) override { GetMousePoint(Point); }
  void GetMousePoint(TRealPoint& Point);
  void ClientToWorld(const TPoint& ClientPoint, TRealPoint& Point);
  void MoveCursorTo(const TRealPoint& Point);
  void SetExternalPointer(bool On);
  TRealPoint ExternalPoint;

  // --- Layer tree and services ---
  void AddWarstwa(std::unique_ptr<TWarstwaOgolna> Node);
  std::unique_ptr<TWarstwaOgolna> RemoveWarstwa(TWarstwaOgolna* Node);
  bool HasLayers() const;
  void CollectLayers(std::vector<TWarstwaOgolna*>& List);
  TBazaWarstw* Root() const { return root_.get(); }
  // True once the view's destruction began (its layer nodes are not to be
  // handed back to it then).
  bool Destroying() const { return destroying_; }
  TGrupaWarstw* TopGroup();
  TUndoManager* GetUndoManager();
  TDefRealCanvas* GetCanvas();
  TXORCanvas* GetXorCanvas();
  void CenterScrollBars();
  void ChildNotify();

  // Gives the tree's catalogues and layers the order saved in the registry
  // (nothing when none was saved).
  void LoadLayerOrder();
  // The registry file of the layer order; empty: the current user's.
  std::string LayerOrderRegistry;

  // --- Redraw and painting (redraw.cpp) ---
  void StartRedraw();
  void QueueRedraw(TWarstwaOgolna* Node);
  bool WaitForRedraw(bool Stop);
  void RedrawPodwarstwa(const TGrObjItem& Item);
  void InvalidateAll();
  void InvalidateWorldRect(const TRealRect& R, const TPoint& Margin);
  void InvalidateAround(const TRealPoint& Point, const TPoint& Half);
  void SetBufferSize(std::int32_t Width, std::int32_t Height);
  platform::TBitmap* BackBitmap() const { return backBitmap_.get(); }
  // Redraw threads alive (started and not yet ended).
  int RedrawCount() const { return redrawCount_; }
  // A full redraw was asked for while the limit of threads lived.
  bool RedrawPending() const { return redrawPending_; }
  // Full redraws asked for since the view was made (started, or remembered
  // while the limit of threads lived).
  int FullRedraws() const { return fullRedraws_; }
  // Nodes handed to QueueRedraw so far.
  int QueuedRedraws() const { return queuedRedraws_; }

  // The objects the sublayers' queries of a full redraw of the current
  // window would offer, estimated from each shown sublayer's count and the
  // share of its bounds the window covers; -1 when the tree holds a node
  // whose drawing cannot be estimated so. GUI thread, no redraw running.
  std::int64_t RedrawEstimate();
  // A full redraw whose estimate is at most this (and not -1), asked for
  // while no redraw thread lives, is drawn on the calling thread: a small
  // window pays neither a thread's start nor the waits for it. It is
  // counted and ended as a thread is (RedrawCount, the end notice). Tests
  // set it (0: every redraw on a thread).
  static constexpr std::int64_t kInlineRedrawObjects = 16384;
  void SetInlineRedrawObjects(std::int64_t N) { inlineRedrawObjects_ = N; }
  // Full redraws drawn on the calling thread since the view was made.
  int InlineRedraws() const { return inlineRedraws_; }

  // --- Hooks of the cadastral view and the later commands ---
  virtual void ShowRasterValueAt(const TRealPoint& Point) {}
  // An attach: after the set's layers were loaded, the view adds its own
  // groups; before the old tree is freed (the redraw stopped), it lets go
  // of what refers to the old groups.
  virtual void CreateLayerGroups() {}
  virtual void FreeLayerGroups() {}
  // The active topographic object's elements as (layer number, record
  // index) keys and the node to find them under; false when there is no
  // such object (the plain view has none).
  virtual bool ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys,
                                        TWarstwaOgolna*& Node) {
    return false;
  }
  // The searches of the markers' menus: each puts what it finds into
  // Marker (points, extent, caption). The plain view finds nothing.
  // Whether the view has a parcels group to search for parcels, points and
  // control points in (the plain view has none: those searches say so and
  // leave the marker as it was).
  virtual bool HasParcelsGroup() const { return false; }
  virtual void SearchLot(TViewMarkerI& Marker) {}
  virtual void SearchPoint(TViewMarkerI& Marker) {}
  virtual void SearchControlPoints(TViewMarkerI& Marker) {}
  virtual void SearchByInterface(TViewMarkerI& Marker) {}
  virtual void ZoomToTypedArea(TRealRect& R) { R = TRealRect{}; }
  virtual void PickSection(TRealRect& R) { R = TRealRect{}; }
  // May the element at list Index of layer LayerNumber in Catalogue be
  // deleted? (A cadastral view keeps the elements of its objects.)
  virtual bool ElementIsFree(TKatalogWarstw* Catalogue, std::int32_t LayerNumber, std::int32_t Index) {
    return true;
  }
  // Does a topographic objects database of Catalogue cover layer
  // LayerNumber? (The plain view has none.)
  virtual bool LayerHasObjects(TKatalogWarstw* Catalogue, std::int32_t LayerNumber) { return false; }
  // The idle tool's point handler (a click, or Enter): the last command's
  // button is pressed again (RepeatToolButton); false, the idle tool stays.
  virtual bool DefaultPoint(TKrzyz* Sender);
  // Called by the print run on every page before the map, in this order,
  // with the printer's canvas and the print canvas. Base: nothing.
  virtual void BeforePagePrint(platform::TCanvas* PrinterCanvas, TDefRealCanvas& PrintCanvas) {}
  virtual void BeforeLayersPrint(platform::TCanvas* PrinterCanvas, TDefRealCanvas& PrintCanvas) {}

  // --- Window on the world ---
  // (viewwindow.cpp) Every change below remembers the window before it in
  // PreviousWindow (SetWindow and ApplyWindow leave that to their callers),
  // starts a full redraw and then thins the view markers, shows the new
  // scale on the ruler and moves the current tool to the pointer. The
  // tool's figures are hidden and a running redraw is stopped and waited
  // for before the window changes.

  // Shows R (normalised) as large as fits the control; true when the
  // window changed (empty, too small or unchanged rectangles are refused).
  bool SetWindow(const TRealRect& R);
  // Shows exactly R (normalised); refused like SetWindow, and above the
  // largest extent.
  bool ApplyWindow(const TRealRect& R);
  // SetWindow and CenterScrollBars while the document window's drawing is
  // suspended.
  bool SetWindowLocked(const TRealRect& R);
  // Window size times Factor about its centre (above 1 shows more); 1, 0,
  // negative and non-finite factors change nothing.
  void Zoom(double Factor);
  // Zoom by 1.6 to the power Step, then the scroll bars centred (Page Down
  // is 1, Page Up -1).
  virtual void ZoomByStep(int Step);
  // Moves the map content by the world vector (DX, DY).
  void Pan(double DX, double DY);
  // Arrow keys (left 1, right -1; down 1, up -1): the first press scrolls
  // the document window to its edge, the next ones move the window on the
  // world by a third of the visible width (height).
  virtual void ScrollHorz(int Step);
  virtual void ScrollVert(int Step);
  // The union of the root's children's extents (all zero when all empty).
  void GetDataExtent(TRealRect& R);
  // Fits the window to the data, so that the data lie whole in the part of
  // the image the document window shows once its scroll bars are centred;
  // an all-empty tree changes nothing.
  void ZoomAll();
  // R grown about its centre, each way by the ratio of the image to its
  // shown part less 4 pixels each side (on a turned map the larger ratio
  // both ways); R itself when the image is all shown and no larger.
  TRealRect GrowToVisible(const TRealRect& R);
  // ZoomAll the first time after a base was attached: true when it ran.
  // Made while the view is not on the screen, that fit follows the view's
  // size until the window changes otherwise.
  bool ZoomAllOnce();
  // The document window's shown part or the image changed size: the fit of
  // ZoomAllOnce made off the screen, while nothing else changed the window
  // since, is made again for the new size (a set opened in a frame not yet
  // shown at its size, as by the logon at start, is fitted to the frame as
  // shown). A fit made on the screen keeps its window, as any other does.
  // PreviousWindow stays.
  void FitToShownSize();
  // Swaps the window with PreviousWindow (Ctrl+F5).
  virtual void RestoreWindow();
  // The zoom and pan commands: nested tools of the current tool, so that
  // the command in progress goes on after them.
  void CmdZoomIn();
  void CmdPan();
  void CmdZoomInCrosshair();
  void CmdZoomOut();
  // The crosshair zoom ratio of R, running from the crosshair centre to the
  // dragged corner: the smaller of the visible half-window's world extents
  // divided by R's extents on each axis; 0 for a flat R.
  double ClipRectToWindow(const TRealRect& R);
  // The ratio the crosshair zoom takes for the centred rectangle R.
  double ZoomRatioFor(const TRealRect& R) override;

private:
  void AfterWindowChange();
  // Before the window changes: hides the figures of every tool of the
  // chain (they would be left behind) and stops and waits for the redraw
  // (its threads read the window); true when a redraw was running.
  bool PrepareWindowChange();
  // SetWindow (Fit: the window fitted to the control's proportions) and
  // ApplyWindow (as given).
  bool ChangeWindow(const TRealRect& R, bool Fit);
  // A change was refused: a redraw stopped for it starts again, the tool's
  // figures come back.
  void KeepWindow(bool RedrawStopped);
  // The size of the part of the view the document window shows (the whole
  // view when the window reports none).
  int VisibleWidth();
  int VisibleHeight();
  // The crosshair zoom's point callback: In zooms in, else out.
  bool CrosshairZoom(TKrzyz* Sender, bool In);
  void StartWindowTool(std::unique_ptr<TKrzyz> Tool);

public:

  // TClientAreaControl.
  int ClientWidth() const override { return platform::TCustomControl::ClientWidth(); }
  int ClientHeight() const override { return platform::TCustomControl::ClientHeight(); }

  std::string User;
  std::string Password;
  TWindowDim* Dims() const { return dims_.get(); }
  std::uint8_t State = kEditMode;
  TLokalnaKonfiguracja* LocalConfig() const { return localConfig_.get(); }
  TKrzyzConf* KrzyzConf() const { return krzyzConf_; }
  std::uint8_t SnapType = 0;
  TWarstwaOgolna* ActiveNode = nullptr;
  TPodwarstwaLiniowa* ActiveLine = nullptr;
  TPodwarstwaTextowa* ActiveText = nullptr;
  platform::TPopupMenu* PopupMenu = nullptr;
  // Asked before PopupMenu: (screen x, screen y, tool).
  std::function<void(int X, int Y, TKrzyz* Tool)> OnToolPopup;
  platform::TComponent* ToolButton = nullptr;
  std::vector<std::unique_ptr<TPaintItem>> PaintItems;
  TRealRect PreviousWindow;
  std::uint8_t AreaScope = 0;
  TViewDocumentI& Document() const { return *document_; }

protected:
  void Paint() override;
  void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
  void MouseMove(platform::TShiftState Shift, int X, int Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void KeyDown(std::uint16_t& Key, platform::TShiftState Shift) override;
  // The keys the running tool takes now (its snapping keys): they go to
  // the tool, not to the menu items of the window with the same shortcut.
  bool ClaimsKey(std::uint16_t Key, platform::TShiftState Shift) override;
  std::intptr_t HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) override;

  // Walks the database's layer files into the root, asking about damaged
  // ones (TFixQuery). Raises EAbort for "Anuluj".
  virtual void LoadLayers();

private:
  friend class TRedrawThread;
  // Redraw (redraw.cpp).
  void RedrawThreadDone(TRedrawThread* Sender);
  // Before the display settings change: no thread may draw with them then.
  void CanvasCfgChanging(TParametryConf* Sender);
  void CanvasCfgChanged(TParametryConf* Sender);
  void ViewCfgChanged(TParametryConf* Sender);
  void ClearBackBitmap();
  // Pointer steps; an error in the tool ends it.
  void PointerMove(const TRealPoint& Point);
  void PointerClick(const TRealPoint& Point);
  void RightClick(int X, int Y);
  // True when the key was handled (the framework does not see it).
  bool HandleKeyCode(std::int32_t Key);
  // Message 1031: the current command's button is pressed.
  void PressToolButton();
  // An error in a step of the current tool ends the tool (see tvview.cpp).
  template <class F>
  void GuardToolStep(F&& Step);
  void EndToolAfterError();
  // LoadLayers: one layer of the enumeration, asking about a damaged one.
  // False when the user stops the loading ("&Nie").
  bool LoadLayer(TGrupaWarstw& Catalogue, const TAllWarstwaHeader& Entry, int& AnswerForAll);
  // Repairs a layer file's header (opened for writing, fixed, closed);
  // false with the error's text when any step failed.
  bool RepairLayer(TWarstwaFile* File, std::string& Failure);
  void DrainPluginMessages(std::uintptr_t WParam, std::intptr_t LParam);
  // Writes the order of the tree's layers into the registry (before the
  // tree is freed); registry failures throw platform::ERegistryException.
  void SaveLayerOrder();
  // Resets every sublayer's cached search index (the display settings it
  // was built with changed).
  void InvalidateLayerIndexes();
  void FreeTree();

  TViewDocumentI* document_;
  std::unique_ptr<TViewDocumentI> nullDocument_;
  std::unique_ptr<TKrzyz> krzyz_;
  // Replaced tools still inside their callbacks, oldest first; each is
  // freed at the first replacement after its callback has returned.
  std::vector<std::unique_ptr<TKrzyz>> parked_;
  TRealPoint storedPoint_;
  std::unique_ptr<TWindowDim> dims_;
  std::string baza_;
  TLayerStore* store_ = nullptr;
  TBaza* baseHandle_ = nullptr;
  std::unique_ptr<platform::TBitmap> backBitmap_;
  std::unique_ptr<TBazaWarstw> root_;
  std::unique_ptr<TGrupaWarstw> topGroup_;
  std::uint32_t status_ = 0;
  std::unique_ptr<TLokalnaKonfiguracja> localConfig_;
  TKrzyzConf* krzyzConf_ = nullptr;
  std::unique_ptr<TDefRealCanvas> canvas_;
  std::unique_ptr<platform::TSurfaceCanvas> xorSurface_;
  std::unique_ptr<TXORCanvas> xorCanvas_;
  std::unique_ptr<TUndoManager> undo_;
  // The two marker items; PaintItems owns them.
  TPaintItem* rectMarker_ = nullptr;
  TPaintItem* polygonMarker_ = nullptr;
  // The newest redraw thread; older ones are held by their successors.
  std::shared_ptr<TRedrawThread> redrawThread_;
  int redrawCount_ = 0;
  std::int64_t inlineRedrawObjects_ = kInlineRedrawObjects;
  int inlineRedraws_ = 0;
  bool redrawPending_ = false;
  int fullRedraws_ = 0;
  int queuedRedraws_ = 0;
  // The sizes the fit of ZoomAllOnce made off the screen was made for (the
  // shown part's, the image's), while that fit is the window; cleared by
  // any other change.
  struct TFitSize {
    int ShownWidth = 0;
    int ShownHeight = 0;
    int ImageWidth = 0;
    int ImageHeight = 0;
    bool operator==(const TFitSize&) const = default;
  };
  std::optional<TFitSize> autoFit_;
  TFitSize CurrentFitSize();
  // The background colour as 0x00BBGGRR, resolved on the GUI thread; the
  // redraw thread fills the image with it.
  std::atomic<std::uint32_t> backColor_{0xFFFFFF};
  // The canvas's hold flag as paint sees it while threads draw: taken from
  // the canvas when the first thread starts, cleared by the thread that
  // clears the canvas's flag (paint must not read the canvas's state word
  // while a thread writes it).
  std::atomic<bool> backHold_{false};
  // Queued calls of redraw threads check it before they touch the view.
  std::shared_ptr<std::atomic<bool>> alive_;
  bool destroying_ = false;

  // --- Active sublayers and overlays ---
  // The active line and text sublayers are what the drawing and editing
  // commands work on (ActiveLine, ActiveText above); every change of them
  // is posted to the main window (kMsgMainFormNotify, kMainFormActiveChanged).
public:
  static constexpr std::uintptr_t kMainFormActiveChanged = 2;

  // Makes Sub the active line or text sublayer by its kind (a node of any
  // other kind is not kept, but the caption and the notice still follow);
  // null releases both. A read-only Sub raises ETolvikaError and changes
  // nothing; the sublayer already active posts nothing. A hidden sublayer
  // is made visible and drawn alone.
  void SetActivePodwarstwa(TWarstwaOgolna* Sub);
  // Sub stops being active; nothing when it is not.
  void ReleaseActiveWarstwa(TWarstwaOgolna* Sub);
  // The layer panel's selected node, remembered before the panel clears its
  // tree (the tree's items are detached from the nodes here).
  void SetActiveWarstwa(TWarstwaOgolna* Node);
  // The whole tree into Tree, the active node's item (else the root's)
  // selected.
  void FillLayerTree(platform::TTreeView& Tree);
  // The root's children whose type mask shares a bit with Mask, each a top
  // level item with its subtree.
  void FillLayerTreeByType(platform::TTreeView& Tree, std::uint32_t Mask);
  // The document window's caption: the root's name and the active
  // sublayers' descriptions.
  void UpdateCaption();
  // The kinds of object the active sublayers take (read-only ones left out).
  std::uint32_t ActiveTypeMask();
  // Writes the active sublayers' changes to their layer files. A failure
  // of the line sublayer does not keep the text sublayer from saving; the
  // first failure is raised afterwards.
  void SaveActiveWarstwy();
  // Before the view's document closes: asks about every changed layer
  // whether to save it ("Warstwa X została zmieniona. Zachować?") and saves
  // those the user wants. False when the user cancelled (the document
  // stays) or the plug-in containers refuse (ViewServices().PluginsCanClose);
  // a layer that cannot be written raises, so that the caller keeps the
  // document open rather than lose its changes.
  bool QuerySaveAll();

  // The overlay: the view owns Painter from here and frees the previous one.
  void SetPaintInPaint(std::unique_ptr<TOverlayPainter> Painter);
  TOverlayPainter* OverlayPainter() const { return overlayPainter_; }
  bool OverlayVisible() const;
  void SetOverlayVisible(bool Visible);
  void InvalidateOverlay();

  // The view's own marker is the last of ViewMarkers.
  void ClearLastViewMarker();
  void AddToLastViewMarker(double X, double Y);
  void ShowLastViewMarker();
  // The document window became the active one.
  void MakeMarkersCurrent();
  // A marker-menu command for the marker at Index (out of range: nothing).
  void ViewMarkerCommand(std::int32_t Index, std::int32_t Tag);

  // The document's sheet sections (null: none; a cadastral view makes
  // them). The view owns them.
  TSections* SheetSections() const { return sheetSections_.get(); }
  void SetSheetSections(std::unique_ptr<TSections> Sections);
  // Rereads the sections' local-system file once the running redraw,
  // which reads them, has stopped; false when there are none or the file
  // was not read.
  bool ReloadSheetSections();

  // Shows a measurement in the length window (made on first use, kept by
  // the view): Length, Length corrected at the midpoint P + D/2, |D.X| and
  // |D.Y| (D a segment from P). True when the window was cancelled.
  bool ShowMeasureResult(const TRealPoint& P, const TRealPoint& D, double Length);

  TLinePresets LinePresets;
  TTextPresets TextPresets;
  // The numbered point markers of this view, one per marker.
  std::vector<std::unique_ptr<TViewMarkerI>> ViewMarkers;
  // The scale correction of measured lengths (none: uncorrected; not owned).
  const IScaleCorrection* DistanceParam = nullptr;

  // --- Searches (search.cpp) ---
  // The view's search object (made with the view).
  TSearch& Search() const { return *search_; }
  // The first text under Node whose string equals Pattern exactly, with
  // its sublayer, into Hit (Hit's sublayer none: no such text); the
  // search object's FindTextByPattern.
  void SearchTextPattern(const std::string& Pattern, TWarstwaOgolna& Node, TSearchHit& Hit);
  // Discards the whole undo history (a new manager is made on next use) and
  // tells the main window (kMsgMainFormNotify, wParam 4).
  void ClearUndo();
  // Presses the current command's button again (posts message 1031 to the
  // view) when there is one.
  void RepeatToolButton();
  // Activates the sublayer an activity-menu item names and fills the
  // presets of its kind from the item. Options is the item's set of given
  // parameters: with the catalogue given (0x20000) only that catalogue is
  // looked in; with "WSTAW" given (0x2000) Deferred is kept for the next new
  // element (PendingOperation), else it is posted to the document window at
  // once. A sublayer not found is reported ("... nie została znaleziona")
  // and Deferred is kept. A creation tool at work starts again.
  void FindAndActivatePodwarstwa(std::uint32_t Options, const TActivityRecord& Item,
                                 std::unique_ptr<TDeferredOperation> Deferred);
  // The sublayer at Path (Kind 1: a text sublayer, else a line one); an
  // empty path gives the active one. None when not found.
  TWarstwaOgolna* FindWarstwaByPath(int Kind, const std::string& Path);
  // A deferred operation left for the next new element (owned until it is
  // posted, then the receiver's).
  std::unique_ptr<TDeferredOperation> PendingOperation;

  // --- Rotation, zoom rectangle, outside pointer, undo (rotation.cpp) ---
  // The angle in radians by which the map is turned on screen (0: north up).
  double GetRotation() const;
  // Turns the map to Angle and draws it anew; 0 brings it back north up
  // with the window's centre kept and the window fitted to the control at
  // the present scale. PreviousWindow becomes the window after the turn.
  void SetRotation(double Angle);
  // The rotation tool: a line of two points turns the map by the line's
  // clockwise angle and tells the document window; the tool then ends.
  void CmdRotate();
  static constexpr const char* kRotateHint = "Wprowadź skręcenie";
  // The zoom-rectangle tool as the view's tool: the rectangle becomes the
  // window (and the tool ends).
  void CmdZoomRect();
  // A zoom-rectangle tool with the caller's callbacks; then the main form
  // and the view take the focus.
  void StartZoomRectTool(TKrzyzPointEvent OnPoint, TKrzyzFinishEvent OnFinish);
  // An event of the pointer driven from outside (the digitizer): Buttons
  // (bit 0 is button 1), Code, and the point in map coordinates.
  struct TExternalPointerEvent {
    static constexpr std::uint16_t kMoved = 1;
    static constexpr std::uint16_t kButton = 2;
    static constexpr std::uint16_t kReleased = 3;
    static constexpr std::uint16_t kEnded = 4;
    std::uint16_t Buttons = 0;
    std::uint16_t Code = 0;
    TRealPoint Point;
  };
  // Moves the outside pointer to the event's point and hands the tool a
  // move (kMoved) or, with button 1 down, a click (kButton; without it only
  // a move); other codes only move the picture. The message's result, 0.
  std::intptr_t HandleExternalPointer(TExternalPointerEvent Event);
  // Count steps of the undo manager back or forward, after any redraw has
  // stopped (its thread draws the objects the step changes); then the
  // active block is refreshed and the whole map drawn anew.
  void Undo(std::int32_t Count);
  void Redo(std::int32_t Count);

  // --- Element, layer-tree and settings services (viewservices.cpp) ---
  // The rotation typed in degrees (a test command): an input box ("test")
  // comes back with the text typed until it reads as a number; the angle is
  // then set as it is (the window not re-centred, PreviousWindow kept) and
  // the map drawn anew. Cancelling the box ends the command unchanged.
  void CmdTestRotation();
  static constexpr const char* kTestRotationCaption = "test";
  static constexpr const char* kTestRotationPrompt = "Wprowadz string";
  // A pointing tool whose pick makes the sublayer of the element under the
  // sight the active one of its kind; over empty space nothing changes and
  // the tool waits for another pick.
  void CmdActivateByElement();
  // A test tool: every pick steps the highlight of the element under the
  // sight by one (3 comes back to 0) and draws its sublayer anew; the tool
  // stays for further picks.
  void CmdCycleHighlight();
  // Writes every changed sublayer to its layer file; a failure is raised.
  void SaveAll();
  // The name of the tree's root ("" without a tree).
  std::string GetBaseName() const;
  // Sets the option word of the view's base in the layer store; the store's
  // code (kDBNoBase without a base).
  int SetBaseOptions(std::uint16_t Value);
  // The root's type mask with the ticked bit (0 without a tree).
  std::uint32_t GetTypeMaskEx() const;
  // Runs a visitor (or a search) over the whole tree.
  void WalkWarstwy(TUpdateWarstwa& Updater);
  void WalkWarstwy(TDoSearch& Search);
  // Node is about to be freed: ActiveNode forgets it when it is Node.
  void ForgetActiveWarstwa(const TWarstwaOgolna* Node);
  // The local cursor setting "Priorytet warstwy aktywnej".
  bool ActiveLayerPriority() const;
  // The settings dialog of the view's local configuration, made by the
  // dialog maker the program installs (ViewServices().LocalConfigDialog);
  // true when confirmed, false too when no maker is installed.
  bool ConfigDialog();
  // Hands the data extent to the hook below; nothing is shown.
  void ShowDataExtent();
  // Told the data extent by ShowDataExtent. Base: nothing.
  virtual void DataExtentShown(const TRealRect& R) {}

  // --- Visibility-menu actions (visibility.cpp) ---
  // Runs the actions of a visibility-menu item. Keystroke actions (kind 7)
  // are left out: the item typed them before. When an action loads in a
  // rectangle, the user drags it first with a zoom-rectangle tool that
  // replaces the current one and keeps its own copy of the actions (the
  // menu may be rebuilt meanwhile); the finished rectangle runs them, Escape
  // runs nothing and frees Continuation. Otherwise they run at once.
  void RunVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& Actions,
                            std::unique_ptr<TDeferredOperation> Continuation);
  // The passes over the layer tree, in this order whatever the list's order:
  // the unloads, the loads (kind 3 in Rect, kind 4 in the data extent, kind 5
  // whole), then showing and hiding; each item walks the tree once. Before
  // changed layers are unloaded or loaded over, the user is asked once a run
  // whether to save them ("Potwierdz": Yes saves, No goes on, Cancel ends
  // the run). The first run after a base was attached fits the window to
  // the data. One full redraw at the end when any pass asked for it (or a
  // kind-6 item ran); then Continuation (null: none) is posted to the
  // document window. A cancel in the cancel window or the question, or an
  // error of a walk, ends the run with its exception and posts nothing; what
  // was unloaded or loaded by then stays so and is drawn again when a walk
  // had asked for a full redraw.
  void ApplyVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& Actions, const TRealRect& Rect,
                              std::unique_ptr<TDeferredOperation> Continuation);

  // --- Closed areas (closedarea.cpp) ---
  // The closed area around P: the element nearest along the ray from P
  // towards growing Y among the shown sublayers whose type mask meets Mask
  // (under Node; null: the whole tree), and the chain grown from it with
  // Scope, under a cancel window showing Message after 2 s. Null when no
  // element crosses the ray; otherwise the polygon, whatever its status.
  std::unique_ptr<TPolygon> ClosedAreaAt(const TRealPoint& P, std::uint32_t Mask, TWarstwaOgolna* Node,
                                         std::uint8_t Scope, const std::string& Message);
  // ClosedAreaAt with the view's AreaScope when UseViewScope (else 0); in
  // edit mode with "Pomiar powierzchni - aktywna" set and a Mask of no bit
  // of 0xFFF00, only the active line sublayer is searched.
  std::unique_ptr<TPolygon> FindClosedArea(const TRealPoint& P, std::uint32_t Mask, bool UseViewScope,
                                           const std::string& Message);
  // The outline of the closed area of the line sublayers at P; null when
  // there is none (also for an open or cancelled chain). The caller owns it.
  std::unique_ptr<TRealPointsList> ClosedAreaOutline(const TRealPoint& P, const std::string& Message,
                                                     std::uint8_t Scope);

  // --- Rectangle and polygon markers (markers.cpp) ---
  // This view's two markers (null when the program gave none).
  TViewRectMarker* RectMarker() const;
  TViewPolygonMarker* PolygonMarker() const;

  // --- Measuring (measure.cpp) ---
  void CmdMeasureLength();
  void CmdMeasureDistance();
  // Mode bit 0: parcel boundaries instead of line sublayers; bit 1: the
  // scope from AreaScope instead of 0.
  void CmdPickClosedArea(std::uint8_t Mode);
  void CmdPickClosedArea2() { CmdPickClosedArea(2); }
  // The area tool: a point inside a closed area, its node in the top group.
  std::unique_ptr<TAreaKrzyz> CreateAreaPickTool(std::uint8_t Mode);
  // The area, perimeter and their corrected values of Polygon in the
  // area-result window (kept by the view until it is cancelled); a zero
  // area beeps.
  void ShowAreaResult(const TRealPolygon& Polygon);
  // The windows while they exist (null otherwise).
  TPomiarD* MeasureDialog() const { return measureDialog_.get(); }
  TPowierzchniaD* AreaDialog() const { return areaDialog_.get(); }
  TPowierzchniaD* AreaResultDialog() const { return areaResultDialog_.get(); }

  // --- Point entry, generator and marker commands (pointcmds.cpp) ---
  // The point-entry tool on the active line sublayer.
  void CmdEnterPoint();
  // The closed outline of Points written as lines to the active line
  // sublayer, one undo step "Zapis markera na warstwę".
  void CmdSaveMarkerToLayer(const TRealPointsList& Points);
  // The area of the polygon marker in the area window (nothing without one).
  void CmdAreaResult();
  // Posts PendingOperation to the document window (message 1025) and
  // clears it; nothing without one.
  void PostPendingOperation();
  // One element made from a save record and added to Sublayer (none: the
  // active line sublayer for a record of kind byte 2, else the active text
  // one), as new and changed; no undo, no drawing (the plug-in layer
  // containers hand their elements over this way). EInternalError
  // "TTvView.AddToWarstwa: Brak warstwy aktywnej" without a sublayer,
  // "TTvView.AddToWarstwa: Zły typ" when the sublayer does not take the
  // record's kind.
  void AddToWarstwa(TPodwarstwa* Sublayer, const ObjectSaveRecord& Record);

  // --- Topology building and polyline connection (topocmds.cpp) ---
  // Both work on the active block of this view (nothing without one) and
  // refuse, before their window opens, a block holding an element of a
  // read-only sublayer (ETvError "Blok zawiera elementy z warstwy tylko do
  // odczytu") or of a topographic object ("Blok zawiera elementy należące
  // do obiektów"). Each change is one undo operation "Modyfikacja bloku";
  // the map is redrawn. The windows' values are kept (topocmds.h).
  // "Połącz łamaną": joins close line ends of the block.
  void CmdConnectPolylines();
  // "Topologia": cuts the block's lines at their crossings under the cancel
  // window "Budowa topologii".
  void CmdBuildTopology();

private:
  // The read-only and topographic-object refusals of the active block.
  void CheckBlockForLineWork();

public:
  // --- Node editing (nodeedit.cpp) ---
  // "Wskaż węzeł": after the edit-mode check, the circle pointer whose pick
  // takes the picked element's end nearest to the pick as the node,
  // gathers every element ending there (in edit mode only from the active
  // sublayers) into a node block and nests the node drag in the pointer.
  // Placing the node moves that end of every gathered element, one undo
  // step "Modyfikacja węzła"; a node block above 1024 elements moves only
  // after the question for large blocks, without undo. The pointer stays
  // for further picks.
  void CmdEditNode();

private:
  bool NodePicked(TKrzyz* Tool);
  bool NodeMoved(TKrzyz* Tool);
  // Shows the node block's members again and lets the manager free the
  // block; once per drag (nothing when none is held).
  void ReleaseNodeBlock();
  // The node block of the drag under way; the block manager owns it.
  TMoveNodeBlock* nodeBlock_ = nullptr;

public:
  // --- Element editing commands (elemcmds.cpp) ---
  // Each command either works on the active block of this view (when it
  // has members) or installs a circle pointer whose picks do the work, so
  // that the command stays for further picks until another tool replaces
  // it. Every change is one undo operation, made only when something
  // changes (a pick on nothing leaves undo and redo as they were), and
  // every change of a shown sublayer waits for the redraw thread first.
  // In edit mode the commands work on the active sublayers only and refuse
  // with ETvError "Brak warstwy aktywnej" (when started, and at every pick)
  // while neither is set. Sender: the menu item or toolbar button.

  // Deletes the active block with its members after the question (a
  // toolbar button Sender is released whatever the answer), or installs the
  // delete tool ("Usunięcie"; the element is stamped with the active survey
  // document).
  void CmdDelete(platform::TComponent* Sender);
  // The rectangle tool whose rectangle deletes what meets it (the window
  // search, which leaves read-only sublayers and elements of objects alone;
  // "Usuwanie").
  void CmdDeleteArea();
  // The active block's parameter change, or the tool whose pick shows the
  // element's parameter dialog ("Modyfikacja parametrów").
  void CmdEditParameters(platform::TComponent* Sender);
  // The block position change (nothing yet, see CmdModifyBlockPosition),
  // or the tool whose pick runs the element's edit tool nested in it
  // ("Modyfikacja położenia"); the undo manager stays locked meanwhile.
  void CmdModifyPosition();
  // Moves the active block to the active sublayers after the question
  // (false), or installs the tool that moves picked elements onto the
  // active sublayer of their kind ("Przenoszenie"; true). Without any
  // active sublayer ETvError "Brak warstwy aktywnej", edit mode or not.
  bool CmdMoveToActive();
  // Copies the active block (CopyBlock), or installs the tool that copies
  // picked elements onto the active sublayer of their kind ("Kopiowanie"):
  // InPlace copies at once (not when the same element lies there within
  // 0.01 already), else each click of a nested move tool places one copy.
  void CmdCopyToActive(bool InPlace);
  // The tool whose pick shows the element's information window.
  void CmdInfo();

  bool IsEditMode() const { return (State & kEditMode) != 0; }
  void SetEditMode(bool On);
  bool IsOperatMode() const { return (State & kSurveyMode) != 0; }
  void SetOperatMode(bool On);
  // The block manager's active block belongs to this view and has members.
  bool HasActiveBlock() const;
  // The element of Hit is part of a topographic object (ElementIsFree
  // refuses it); false for layer number 0. EInternalError when no
  // catalogue stands above the sublayer.
  bool ElementBelongsToObject(const TSearchHit& Hit);
  // The common pick of delete, edit parameters and modify position: the
  // edit-mode check, a subset search (lines and texts; the active
  // sublayers only in edit mode) at the tool's point with its sight as the
  // tolerance. A read-only sublayer is reported ("Warstwa tylko do
  // odczytu") and the hit's sublayer becomes none. The caller clears Hit.
  void PickEditableElement(TKrzyz* Tool, TSearchHit& Hit);
  // The number of the active survey document (0: none).
  std::int32_t ActiveOperat();
  // Remembers Button as the current command's button and binds it to the
  // current tool.
  void SetToolButton(platform::TComponent* Button);

  // --- Block commands the element commands reach (elemcmds.cpp) ---
  // ETvError when an active sublayer the active block's members need is
  // missing (nothing without an active block).
  void CheckActiveLayersForBlock();
  // ETvError "Blok zawiera elementy z warstwy tylko do odczytu" when the
  // active block holds an element of a read-only sublayer (the position and
  // parameter changes refuse it, as "Topologia" and "Połącz łamaną" do).
  void CheckBlockWritable();
  // The active block's parameters dialog, the undo manager locked while it
  // runs.
  void ChangeBlockParameters();
  // InPlace: the active block copied onto the active sublayers after the
  // question. Otherwise the block move tool ("Kopiowanie bloku") places a
  // copy, shifted by the drag, at every click; each copy is one undo step.
  void CopyBlock(bool InPlace);
  // After the question for large blocks, the block change tool ("Modyfikacja
  // położenia bloku"); the undo manager stays locked while it lives and its
  // changes become one undo step when it ends.
  void CmdModifyBlockPosition();

  // --- Filling and emptying the active block (blockcmds.cpp) ---
  // The commands work on the active block, which must belong to this view
  // (ETvError "Brak aktywnego bloku" otherwise). The adding commands (not
  // the removing ones) make the edit-mode check when started and at every
  // pick, and search only the active sublayers in edit mode. A search the
  // user cancels keeps what it added and the block is still shown.
  // "Wskaż element który zostanie dodany do bloku": each pick adds the
  // nearest element that is not yet a member.
  void CmdAddToBlock();
  // "Wskaż obszar": every element meeting the rectangle joins.
  void CmdAddRectToBlock();
  // The boundary elements of the closed area around each pick (Scope 0 the
  // element's sublayer, 1 its layer, 2 the whole tree); an open boundary
  // adds nothing.
  void CmdAddAreaToBlock(std::uint8_t Scope);
  // The elements with an end inside the polygon marker; ETvError "Brak
  // markera typu wielokąt" without one.
  void CmdAddPolygonToBlock();
  // The elements the block filter passes (its window cancelled: nothing,
  // silently).
  void CmdAddLayerToBlock();
  // The elements of the active topographic object (nothing without one).
  void CmdAddObjectToBlock();
  // "Wskaż element który zostanie usunięty z bloku": each pick removes the
  // nearest member; the tool ends with the last member.
  void CmdRemoveFromBlock();
  // "Wskaż obszar": the members meeting the rectangle leave.
  void CmdRemoveRectFromBlock();
  // The members forming the closed area around each pick.
  void CmdRemoveAreaFromBlock();
  // The members with an end inside the polygon marker; ETvError "Brak
  // markera typu wielokąt" without one.
  void CmdRemovePolygonFromBlock();
  // The members the block filter passes.
  void CmdRemoveFilteredFromBlock();
  // The members that are elements of the active topographic object.
  void CmdRemoveObjectFromBlock();
  // "Wskaż punkt charakterystyczny bloku": a segment whose end becomes
  // reference point 1 of the active block and whose start reference point 2.
  void CmdBlockReferencePoint();
  // The active block's members in member order; nothing without an active
  // block.
  std::optional<std::vector<TEGraphObj*>> ActiveBlockMembers() const;
  // The active survey document in survey-document mode, else -1: the stamp
  // of the block operations.
  std::int32_t BlockStamp();

private:
  // The active block when it belongs to this view; ETvError "Brak
  // aktywnego bloku" otherwise.
  TBlock& ActiveBlockOfView() const;
  // The view's search reset, restricted to the active sublayers in edit
  // mode, running Search; a cancel keeps what was added.
  void RunBlockSearch(std::unique_ptr<TDoSearch> Search);
  bool AddPicked(TKrzyz* Tool);
  bool AddRect(TKrzyz* Tool);
  bool AddArea(TKrzyz* Tool);
  bool RemovePicked(TKrzyz* Tool);
  bool RemoveRect(TKrzyz* Tool);
  bool RemoveArea(TKrzyz* Tool);
  bool ReferencePointsEntered(TKrzyz* Tool);
  // The polygon marker's polygon; ETvError "Brak markera typu wielokąt"
  // without one.
  const TRealPolygon& MarkerPolygon() const;
  bool CopyPlaced(TKrzyz* Tool);

public:
  // Block is about to be freed: the current tool ends first when it is a
  // block move or change tool working on it.
  void BlockGoing(const TBlock& Block);

  // The edit-mode check: ETvError "Brak warstwy aktywnej".
  void CheckEditMode();
  // The picks of the commands' tools.
  bool DeletePicked(TKrzyz* Tool);
  bool DeleteArea(TKrzyz* Tool);
  bool EditPicked(TKrzyz* Tool);
  bool ModifyPicked(TKrzyz* Tool);
  bool MovePicked(TKrzyz* Tool);
  bool CopyPicked(TKrzyz* Tool);
  bool InfoPicked(TKrzyz* Tool);
  // A copy of Element onto the active sublayer of its kind, stamped,
  // recorded ("Kopiowanie") and drawn.
  void CopyElementToActive(const TEGraphObj& Element);
  // A circle pointer with Hint and Pick installed as the current tool.
  void InstallPicker(const char* Hint, bool (TTvView::*Pick)(TKrzyz*), std::uint32_t Option);
  // The same after the edit-mode check, its option the edit mode (the
  // picks of delete, parameters and position).
  void InstallEditPicker(const char* Hint, bool (TTvView::*Pick)(TKrzyz*));

  void PostActiveChanged();
  // The overlay painter; PaintItems owns it.
  TOverlayPainter* overlayPainter_ = nullptr;
  // The measuring windows: lengths and distances, the area command's, the
  // polygon marker's area result.
  std::unique_ptr<TPomiarD> measureDialog_;
  std::unique_ptr<TSections> sheetSections_;
  std::unique_ptr<TPowierzchniaD> areaDialog_;
  std::unique_ptr<TPowierzchniaD> areaResultDialog_;
  // The steps and ends of the measuring tools (measure.cpp).
  bool LengthStep(TKrzyz* Tool);
  void LengthFinish(TKrzyz* Tool);
  bool DistanceStep(TKrzyz* Tool);
  void DistanceFinish(TKrzyz* Tool);
  bool AreaStep(TKrzyz* Tool);
  void AreaFinish(TKrzyz* Tool);
  // The cursor setting of decimals for the measuring windows.
  std::int32_t MeasureDecimals() const;
  std::unique_ptr<TSearch> search_;
};
