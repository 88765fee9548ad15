// The two-colour tiled raster: scanned line maps of one bit a pixel, a set
// bit painted in the raster's colour and a clear one transparent. It draws
// through the one-bit painting of the raster base, reduces four tiles into
// one keeping a pixel painted when at least a threshold of its four source
// pixels are (through a table that reduces two bytes of two rows at once),
// changes its colour with the platform's colour dialog and has its own
// whole-level budget. It has no block of its own in the file.
//
// Threads: GUI thread for everything but DrawTile, which the redraw thread
// calls (the raster base's one-bit painting). The reduction table exists
// only while a generalization runs on the GUI thread.
//
// Ownership: the raster owns its reduction table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "rasters/tiled/newraster.h"

class TMonoRaster : public TNewRaster {
public:
  TMonoRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header, TRasterReader& Reader);

  std::string KindName() const override;
  // The platform's colour dialog, fully open, starting at the raster's
  // colour; on OK the colour is the one chosen and the answer true.
  bool ChangeColors() override;

  // Param != 0: stored, true. Param 0: the generalization form starts at
  // trunc(parameter x 100) when the stored parameter lies in 0.25 .. 1.0,
  // else at 50; OK stores position x 0.01 and answers true, Cancel false.
  bool AskGeneralizationParams(float Param) override;
  // Builds the reduction table for threshold N (kept when N is the
  // threshold it was built for).
  void PrepareGeneralization(std::int32_t N) override;
  // Frees the table.
  void EndGeneralization() override;
  // Four tiles of side s (s x s / 8 bytes each, rows of s / 8 bytes) into
  // one through the table; N is not used (the table holds it).
  // EInternalError when the buffers are shorter than the tiles or no table
  // was prepared.
  void GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t N) override;
  // The one-bit painting of the raster base, the arguments passed on.
  void DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                std::int32_t Stride, const TRect& Rect) override;
  // "Max rozmiar danych rastrów monochromatycznych" x 1024.
  std::int64_t CacheBudgetBytes() override;
  // Count bits of Src into Dst by Factor (bit i to bit round(i x Factor),
  // halves to even, the first source bit of a destination bit wins); the
  // first (Count + 7) / 8 bytes of Dst are cleared first.
  void ScaleRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, bool OtherDepth, std::int32_t Count,
                double Factor) override;

  // The reduction table: entry 256 x upper + lower holds in its upper four
  // bits the reduced pixels of the eight columns of the two bytes; null
  // outside a generalization.
  const std::array<std::uint8_t, 65536>* ReductionTable() const { return table_.get(); }
  std::int32_t TableThreshold() const { return tableThreshold_; }

private:
  std::unique_ptr<std::array<std::uint8_t, 65536>> table_;
  std::int32_t tableThreshold_ = 0;
};
