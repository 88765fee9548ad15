/*
 * Reduces, scales and draws tiles of one bit a pixel. Reduction depends on an order of calls:
 * PrepareGeneralization builds a lookup table for a threshold, GeneralizeTile reads it for each
 * group of four tiles, and EndGeneralization frees it. ScaleRow and DrawTile do not use the table.
 */
#include "rasters/tiled/monoraster.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "foundation/errors.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/scalerow.h"
#include "shell/config/config.h"

TMonoRaster::TMonoRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                         TRasterReader& Reader)
    : TNewRaster(std::move(FileName), Colour, Header, Reader) {}

std::string TMonoRaster::KindName() const { return "TMonoRaster"; }

bool TMonoRaster::ChangeColors() { return PickColorInDialog(); }

bool TMonoRaster::AskGeneralizationParams(float Param) {
  if (Param != 0.0f) return TNewRaster::AskGeneralizationParams(Param);
  std::int32_t position = 50;
  const float g = Header.Generalization;
  // A stored value outside the range, or one that is not a number, fails this test and leaves the
  // form at 50; 0.5 also starts it at 50.
  if (g >= 0.25f && g <= 1.0f) position = static_cast<std::int32_t>(g * 100.0f);
  if (!RasterForms().NewGeneralization(position)) return false;
  Header.Generalization = static_cast<float>(position * 0.01);
  return true;
}

void TMonoRaster::PrepareGeneralization(std::int32_t N) {
  // The null test is needed beside the threshold: EndGeneralization resets the threshold to 0, so
  // an N of 0 would match with no table there.
  if (table_ != nullptr && N == tableThreshold_) return;
  if (table_ == nullptr) table_ = std::make_unique<std::array<std::uint8_t, 65536>>();
  table_->fill(0);
  for (unsigned w = 0; w < 65536; ++w) {
    const unsigned upper = w >> 8;
    const unsigned lower = w & 0xFF;
    std::uint8_t entry = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned bits = 0xC0u >> (2 * k);  // bits 7 - 2k and 6 - 2k
      // Counts the set pixels of one 2 x 2 block. With upper 0xC0 and lower 0x80 the first block
      // has 3, so thresholds up to 3 set bit 7 and a threshold of 4 leaves it clear.
      const int c = std::popcount(upper & bits) + std::popcount(lower & bits);
      if (c >= N) entry |= static_cast<std::uint8_t>(0x80u >> k);
    }
    (*table_)[w] = entry;
  }
  tableThreshold_ = N;
}

void TMonoRaster::EndGeneralization() {
  table_.reset();
  tableThreshold_ = 0;
}

void TMonoRaster::GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t) {
  const std::size_t s = TileSide();
  const std::size_t rowBytes = s / 8;
  const std::size_t tileBytes = s * rowBytes;
  // Below side 16 a row is a single byte, half would be 0 and nothing would be written, so such
  // tiles are refused.
  if (table_ == nullptr || s < 16 || Dest.size() < tileBytes || Src.size() < 4 * tileBytes)
    throw EInternalError("TMonoRaster.GeneralizeTile: bufory krótsze niż kafle");
  const std::array<std::uint8_t, 65536>& table = *table_;
  const std::size_t half = rowBytes / 2;
  // Source tiles come as top left, top right, bottom left, bottom right. With side 256 tile 3 goes
  // to row 128, byte 16.
  for (std::size_t q = 0; q < 4; ++q) {
    const std::uint8_t* tile = Src.data() + q * tileBytes;
    const std::size_t rowOffset = (q >= 2) ? s / 2 : 0;
    const std::size_t byteOffset = (q % 2 == 1) ? half : 0;
    for (std::size_t r = 0; r < s / 2; ++r) {
      const std::uint8_t* upper = tile + 2 * r * rowBytes;
      const std::uint8_t* lower = upper + rowBytes;
      std::uint8_t* out = Dest.data() + (r + rowOffset) * rowBytes + byteOffset;
      // Table entries have their lower four bits clear, so the second can be shifted down and
      // joined to the first by OR.
      for (std::size_t b = 0; b < half; ++b)
        out[b] = static_cast<std::uint8_t>(table[256u * upper[2 * b] + lower[2 * b]] |
                                           (table[256u * upper[2 * b + 1] + lower[2 * b + 1]] >> 4));
    }
  }
}

void TMonoRaster::DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                           std::int32_t Stride, const TRect& Rect) {
  DrawMonoRaster(Canvas, Origin, Block, Stride, Rect);
}

std::int64_t TMonoRaster::CacheBudgetBytes() { return std::int64_t{Settings().MaxMonoRaster} * 1024; }

void TMonoRaster::ScaleRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, bool, std::int32_t Count,
                           double Factor) {
  if (Count <= 0) return;
  const std::size_t clear = std::min(Dst.size(), (static_cast<std::size_t>(Count) + 7) / 8);
  std::memset(Dst.data(), 0, clear);
  // Only set bits are written; clear ones rely on the memset above.
  ForEachScaledPixel(Count, Factor, [&](std::int64_t I, std::int64_t J) {
    if (static_cast<std::size_t>(I / 8) >= Src.size() || static_cast<std::size_t>(J / 8) >= Dst.size()) return;
    if ((Src[static_cast<std::size_t>(I / 8)] & (0x80u >> (I % 8))) != 0)
      Dst[static_cast<std::size_t>(J / 8)] |= static_cast<std::uint8_t>(0x80u >> (J % 8));
  });
}
