// The tiled raster: the layer node of a ".tvn" file (rasters/formats/
// tvnformat.h) and the data every tiled kind shares. It keeps the header,
// the levels with their tile tables (and the data of the levels held in
// memory), the open file of the levels read tile by tile, the palette of the
// 256-colour kind, the reader that made it, and the virtual operations by
// which the reader, the drawing, the generalization and the writers ask the
// kind (two-colour, 256-colour, descriptive, true-colour) for what differs.
//
// The kind's operations, in their order, with what the base does:
//   AskGeneralizationParams  stores the parameter, answers true
//   PrepareGeneralization    nothing (also: the start of a level's
//                            generalization, BeginGeneralizeLevel)
//   EndGeneralization        nothing (also: EndGeneralize)
//   GeneralizeTile           abstract: four tiles reduced into one
//   BeginDrawTiles           nothing
//   EndDrawTiles             nothing
//   DrawTile                 abstract: one block of sampled pixels on a
//                            canvas (also: the drawing of an image, DrawImage)
//   PickColor                answers true with 0
//   TilePrefixLength         0
//   ToDisplayForm            the decoded tile unchanged (also: the tile
//                            made ready for the display, TileToDisplay)
//   ToEditForm               nothing (an empty buffer)
//   KindBlockSize            0
//   WriteKindBlock           nothing
//   ReadKindBlock            nothing
//   UpdateColorCounts        nothing (also: after a tile was written back,
//                            TileReplaced)
//   ApplyColorTables         nothing
//   CacheBudgetBytes         abstract: the kind's whole-level budget
//   UpdateTransparency       nothing
//   ScaleRow                 abstract: one row scaled by nearest neighbour
//                            (also: ScaleLine)
// The names in parentheses are those the raster window's code may use for
// the same operations.
//
// Threads: a tiled raster is made by the reader (TRasterReader::Open), then
// changed and freed on the GUI thread; the view's redraw thread draws it and
// has the reader fetch its tiles. The header, the palette, the level list
// and the tile tables are changed only on the GUI thread while no drawing of
// the raster runs: every command that changes them calls BeginChange first,
// which stops the view's redraw and waits for it, and has the reader forget
// the raster's tiles; the whole data of a level and the open file are read
// and loaded only through the reader, under its lock. The drawing (Draw)
// only reads the header and the levels; it writes DrawLevel and
// FullResolution (atomics), and the reader's cache and run under the
// reader's lock.
//
// Ownership: the raster group owns its rasters; a raster owns its levels
// (tables and data), its palette entries and its open file; the reader
// belongs to the raster group and outlives every raster it made.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/geometry/intpoint.h"
#include "foundation/geometry/realgeom.h"
#include "platform/files/files.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/layers/rasterbase.h"

class TOrtoLandDescr;
class TRasterReader;
class TRealCanvas;
class TNewRaster;

// A world window of the drawing: (X1, Y1) the lower left corner, (X2, Y2)
// the upper right one; X the northing, Y the easting.
struct TWorldWindow {
  double X1 = 0.0;
  double Y1 = 0.0;
  double X2 = 0.0;
  double Y2 = 0.0;
};

// Printing draws the window in parts of this many device pixels a side, so
// that the sampled block stays small at printer resolution.
inline constexpr std::int32_t kPrintChunkPixels = 600;

// Stops the drawing of Raster's view and waits for it (TTvView::WaitForRedraw
// with Stop), before the GUI thread changes the raster's tiles, levels or
// header. By default the view of the active document window; the raster
// group or a test installs its own (empty: the default). GUI thread.
using TRasterRedrawStop = std::function<void(TNewRaster& Raster)>;
void SetRasterRedrawStop(TRasterRedrawStop Stop);

// The threshold of each level a generalization builds, from the raster's
// generalization factor F through a single-precision accumulator a (0 at
// the start): a += 4 (F - 1) when F > 1, else a += 4 F; the threshold is
// trunc(a), which a then loses. So 0.25 gives 1 at every level, 0.375 1, 2,
// 1, 2 ..., 1.25 the same as 0.25 and -1 gives -4. Any thread.
class TLevelThresholds {
public:
  explicit TLevelThresholds(float Factor) : factor_(Factor) {}
  // The threshold of the next level.
  std::int32_t Next();

private:
  float factor_;
  float sum_ = 0.0f;
};

// The folders the tiled rasters' save and export dialogs last chose in this
// run (empty at start); tests reset them. GUI thread.
std::string& LastTiledSaveFolder();
std::string& LastTiledExportFolder();

// A rectangle of level-0 tiles, both corners inclusive.
struct TTileRect {
  std::int32_t FirstColumn = 0;
  std::int32_t FirstRow = 0;
  std::int32_t LastColumn = 0;
  std::int32_t LastRow = 0;
  friend bool operator==(const TTileRect&, const TTileRect&) = default;
};

// The quarter turns and the mirror of a tiled raster.
enum class TRasterTurn { Rotate90, Rotate180, Rotate270, Mirror };

// One level of a tiled raster: the fields of its record, its tile table of
// n + 1 entries (entry i the start of tile i from the data offset, entry n
// the data length) and, once loaded, its whole tile data.
class TRasColorPlanHeaderC {
public:
  // Copies width, height, table and data offsets of Record, keeps Table and
  // derives the counts with the tile side TileSide (a power of two).
  TRasColorPlanHeaderC(const tvn::TLevelRecord& Record, std::vector<std::uint32_t> Table, std::uint32_t TileSide);

  // Whether the whole data is in memory.
  bool IsLoaded() const { return Loaded; }
  // The compressed bytes of tile Index of a loaded level; empty when the
  // level is not loaded or the index lies outside the table.
  std::span<const std::uint8_t> TileBytes(std::size_t Index) const;
  // The tile count n (TableCount - 1).
  std::uint32_t TileCount() const { return TableCount == 0 ? 0 : TableCount - 1; }

  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t TableOffset = 0;
  std::uint32_t DataOffset = 0;
  std::vector<std::uint32_t> Table;
  // The whole tile data (DataLength bytes) while Loaded.
  std::vector<std::uint8_t> Data;
  bool Loaded = false;
  // n + 1.
  std::uint32_t TableCount = 0;
  // Table entry n.
  std::uint32_t DataLength = 0;
  std::uint32_t TilesAcross = 0;
  std::uint32_t TilesDown = 0;
};

class TNewRaster : public TRasterBase {
public:
  // Runs the raster base with FileName, Colour and the reader's settings;
  // copies Header, keeps Reader, derives the tile shift and mask from the
  // tile side; no level; disabled commands 0x0001 (show).
  TNewRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header, TRasterReader& Reader);
  // Closes the open file, has the reader forget the raster's tiles, frees
  // the levels and the palette.
  ~TNewRaster() override;
  TNewRaster(const TNewRaster&) = delete;
  TNewRaster& operator=(const TNewRaster&) = delete;

  // --- Layer node ---
  // The real extent of the header, normalised.
  TRealRect GetObszar() override;
  // Draws the visible part of the raster from the level closest to the
  // output (DrawTiles), on a printer in parts of 600 x 600 device pixels
  // overlapping by one pixel. Nothing when hidden or outside the canvas's
  // window. EAbortDraw when the canvas is aborted (polled before every
  // tile), ETvError "Błąd podczas dekompresji" for a damaged tile, the
  // reader's errors for a file that cannot be read, EOutOfMemory "Brak
  // pamięci" for the block; nothing of the window is drawn then. Redraw
  // thread (or the print run); it reads the header and the levels and has
  // the reader fetch tiles, and writes only DrawLevel and FullResolution.
  void Draw(TRealCanvas& Canvas) override;
  // The stored rectangle of the header, normalised.
  TRealRect GetStoredRect() override;
  // The first 13 characters of the header's name.
  std::string GetName() override;
  std::string KindName() const override;

  // --- The kind's operations, in order (see the head of this file) ---
  virtual bool AskGeneralizationParams(float Param);
  virtual void PrepareGeneralization(std::int32_t N);
  virtual void EndGeneralization();
  // Reduces Src, four decoded tiles one after the other (top-left,
  // top-right, bottom-left, bottom-right; missing ones zero), into Dest,
  // one tile; N the level's threshold.
  virtual void GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t N) = 0;
  virtual void BeginDrawTiles();
  virtual void EndDrawTiles();
  // Draws Block (rows from the top, Stride bytes each) of the inclusive
  // device bounds Rect of the unturned grid whose bottom-left corner is the
  // world point Origin. Redraw thread.
  virtual void DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                        std::int32_t Stride, const TRect& Rect) = 0;
  // The background colour of a turned raster; false when the user cancels.
  virtual bool PickColor(std::uint32_t& Value);
  virtual std::uint32_t TilePrefixLength() const;
  // The buffer to keep in the cache for a decoded tile. Called by the
  // reader under its lock (redraw thread): it must not call the reader.
  virtual std::vector<std::uint8_t> ToDisplayForm(std::vector<std::uint8_t> Tile);
  // The edit form of a decoded tile; empty when the kind has none. Under
  // the reader's lock too.
  virtual std::vector<std::uint8_t> ToEditForm(std::vector<std::uint8_t> Tile);
  // The size of the kind's block; sets the header's block offset field.
  virtual std::uint32_t KindBlockSize();
  virtual void WriteKindBlock(tvn::TByteSink& File);
  // Reads the kind's block from the open file; raises ETvError with the
  // format's message when it cannot.
  virtual void ReadKindBlock(tvn::TByteSource& File);
  // After a tile of level 0 at tile column TileX, row TileY was replaced by
  // NewTile; OldData is the compressed tile it replaced.
  virtual void UpdateColorCounts(std::span<const std::uint8_t> NewTile, std::span<const std::uint8_t> OldData,
                                 std::int32_t TileX, std::int32_t TileY);
  // Applies the kind's colour corrections to a decoded tile in place.
  virtual void ApplyColorTables(std::span<std::uint8_t> Tile);
  // The whole-level budget in bytes; 0 for no limit.
  virtual std::int64_t CacheBudgetBytes() = 0;
  virtual void UpdateTransparency();
  // Scales Count source pixels of Src into Dst by Factor (OtherDepth: three
  // bytes a pixel).
  virtual void ScaleRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, bool OtherDepth,
                        std::int32_t Count, double Factor) = 0;

  // --- Not virtual ---
  // s x s / 8, s x s or 3 s x s bytes for 1, 8 or 24 bits per pixel; 0 for
  // any other depth.
  std::size_t TileByteSize() const;
  // Compresses Source (one tile of side Side) by the header's compression
  // into Dest; the compressed length. ETvError "Błąd podczas kompresji" when
  // it does not fit; 0 and nothing done for an unknown compression.
  std::size_t CompressTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Source,
                           std::uint32_t Side) const;
  // Decompresses Source into the first DestLength bytes of Dest (a tile of
  // side Side: the plain tile size plus the prefix); ETvError "Błąd podczas
  // dekompresji" for a damaged tile; nothing for an unknown compression.
  void DecompressTile(std::span<std::uint8_t> Dest, std::size_t DestLength, std::span<const std::uint8_t> Source,
                      std::uint32_t Side) const;
  TRasterReader& Reader() const { return *reader_; }

  // --- Drawing ---
  // The level whose pixels per world unit across lie closest to
  // PixelsPerUnit, searched from the coarsest level toward level 0 and
  // stopped at the first one not strictly closer: on equal differences the
  // coarser level stays. 0 without levels or with an empty extent.
  std::int32_t ChooseLevel(double PixelsPerUnit) const;
  // Draws the part of the raster inside Window (a part of the canvas's
  // window) from level DrawLevel: one pixel in the raster's colour when the
  // raster covers about one device pixel, a frame in that colour when it is
  // at most six pixels wide, else the block sampled from the tiles (nearest
  // pixel) handed to DrawTile between BeginDrawTiles and EndDrawTiles (the
  // latter also after a failure). Errors as Draw.
  void DrawTiles(TRealCanvas& Canvas, const TWorldWindow& Window);
  // Before the GUI thread changes the raster's tiles, levels or header:
  // stops the view's redraw and waits for it (SetRasterRedrawStop), then has
  // the reader forget the raster's tiles. GUI thread.
  void BeginChange();
  std::uint32_t TileSide() const { return Header.TileSide; }

  // --- Generalization, saving and export (newrastersave.cpp) ---
  // GUI thread; a progress window shown is freed before the call returns.
  // Asks the kind's parameter (AskGeneralizationParams(Param); false when
  // cancelled), then, with the view's redraw stopped and the raster's tiles
  // forgotten (BeginChange), drops every level but level 0 and builds the
  // coarser levels in memory from it: each level half the one before
  // (rounded up), four tiles of the level before reduced into one by the
  // kind (GeneralizeTile with the level's threshold, TLevelThresholds), until
  // the width or the height would fall below 16 pixels. Every level is in
  // memory afterwards and the file is closed. Errors of the tile coders or
  // of the reading of level 0 are raised; the levels built so far stay.
  bool Generalize(float Param) override;
  // After level 0 changed over the tiles FirstColumn..LastColumn x
  // FirstRow..LastRow (inclusive, level-0 tile indexes): rebuilds, in every
  // coarser level, the tiles over that rectangle halved once more at each
  // level; every other compressed tile is kept byte for byte. Redraw
  // stopped and tiles forgotten first; errors as Generalize.
  void RegeneralizeRegion(std::int32_t FirstColumn, std::int32_t FirstRow, std::int32_t LastColumn,
                          std::int32_t LastRow);
  // Asks the file name ("Podaj nazwę pliku rastra") and writes the raster
  // there (SaveToFile); false when cancelled or not written.
  bool SaveAs() override;
  // Writes the raster as a tiled raster file at Path: every level read into
  // memory and the raster's file closed first (so that Path may be the
  // raster's own file), then header, kind block and levels written into a
  // temporary file in Path's folder that replaces Path only once complete;
  // the fit report moved beside it (extension "rap"). On success the
  // raster is bound to Path, unchanged, and true; on failure a message box
  // ("Nie można utworzyć pliku z rastrem", or "Błąd podczas tworzenia pliku
  // z rastrem" with the system's error number as its caption), Path, the
  // raster's file name and its changed flag as they were, and false.
  bool SaveToFile(const std::string& Path);
  // Writes level 0 into a graphic file through the graphic-file library,
  // line by line with the kind's colour tables applied, asking its name in
  // the save dialog ("Podaj nazwę pliku do którego eksportować raster") and
  // then whether to write its control file. Errors are told in message
  // boxes; the raster is not changed.
  void ExportToGraphicFile() override;
  // Writes the control file (".dan") of the exported graphic file
  // ExportedName from the header; false after the message "Błąd podczas
  // zapisu pliku sterującego".
  bool WriteDanFile(const std::string& ExportedName);

  // --- Geometry, fits and fragment painting (newrasterfit.cpp,
  // fragmentbitmap.cpp, rasters/fit/precisionfit.cpp) ---
  // GUI thread. Each operation that changes pixels builds the new level 0
  // in memory and puts it in place only at its end: a refusal, an abort, a
  // singular fit or a coder failure leaves pixels, size, placement, fit
  // kind, quality and palette counts as they were. True when level 0 was
  // replaced (the coarser levels rebuilt); the caller marks the raster
  // changed.
  // Turns level 0 (Rotate90/270 swap width and height and the placement's
  // sizes, keeping its south-west corner); the result of Generalize.
  bool Turn(TRasterTurn How);
  void Rotate90() override { Turn(TRasterTurn::Rotate90); }
  void Rotate180() override { Turn(TRasterTurn::Rotate180); }
  void Rotate270() override { Turn(TRasterTurn::Rotate270); }
  void Mirror() override { Turn(TRasterTurn::Mirror); }
  // Cuts level 0 to Area clipped to the extent; extent and frame become the
  // clipped rectangle. "Wskazany obszar do obcięcia znajduje się poza
  // rastrem" and false when nothing of Area lies on the raster.
  bool Cut(const TMapRect& Area) override;
  // Fits the raster to its frame by the four picked corners (CornerPixels:
  // south-west, north-west, north-east, south-east), asking whether to cut
  // to them; fit kind 1, quality the mean error.
  bool FitByCorners() override;
  // Fits the raster by the active Points: Kind 0 similarity (asks), 1
  // affine, 2 orthophoto (Terrain: the heights, required), 3 simplified
  // orthophoto, 4 shift (placement only, no generalization). False when
  // declined or when the fit could not be made.
  bool FitByPoints(const TPointFitList& Points, std::uint8_t Kind, TOrtoLandDescr* Terrain) override;
  // The mean error of the fit of the active Points by Kind (0 to 4), each
  // point's residual set (inactive ones 0); -1 when the fit cannot be
  // computed. Nothing of the raster changes.
  double ComputeFitError(const TPointFitList& Points, std::uint8_t Kind);
  double ApplyFit(const TPointFitList& Points, std::uint8_t Kind) override { return ComputeFitError(Points, Kind); }
  // Rotates level 0 by the angle ArcTan2(B, A) so that the picked corners
  // stand upright: with Cut only the box of the picked corners after the
  // rotation is kept, else the whole rotated raster; Fill for the pixels
  // outside the old raster. The picked corners move to their new places
  // and the extent follows from them and the frame; the coarser levels are
  // rebuilt. False when aborted (nothing changed).
  bool RotateToFrame(bool Cut, std::uint32_t Fill, double A, double B);
  // Level-0 pixel (column, row) of the map point (Y easting, X northing).
  TPoint MapToPixel(double Y, double X) const;
  // Has the paint editor (SetRasterPaintEditor) change the tiles under Area
  // clipped to the extent, asking first when they need 5 MB or more; true
  // when the edited fragment was written back (the coarser levels rebuilt
  // over it).
  bool EditFragment(const TMapRect& Area) override;
  // The tile rectangle of level 0 under Area (clipped to the extent), or
  // false when nothing of it lies on the raster.
  bool TilesUnder(const TMapRect& Area, TTileRect& Tiles) const;
  // Writes the tiles of Tiles (which must lie on level 0) as a bitmap file
  // image into Stream (fragmentbitmap.h).
  void FragmentToBitmap(std::vector<std::uint8_t>& Stream, const TTileRect& Tiles);
  // Puts the bitmap file image Stream back onto the tiles of Tiles: a new
  // level 0 with those tiles taken from it and every other tile kept byte
  // for byte. ETvError "Błędny obraz fragmentu rastra" for an image that
  // does not match the raster and Tiles; the coders' errors; nothing
  // changed then. The coarser levels are left to RegeneralizeRegion.
  void BitmapToTiles(std::span<const std::uint8_t> Stream, const TTileRect& Tiles);
  // The precision fit through the grid of squares (rasters/fit/
  // precisionfit.h): asks whether to cut to the frame and whether to fit;
  // fit kind 3, quality the mean error.
  bool PrecisionFit() override;
  // Resamples level 0 into W x H through the grid of squares (Cut: without
  // the ring of squares); the extent from the frame. Fill: the background.
  void Resample(bool Cut, std::int32_t W, std::int32_t H, std::uint32_t Fill);
  // The extent of a precision fit: the frame, widened by one square's width
  // on every side unless Cut.
  void ExtentFromFrame(bool Cut);
  // Puts Level in place of level 0 (width and height into the header),
  // with the raster's tiles forgotten first.
  void ReplaceLevel0(std::unique_ptr<TRasColorPlanHeaderC> Level);

  // --- Fields ---
  tvn::TTvnHeader Header;
  // Level 0 (full size) first.
  std::vector<std::unique_ptr<TRasColorPlanHeaderC>> Levels;
  // The level last chosen for drawing (written by the redraw thread).
  std::atomic<std::int32_t> DrawLevel{0};
  // Set by a screen drawing that showed level 0 at one or more device
  // pixels a source pixel, cleared at the start of every Draw: the raster
  // group turns the status lamp green after drawing its rasters when one of
  // them says so. Never set when printing.
  std::atomic<bool> FullResolution{false};
  // log2 of the tile side, and the side - 1.
  std::uint32_t TileShift = 0;
  std::uint32_t TileMask = 0;
  // The file of the levels read tile by tile; closed when every level is in
  // memory.
  platform::File File;
  // The path SaveToFile is writing while it writes (else empty), for a kind
  // whose block names files beside the raster.
  std::string SavingPath;
  // The palette of the 256-colour kind: head length, entries offset and the
  // entries (their count is the head's count); empty for the other kinds.
  tvn::TPaletteBlock Palette;

private:
  // The block of DrawTiles: the source rectangle Source of level DrawLevel
  // sampled onto the device rectangle Device (both inclusive).
  void ComposeVisibleImage(TRealCanvas& Canvas, const TWorldWindow& Window, const TRect& Device,
                           const TRect& Source);
  // One pixel or a frame in the raster's colour over Device.
  void DrawMark(TRealCanvas& Canvas, const TWorldWindow& Window, const TRect& Device, bool Frame);

  TRasterReader* reader_;
};
