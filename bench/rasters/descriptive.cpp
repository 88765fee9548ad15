// Descriptive tiles: a smooth surface (a tilted plane with a low hill, no
// holes, values 0 to about 300 at resolution 0.01) in one tile of side 256,
// coded and decoded by the value-tile coder, and shown through a palette by
// the descriptive raster's display conversion (ToDisplayForm) as the tile
// cache does for every tile it decodes.
//
// Timed, tiles per second:
//   - BM_ValueTileEncode / BM_ValueTileDecode: the 65,536 values of a tile;
//   - BM_DescriptiveToDisplay/intervals: the display conversion with a
//     palette of 1 (one gradient), 12 (single colours of 25 units) or 60
//     (gradients of 5 units, every fourth hatched) intervals; the masks are
//     freed after every tile, as after a block of one tile (the worst case:
//     a block of many tiles builds them once).
// The decoded values are checked within one step of the surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rasters/formats/tvnformat.h"
#include "rasters/formats/valuetile.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/rasterreader.h"

// A namespace of its own: the folder's files are compiled together.
namespace descriptivebench {

constexpr std::uint32_t kSide = 256;
constexpr double kResolution = 0.01;

std::vector<double> Surface() {
  std::vector<double> v(std::size_t{kSide} * kSide);
  for (std::uint32_t y = 0; y < kSide; ++y)
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const double dx = x - 100.0, dy = y - 140.0;
      v[std::size_t{y} * kSide + x] = 0.6 * x + 0.3 * y + 60.0 * std::exp(-(dx * dx + dy * dy) / 3000.0);
    }
  return v;
}

std::vector<std::uint8_t> Encoded(const std::vector<double>& Values) {
  tvn::TValueTilePrefix prefix = tvn::ValueRangeOf(Values);
  std::vector<std::uint8_t> tile(tvn::kValuePrefixSize + Values.size());
  tvn::EncodeValueTile(Values, prefix, kResolution, std::span(tile).subspan(tvn::kValuePrefixSize));
  const auto head = tvn::EncodeValuePrefix(prefix);
  std::memcpy(tile.data(), head.data(), head.size());
  return tile;
}

void BM_ValueTileEncode(benchmark::State& state) {
  const std::vector<double> values = Surface();
  std::vector<std::uint8_t> codes(values.size());
  for (auto _ : state) {
    tvn::TValueTilePrefix prefix = tvn::ValueRangeOf(values);
    tvn::EncodeValueTile(values, prefix, kResolution, codes);
    benchmark::DoNotOptimize(codes.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ValueTileDecode(benchmark::State& state) {
  const std::vector<double> values = Surface();
  const std::vector<std::uint8_t> tile = Encoded(values);
  std::vector<double> back(values.size());
  tvn::TValueTilePrefix prefix;
  for (auto _ : state) {
    tvn::DecodeValueTile(tile, tvn::kValuePrefixSize, kResolution, prefix, back);
    benchmark::DoNotOptimize(back.data());
  }
  const double step = tvn::ValueTileStep(prefix, kResolution);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!(back[i] <= values[i] + 1e-9 && values[i] < back[i] + step + 1e-9)) state.SkipWithError("a value off");
  state.SetItemsProcessed(state.iterations());
}

void BM_DescriptiveToDisplay(benchmark::State& state) {
  const int intervals = static_cast<int>(state.range(0));
  TRasterReader reader;
  tvn::TTvnHeader header;
  header.Width = header.Height = kSide;
  header.BitsPerPixel = 8;
  header.Compression = tvn::kCompressValues;
  header.TileSide = kSide;
  TDescriptiveRaster raster("d.tvn", 0, header, reader);
  raster.Block.ValueResolution = kResolution;
  raster.Block.Smallest = 0;
  raster.Block.Largest = 300;
  // A palette of its own, attached as the palette list attaches one.
  TDescriptivePalette palette("bench.rcd", "P");
  const double width = 300.0 / intervals;
  for (int i = 0; i < intervals; ++i) {
    const std::string low = i == 0 ? "" : std::to_string(i * width);
    const std::string high = i + 1 == intervals ? "" : std::to_string((i + 1) * width);
    const bool single = intervals == 12;
    const std::string style = intervals == 60 && i % 4 == 3 ? "9" : "1";
    palette.Items.push_back(std::make_unique<TDescriptivePaletteItem>(
        low + "," + high + "," + (single ? "3366CC,3366CC," : "000000,FFFFFF,") + style));
  }
  palette.Rasters.push_back(&raster);
  raster.SetDescrPalette(&palette);
  palette.BuildColorTable();
  const std::vector<std::uint8_t> tile = Encoded(Surface());
  for (auto _ : state) {
    std::vector<std::uint8_t> shown = raster.ToDisplayForm(tile);
    benchmark::DoNotOptimize(shown.data());
    raster.EndDrawTiles();
  }
  raster.SetDescrPalette(nullptr);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ValueTileEncode);
BENCHMARK(BM_ValueTileDecode);
BENCHMARK(BM_DescriptiveToDisplay)->Arg(1)->Arg(12)->Arg(60);

}  // namespace descriptivebench
