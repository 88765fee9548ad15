// The edited image of a fragment of a tiled raster put back onto its tiles
// (rasters/tiled/fragmentbitmap.h, TNewRaster::BitmapToTiles): a hostile
// image is refused with "Błędny obraz fragmentu rastra" and level 0 stays
// byte for byte, or it is taken: every tile outside the fragment keeps its
// compressed bytes, every tile decodes, and the fragment's image written
// again holds the input's pixel rows (turned back for a one-bit image whose
// first palette entry is black). The raster is a small one of the kinds
// of the program: two-colour, 256-colour (its pixel counts moved tile by
// tile) or true-colour.
//
// Input: a choice byte (bits 0-1: 1, 8 or 24 bits per pixel by their value
// mod 3; bit 2: the fragment is the whole raster instead of its last two
// tiles), then the image's bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "fuzz_common.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/fragmentbitmap.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/truecolorraster.h"

namespace {

constexpr std::uint32_t kWidth = 48;
constexpr std::uint32_t kHeight = 32;
constexpr std::uint16_t kSide = 16;

std::unique_ptr<TNewRaster> MakeRaster(std::uint8_t Bits, TRasterReader& Reader) {
  tvn::TTvnHeader h;
  h.Name = "arkusz";
  h.Width = kWidth;
  h.Height = kHeight;
  h.BitsPerPixel = Bits;
  h.Compression = tvn::kCompressZip;
  h.TileSide = kSide;
  h.X2 = h.RealX2 = kHeight;
  h.Y2 = h.RealY2 = kWidth;
  std::unique_ptr<TNewRaster> raster;
  if (Bits == 1) {
    raster = std::make_unique<TMonoRaster>("a.tvn", 0, h, Reader);
  } else if (Bits == 8) {
    raster = std::make_unique<TColorRaster>("a.tvn", 0, h, Reader);
    raster->Palette.Entries.resize(4);
    for (std::size_t i = 0; i < 4; ++i) {
      raster->Palette.Entries[i].DisplayColor = static_cast<std::uint32_t>(0x405060 * i);
      raster->Palette.Entries[i].PixelCount = kWidth * kHeight / 4;
    }
  } else {
    raster = std::make_unique<TTrueColorRaster>("a.tvn", 0, h, Reader);
  }
  tvn::TLevelBuilder builder(kWidth, kHeight, kSide, Bits, *Reader.Coders().ForCompression(h.Compression));
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::size_t b = 0; b < builder.LineBytes(); ++b)
      line[b] = static_cast<std::uint8_t>(Bits == 8 ? (b + y) % 4 : b * 7 + y * 13);
  }
  tvn::TTvnLevel built = builder.Finish();
  tvn::TLevelRecord record;
  record.Width = kWidth;
  record.Height = kHeight;
  auto level = std::make_unique<TRasColorPlanHeaderC>(record, std::move(built.Table), kSide);
  level->Data = std::move(built.Data);
  level->Loaded = true;
  raster->Levels.push_back(std::move(level));
  return raster;
}

std::vector<std::vector<std::uint8_t>> Tiles(const TRasColorPlanHeaderC& Level) {
  std::vector<std::vector<std::uint8_t>> tiles;
  for (std::size_t i = 0; i < Level.TileCount(); ++i) {
    const auto bytes = Level.TileBytes(i);
    tiles.emplace_back(bytes.begin(), bytes.end());
  }
  return tiles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const std::uint8_t bits = std::array<std::uint8_t, 3>{1, 8, 24}[(choice & 3) % 3];
  const TTileRect fragment = (choice & 4) != 0 ? TTileRect{0, 0, 2, 1} : TTileRect{1, 1, 2, 1};
  const std::vector<std::uint8_t> image(data + 1, data + size);

  TRasterReader reader;
  std::unique_ptr<TNewRaster> raster = MakeRaster(bits, reader);
  const std::vector<std::vector<std::uint8_t>> before = Tiles(*raster->Levels[0]);
  const std::vector<std::uint8_t> levelData = raster->Levels[0]->Data;
  try {
    raster->BitmapToTiles(image, fragment);
  } catch (const ETvError& e) {
    fuzz::Check(std::string(e.what()) == "Błędny obraz fragmentu rastra",
                std::string("a refusal's message: ") + e.what());
    fuzz::Check(raster->Levels[0]->Data == levelData, "a refused image changed level 0");
    return 0;
  }
  const TRasColorPlanHeaderC& level = *raster->Levels[0];
  fuzz::Check(level.Width == kWidth && level.Height == kHeight, "the level's size changed");
  const std::vector<std::vector<std::uint8_t>> after = Tiles(level);
  fuzz::Check(after.size() == before.size(), "the tile count changed");
  std::vector<std::uint8_t> tile(raster->TileByteSize());
  for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty)
    for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
      const std::size_t i = std::size_t{ty} * level.TilesAcross + tx;
      const bool inside = static_cast<std::int32_t>(tx) >= fragment.FirstColumn &&
                          static_cast<std::int32_t>(tx) <= fragment.LastColumn &&
                          static_cast<std::int32_t>(ty) >= fragment.FirstRow &&
                          static_cast<std::int32_t>(ty) <= fragment.LastRow;
      if (!inside) fuzz::Check(after[i] == before[i], "a tile outside the fragment changed");
      raster->DecompressTile(tile, tile.size(), after[i], kSide);
    }

  // The fragment's image again: the same pixel rows as taken.
  std::vector<std::uint8_t> again;
  raster->FragmentToBitmap(again, fragment);
  const TFragmentLayout layout = FragmentLayoutOf(
      static_cast<std::uint32_t>(fragment.LastColumn - fragment.FirstColumn + 1),
      static_cast<std::uint32_t>(fragment.LastRow - fragment.FirstRow + 1), kSide, bits,
      static_cast<std::uint32_t>(raster->Palette.Entries.size()));
  const TFragmentPixels taken = ReadFragmentHeaders(image, layout);
  const std::uint8_t invert = bits == 1 && taken.FirstEntryBlack ? 0xFF : 0;
  for (std::size_t b = 0; b < layout.ImageSize; ++b)
    fuzz::Check(again[layout.PixelOffset + b] == static_cast<std::uint8_t>(image[taken.PixelOffset + b] ^ invert),
                "the pixels written back differ from the image's");
  if (bits == 8) {
    std::uint64_t total = 0;
    for (const tvn::TColorEntry& e : raster->Palette.Entries) total += e.PixelCount;
    fuzz::Check(total <= std::uint64_t{kWidth} * kHeight, "more pixels counted than the raster holds");
  }
  return 0;
}
