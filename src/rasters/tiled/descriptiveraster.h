// The descriptive tiled raster: a raster of values (terrain heights or any
// quantity over an area) rather than colours. Every cell holds a real number
// or no value; each tile keeps its values quantized between its own minimum
// and maximum (rasters/formats/valuetile.h), and the raster is shown through
// a descriptive palette of value intervals (descrpalette.h) turned into the
// 256-entry colour table of the 256-colour kind, index 0 meaning no value
// (transparent). Its kind block names the palette file (".rcd", beside the
// raster) and the palette shown at opening; it answers the value under the
// cursor for the raster group's look-up.
//
// Threads: made, changed and freed on the GUI thread. The redraw thread
// converts its tiles (ToDisplayForm, under the reader's lock, reading and
// reordering the palette's intervals and building their masks), frees the
// masks after each block (EndDrawTiles, taking the reader's lock) and draws
// with the colour table it takes at the start of each block (DrawTile). The
// GUI thread changes the palette reference and the intervals only under the
// reader's lock and swaps the colour table in whole.
//
// Ownership: the palette belongs to the reader's palette list, never to the
// raster; the raster owns its colour table (shared with a drawing that holds
// it) and its kind block.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "rasters/formats/tvnformat.h"
#include "rasters/formats/valuetile.h"
#include "rasters/layers/rasters.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/descrpalette.h"

class TDescriptiveRaster : public TColorRaster, public TDescriptiveValueI {
public:
  // The tiled raster's constructor; transparent, and the commands of the
  // descriptive kind disabled.
  TDescriptiveRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header, TRasterReader& Reader);
  // Leaves its palette (whose colour table is rebuilt for the rasters left).
  ~TDescriptiveRaster() override;

  std::string KindName() const override;
  // The description window (TDescriptiveDescrWnd); on OK the raster is
  // changed and its palette loaded again when the palette file changed.
  bool EditDescription() override;
  // The palette window (TRasterDscrColorsWnd) over the palette file, named
  // beside the raster (or a temporary "Rcd....tmp" file for a raster not yet
  // in a folder) when it has none; on OK the palettes of the file are read
  // again, on Cancel a name made here is dropped.
  bool ChangeColors() override;
  // Stores the parameter; no form.
  bool AskGeneralizationParams(float Param) override;
  // Four encoded tiles (prefix and codes each) into one: each cell the mean
  // of the values of its 2 x 2 block, no value when none holds one.
  void GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t N) override;
  // The colour tile drawing with the colour table installed when the block
  // began.
  void DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                std::int32_t Stride, const TRect& Rect) override;
  // Frees the pattern masks of the palette's intervals.
  void EndDrawTiles() override;
  std::uint32_t TilePrefixLength() const override;
  // The s x s palette indices of a decoded tile.
  std::vector<std::uint8_t> ToDisplayForm(std::vector<std::uint8_t> Tile) override;
  // The s x s values of a decoded tile as singles (4 bytes each, native
  // order), -3.4e38 for no value.
  std::vector<std::uint8_t> ToEditForm(std::vector<std::uint8_t> Tile) override;
  // Block offset 236, length 216.
  std::uint32_t KindBlockSize() override;
  // Moves a temporary palette file beside the raster first (the block then
  // names it by its file name only); the default palette becomes the palette
  // in use when empty.
  void WriteKindBlock(tvn::TByteSink& File) override;
  // The block, then the palette it names (TDescriptivePalettes::Load).
  void ReadKindBlock(tvn::TByteSource& File) override;
  // No pixel counts are kept for values.
  void UpdateColorCounts(std::span<const std::uint8_t> NewTile, std::span<const std::uint8_t> OldData,
                         std::int32_t TileX, std::int32_t TileY) override;
  void UpdateTransparency() override;

  // The value of the cell under Point (a world point inside the real
  // extent), from the level drawn last; false where the raster holds none.
  // GUI thread.
  bool GetValueAt(const TRealPoint& Point, float& Value);
  // GetValueAt for the raster group's look-up; a tile that cannot be read
  // answers no value.
  bool ValueAt(const TRealPoint& Point, float& Value) override;

  // The palette file: the raster's folder with the file-name part of the
  // block's name, or that name unchanged for a raster without a folder and
  // for the full path of a temporary palette file; empty without a name.
  std::string FullRcdPath() const;

  // The palette in use (the reader's lock held, or the GUI thread).
  TDescriptivePalette* DescrPalette() const { return palette_; }
  // Sets the palette reference; the caller holds the reader's lock.
  void SetDescrPalette(TDescriptivePalette* Palette) { palette_ = Palette; }
  // Swaps the colour table in (GUI thread, under the reader's lock) and
  // keeps the 256-colour palette's entries in step.
  void InstallColorTable(const TDescriptiveColorTable& Table);
  // The colour table in use (any thread).
  std::shared_ptr<const TTileColours> ColorTable() const;

  // The kind block: value resolution and range, palette file and default
  // palette.
  tvn::TDescriptiveBlock Block;
  // The palette shown (from the default palette, or chosen in the palette
  // window).
  std::string PaletteName;

private:
  // The s x s values of a decoded tile (all none when it is short).
  std::vector<double> DecodeValues(const std::vector<std::uint8_t>& Tile) const;

  TDescriptivePalette* palette_ = nullptr;
  mutable std::mutex tableLock_;
  std::shared_ptr<const TTileColours> table_;
};

// The message shown when the temporary palette file cannot be moved beside
// the saved raster.
inline constexpr const char* kPaletteSaveFailure = "Nie można zapisać pliku z paletą: ";
