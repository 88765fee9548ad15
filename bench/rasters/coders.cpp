// The tile coders of tiled raster files and the building of a level.
//
// The picture is photo-like: smooth gradients of blue, green and red with
// soft round shapes, a fine texture and a little noise (fixed seed), made
// once per process before anything is timed.
//
// Timed:
//   - BM_TileEncode/code and BM_TileDecode/code: one true-colour tile of side
//     128 (49,152 bytes) compressed and decompressed by the coder of
//     compression code 1 (zlib) or 2 (JPEG, quality 80, accurate transform,
//     smoothing on); tiles per second and raw bytes per second;
//   - BM_BuildLevel0/code: level 0 of an 8,192 x 8,192 true-colour image
//     (4,096 tiles, 192 MiB of pixels) built line by line by the level
//     builder, each line copied from the picture as a conversion would; raw
//     bytes per second.
// Each decoded tile is compared with the original (zlib exactly, JPEG within
// a mean error of 4); a larger error fails the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"

namespace {

constexpr std::uint32_t kSide = 128;
constexpr std::uint32_t kImage = 8192;
// Lines of the picture kept in memory; the image repeats them downwards.
constexpr std::uint32_t kPoolLines = 1024;

// One pixel of the picture at (x, y): blue, green, red.
void Pixel(std::uint32_t x, std::uint32_t y, std::mt19937& noise, std::uint8_t* p) {
  const double fx = x / 700.0;
  const double fy = y / 500.0;
  const double blob = std::sin(fx * 3.1) * std::cos(fy * 2.3) + 0.5 * std::sin((fx + fy) * 7.0);
  const double texture = 6.0 * std::sin(x * 0.9) * std::sin(y * 1.1);
  const int n = static_cast<int>(noise() % 9) - 4;
  const auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  p[0] = clamp(90 + 60 * blob + texture + n);
  p[1] = clamp(120 + 50 * std::cos(fx * 1.7 - fy) + texture + n);
  p[2] = clamp(140 + 70 * std::sin(fy * 1.3 + blob) + n);
}

struct Picture {
  std::vector<std::uint8_t> lines;  // kPoolLines lines of kImage pixels
  std::vector<std::uint8_t> tile;   // the tile at (1000, 300)
  Picture() : lines(std::size_t{kPoolLines} * kImage * 3), tile(std::size_t{kSide} * kSide * 3) {
    std::mt19937 noise(12345);
    for (std::uint32_t y = 0; y < kPoolLines; ++y)
      for (std::uint32_t x = 0; x < kImage; ++x) Pixel(x, y, noise, &lines[(std::size_t{y} * kImage + x) * 3]);
    for (std::uint32_t r = 0; r < kSide; ++r)
      std::memcpy(&tile[std::size_t{r} * kSide * 3], &lines[(std::size_t{300 + r} * kImage + 1000) * 3], kSide * 3);
  }
};

const Picture& ThePicture() {
  static const Picture picture;
  return picture;
}

tvn::TTileCoders& Coders() {
  static tvn::TTileCoders coders;
  return coders;
}

const tvn::TTileShape kShape{kSide, tvn::TileBytes(24, kSide)};

void BM_TileEncode(benchmark::State& state) {
  const auto code = static_cast<std::uint8_t>(state.range(0));
  const tvn::TTileCoder& coder = *Coders().ForCompression(code);
  const std::vector<std::uint8_t>& tile = ThePicture().tile;
  std::vector<std::uint8_t> out(coder.Bound(kShape));
  std::size_t length = 0;
  for (auto _ : state) {
    length = coder.Compress(kShape, tile.data(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["compressed_bytes"] = static_cast<double>(length);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kShape.TileBytes));
}

void BM_TileDecode(benchmark::State& state) {
  const auto code = static_cast<std::uint8_t>(state.range(0));
  const tvn::TTileCoder& coder = *Coders().ForCompression(code);
  const std::vector<std::uint8_t>& tile = ThePicture().tile;
  std::vector<std::uint8_t> packed(coder.Bound(kShape));
  packed.resize(coder.Compress(kShape, tile.data(), packed.data(), packed.size()));
  std::vector<std::uint8_t> out(kShape.TileBytes);
  for (auto _ : state) {
    coder.Decompress(kShape, packed.data(), packed.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  double error = 0;
  for (std::size_t i = 0; i < out.size(); ++i) error += std::abs(int(out[i]) - int(tile[i]));
  error /= static_cast<double>(out.size());
  if (error > (code == tvn::kCompressJpeg ? 4.0 : 0.0)) state.SkipWithError("the tile decoded differs");
  state.counters["mean_error"] = error;
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kShape.TileBytes));
}

void BM_BuildLevel0(benchmark::State& state) {
  const auto code = static_cast<std::uint8_t>(state.range(0));
  const tvn::TTileCoder& coder = *Coders().ForCompression(code);
  const std::vector<std::uint8_t>& lines = ThePicture().lines;
  std::size_t dataLength = 0;
  for (auto _ : state) {
    tvn::TLevelBuilder builder(kImage, kImage, kSide, 24, coder);
    for (std::uint32_t y = 0; y < kImage; ++y)
      builder.AddLine(y, &lines[std::size_t{y % kPoolLines} * kImage * 3]);
    const tvn::TTvnLevel level = builder.Finish();
    dataLength = level.DataLength();
    if (level.Table.size() != 4097) state.SkipWithError("a level of another tile count");
  }
  state.counters["data_MiB"] = static_cast<double>(dataLength) / (1 << 20);
  state.SetBytesProcessed(state.iterations() * std::int64_t{kImage} * kImage * 3);
}

BENCHMARK(BM_TileEncode)->Arg(tvn::kCompressZip)->Arg(tvn::kCompressJpeg);
BENCHMARK(BM_TileDecode)->Arg(tvn::kCompressZip)->Arg(tvn::kCompressJpeg);
BENCHMARK(BM_BuildLevel0)->Arg(tvn::kCompressZip)->Arg(tvn::kCompressJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
