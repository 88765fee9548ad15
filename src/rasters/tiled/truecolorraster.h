// The true-colour tiled raster: photographs and orthophotos of 24 bits a
// pixel (blue, green, red), mostly JPEG-compressed. It keeps the correction
// block of the file (brightness, contrast and gamma as three tables, with
// an active flag) and applies it to every block it draws and every tile the
// export writes, never to the stored or cached tiles, so that a change of
// the tables needs no cache flush. It reduces four tiles into one by their
// top-left pixels, asks the background colour of turned rasters from the
// platform's colour dialog and has its own whole-level budget.
//
// Threads: GUI thread for everything but DrawTile, which the redraw thread
// calls; it reads the correction block, which the GUI thread changes only
// through the correction window or ShowRasterEffects, with the view's
// redraw stopped first (TNewRaster::BeginChange).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rasters/tiled/colortile.h"
#include "rasters/tiled/newraster.h"

class TTrueColorRaster : public TNewRaster {
public:
  TTrueColorRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header, TRasterReader& Reader);

  std::string KindName() const override;

  // Four tiles of side s (3 x s x s bytes each) into one: the top-left pixel
  // of each 2 x 2 block; N is not used. EInternalError when the buffers are
  // shorter than the tiles.
  void GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t N) override;
  // The colour tile drawing, the block mapped through the tables first when
  // the corrections are active.
  void DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                std::int32_t Stride, const TRect& Rect) override;
  // The platform's colour dialog, fully open, starting at white; on OK
  // Value is the colour chosen in the pixels' order (blue low, red high).
  bool PickColor(std::uint32_t& Value) override;
  // Sets the header's block offset to 236 and the block length to 771;
  // answers 771.
  std::uint32_t KindBlockSize() override;
  // The 771 bytes of the block.
  void WriteKindBlock(tvn::TByteSink& File) override;
  // The block at the header's block offset (its length, at most 771 bytes,
  // the rest zero); a zero block (corrections off) when the offset is 0.
  // ETvError with the format's message when the file cannot be read.
  void ReadKindBlock(tvn::TByteSource& File) override;
  // The tables over every pixel of Tile in place, when active.
  void ApplyColorTables(std::span<std::uint8_t> Tile) override;
  // "Max rozmiar danych rastrów 16M kolorów" x 1024.
  std::int64_t CacheBudgetBytes() override;
  // Count pixels of 3 bytes (1 with OtherDepth) by Factor, as the
  // 256-colour kind scales.
  void ScaleRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, bool OtherDepth, std::int32_t Count,
                double Factor) override;

  // The raster window's correction buttons: Kind 3 stops the redraw
  // (BeginChange), switches the corrections off, queues a redraw of the
  // raster and answers true; 0, 1, 2 open the
  // correction window of brightness, contrast or gamma (true on OK); any
  // other kind answers false.
  bool ShowRasterEffects(std::int32_t Kind);

  // The correction tables of the block, or null when they are off.
  const TColourTables* ActiveTables(TColourTables& Tables) const;

  tvn::TColorCorrectionBlock Corrections;
};

// Where ShowRasterEffects queues the redraw of a raster: by default the view
// of the active document window; the tests install their own (null: the
// default). GUI thread.
using TRasterRedrawQueue = std::function<void(TNewRaster& Raster)>;
void SetRasterRedrawQueue(TRasterRedrawQueue Queue);
// Queues the redraw of Raster there (the correction window's preview).
void QueueRasterRedraw(TNewRaster& Raster);
