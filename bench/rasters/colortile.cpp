// Colour tile drawing against the toolkit's plain painter: a 1920 x 1080
// block put on a 1920 x 1080 image, once as 8-bit palette indexes with a
// transparent entry (the masked transfer) and once as 24-bit pixels (one
// transfer), each against QPainter::drawImage of the same picture (an
// indexed image whose transparent entry has alpha 0, and an RGB image). The
// target is at most 1.5 times the plain painter's time unturned; the turned
// cases (30 degrees: the block turned pixel by pixel into the window image,
// then the masked transfer) are reported beside them.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <numbers>
#include <vector>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "pixelwindow.h"
#include "platform/paint/gdiimage.h"
#include "rasters/tiled/colortile.h"

namespace colortilebench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStride8 = (kWidth + 3) / 4 * 4;
constexpr int kStride24 = (3 * kWidth + 3) / 4 * 4;

// A scanned-map-like picture: smooth colour areas of 200 indexes, lines of
// index 250, and index 0 (transparent) in a band of blocks.
std::uint8_t IndexAt(int X, int Y) {
  if (X % 64 < 2 || Y % 48 < 2) return 250;
  if ((X / 128 + Y / 96) % 5 == 0) return 0;
  return static_cast<std::uint8_t>(1 + (X / 16 + Y / 12) % 200);
}

const std::vector<std::uint8_t>& Block8() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(kStride8) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) b[static_cast<std::size_t>(y) * kStride8 + x] = IndexAt(x, y);
    return b;
  }();
  return bytes;
}

std::uint32_t PaletteColour(int I) {
  return static_cast<std::uint32_t>((I * 37) & 0xFF) | static_cast<std::uint32_t>(((I * 91) & 0xFF) << 8) |
         static_cast<std::uint32_t>(((I * 53) & 0xFF) << 16);
}

const TTileColours& Colours() {
  static const TTileColours colours = [] {
    TTileColours c;
    for (int i = 0; i < 256; ++i) c.Set(static_cast<std::size_t>(i), PaletteColour(i), i == 0);
    return c;
  }();
  return colours;
}

const std::vector<std::uint8_t>& Block24() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(kStride24) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::uint8_t* p = b.data() + static_cast<std::size_t>(y) * kStride24 + 3 * x;
        p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
        p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
        p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
      }
    return b;
  }();
  return bytes;
}

void Show(TWindowDim& Dim, double Angle) { ShowPixelWindow(Dim, kWidth, kHeight, Angle); }

// The origin that puts the block's top left pixel on the device's.
TRealPoint OriginOf(const TWindowDim& Dim) {
  const TRealPoint corner = Dim.DeviceToWorldPt(TPoint{0, 0});
  return {corner.X - kHeight / Dim.ScaleX, corner.Y};
}

void Draw8(benchmark::State& State, double Angle) {
  platform::TBitmap image(kWidth, kHeight);
  TWindowDim dim;
  Show(dim, Angle);
  TRealCanvas canvas(&image.Canvas(), &dim, nullptr);
  const TRect rect{0, 0, kWidth - 1, kHeight - 1};
  for (auto _ : State) DrawIndexedTile(canvas, OriginOf(dim), Block8(), kStride8, rect, Colours(), false);
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}

void Draw24(benchmark::State& State, double Angle) {
  platform::TBitmap image(kWidth, kHeight);
  TWindowDim dim;
  Show(dim, Angle);
  TRealCanvas canvas(&image.Canvas(), &dim, nullptr);
  const TRect rect{0, 0, kWidth - 1, kHeight - 1};
  std::vector<std::uint8_t> block = Block24();
  for (auto _ : State) DrawTrueColorTile(canvas, OriginOf(dim), block, kStride24, rect, nullptr, false);
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}

void BM_DrawTile8Transparent(benchmark::State& State) { Draw8(State, 0.0); }
void BM_DrawTile8TransparentTurned(benchmark::State& State) { Draw8(State, std::numbers::pi / 6); }
void BM_DrawTile24(benchmark::State& State) { Draw24(State, 0.0); }
void BM_DrawTile24Turned(benchmark::State& State) { Draw24(State, std::numbers::pi / 6); }

void BM_PlainPainterIndexedImage(benchmark::State& State) {
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  target.fill(Qt::white);
  QImage indexed(kWidth, kHeight, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = PaletteColour(i);
    table.push_back(i == 0 ? qRgba(0, 0, 0, 0) : qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  }
  indexed.setColorTable(table);
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(Block8().data() + static_cast<std::size_t>(y) * kStride8, kWidth, indexed.scanLine(y));
  QPainter painter(&target);
  for (auto _ : State) painter.drawImage(0, 0, indexed);
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}

void BM_PlainPainterRgbImage(benchmark::State& State) {
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  target.fill(Qt::white);
  const QImage rgb(Block24().data(), kWidth, kHeight, kStride24, QImage::Format_BGR888);
  QPainter painter(&target);
  for (auto _ : State) painter.drawImage(0, 0, rgb);
  State.SetItemsProcessed(State.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_DrawTile8Transparent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterIndexedImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawTile8TransparentTurned)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawTile24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterRgbImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawTile24Turned)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace colortilebench
