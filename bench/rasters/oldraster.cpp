// The old raster's drawing against the toolkit's plain painter: a 10,000 x
// 14,000 two-colour sheet (map linework: a grid of two-pixel lines every 50
// pixels and scattered dots, about 9 % ink) in memory as its coded levels,
// painted by TRaster::Draw into a 1920 x 1080 view at 1:1 (one sheet pixel
// to a device pixel), 1:4, 1:16 and with the whole sheet in view, in the
// fast display (the default) and the precise one. The yardstick draws the
// same pixels, already decoded into a monochrome QImage, with
// QPainter::drawImage from the same source rectangle into the same target
// rectangle. The target is at most 1.5 times the yardstick at every zoom.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "platform/paint/gdiimage.h"
#include "rasters/layers/raster.h"

namespace oldraster_bench {
namespace {

constexpr std::uint32_t kSheetW = 10000;
constexpr std::uint32_t kSheetH = 14000;
constexpr int kViewW = 1920;
constexpr int kViewH = 1080;
constexpr std::size_t kRowBytes = (kSheetW + 7) / 8;

const std::vector<std::uint8_t>& Pixels() {
  static const std::vector<std::uint8_t> bits = [] {
    std::vector<std::uint8_t> b(kRowBytes * kSheetH, 0);
    auto set = [&](std::uint32_t x, std::uint32_t y) {
      b[y * kRowBytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    };
    for (std::uint32_t y = 0; y < kSheetH; ++y)
      for (std::uint32_t x = 0; x < kSheetW; ++x)
        if (x % 50 < 2 || y % 50 < 2) set(x, y);
    std::mt19937 rng(126);
    std::uniform_int_distribution<std::uint32_t> px(0, kSheetW - 1), py(0, kSheetH - 1);
    for (int i = 0; i < 2000000; ++i) set(px(rng), py(rng));
    return b;
  }();
  return bits;
}

// The sheet placed one world unit a pixel from (0, 0).
TModRaster& Sheet() {
  static TModRaster* raster = [] {
    auto* r = new TModRaster("bench.tvr", 0x00203080, nullptr);
    r->SetImage(kSheetW, kSheetH, Pixels());
    r->Header().PlaceY2 = kSheetW;
    r->Header().PlaceX2 = kSheetH;
    return r;
  }();
  return *raster;
}

// The view at Zoom device pixels a sheet pixel (0: the whole sheet),
// centred on the sheet.
void Show(TWindowDim& Dim, double Zoom) {
  const double s = Zoom > 0 ? Zoom : static_cast<double>(kViewH) / kSheetH;
  const double cy = kSheetW / 2.0, cx = kSheetH / 2.0;
  Dim.Y1 = cy - kViewW / s / 2;
  Dim.Y2 = cy + kViewW / s / 2;
  Dim.X1 = cx - kViewH / s / 2;
  Dim.X2 = cx + kViewH / s / 2;
  Dim.SetDeviceSize(kViewW, kViewH);
}

void BM_OldRasterDraw(benchmark::State& State) {
  const double zoom = State.range(0) == 0 ? 0 : 1.0 / static_cast<double>(State.range(0));
  TModRaster& raster = Sheet();
  raster.FastDisplay = State.range(1) == 0;
  platform::TBitmap image(kViewW, kViewH);
  TWindowDim dim;
  Show(dim, zoom);
  TRealCanvas canvas(&image.Canvas(), &dim, nullptr);
  for (auto _ : State) raster.Draw(canvas);
  State.counters["level"] = raster.DrawnLevel + 1;
}

void BM_PlainPainterOldRaster(benchmark::State& State) {
  const double zoom = State.range(0) == 0 ? 0 : 1.0 / static_cast<double>(State.range(0));
  static const QImage mono = [] {
    QImage m(static_cast<int>(kSheetW), static_cast<int>(kSheetH), QImage::Format_Mono);
    m.setColorTable({qRgba(0, 0, 0, 0), qRgb(0x80, 0x30, 0x20)});
    for (std::uint32_t y = 0; y < kSheetH; ++y)
      std::copy_n(Pixels().data() + y * kRowBytes, kRowBytes, m.scanLine(static_cast<int>(y)));
    return m;
  }();
  TWindowDim dim;
  Show(dim, zoom);
  // The visible part of the sheet and where it lands, as the drawing
  // computes them.
  const double y1 = std::max(0.0, dim.Y1), y2 = std::min<double>(kSheetW, dim.Y2);
  const double x1 = std::max(0.0, dim.X1), x2 = std::min<double>(kSheetH, dim.X2);
  const QRectF source(y1, kSheetH - x2, y2 - y1, x2 - x1);
  const QRectF target((y1 - dim.Y1) * dim.ScaleY, kViewH - (x2 - dim.X1) * dim.ScaleX, (y2 - y1) * dim.ScaleY,
                      (x2 - x1) * dim.ScaleX);
  QImage view(kViewW, kViewH, QImage::Format_RGB32);
  view.fill(Qt::white);
  QPainter painter(&view);
  for (auto _ : State) painter.drawImage(target, mono, source);
}

void Zooms(benchmark::internal::Benchmark* B) {
  // Sheet pixels a device pixel (0: the whole sheet); fast (0) or precise.
  for (int precise : {0, 1})
    for (int ratio : {1, 4, 16, 0}) B->Args({ratio, precise});
}

}  // namespace
}  // namespace oldraster_bench

using oldraster_bench::BM_OldRasterDraw;
using oldraster_bench::BM_PlainPainterOldRaster;

BENCHMARK(BM_OldRasterDraw)->Apply(oldraster_bench::Zooms)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterOldRaster)->Args({1, 0})->Args({4, 0})->Args({16, 0})->Args({0, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
