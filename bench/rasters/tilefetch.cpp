// Tile fetches of the raster reader: a true-colour file of 2,048 x 1,024
// pixels in tiles of side 128 (16 x 8 tiles, 49,152 bytes each decoded) of
// a photo-like picture, written once per process with the coder of
// compression code 1 (zlib) or 2 (JPEG, quality 80), opened by the reader
// with a whole-level budget of 1 KB, so that level 0 is read from the file
// (a row of tiles in one read) as a large orthophoto is.
//
// Timed, tiles per second:
//   - BM_TileFetchWarm/code: every tile fetched row by row (ReadRun, then
//     GetTile from the run) with all of them in the cache (16 MB): lookups;
//   - BM_TileFetchCold/code: the same after the raster was forgotten, so
//     that every row is read and every tile decoded and cached again.
// Each fetched tile's first pixel is checked against the picture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

// A namespace of its own: the folder's files are compiled together.
namespace tilefetch {

constexpr std::uint32_t kSide = 128;
constexpr std::uint32_t kWidth = 2048;
constexpr std::uint32_t kHeight = 1024;
constexpr std::int32_t kAcross = kWidth / kSide;
constexpr std::int32_t kDown = kHeight / kSide;

void Pixel(std::uint32_t x, std::uint32_t y, std::uint8_t* p) {
  const double fx = x / 300.0;
  const double fy = y / 200.0;
  const double blob = std::sin(fx * 3.1) * std::cos(fy * 2.3) + 0.5 * std::sin((fx + fy) * 7.0);
  const double texture = 6.0 * std::sin(x * 0.9) * std::sin(y * 1.1);
  const int n = static_cast<int>((x * 2654435761u ^ y * 40503u) >> 29) - 4;
  const auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  p[0] = clamp(90 + 60 * blob + texture + n);
  p[1] = clamp(120 + 50 * std::cos(fx * 1.7 - fy) + texture + n);
  p[2] = clamp(140 + 70 * std::sin(fy * 1.3 + blob) + n);
}

// The kind the benchmark opens the file as: tiles kept as decoded.
class TBenchKind : public TNewRaster {
 public:
  using TNewRaster::TNewRaster;
  void GeneralizeTile(std::span<std::uint8_t>, std::span<const std::uint8_t>, std::int32_t) override {}
  void DrawTile(TRealCanvas&, const TRealPoint&, std::span<const std::uint8_t>, std::int32_t,
                const TRect&) override {}
  std::int64_t CacheBudgetBytes() override { return 1024; }
  void ScaleRow(std::span<const std::uint8_t>, std::span<std::uint8_t>, bool, std::int32_t, double) override {}
};

// The file of a compression code, written on first use into the temporary
// folder and removed at exit.
const std::string& FileOf(std::uint8_t Code) {
  static std::string files[3];
  std::string& path = files[Code == tvn::kCompressJpeg ? 2 : 1];
  if (!path.empty()) return path;
  tvn::TTileCoders coders;
  tvn::TLevelBuilder builder(kWidth, kHeight, kSide, 24, *coders.ForCompression(Code));
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    std::uint8_t* line = builder.Line(y);
    for (std::uint32_t x = 0; x < kWidth; ++x) Pixel(x, y, line + 3 * x);
  }
  std::vector<tvn::TTvnLevel> levels;
  levels.push_back(builder.Finish());
  tvn::TTvnHeader h;
  h.Width = kWidth;
  h.Height = kHeight;
  h.BitsPerPixel = 24;
  h.Compression = Code;
  h.TileSide = kSide;
  tvn::TMemorySink sink;
  tvn::WriteTvnFile(sink, h, tvn::TColorCorrectionBlock{}, levels);
  path = (std::filesystem::temp_directory_path() / ("tolvika-bench-fetch-" + std::to_string(Code) + ".tvn")).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(sink.Bytes().data()),
                                              static_cast<std::streamsize>(sink.Bytes().size()));
  std::atexit([] {
    std::error_code ec;
    for (const std::string& f : files)
      if (!f.empty()) std::filesystem::remove(f, ec);
  });
  return path;
}

struct Opened {
  TRasterReader reader;
  std::unique_ptr<TNewRaster> raster;
  explicit Opened(std::uint8_t Code) {
    RegisterRasterKind(tvn::TRasterKind::TrueColor, [](const std::string& name, std::uint32_t colour,
                                                       const tvn::TTvnHeader& header, TRasterReader& reader) {
      return std::unique_ptr<TNewRaster>(std::make_unique<TBenchKind>(name, colour, header, reader));
    });
    reader.SetBudgets(TRasterBudgets{1, 1, 1, 16});
    raster = reader.Open(FileOf(Code), 0);
    if (raster == nullptr || raster->Levels[0]->IsLoaded()) std::abort();
  }
  ~Opened() { raster.reset(); }
};

// Every tile, a row at a time; false when a tile is not the picture's.
bool FetchAll(Opened& o) {
  std::uint8_t expected[3];
  bool right = true;
  for (std::int32_t row = 0; row < kDown; ++row) {
    o.reader.ReadRun(*o.raster, 0, row * kAcross, kAcross);
    for (std::int32_t t = row * kAcross; t < (row + 1) * kAcross; ++t) {
      TTileRef tile = o.reader.GetTile(*o.raster, 0, t, true);
      Pixel(static_cast<std::uint32_t>(t % kAcross) * kSide, static_cast<std::uint32_t>(row) * kSide, expected);
      for (int c = 0; c < 3; ++c) right = right && std::abs(int{(*tile)[c]} - int{expected[c]}) <= 24;
      benchmark::DoNotOptimize(tile->data());
    }
  }
  return right;
}

void BM_TileFetchWarm(benchmark::State& state) {
  Opened o(static_cast<std::uint8_t>(state.range(0)));
  if (!FetchAll(o)) state.SkipWithError("a tile other than the picture's");
  for (auto _ : state) FetchAll(o);
  state.SetItemsProcessed(state.iterations() * kAcross * kDown);
}

void BM_TileFetchCold(benchmark::State& state) {
  Opened o(static_cast<std::uint8_t>(state.range(0)));
  bool right = true;
  for (auto _ : state) {
    o.reader.ForgetRaster(*o.raster);
    right = FetchAll(o) && right;
  }
  if (!right) state.SkipWithError("a tile other than the picture's");
  state.SetItemsProcessed(state.iterations() * kAcross * kDown);
}

BENCHMARK(BM_TileFetchWarm)->Arg(tvn::kCompressZip)->Arg(tvn::kCompressJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileFetchCold)->Arg(tvn::kCompressZip)->Arg(tvn::kCompressJpeg)->Unit(benchmark::kMillisecond);

}  // namespace tilefetch
