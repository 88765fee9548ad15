// The 256-colour tiled raster: scanned colour maps of 8 bits a pixel, every
// pixel an index into the palette of at most 256 entries kept in the file
// (display colour, entry colour, description, transparency, pixel count).
// It draws its blocks through the colour tile drawing with its transparent
// entries left out, reduces four tiles into one by picking or by
// quantizing with a preference for dark colours, offers the generalization
// form with an automatic transparent colour, the colour window and the
// background colour of turned rasters, and keeps the pixel counts when
// tiles are painted over.
//
// A pixel whose index lies at or above the palette's entry count is an
// opaque black entry to the drawing and the generalization, and is left out
// of the pixel counts.
//
// Threads: GUI thread for everything but DrawTile, which the redraw thread
// calls; it reads the palette and the transparency flag, which the GUI
// thread changes only in the colour window's OK handler before a redraw.
//
// Ownership: the palette is the tiled raster's (TNewRaster::Palette).
#pragma once

#include <cstdint>
#include <string>

#include "rasters/tiled/colortile.h"
#include "rasters/tiled/newraster.h"

class TColorRaster : public TNewRaster {
public:
  TColorRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header, TRasterReader& Reader);

  std::string KindName() const override;
  // The colour window over the palette; true when closed with OK.
  bool ChangeColors() override;

  // Param != 0: stored, true, no form. Param 0: the generalization form
  // started from the stored parameter; Cancel answers false and changes
  // nothing; OK stores -1 ("losowa") or position x 0.01 (+ 1 with "Preferuj
  // ciemne kolory") and, with "Ustal przezroczysty kolor", makes the entry of
  // the largest pixel count (the lowest index on ties) transparent.
  bool AskGeneralizationParams(float Param) override;
  // Four tiles of side s (s x s bytes each) into one: N <= 0 the top-left
  // pixel of each 2 x 2 block; N >= 1 the opaque candidate when at least N
  // of the four pixels are opaque, else the transparent one (the darkest
  // opaque pixel when the parameter is above 1). EInternalError when the
  // buffers are shorter than the tiles.
  void GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t N) override;
  // The colour tile drawing with the palette's colours.
  void DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                std::int32_t Stride, const TRect& Rect) override;
  // The colour picker over the palette; Value the chosen index.
  bool PickColor(std::uint32_t& Value) override;
  // Sets the palette offset to 236, head length 8, entries at 244; answers
  // 8 + 112 n.
  std::uint32_t KindBlockSize() override;
  // The head and the n entries.
  void WriteKindBlock(tvn::TByteSink& File) override;
  // The palette at the header's palette offset: ETvError "Błąd podczas
  // odczytu palety kolorów rastra" when there is none, the format's message
  // for a head of more than 256 entries or an unreadable file.
  void ReadKindBlock(tvn::TByteSource& File) override;
  // Each valid pixel of the tile moves one count from its old entry to its
  // new one (indexes past the palette count nothing; a count never goes
  // below 0). ETvError from the decompression.
  void UpdateColorCounts(std::span<const std::uint8_t> NewTile, std::span<const std::uint8_t> OldData,
                         std::int32_t TileX, std::int32_t TileY) override;
  // "Max rozmiar danych rastrów 256 kolorów" x 1024.
  std::int64_t CacheBudgetBytes() override;
  // HasTransparent := some entry is transparent.
  void UpdateTransparency() override;
  // Count pixels (1 byte each, 3 with OtherDepth) by Factor: pixel i to
  // round(i x Factor), halves to even, the first one of a destination
  // pixel wins; the others keep their contents.
  void ScaleRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, bool OtherDepth, std::int32_t Count,
                double Factor) override;

  // The drawing's colour table of the palette.
  TTileColours DrawingColours() const;

  // Some entry is transparent.
  bool HasTransparent = false;
};
