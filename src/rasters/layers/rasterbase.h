// The raster layer base: the node of the layer tree every raster kind
// descends from (the old two-colour raster and the tiled rasters). It holds
// what the kinds share: the file name, visibility, fast display, the colour
// of the set pixels of two-colour images, the changed flag, the fit data of
// the fit reports, the raster-window commands the kind does not offer, the
// seventeen raster operations the raster window calls, the generic layer
// operations as a raster answers them, and DrawMonoRaster, the painting of a
// one-bit image under the vector map at any scale, turned and mirrored.
//
// Threads: a raster is built, changed and freed on the GUI thread; the
// view's redraw thread only draws it (Draw, DrawMonoRaster) and reads its
// visibility and colour. DrawMonoRaster holds the platform canvas's lock for
// its whole run.
//
// Ownership: the raster group (its Owner, which implements TRasterGroupI)
// owns its rasters; a raster owns its strings and fit data; the settings
// record belongs to the document window that made the raster and outlives
// it.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/geometry/intpoint.h"
#include "foundation/geometry/realgeom.h"
#include "layers/tree/layernode.h"
#include "rasters/fit/fitdata.h"
#include "view/fit/pointsfit.h"

struct TConfig;
class TOrtoLandDescr;
class TRealCanvas;
class TRasterBase;

// A map rectangle in the header's order: Y1, X1 the south-west corner
// (easting, northing), Y2, X2 the north-east one.
struct TMapRect {
  double Y1 = 0.0;
  double X1 = 0.0;
  double Y2 = 0.0;
  double X2 = 0.0;
};

// The raster-window commands, one bit each of a raster's disabled commands
// (the window enables each button while its bit is clear).
enum TRasterCommand : std::uint16_t {
  rcShowRaster = 0x0001,   // "ShowRaster": show the raster
  rcColor = 0x0002,        // "Color": colour
  rcRotate = 0x0004,       // "Rotate": rotations and mirror
  rcSavePicture = 0x0008,  // "SavePicture": export to a graphic file
  rcFit = 0x0010,          // "Fit": the fit menu
  rcAfiFit = 0x0020,       // "AfiFitBtn": affine fit
  rcMoveFit = 0x0040,      // "MoveFitBtn": shift fit
  rcOrtoFit = 0x0080,      // "OrtoFit": orthophoto fits
  rcCut = 0x0100,          // "CutBtn": cut
  rcDraw = 0x0200,         // "DrawBtn": fragment painting
};
// What each kind does not offer: the old-format raster neither the affine,
// shift and orthophoto fits nor cutting and painting; the tiled raster and
// its two-colour, 256-colour and true-colour kinds only not "show"; the
// descriptive raster none of show, rotate, export, fits, cut and painting.
inline constexpr std::uint16_t kDisabledOldRaster = rcAfiFit | rcMoveFit | rcOrtoFit | rcCut | rcDraw;
inline constexpr std::uint16_t kDisabledTiledRaster = rcShowRaster;
inline constexpr std::uint16_t kDisabledDescriptiveRaster =
    rcShowRaster | rcRotate | rcSavePicture | rcFit | rcOrtoFit | rcCut | rcDraw;

// The type mask bit of rasters (the layer panel's "Raster" page and the
// visibility menus' kind 7 follow it).
inline constexpr std::uint32_t kMaskRaster = 0x20000;

// What a raster asks of the group that owns it (the raster group of a view).
class TRasterGroupI {
public:
  virtual ~TRasterGroupI() = default;
  // The removal of Raster is confirmed: the raster window drops it, the view
  // forgets it as the active layer, the group frees it and refreshes. Raster
  // is gone when this returns.
  virtual void RemoveRaster(TRasterBase& Raster) = 0;
};

// The description window of a raster ("Modyfikacja opisu"), shown modally.
// GUI thread. The raster windows' library installs it; until then none is
// installed and the description is never changed (as a Cancel).
class TRasterDescriptionWindowI {
public:
  virtual ~TRasterDescriptionWindowI() = default;
  // True when the user confirmed a changed description.
  virtual bool Edit(TRasterBase& Raster) = 0;
};
// Installs Window (not owned; null: none) for the whole program.
void SetRasterDescriptionWindow(TRasterDescriptionWindowI* Window);

// A one-bit work bitmap: rows of RowBytes bytes, most significant bit first,
// a set bit a painted pixel.
struct TMonoBitmap {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t RowBytes = 0;
  std::vector<std::uint8_t> Bits;
  // Zeroed, rows padded to 32 bits.
  TMonoBitmap(std::int32_t W, std::int32_t H);
};

// Sets the bit of pixel (X, Y) and answers true; false and nothing changed
// when the pixel lies outside the bitmap.
bool SetMonoPixel(TMonoBitmap& Bitmap, std::int64_t X, std::int64_t Y);

// The neighbour a turned pixel also fills, from the fractional part F of its
// turned coordinate: -1 when F < -0.8 or 0 <= F < 0.2, +1 when -0.2 < F < 0
// or F > 0.8, else 0; negated when Negate. Thin lines stay closed so.
int EdgeNeighbourOffset(bool Negate, double F);

class TRasterBase : public TWarstwaOgolna {
public:
  // Visible, fast display, unchanged; Settings is the record of the document
  // window the raster is made for (null: the defaults).
  TRasterBase(std::string FileName, std::uint32_t Colour, const TConfig* Settings);
  ~TRasterBase() override;

  // --- The generic layer operations ---
  bool IsVisible() const override;
  // When the value changes and the raster has an owner, the owner hears of
  // its child's new visibility and refills its window's list.
  void SetVisible(bool B) override;
  // True.
  bool IsLoaded() const override;
  std::uint32_t GetColor() const override;
  // A child of Parent captioned with the node's caption, carrying the raster.
  platform::TTreeNode* AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) override;
  // The raster page with the colour swatch.
  void ShowInfo(TLayerInfo& Panel) override;
  // The raster kind bit, kMaskRaster.
  std::uint32_t GetTypeMask() override;
  // Asks "Usuwany raster: <name> nie został zapisany. Usunąć ?" when the
  // raster is changed; confirmed (or unchanged), the owning group removes
  // and frees it. Nothing without a raster group as owner.
  void Unload() override;
  // The node's caption.
  std::string GetSortName() const override;
  // Colour := "Kolor rastrów" of the settings; the owner refills its list;
  // true when the colour changed.
  bool RestoreOriginal() override;
  // Colour := C; the owner refills its list; true when the colour changed.
  bool SetColor(std::uint32_t C) override;
  // A raster takes neither: raise ENotImplemented.
  void SetVisibleAll(bool B) override;
  void AddObject(TEGraphObj* Obj) override;

  // --- The raster operations, in the raster window's order ---
  // Those not described raise ENotImplemented "<kind>.<operation>" here;
  // the raster window keeps them from being called through the disabled
  // commands.
  // The stored rectangle, normalised.
  virtual TRealRect GetStoredRect();
  virtual std::string GetName();
  // Asks a file name and writes the raster; true when written.
  virtual bool SaveAs();
  // The description window; on OK changed := true and true, else false.
  virtual bool EditDescription();
  // The kind's colour window; false here.
  virtual bool ChangeColors();
  // Builds the reduced levels (Param 0: the kind asks its parameter); false
  // when cancelled.
  virtual bool Generalize(float Param);
  virtual void Rotate90();
  virtual void Rotate180();
  virtual void Rotate270();
  virtual void Mirror();
  virtual void ExportToGraphicFile();
  virtual bool FitByCorners();
  // Terrain: the heights of an orthophoto fit (not owned; none for the
  // other fits).
  virtual bool FitByPoints(const TPointFitList& Points, std::uint8_t Option, TOrtoLandDescr* Terrain);
  // The mean error of the fit of Points.
  virtual double ApplyFit(const TPointFitList& Points, std::uint8_t Option);
  virtual bool PrecisionFit();
  virtual bool Cut(const TMapRect& Area);
  virtual bool EditFragment(const TMapRect& Area);

  // The kind's class name for the errors of its operations.
  virtual std::string KindName() const;

  // --- Not virtual ---
  // Whether the raster window offers Command (a TRasterCommand bit).
  bool Offers(std::uint16_t Command) const { return (DisabledCommands & Command) == 0; }
  // The settings the raster reads ("Kolor rastrów", "Punktowy wydruk rastra",
  // the budgets ...); the defaults when it was made without any.
  const TConfig& Settings() const;

  // Paints a one-bit image (Bits: rows of RowBytes bytes, row 0 the part's
  // top row; RowBytes even) of the inclusive pixel bounds Part, whose top
  // left pixel lies at Origin + ((H - Part.Top) / ScaleX, Part.Left / ScaleY)
  // (H the client height), in the colour, on the canvas: in one transfer
  // that leaves clear pixels unchanged, mirrored with the output; on a turned
  // view every set pixel turned onto a work bitmap of the client size with
  // its edge neighbours; pixel by pixel on a printer with "Punktowy wydruk
  // rastra" or when the transfer fails. Redraw thread; holds the canvas lock
  // throughout; EAbortDraw when the canvas is aborted (polled per row of the
  // turned path). EInternalError when Bits is too short for Part.
  void DrawMonoRaster(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Bits,
                      std::int32_t RowBytes, const TRect& Part);

  // --- Fields ---
  // Fit points of the last corner or point fit (fit point k is
  // FitPoints[k - 1]) and the squares of the last precision fit.
  std::vector<TRasterFitPoint> FitPoints;
  std::vector<TPrecisionSquare> Squares;
  std::int32_t SquareCount = 0;
  // Smallest x, smallest y, largest x, largest y of the precision grid.
  std::array<std::int32_t, 4> GridBox{};
  // The fit report: empty until the first report, then a temporary "Ras"
  // name kept for the raster's lifetime.
  std::string ReportFile;
  std::string FileName;
  // "szybkie" / "precyzyjne" of the raster window.
  bool FastDisplay = true;
  bool Changed = false;
  // Pixels picked for the corner fit, corners 1 to 4.
  std::array<TPoint, 4> CornerPixels{};
  TPrecisionGrid Grid;
  std::uint16_t DisabledCommands = 0;

protected:
  // The colour of a two-colour raster chosen in the full colour dialog,
  // starting from the current one; false when cancelled.
  bool PickColorInDialog();
  [[noreturn]] void NotImplemented(const char* Operation) const;
  // After the raster was saved as RasterPath: the report of its last fit
  // (ReportFile, when that file exists) is moved to RasterPath with its last
  // three characters replaced by "rap", replacing an older one; a report
  // that cannot be moved is told in a message box.
  void KeepReportBeside(const std::string& RasterPath);

private:
  const TConfig* settings_;
  std::atomic<bool> visible_{true};
  std::atomic<std::uint32_t> colour_;
};
