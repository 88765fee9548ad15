/*
 * Keeps and works with tiles whose pixels are one-byte indexes into a shared palette. That palette
 * is read from and written to the raster's file, turned into a colour table for each tile drawn,
 * and consulted when four tiles shrink into one. The generalization parameter in Header links two
 * steps: the form stores it, and the reduction later reads the dark preference back out of it.
 * HasTransparent mirrors the entries' flags and has to be brought up to date whenever they change.
 */
#include "rasters/tiled/colorraster.h"

#include <array>
#include <cstring>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/errors.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/scalerow.h"
#include "shell/config/config.h"

namespace {

// What the generalization knows of one pixel value.
struct TReduceEntry {
  bool Transparent = false;
  // From 0 to 765 (3 x 255). The default 0 together with Transparent = false is what makes an
  // index past the palette count as opaque black.
  int Darkness = 0;  // red + green + blue of the display colour
};

}  // namespace

TColorRaster::TColorRaster(std::string FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                           TRasterReader& Reader)
    : TNewRaster(std::move(FileName), Colour, Header, Reader) {}

std::string TColorRaster::KindName() const { return "TColorRaster"; }

bool TColorRaster::ChangeColors() { return RasterForms().RasterColors(*this); }

bool TColorRaster::AskGeneralizationParams(float Param) {
  if (Param != 0.0f) return TNewRaster::AskGeneralizationParams(Param);
  TColorGeneralizationState state;  // position 50, "Preferuj ciemne kolory"
  state.FindTransparentEnabled = !HasTransparent;
  const float g = Header.Generalization;
  // The stored number packs two choices: 0.25 to 1 is a position alone, and 1 is added for the
  // dark preference. So 0.5 gives position 50 without it, 1.75 gives position 75 with it. A value
  // outside both ranges, such as 1.1 or a negative one, leaves the form's defaults.
  if (g >= 0.25f && g <= 1.0f) {
    state.Position = static_cast<std::int32_t>(g * 100.0f);
    state.PreferDark = false;
  } else if (g >= 1.25f && g <= 2.0f) {
    state.Position = static_cast<std::int32_t>((g - 1.0f) * 100.0f);
    state.PreferDark = true;
  }
  state.GenerType = g < 0.0f ? 0 : 1;
  // The type decides whether the track bar and the dark preference apply.
  if (state.GenerType == 0) state.PreferDark = false;
  // Up to here only the local state has been filled, so Cancel leaves Header and the palette as
  // they were.
  if (!RasterForms().ColorGeneralization(state)) return false;
  if (state.GenerType == 0)
    Header.Generalization = -1.0f;
  else
    Header.Generalization = static_cast<float>(state.Position * 0.01 + (state.PreferDark ? 1.0 : 0.0));
  if (state.FindTransparent && state.FindTransparentEnabled && !Palette.Entries.empty()) {
    std::size_t largest = 0;
    // The strict comparison keeps the earlier entry on equal counts: with counts 5, 9, 9 entry 1
    // is chosen.
    for (std::size_t i = 1; i < Palette.Entries.size(); ++i)
      if (Palette.Entries[i].PixelCount > Palette.Entries[largest].PixelCount) largest = i;
    Palette.Entries[largest].Transparent = 1;
    Palette.Entries[largest].DisplayColor = 0;
    // Set by hand to agree with the entry just changed; it also makes the next opening of the form
    // offer no further search.
    HasTransparent = true;
  }
  return true;
}

void TColorRaster::GeneralizeTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Src, std::int32_t N) {
  const std::size_t s = TileSide();
  const std::size_t tileBytes = s * s;
  if (s == 0 || Dest.size() < tileBytes || Src.size() < 4 * tileBytes)
    throw EInternalError("TColorRaster.GeneralizeTile: bufory krótsze niż kafle");
  // Every byte value: an index past the palette is opaque black.
  std::array<TReduceEntry, 256> entries{};
  for (std::size_t i = 0; i < Palette.Entries.size() && i < entries.size(); ++i) {
    const std::uint32_t c = Palette.Entries[i].DisplayColor;
    entries[i].Transparent = Palette.Entries[i].Transparent != 0;
    entries[i].Darkness = static_cast<int>((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
  }
  const bool preferDark = Header.Generalization > 1.0f;
  // Pixel (x, y) of the 2s x 2s mosaic of the four tiles.
  auto at = [&](std::size_t x, std::size_t y) {
    // The four tiles lie one after another in Src: top left, top right, bottom left, bottom right.
    // With s = 4, pixel (5, 2) is in tile 1 at offset 2 x 4 + 1 = 9, so it is byte 16 + 9 = 25.
    const std::size_t tile = x / s + 2 * (y / s);
    return Src[tile * tileBytes + (y % s) * s + (x % s)];
  };
  for (std::size_t r = 0; r < s; ++r)
    for (std::size_t c = 0; c < s; ++c) {
      const std::uint8_t tl = at(2 * c, 2 * r);
      if (N <= 0) {
        Dest[r * s + c] = tl;
        continue;
      }
      // BR, BL, TR, TL in this order.
      const std::uint8_t block[4] = {at(2 * c + 1, 2 * r + 1), at(2 * c, 2 * r + 1), at(2 * c + 1, 2 * r), tl};
      std::uint8_t transparent = 0;
      std::uint8_t opaque = 0;
      int opaqueCount = 0;
      // Above the largest possible darkness of 765, so the first opaque pixel is taken whatever
      // its colour.
      int darkest = 1000;
      for (const std::uint8_t v : block) {
        const TReduceEntry& e = entries[v];
        if (e.Transparent) {
          transparent = v;
          continue;
        }
        ++opaqueCount;
        if (!preferDark) {
          opaque = v;
        } else if (e.Darkness < darkest) {
          darkest = e.Darkness;
          opaque = v;
        }
      }
      // With N = 2, one opaque pixel in the block gives the transparent index and two give the
      // opaque one. For N from 1 to 4 the chosen variable has been set: reaching N needs an opaque
      // pixel, and missing it means at least one was transparent.
      Dest[r * s + c] = opaqueCount >= N ? opaque : transparent;
    }
}

TTileColours TColorRaster::DrawingColours() const {
  TTileColours colours;
  for (std::size_t i = 0; i < Palette.Entries.size() && i < colours.Display.size(); ++i)
    colours.Set(i, Palette.Entries[i].DisplayColor, Palette.Entries[i].Transparent != 0);
  // Joined with "or", so a flag already raised in the table is not lost when the raster's own is
  // false.
  colours.HasTransparent = colours.HasTransparent || HasTransparent;
  return colours;
}

void TColorRaster::DrawTile(TRealCanvas& Canvas, const TRealPoint& Origin, std::span<const std::uint8_t> Block,
                            std::int32_t Stride, const TRect& Rect) {
  DrawIndexedTile(Canvas, Origin, Block, Stride, Rect, DrawingColours(), Settings().PointRasterPrint);
}

bool TColorRaster::PickColor(std::uint32_t& Value) {
  std::int32_t index = 0;
  // When the picker is cancelled, Value keeps what the caller had in it.
  if (!RasterForms().SelectRasterColor(*this, index)) return false;
  Value = static_cast<std::uint32_t>(index);
  return true;
}

// Not a plain query: it also moves the recorded palette position to directly behind the header,
// wherever the palette stood when it was read. Two entries give 8 + 2 x 112 = 232 bytes.
std::uint32_t TColorRaster::KindBlockSize() {
  Header.PaletteOffset = tvn::kHeaderSize;
  Palette.HeadLength = tvn::kPaletteHeadSize;
  Palette.EntriesOffset = tvn::kHeaderSize + tvn::kPaletteHeadSize;
  return tvn::kPaletteHeadSize + tvn::kColorEntrySize * static_cast<std::uint32_t>(Palette.Entries.size());
}

void TColorRaster::WriteKindBlock(tvn::TByteSink& File) {
  const std::vector<std::uint8_t> bytes = tvn::EncodePaletteBlock(Palette);
  File.Write(bytes.data(), bytes.size());
}

void TColorRaster::ReadKindBlock(tvn::TByteSource& File) {
  // The format's reading: none without a palette offset ("Błąd podczas
  // odczytu palety kolorów rastra"), the head's own length (at most 8
  // bytes), at most 256 entries, what lies past the end of the file zero.
  tvn::TKindBlock block;
  const tvn::TTvnFault fault = tvn::ReadKindBlock(File, Header, block);
  if (fault != tvn::TTvnFault::None) throw ETvError(tvn::TvnFaultMessage(fault, FileName));
  // Reached only without a fault, so a failed reading leaves the previous palette in place.
  // HasTransparent is not touched here; UpdateTransparency derives it from the entries.
  if (auto* palette = std::get_if<tvn::TPaletteBlock>(&block)) Palette = std::move(*palette);
}

void TColorRaster::UpdateColorCounts(std::span<const std::uint8_t> NewTile, std::span<const std::uint8_t> OldData,
                                     std::int32_t TileX, std::int32_t TileY) {
  const std::size_t s = TileSide();
  // The empty check must precede Levels.front(). A tile position outside that level is ignored
  // silently, while a tile buffer that is too short is an error.
  if (s == 0 || Levels.empty() || TileX < 0 || TileY < 0) return;
  const TRasColorPlanHeaderC& level = *Levels.front();
  if (static_cast<std::uint32_t>(TileX) >= level.TilesAcross || static_cast<std::uint32_t>(TileY) >= level.TilesDown)
    return;
  if (NewTile.size() < s * s) throw EInternalError("TColorRaster.UpdateColorCounts: kafel krótszy niż jego bok");
  std::vector<std::uint8_t> old(s * s, 0);
  // Done before the counting loop, so an exception from the decompression leaves the pixel counts
  // unchanged.
  DecompressTile(old, old.size(), OldData, static_cast<std::uint32_t>(s));
  // The last column and row hold what is left of the width and height.
  const std::size_t width = static_cast<std::uint32_t>(TileX) + 1 < level.TilesAcross
                                ? s
                                : level.Width - (std::size_t{level.TilesAcross} - 1) * s;
  const std::size_t height = static_cast<std::uint32_t>(TileY) + 1 < level.TilesDown
                                 ? s
                                 : level.Height - (std::size_t{level.TilesDown} - 1) * s;
  const std::size_t n = Palette.Entries.size();
  // The limit to s keeps the indexes inside the tile even if the level's size leaves more than one
  // side for the last tile.
  for (std::size_t y = 0; y < std::min(height, s); ++y)
    for (std::size_t x = 0; x < std::min(width, s); ++x) {
      const std::uint8_t was = old[y * s + x];
      const std::uint8_t is = NewTile[y * s + x];
      // The old entry gives up its count before the new one gains it, so an unpainted pixel
      // normally changes nothing. The test for more than 0 keeps the count from going below zero.
      if (was < n && Palette.Entries[was].PixelCount > 0) --Palette.Entries[was].PixelCount;
      if (is < n) ++Palette.Entries[is].PixelCount;
    }
}

// Widened to 64 bits before multiplying: a setting of 2097152 already gives 2^31 bytes, too many
// for a signed 32-bit product.
std::int64_t TColorRaster::CacheBudgetBytes() { return std::int64_t{Settings().Max256Raster} * 1024; }

void TColorRaster::UpdateTransparency() {
  // Cleared first, so the flag also falls back to false once the last transparent entry has become
  // opaque.
  HasTransparent = false;
  for (const tvn::TColorEntry& e : Palette.Entries)
    if (e.Transparent != 0) HasTransparent = true;
}

void TColorRaster::ScaleRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, bool OtherDepth,
                            std::int32_t Count, double Factor) {
  ScalePixelRow(Src, Dst, OtherDepth ? 3 : 1, Count, Factor);
}

void ScalePixelRow(std::span<const std::uint8_t> Src, std::span<std::uint8_t> Dst, std::size_t Bytes,
                   std::int32_t Count, double Factor) {
  ForEachScaledPixel(Count, Factor, [&](std::int64_t I, std::int64_t J) {
    const std::size_t from = static_cast<std::size_t>(I) * Bytes;
    const std::size_t to = static_cast<std::size_t>(J) * Bytes;
    // A pixel that would not fit whole in either row is skipped. With 3 bytes a pixel, source
    // pixel 2 going to destination pixel 1 copies bytes 6 to 8 onto bytes 3 to 5.
    if (from + Bytes <= Src.size() && to + Bytes <= Dst.size()) std::memcpy(Dst.data() + to, Src.data() + from, Bytes);
  });
}
