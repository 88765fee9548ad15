// Drawing a hatched-area set against the toolkit's plain painter: 100,000
// polygons of twelve points (closed rings of eleven corners, 12 to 24 world
// units across, scattered over 10,000 x 10,000 units) in 16 colours and the
// 31 fill styles in turn, drawn by TFilledArea::Draw on a 1600 x 1200 image
// at three scales: the whole set in the window (2 to 4 pixels a polygon,
// nearly all drawn as markers), a quarter of it each way (8 to 15 pixels)
// and a thirtieth (60 to 115 pixels, about 110 polygons in the window). The
// yardstick fills the same polygons with QPainter::drawPolygon, the pen and
// an equivalent brush (a solid colour, the same 8 x 8 pattern as a texture,
// the toolkit's hatch of the same kind) set per polygon, the points turned
// to device points by the same mapping, each polygon whose extent misses the
// window skipped first, the rest (clipping included) left to the painter.
// The target is at most 1.5 times the plain painter's time at every scale.
#include <benchmark/benchmark.h>

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "drawing/fillpatterns.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/styles.h"
#include "platform/paint/gdiimage.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kPolygons = 100000;
constexpr int kColours = 16;
constexpr double kWorld = 10000.0;

std::uint32_t Colour(int I) {
  return static_cast<std::uint32_t>((I * 53 % 256) | ((I * 97 % 256) << 8) | ((I * 151 % 256) << 16));
}

// The set, made once: colour slot k colour k, style slot k style k.
TFilledArea& Set() {
  static std::unique_ptr<TFilledArea> set = [] {
    auto s = std::make_unique<TFilledArea>("bench");
    for (int k = 0; k < kColours; ++k) s->SetColor(k, static_cast<std::int32_t>(Colour(k)));
    for (int k = 0; k < kFillStyleCount; ++k) s->SetStyleSlot(k, k);
    std::mt19937 rng(129);
    std::uniform_real_distribution<double> at(0.0, kWorld), radius(6.0, 12.0);
    for (int i = 0; i < kPolygons; ++i) {
      const double cy = at(rng), cx = at(rng);
      std::vector<TFillPoint> ring;
      TPolygonExtent e{cy, cy, cx, cx};
      for (int k = 0; k < 11; ++k) {
        const double a = 2 * std::numbers::pi * k / 11;
        const double r = radius(rng);
        const TFillPoint p{cy + r * std::sin(a), cx + r * std::cos(a)};
        e.MinY = std::min(e.MinY, p.Y);
        e.MaxY = std::max(e.MaxY, p.Y);
        e.MinX = std::min(e.MinX, p.X);
        e.MaxX = std::max(e.MaxX, p.X);
        ring.push_back(p);
      }
      ring.push_back(ring.front());
      s->AddPolygon(static_cast<std::uint16_t>(i % kColours), static_cast<std::uint16_t>(i % kFillStyleCount), e,
                    std::move(ring));
    }
    s->Loaded = true;
    return s;
  }();
  return *set;
}

// The window: the middle 1 / Part of the world each way.
void Show(TWindowDim& Dim, double Part) {
  const double side = kWorld / Part;
  const double x0 = (kWorld - side * kHeight / kWidth) / 2, y0 = (kWorld - side) / 2;
  Dim.X1 = x0;
  Dim.Y1 = y0;
  Dim.X2 = x0 + side * kHeight / kWidth;
  Dim.Y2 = y0 + side;
  Dim.SetDeviceSize(kWidth, kHeight);
}

void BM_FilledAreaDraw(benchmark::State& State) {
  TFilledArea& set = Set();
  platform::TBitmap image(kWidth, kHeight);
  TWindowDim dim;
  Show(dim, static_cast<double>(State.range(0)));
  TRealCanvas canvas(&image.Canvas(), &dim, nullptr);
  canvas.Pen->SpecialColor = platform::clWhite;
  for (auto _ : State) set.Draw(canvas);
  State.SetItemsProcessed(State.iterations() * kPolygons);
}

QColor ToQ(std::uint32_t C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

void BM_PlainPainterDrawPolygon(benchmark::State& State) {
  TFilledArea& set = Set();
  TWindowDim dim;
  Show(dim, static_cast<double>(State.range(0)));
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  target.fill(Qt::white);
  // The brushes: per colour, each style's.
  static const Qt::BrushStyle kHatches[] = {Qt::BDiagPattern, Qt::CrossPattern,   Qt::DiagCrossPattern,
                                            Qt::FDiagPattern, Qt::HorPattern,     Qt::VerPattern};
  std::vector<std::array<QBrush, kFillStyleCount>> brushes(kColours);
  for (int c = 0; c < kColours; ++c) {
    const QColor colour = ToQ(Colour(c));
    brushes[static_cast<std::size_t>(c)][0] = QBrush(Qt::NoBrush);
    brushes[static_cast<std::size_t>(c)][1] = QBrush(colour);
    for (int s = kFirstPatternStyle; s <= kLastPatternStyle; ++s) {
      QImage tile(8, 8, QImage::Format_RGB32);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          tile.setPixel(x, y, (kFillPatterns[static_cast<std::size_t>(s)][static_cast<std::size_t>(y)] & (0x80u >> x))
                                  ? qRgb(255, 255, 255)
                                  : colour.rgb());
      brushes[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] = QBrush(tile);
    }
    for (int s = kFirstHatchStyle; s <= kLastHatchStyle; ++s)
      brushes[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] = QBrush(colour, kHatches[s - kFirstHatchStyle]);
  }
  // The window's mapping, as TWindowDim does it unturned: x from Y, y from X.
  const double sx = dim.ScaleY, sy = dim.ScaleX, y0 = dim.Y1, x2 = dim.X2;
  const double x1 = dim.X1, y2 = dim.Y2;
  QPainter painter(&target);
  QPolygonF polygon(12);
  for (auto _ : State) {
    for (const auto& p : set.Polygons) {
      if (p->Extent.MaxY < y0 || p->Extent.MinY > y2 || p->Extent.MaxX < x1 || p->Extent.MinX > x2) continue;
      const int c = p->ColourSlot;
      const QColor colour = ToQ(Colour(c));
      painter.setPen(QPen(colour, 0));
      painter.setBrush(brushes[static_cast<std::size_t>(c)][p->StyleSlot]);
      for (std::size_t k = 0; k < p->Points.size(); ++k)
        polygon[static_cast<int>(k)] = QPointF((p->Points[k].Y - y0) * sx, (x2 - p->Points[k].X) * sy);
      painter.drawPolygon(polygon);
    }
  }
  State.SetItemsProcessed(State.iterations() * kPolygons);
}

}  // namespace

BENCHMARK(BM_FilledAreaDraw)->Arg(1)->Arg(4)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterDrawPolygon)->Arg(1)->Arg(4)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
