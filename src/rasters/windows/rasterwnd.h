// The raster window "Rastry" of one cadastral view (TRasterWnd): the rasters
// of the view's raster group in a grid ("Tytuł", "Widoczność",
// "Wyświetlanie", "Kolor", "Edytowany") and every raster command on
// buttons: adding a raster file or catalogue rasters by a point or an area
// picked on the map, removing, visibility, display mode, colours and the
// true-colour effects, information, zooming to the raster, refreshing the
// map; on the second row (OpenEdit) creating rasters from graphic files and
// from terrain descriptions, the description, saving (with the catalogue
// "rastry.cnf" kept up to date), generalization, rotations, export and the
// buttons of the map commands of fitting, cutting and painting (which
// follow the command mask and do nothing so far). Ctrl+1 to Ctrl+9 press
// the first nine buttons whichever control has the focus. The selected
// raster's command mask disables what its kind does not offer.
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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/controls/controls_grids.h"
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
  // The map commands: here they do nothing yet.
  void FitClick();
  void AfiFitBtnClick();
  void MoveFitBtnClick();
  void OrtoFitClick();
  void CutBtnClick();
  void DrawBtnClick();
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
  // The fit menu of Fit, with AfiFitBtn and MoveFitBtn.
  TMyMenu* FitMenu = nullptr;

protected:
  // Redraws the map when a command changed it and tells Closed; the window
  // hides.
  void DoClose(platform::TCloseAction& Action) override;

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

  TRasters& group_;
  std::string rasterDir_;
  TRasterWndHooks hooks_;
  // Alive while the window is: the picking tools' callbacks check it.
  std::shared_ptr<TRasterWnd*> self_ = std::make_shared<TRasterWnd*>(this);
};
