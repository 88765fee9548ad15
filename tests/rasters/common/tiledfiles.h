// Tiled raster files for the reader's tests, written by the format's own
// writers, and a plain raster kind registered for the tests' duration.
// Test machinery; the kind is made and freed on the test's thread, its
// tiles fetched on any.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

namespace tiledtest {

// A kind that reads its block as the format says, keeps a 256-colour
// palette, and whose edit form is the decoded tile itself.
class TPlainTiledRaster : public TNewRaster {
public:
  TPlainTiledRaster(const std::string& FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header,
                    TRasterReader& Reader)
      : TNewRaster(FileName, Colour, Header, Reader) {
    ++Alive;
  }
  ~TPlainTiledRaster() override { --Alive; }

  void GeneralizeTile(std::span<std::uint8_t>, std::span<const std::uint8_t>, std::int32_t) override {}
  void DrawTile(TRealCanvas&, const TRealPoint&, std::span<const std::uint8_t>, std::int32_t,
                const TRect&) override {}
  std::int64_t CacheBudgetBytes() override {
    const TRasterBudgets b = Reader().Budgets();
    const std::int32_t kb = Header.BitsPerPixel == 1 ? b.MaxMonoRaster
                            : Header.BitsPerPixel == 8 ? b.Max256Raster
                                                       : b.Max16MRaster;
    return std::int64_t{kb} * 1024;
  }
  void ScaleRow(std::span<const std::uint8_t>, std::span<std::uint8_t>, bool, std::int32_t, double) override {}
  void ReadKindBlock(tvn::TByteSource& File) override {
    tvn::TKindBlock block;
    const tvn::TTvnFault fault = tvn::ReadKindBlock(File, Header, block);
    if (fault != tvn::TTvnFault::None) throw ETvError(tvn::TvnFaultMessage(fault, FileName));
    if (const auto* p = std::get_if<tvn::TPaletteBlock>(&block)) Palette = *p;
  }
  std::vector<std::uint8_t> ToEditForm(std::vector<std::uint8_t> Tile) override { return Tile; }
  std::string KindName() const override { return "TPlainTiledRaster"; }

  static inline std::atomic<int> Alive{0};
};

// Registers the plain kind for every kind of the format while it lives (a
// kind in Withdrawn is withdrawn instead), and puts back what was there.
class TPlainKinds {
public:
  explicit TPlainKinds(std::vector<tvn::TRasterKind> Withdrawn = {}) {
    for (tvn::TRasterKind k : {tvn::TRasterKind::Mono, tvn::TRasterKind::Color, tvn::TRasterKind::Descriptive,
                               tvn::TRasterKind::TrueColor}) {
      saved_[k] = RasterKindMaker(k);
      const bool withdraw = std::find(Withdrawn.begin(), Withdrawn.end(), k) != Withdrawn.end();
      RegisterRasterKind(k, withdraw ? TRasterKindMaker() : Make);
    }
  }
  ~TPlainKinds() {
    for (auto& [k, maker] : saved_) RegisterRasterKind(k, maker);
  }
  TPlainKinds(const TPlainKinds&) = delete;
  TPlainKinds& operator=(const TPlainKinds&) = delete;

  static std::unique_ptr<TNewRaster> Make(const std::string& FileName, std::uint32_t Colour,
                                          const tvn::TTvnHeader& Header, TRasterReader& Reader) {
    return std::make_unique<TPlainTiledRaster>(FileName, Colour, Header, Reader);
  }

private:
  std::map<tvn::TRasterKind, TRasterKindMaker> saved_;
};

// The pixel value the tiled files below hold at a tile: 8 bits, the tile's
// number plus one plus 100 times the level; 24 bits, those bytes blue,
// green + 1, red + 2. Only the pixels whose column and row within the tile
// are both even or both odd hold it (the first and the last among them);
// the others hold noise, so that tiles compress about as photographs do.
inline std::uint8_t TileValue(std::uint32_t Level, std::uint32_t Tile) {
  return static_cast<std::uint8_t>(1 + Tile + 100 * Level);
}

// A level of Width x Height whose pixels hold their tile's value, or noise.
inline tvn::TTvnLevel PatternLevel(std::uint32_t Level, std::uint32_t Width, std::uint32_t Height,
                                   std::uint32_t Side, std::uint8_t Bits, const tvn::TTileCoder& Coder) {
  tvn::TLevelBuilder builder(Width, Height, Side, Bits, Coder);
  const std::uint32_t across = (Width - 1) / Side + 1;
  const std::uint32_t bytesPerPixel = Bits == 24 ? 3 : 1;
  for (std::uint32_t y = 0; y < Height; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::uint32_t x = 0; x < Width; ++x) {
      const std::uint8_t v = ((x ^ y) & 1) == 0 ? TileValue(Level, (y / Side) * across + x / Side)
                                                : static_cast<std::uint8_t>((x * 2654435761u + y * 40503u) >> 11);
      for (std::uint32_t b = 0; b < bytesPerPixel; ++b) line[x * bytesPerPixel + b] = static_cast<std::uint8_t>(v + b);
    }
  }
  return builder.Finish();
}

// A level of one tile of Side whose data is Bytes bytes of anything (for
// the budgets, which never decode).
inline tvn::TTvnLevel FillerLevel(std::uint32_t Side, std::uint32_t Bytes) {
  tvn::TTvnLevel level;
  level.Width = Side;
  level.Height = Side;
  level.Table = {0, Bytes};
  level.Data.assign(Bytes, 0x5A);
  level.Loaded = true;
  return level;
}

inline tvn::TTvnHeader Header(std::uint8_t Bits, std::uint8_t Compression, std::uint16_t Side,
                              std::uint32_t Width, std::uint32_t Height) {
  tvn::TTvnHeader h;
  h.Name = "7.125.30.01  opis arkusza";
  h.Width = Width;
  h.Height = Height;
  h.BitsPerPixel = Bits;
  h.Compression = Compression;
  h.TileSide = Side;
  h.X2 = 100;
  h.Y2 = 200;
  h.RealX2 = 100;
  h.RealY2 = 200;
  return h;
}

inline std::vector<std::uint8_t> FileBytes(tvn::TTvnHeader Header, const tvn::TKindBlock& Block,
                                           std::vector<tvn::TTvnLevel> Levels) {
  tvn::TMemorySink sink;
  tvn::WriteTvnFile(sink, Header, Block, Levels);
  return sink.Bytes();
}

// An 8-bit zip file of Width x Height at level 0 with tiles of Side and
// Levels levels, each half the one before, pixels as TileValue, with a
// palette of 256 entries.
inline std::vector<std::uint8_t> PatternFile(std::uint32_t Width, std::uint32_t Height, std::uint16_t Side,
                                             std::uint32_t Levels = 1, std::uint8_t Bits = 8,
                                             std::uint8_t Compression = tvn::kCompressZip) {
  static tvn::TTileCoders coders;
  const tvn::TTileCoder& coder = *coders.ForCompression(Compression);
  std::vector<tvn::TTvnLevel> levels;
  std::uint32_t w = Width, h = Height;
  for (std::uint32_t l = 0; l < Levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
    levels.push_back(PatternLevel(l, w, h, Side, Bits, coder));
  tvn::TKindBlock block;
  if (Bits == 8 && Compression == tvn::kCompressZip) {
    tvn::TPaletteBlock palette;
    palette.Entries.resize(256);
    block = palette;
  } else if (Bits == 24) {
    block = tvn::TColorCorrectionBlock{};
  }
  return FileBytes(Header(Bits, Compression, Side, Width, Height), block, std::move(levels));
}

inline std::string ToString(const std::vector<std::uint8_t>& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

}  // namespace tiledtest
