// The raster window "Rastry" of one cadastral view (TRasterWnd): the rasters
// of the view's raster group in a grid ("Tytuł", "Widoczność",
// "Wyświetlanie", "Kolor", "Edytowany") and every raster command on
// buttons: adding a raster file or catalogue rasters by a point or an area
// picked on the map, removing, visibility, display mode, colours and the
// true-colour effects, information, zooming to the raster, refreshing the
// map; on the second row (OpenEdit) creating rasters from graphic files and
// from terrain descriptions, the description, saving (with the catalogue
// "rastry.cnf" kept up to date), generalization, rotations, export and the
// map commands of fitting, cutting and painting. Ctrl+1 to Ctrl+9 press
// the first nine buttons whichever control has the focus. The selected
// raster's command mask disables what its kind does not offer.
//
// The map commands hide the window and let the user point on the map with
// a tool of the view: the corner fit (the four sheet corners picked on the
// raster), the points fits (the fit points of the list picked on the
// raster, or new ones added by pointing on the map), the precision fit (the
// corners, then every crossing of the sheet's grid, row by row from the
// top, each predicted and centred in the view with the group's marker),
// the cut by a rectangle pointed or typed and the choice of the area to
// paint. While a fit's tool runs the fitting flag is set (the main form
// keeps its "Raster" button disabled then); however the tool ends, the
// window shows again, the flag is cleared and the view's right-click hook
// goes.
//
// Commands that change what the map shows set the map-changed flag instead
// of redrawing; "Odśwież" redraws and clears it, closing the window redraws
// when it is still set. Commands that change a raster stop the view's
// redraw first. The window stays on top, except while a command runs (the
// windows and message boxes it shows lie above it). While the user picks on
// the map the window is hidden; it shows again on every way the picking
// ends.
//
// GUI thread only. The window refers to the raster group, which outlives it
// (the view's raster part frees the window before the group), and looks the
// rasters up in the group at every command. The window owns its controls
// and menus; whoever made it owns it (the view's raster part) and hears of
// its closing through TRasterWndHooks::Closed, after which the window is
// hidden and may be freed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/controls/controls_grids.h"
#include "foundation/geometry/intpoint.h"
#include "platform/gui/forms/forms.h"
#include "view/fit/pointsfit.h"

struct TConfig;
class TMyMenu;
class TRasterBase;
struct TRasterConfig;
class TRasters;
namespace platform {
class TPanel;
class TSpeedButton;
}  // namespace platform

inline constexpr char kRasterWndCaption[] = "Rastry";

// The message the window posts itself when the tool that adds fit points
// on the map ends: the points window opens again (WM_USER + 30).
inline constexpr std::uint32_t kMsgResumePointsFit = 1054;

// The tools of the view the map commands run.
enum class TMapTool {
  Point,      // one point (the view's pointing tool)
  SnapPoint,  // one snapped point (the view's snapping tool)
  Rect,       // a rectangle of two corners
};

// What a map tool picked: its point, or its rectangle (X along Left and
// Right, Y along Top and Bottom).
struct TMapPick {
  TRealPoint Point;
  TRealRect Rect;
};

// The folder a raster file was last added from, kept for the program run
// (empty at start).
std::string& LastRasterFolder();

// What the window asks of its view and of the main form; an empty function
// does nothing (a picking starter: nothing is picked).
struct TRasterWndHooks {
  // A full redraw of the view's map (nothing while the view goes).
  std::function<void()> Redraw;
  // The view's running redraw stopped and waited for, before a raster
  // changes.
  std::function<void()> StopRedraw;
  // The drawing of the raster group queued on the view.
  std::function<void()> QueueGroupDraw;
  // The main form's layer panel refreshed.
  std::function<void()> UpdateLayersControl;
  // The view shows Rect and centres its scroll bars.
  std::function<void(const TRealRect& Rect)> ZoomTo;
  // The view's point tool with Prompt: OnPoint takes the point picked, OnEnd
  // runs when the user ends the tool without one. False when no tool could
  // be started.
  std::function<bool(const std::string& Prompt, std::function<void(const TRealPoint&)> OnPoint,
                     std::function<void()> OnEnd)>
      PickPoint;
  // The view's rectangle tool, likewise, with the rectangle picked.
  std::function<bool(const std::string& Prompt, std::function<void(const TRealRect&)> OnRect,
                     std::function<void()> OnEnd)>
      PickRect;
  // The view's current tool reset to its default.
  std::function<void()> ResetTool;
  // The map commands' tool: Kind with Prompt as its hint. OnPick takes each
  // pick and answers true to end the tool, false to keep it for the next;
  // OnEnd runs once when the tool ends, however it ends (OnPick's true, the
  // view resetting or replacing it, a right click or its snapping window
  // ending it). False, and neither runs, when no tool started.
  std::function<bool(TMapTool Kind, const std::string& Prompt, std::function<bool(const TMapPick&)> OnPick,
                     std::function<void()> OnEnd)>
      StartMapTool;
  // The running tool's hint.
  std::function<void(const std::string& Hint)> SetToolHint;
  // The view's right-click hook: OnRightClick runs instead of the view's
  // popup when a right click would end the tool; empty clears it.
  std::function<void(std::function<void()> OnRightClick)> SetRightClick;
  // The program's sound signal of a point taken.
  std::function<void()> Signal;
  // The fitting flag changed: the main form updates its controls.
  std::function<void()> FittingChanged;
  // The dialog of window coordinates for an area (the four edits "0"; the
  // point numbers of the view's parcels base when it has one). False when
  // it closed without an area.
  std::function<bool(TRealRect& Area)> AskArea;
  // The default colour of new rasters (the settings' "Kolor rastrów").
  std::function<std::uint32_t()> DefaultColour;
  // The settings record the old rasters made here read (null: the
  // defaults); the view's, which outlives the window.
  const TConfig* Settings = nullptr;
  // The window has closed: the view forgets it (it is hidden and may be
  // freed once the events in progress have returned).
  std::function<void()> Closed;
};

// The raster grid: the string grid with column 3 of two-colour rasters
// painted in the raster's colour.
class TRasterGrid : public platform::TStringGrid {
public:
  // The colour of a row's colour cell; false: the row shows its text.
  std::function<bool(int Row, std::uint32_t& Colour)> RowColour;

protected:
  void GetCellLook(int Col, int Row, bool Selected, bool Focused, platform::TGridCellLook& Look) override;
};

class TRasterWnd : public platform::TForm {
public:
  static constexpr int kHelpContext = 60;
  // The grid's columns.
  static constexpr int kColTitle = 0;
  static constexpr int kColVisible = 1;
  static constexpr int kColDisplay = 2;
  static constexpr int kColColour = 3;
  static constexpr int kColEdited = 4;
  // The height of one button row of the panel.
  static constexpr int kButtonRowHeight = 30;

  // Group: the view's raster group (not owned, outlives the window);
  // RasterDir: the set's raster folder, ending with a separator.
  TRasterWnd(TRasters& Group, std::string RasterDir, TRasterWndHooks Hooks);
  // Redraws the map when MapChanged is still set (its owner clears it when
  // the document goes).
  ~TRasterWnd() override;

  // The grid anew from the group's rasters (one empty row without any);
  // the selection stays on its row when it still exists.
  void FillGrid();
  // Row's texts from Raster.
  void CellText(int Row, TRasterBase& Raster);
  // The group is about to remove Raster: a running map command on it ends.
  // Always true.
  bool ForgetRaster(TRasterBase& Raster);
  // Loads the file through the group, selects its row and queues the
  // group's drawing; nothing more when it cannot be loaded (the loader
  // said why).
  void AddRasterFile(const std::string& FileName);
  // The catalogue rasters at Point (bounds included): none is told, one is
  // loaded, among several the user chooses.
  void AddByPoint(const TRealPoint& Point);
  // The catalogue rasters overlapping Area.
  void AddByArea(const TRealRect& Area);
  // After Raster was saved: its catalogue line replaced (the file rewritten)
  // or appended. Nothing without a catalogue. EInOutError when the file
  // cannot be written (the old file stays then; the entries in memory hold
  // the new extent already).
  void UpdateCatalogue(TRasterBase& Raster);

  // The selected raster (null: the group holds none).
  TRasterBase* Selected() const;
  // The buttons enabled from the command mask of the raster of Row.
  void ApplyCommandMask(int Row);

  // The buttons' handlers.
  void AddClick();
  void AddByMouseClick();
  void AddByWndClick();
  void DeleteClick();
  void VisibleClick();
  void ShowRasterClick();
  void ColorClick();
  void EffectsBtnClick(int Tag);
  void InfoClick();
  void ViewClick();
  void RefreshClick();
  void OpenEditClick();
  void HelpBtnClick();
  void CreateRasterClick();
  void CreateDescrRasterClick();
  void SaveClick();
  void ChangeDescrClick();
  void GenerClick();
  void RotateClick();
  void RotateBtnClick(int Tag);
  void SavePictureClick();
  // The map commands' menus and commands.
  void FitClick();
  void OrtoFitClick();
  void CutBtnClick();
  void SimpleFitBtnClick();
  void PointsFitBtnClick();
  void AfiFitBtnClick();
  void OrtoFitBtnClick();
  void OrtoSimpleFitBtnClick();
  void MoveFitBtnClick();
  void PrecisionFitBtnClick();
  void CutByCrossClick();
  void CutByWndClick();
  void DrawBtnClick();

  // --- The map commands' steps ---
  // The pixel (column, row) of the map point P on Raster from its map
  // rectangle and size; (0, 0) for a raster without pixels.
  static TPoint WorldToRasterPixel(TRasterBase& Raster, const TRealPoint& P);
  // The prompts of the corners 1 (lower left) to 4 (lower right).
  static const char* CornerPrompt(int Corner);
  // The prompt of fit point Index of the list.
  std::string PromptFitPoint(int Index) const;
  // The corner fit: its fit window, then the corners picked.
  void StartFitPicking();
  bool CornerPicked(const TMapPick& Pick);
  void CornersRightClick();
  // The points fit of FitKind on Target: the points window and its result.
  void RunPointsFit();
  bool FitPointPicked(const TMapPick& Pick);
  void PointsRightClick();
  bool NewPointPicked(const TMapPick& Pick);
  void AddPointsFinished();
  // Message 1054: the points window again after adding points.
  void WMResumePointsFit();
  // The precision fit: the counts, the fit window, the corners and the walk.
  void StartPrecisionFit();
  bool PrecisionPointPicked(const TMapPick& Pick);
  // The next grid point predicted from the corners, marked and centred.
  void PredictGridPoint();
  void AskAbortFit();
  // Target cut to Area (map X along Left and Right).
  void CutRaster(const TRealRect& Area);
  bool CutPicked(const TMapPick& Pick);
  bool DrawRectPicked(const TMapPick& Pick);
  // A tool of the window ended.
  void PickToolFinished();
  // The mean of the four corner angles of Corners, each below -pi/2 taken
  // 2 pi higher (radians).
  static double MeanCornerAngle(const std::array<TPoint, 4>& Corners);
  // Ctrl with 1 to 9 presses Add to View; other keys pass on.
  void FormKeyDown(std::uint16_t& Key, platform::TShiftState Shift);

  // A command changed what the map shows; cleared by "Odśwież".
  bool MapChanged = false;
  // A fit runs on the map (the main form asks it).
  bool Fitting = false;
  // The raster a running map command works on (null: none).
  TRasterBase* Target = nullptr;
  // The map commands' state: current corner, picked corners, fit points,
  // grid position and fit kind.
  std::int32_t CurrentCorner = 0;
  std::int32_t PickedCorners = 0;
  TPointFitList FitPoints;
  std::int32_t GridRow = 0;
  std::int32_t GridCol = 0;
  std::uint8_t FitKind = 0;

  platform::TPanel* Panel = nullptr;
  platform::TSpeedButton* Add = nullptr;
  platform::TSpeedButton* AddByMouse = nullptr;
  platform::TSpeedButton* AddByWnd = nullptr;
  platform::TSpeedButton* Delete = nullptr;
  platform::TSpeedButton* Visible = nullptr;
  platform::TSpeedButton* ShowRaster = nullptr;
  platform::TSpeedButton* Color = nullptr;
  platform::TSpeedButton* Info = nullptr;
  platform::TSpeedButton* View = nullptr;
  platform::TSpeedButton* Refresh = nullptr;
  platform::TSpeedButton* OpenEdit = nullptr;
  platform::TSpeedButton* HelpBtn = nullptr;
  platform::TSpeedButton* CreateRaster = nullptr;
  platform::TSpeedButton* CreateDescrRaster = nullptr;
  platform::TSpeedButton* Save = nullptr;
  platform::TSpeedButton* ChangeDescr = nullptr;
  platform::TSpeedButton* Gener = nullptr;
  platform::TSpeedButton* Rotate = nullptr;
  platform::TSpeedButton* SavePicture = nullptr;
  platform::TSpeedButton* Fit = nullptr;
  platform::TSpeedButton* AfiFitBtn = nullptr;
  platform::TSpeedButton* MoveFitBtn = nullptr;
  platform::TSpeedButton* OrtoFit = nullptr;
  platform::TSpeedButton* CutBtn = nullptr;
  platform::TSpeedButton* DrawBtn = nullptr;
  TRasterGrid* Viewer = nullptr;
  // The floating panels of Rotate ("Obrót o 90 stopni" Tag 1 to "Odbicie
  // lustrzane" Tag 4) and of Color for true-colour rasters ("Jasność" Tag 0
  // to "Przywróć pierwotne kolory" Tag 3).
  TMyMenu* RotateMenu = nullptr;
  TMyMenu* ColorMenu = nullptr;
  // The fit menu of Fit, the orthophoto fit menu of OrtoFit and the cut
  // menu of CutBtn.
  TMyMenu* FitMenu = nullptr;
  TMyMenu* OrtoFitMenu = nullptr;
  TMyMenu* CutMenu = nullptr;
  platform::TSpeedButton* SimpleFitBtn = nullptr;
  platform::TSpeedButton* PointsFitBtn = nullptr;
  platform::TSpeedButton* PrecisionFitBtn = nullptr;
  platform::TSpeedButton* OrtoFitBtn = nullptr;
  platform::TSpeedButton* OrtoSimpleFitBtn = nullptr;
  platform::TSpeedButton* CutByCross = nullptr;
  platform::TSpeedButton* CutByWnd = nullptr;

protected:
  // Redraws the map when a command changed it and tells Closed; the window
  // hides.
  void DoClose(platform::TCloseAction& Action) override;
  // Message 1054.
  std::intptr_t HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) override;

private:
  // A picking hook of TRasterWndHooks.
  template <class TPicked>
  using TPickStarter =
      std::function<bool(const std::string& Prompt, std::function<void(const TPicked&)> OnPicked,
                         std::function<void()> OnEnd)>;
  // Hides the window while the user picks with Start's tool (nothing
  // without a catalogue); Take gets what was picked. The window shows
  // again however the picking ends.
  template <class TPicked>
  void PickOnMap(const TPickStarter<TPicked>& Start, const char* Prompt, void (TRasterWnd::*Take)(const TPicked&));
  // The effects menu of a true-colour raster at Color.
  void ShowColorMenu();
  // Several catalogue entries at a point: the user chooses one in
  // "Odnalezione rastry" (entries whose header cannot be read are not
  // listed); false when none was chosen.
  bool ChooseCatalogueRaster(const std::vector<const TRasterConfig*>& Entries, std::string& Path);
  // The map's redraw, the flag cleared.
  void Redraw();
  void UpdateLayers();
  void StopRedraw();
  // A new raster added to the group, its row selected, the map changed.
  void AddNewRaster(std::unique_ptr<TRasterBase> Raster);
  // Row's texts rewritten from its raster.
  void ShowRow(int Row);
  std::uint32_t DefaultColour() const;
  // The points fit of Kind on the selected raster.
  void PointsFit(std::uint8_t Kind);
  // The window hides while the view runs Kind's tool: OnPick takes the
  // picks, OnEnd runs when the tool ends (only for the tool started last).
  // Fit: the fitting flag is set and RightClick becomes the view's
  // right-click hook. False (the window shown again) when no tool started.
  bool RunMapTool(TMapTool Kind, const std::string& Prompt, bool (TRasterWnd::*OnPick)(const TMapPick&),
                  void (TRasterWnd::*OnEnd)(), void (TRasterWnd::*RightClick)());
  void SetFitting(bool Value);
  void SetHint(const std::string& Hint);
  void ResetTool();
  void Signal();
  // The fitting tool's end common to all: the hook cleared, the window
  // shown, the flag cleared.
  void EndFitTool();
  // The points window of FitKind opened modally over the list; its result,
  // and with "Wpasuj" the fit done. Row: the row selected at the start (0:
  // the window's own choice); AddPoints: "Dodaj punkty przez wskazanie"
  // offered.
  int ShowPointsWindow(int Row, bool AddPoints, int& SelectedIndex);
  // After a fit of Raster that changed it.
  void FitDone(TRasterBase& Raster);
  // The corner just picked at Pixel: stored, marked, the next corner.
  void StoreCorner(const TPoint& Pixel);
  // The corner dialog; Fit: "Wpasuj" shown (enabled with all corners).
  // Its result.
  int AskCorner(bool Fit);
  // The grid row of Raster in the list (0: not listed).
  int RowOf(const TRasterBase& Raster) const;
  // The marker of the precision walk hidden and the map redrawn.
  void HideMarker();

  TRasters& group_;
  std::string rasterDir_;
  TRasterWndHooks hooks_;
  // The raster of the last points fit, compared only (null: none, or it
  // went).
  const TRasterBase* lastPointsRaster_ = nullptr;
  // The raster whose points window reopens when message 1054 arrives.
  TRasterBase* resumeRaster_ = nullptr;
  // The number of the tool started last; a tool's end counts only when it
  // is that one's.
  std::uint32_t toolSerial_ = 0;
  bool toolRunning_ = false;
  // The precision walk showed the group's marker.
  bool markerShown_ = false;
  // Alive while the window is: the picking tools' callbacks check it.
  std::shared_ptr<TRasterWnd*> self_ = std::make_shared<TRasterWnd*>(this);
};
