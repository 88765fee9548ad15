// One-bit painting against the toolkit's plain painter: a 4000 x 3000
// one-bit block (map linework: a grid of thin lines and scattered dots,
// about 11 % of the pixels set) painted in a colour onto a 4000 x 3000 image
// by TRasterBase::DrawMonoRaster, unturned (one transfer), and the same
// monochrome image drawn by QPainter::drawImage with a transparent clear
// colour. The target is at most 1.5 times the plain painter's time. A third
// case paints it on a view turned by 30 degrees (pixel by pixel onto the
// work bitmap, then one transfer).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "pixelwindow.h"
#include "platform/paint/gdiimage.h"
#include "rasters/layers/rasterbase.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRowBytes = ((kWidth + 15) / 16) * 2;
constexpr std::uint32_t kColour = 0x00203080;

const std::vector<std::uint8_t>& Block() {
  static const std::vector<std::uint8_t> bits = [] {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(kRowBytes) * kHeight, 0);
    auto set = [&](int x, int y) {
      b[static_cast<std::size_t>(y) * kRowBytes + static_cast<std::size_t>(x / 8)] |=
          static_cast<std::uint8_t>(0x80u >> (x % 8));
    };
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (x % 40 < 2 || y % 40 < 2) set(x, y);
    std::mt19937 rng(124);
    std::uniform_int_distribution<int> px(0, kWidth - 1), py(0, kHeight - 1);
    for (int i = 0; i < 200000; ++i) set(px(rng), py(rng));
    return b;
  }();
  return bits;
}

class TBenchRaster : public TRasterBase {
public:
  TBenchRaster() : TRasterBase("bench.tvr", kColour, nullptr) {}
  void Draw(TRealCanvas&) override {}
  std::string GetName() override { return "bench"; }
};

void Show(TWindowDim& Dim, double Angle) { ShowPixelWindow(Dim, kWidth, kHeight, Angle); }

void Paint(benchmark::State& State, double Angle) {
  platform::TBitmap image(kWidth, kHeight);
  TWindowDim dim;
  Show(dim, Angle);
  TRealCanvas canvas(&image.Canvas(), &dim, nullptr);
  TBenchRaster raster;
  const TRect part{0, 0, kWidth - 1, kHeight - 1};
  // The origin that puts the block's top left pixel on the device's.
  const TRealPoint corner = dim.DeviceToWorldPt(TPoint{0, 0});
  const TRealPoint origin{corner.X - kHeight / dim.ScaleX, corner.Y};
  for (auto _ : State) raster.DrawMonoRaster(canvas, origin, Block(), kRowBytes, part);
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}

void BM_DrawMonoRaster(benchmark::State& State) { Paint(State, 0.0); }
void BM_DrawMonoRasterTurned(benchmark::State& State) { Paint(State, std::numbers::pi / 6); }

void BM_PlainPainterMonoImage(benchmark::State& State) {
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  target.fill(Qt::white);
  QImage mono(kWidth, kHeight, QImage::Format_Mono);
  mono.setColorTable({qRgba(0, 0, 0, 0), qRgb(0x80, 0x30, 0x20)});
  const std::vector<std::uint8_t>& bits = Block();
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(bits.data() + static_cast<std::size_t>(y) * kRowBytes, (kWidth + 7) / 8, mono.scanLine(y));
  QPainter painter(&target);
  for (auto _ : State) painter.drawImage(0, 0, mono);
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(BM_DrawMonoRaster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterMonoImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawMonoRasterTurned)->Unit(benchmark::kMillisecond)->UseRealTime();
