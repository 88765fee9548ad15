// Tiled raster drawing against the toolkit's plain painter: a 20,000 x
// 20,000 true-colour file in tiles of side 256, JPEG (quality 80), with its
// levels down to one tile, drawn by TNewRaster::Draw into a 1920 x 1080
// view at 1:1, 1:4, 1:16 and with the whole raster in view (centred).
//
// Timed:
//   - BM_TiledDrawWarm/zoom: the tiles of the view already in the reader's
//     cache (256 MB): the level chosen, the block sampled from the cached
//     tiles, the transfer;
//   - BM_TiledDrawCold/zoom: the raster forgotten before every drawing, so
//     that every tile row is read and every tile decoded again;
//   - BM_PlainPainterTiled/zoom: the yardstick, QPainter::drawImage of the
//     same decoded pixels (the visible part of the same level, decoded once
//     before timing) into the same target rectangle.
// zoom: 1, 4, 16 world units (level-0 pixels) a device pixel, 0 the whole.
//
// The file is written once per process into the temporary folder, before
// any timing, and removed at exit: about 30 s of coding.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "platform/paint/gdiimage.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/tiledkinds.h"
#include "shell/config/config.h"

// A namespace of its own: the folder's files are compiled together.
namespace tileddraw {

constexpr std::uint32_t kSize = 20000;
constexpr std::uint16_t kSide = 256;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

// An orthophoto-like picture at level-0 pixel (X, Y): smooth fields and
// roads, a fine texture and a little noise; cheap to compute, as 530
// million pixels are.
void Pixel(std::uint32_t X, std::uint32_t Y, std::uint8_t* P) {
  const std::uint32_t field = ((X / 700) * 7 + (Y / 500) * 13) % 9;
  const bool road = X % 1500 < 12 || Y % 1100 < 10;
  const std::uint32_t noise = (X * 2654435761u ^ Y * 40503u) >> 28;
  const std::uint32_t texture = ((X >> 2) ^ (Y >> 2)) & 7;
  if (road) {
    P[0] = P[1] = P[2] = static_cast<std::uint8_t>(170 + noise);
    return;
  }
  P[0] = static_cast<std::uint8_t>(40 + field * 9 + texture + noise);
  P[1] = static_cast<std::uint8_t>(90 + field * 12 + texture * 2 + noise);
  P[2] = static_cast<std::uint8_t>(60 + field * 15 + texture + noise);
}

const std::string& File() {
  static const std::string path = [] {
    tvn::TTileCoders coders;
    std::vector<tvn::TTvnLevel> levels;
    // Level l shows every 2^l-th pixel of the picture, down to one tile.
    for (std::uint32_t l = 0, size = kSize;; ++l, size = std::max(1u, size / 2)) {
      tvn::TLevelBuilder builder(size, size, kSide, 24, coders.Jpeg());
      for (std::uint32_t y = 0; y < size; ++y) {
        std::uint8_t* line = builder.Line(y);
        for (std::uint32_t x = 0; x < size; ++x) Pixel(x << l, y << l, line + 3 * x);
      }
      levels.push_back(builder.Finish());
      if (size <= kSide) break;
    }
    tvn::TTvnHeader h;
    h.Width = kSize;
    h.Height = kSize;
    h.BitsPerPixel = 24;
    h.Compression = tvn::kCompressJpeg;
    h.TileSide = kSide;
    h.X2 = h.RealX2 = kSize;
    h.Y2 = h.RealY2 = kSize;
    tvn::TMemorySink sink;
    tvn::WriteTvnFile(sink, h, tvn::TColorCorrectionBlock{}, levels);
    const std::string name = (std::filesystem::temp_directory_path() / "tolvika-bench-tileddraw.tvn").string();
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(sink.Bytes().data()), static_cast<std::streamsize>(sink.Bytes().size()));
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove(std::filesystem::temp_directory_path() / "tolvika-bench-tileddraw.tvn", ec);
    });
    return name;
  }();
  return path;
}

// The view of a zoom: Units world units a device pixel, centred on the
// raster (the whole raster: its height fills the view).
struct TView {
  explicit TView(std::int64_t Zoom) : image(kViewWidth, kViewHeight, 0xFFFFFF) {
    const double units = Zoom == 0 ? static_cast<double>(kSize) / kViewHeight : static_cast<double>(Zoom);
    dim.X1 = kSize / 2.0 - kViewHeight * units / 2;
    dim.Y1 = kSize / 2.0 - kViewWidth * units / 2;
    dim.X2 = dim.X1 + kViewHeight * units;
    dim.Y2 = dim.Y1 + kViewWidth * units;
    dim.SetDeviceSize(kViewWidth, kViewHeight);
    canvas = std::make_unique<TRealCanvas>(&image.Canvas(), &dim, nullptr);
  }
  platform::TBitmap image;
  TWindowDim dim;
  std::unique_ptr<TRealCanvas> canvas;
};

// Whole levels of at most 1 MB in memory: level 0 stays on disk, as a
// large orthophoto's does; the tile cache holds several screens.
const TConfig& Settings() {
  static const TConfig settings = [] {
    TConfig c;
    c.Max16MRaster = 1024;
    return c;
  }();
  return settings;
}

struct TOpened {
  TRasterReader reader{&Settings()};
  std::unique_ptr<TNewRaster> raster;
  TOpened() {
    RegisterTiledRasterKinds();
    reader.SetBudgets(TRasterBudgets{1, 1, 1024, 256});
    raster = reader.Open(File(), 0);
    if (raster == nullptr || raster->Levels[0]->IsLoaded()) std::abort();
  }
};

void BM_TiledDrawWarm(benchmark::State& State) {
  TOpened o;
  TView view(State.range(0));
  o.raster->Draw(*view.canvas);
  for (auto _ : State) o.raster->Draw(*view.canvas);
  State.counters["level"] = o.raster->DrawLevel.load();
}

void BM_TiledDrawCold(benchmark::State& State) {
  TOpened o;
  TView view(State.range(0));
  for (auto _ : State) {
    o.reader.ForgetRaster(*o.raster);
    o.raster->Draw(*view.canvas);
  }
}

// The yardstick: the visible part of the level the drawing chooses, decoded
// into one image before timing, drawn into the rectangle the raster covers.
void BM_PlainPainterTiled(benchmark::State& State) {
  TOpened o;
  TView view(State.range(0));
  o.raster->Draw(*view.canvas);
  const std::int32_t levelIndex = o.raster->DrawLevel.load();
  const TRasColorPlanHeaderC& level = *o.raster->Levels[static_cast<std::size_t>(levelIndex)];
  const double perUnit = static_cast<double>(level.Width) / kSize;
  // The world window clipped to the raster, in level pixels and in device
  // pixels.
  const double west = std::max(0.0, view.dim.Y1), east = std::min<double>(kSize, view.dim.Y2);
  const double south = std::max(0.0, view.dim.X1), north = std::min<double>(kSize, view.dim.X2);
  const int sl = static_cast<int>(west * perUnit), sr = static_cast<int>(east * perUnit);
  const int st = static_cast<int>((kSize - north) * perUnit), sb = static_cast<int>((kSize - south) * perUnit);
  const QRect target(static_cast<int>((west - view.dim.Y1) * view.dim.ScaleY),
                     kViewHeight - static_cast<int>((north - view.dim.X1) * view.dim.ScaleX),
                     static_cast<int>((east - west) * view.dim.ScaleY),
                     static_cast<int>((north - south) * view.dim.ScaleX));
  QImage pixels(sr - sl, sb - st, QImage::Format_BGR888);
  for (int ty = st / kSide; ty <= (sb - 1) / kSide; ++ty)
    for (int tx = sl / kSide; tx <= (sr - 1) / kSide; ++tx) {
      const TTileRef tile =
          o.reader.GetTile(*o.raster, levelIndex, static_cast<std::int32_t>(ty * level.TilesAcross + tx), false);
      for (int y = std::max(st, ty * kSide); y < std::min(sb, (ty + 1) * kSide); ++y)
        for (int x = std::max(sl, tx * kSide); x < std::min(sr, (tx + 1) * kSide); ++x)
          std::copy_n(tile->data() + 3 * ((y - ty * kSide) * kSide + (x - tx * kSide)), 3,
                      pixels.scanLine(y - st) + 3 * (x - sl));
    }
  QImage out(kViewWidth, kViewHeight, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  for (auto _ : State) painter.drawImage(target, pixels);
}

BENCHMARK(BM_TiledDrawWarm)->Arg(1)->Arg(4)->Arg(16)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterTiled)->Arg(1)->Arg(4)->Arg(16)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiledDrawCold)->Arg(1)->Arg(4)->Arg(16)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace tileddraw
