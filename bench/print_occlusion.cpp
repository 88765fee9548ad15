// The cost of cutting printed lines under texts: a map of 300 m x 420 m
// with 20,000 turned text boxes (1.25 m high, 3 to 12 m long, as texts
// printed at 1:500) masking every sublayer, and random segments of up to 5 m
// each way. It measures per segment: the segment drawn through the real
// canvas onto a page-sized bitmap (the cost without occlusion), the segment
// cut by one group testing every outline, the same with the group's grid,
// and the cut through the grid followed by the drawing of the pieces; and
// the building of the grid. Compare the items per second of the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "common/benchmain.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "platform/paint/gdiimage.h"
#include "printing/run/occlusiongroups.h"

namespace {

constexpr double kMapX = 420.0;  // up
constexpr double kMapY = 300.0;  // right
constexpr int kTexts = 20'000;
constexpr int kSegments = 200'000;
constexpr double kReach = 5.0;
// An A4 page at 300 dpi, roughly: the window of one printed page.
constexpr int kPageW = 2480;
constexpr int kPageH = 3508;

std::vector<std::unique_ptr<TClipBounds>> Outlines() {
  std::mt19937_64 rng(55);
  std::uniform_real_distribution<double> x(0, kMapX), y(0, kMapY), len(3, 12), turn(0, 6.283185307179586);
  std::vector<std::unique_ptr<TClipBounds>> out;
  out.reserve(kTexts);
  for (int i = 0; i < kTexts; ++i) {
    const double a = turn(rng);
    const double l = len(rng);
    const double h = 1.25;
    const TRealPoint along{l * std::sin(a), l * std::cos(a)};
    const TRealPoint up{h * std::cos(a), -h * std::sin(a)};
    out.push_back(std::make_unique<TTextBounds>(TOcclusionBox{TRealPoint{x(rng), y(rng)}, along, up}));
  }
  return out;
}

const std::vector<TRealEnds>& Segments() {
  static const std::vector<TRealEnds> segs = [] {
    std::mt19937_64 rng(1210);
    std::uniform_real_distribution<double> x(0, kMapX), y(0, kMapY), d(-kReach, kReach);
    std::vector<TRealEnds> v(kSegments);
    for (TRealEnds& s : v) {
      s[0] = TRealPoint{x(rng), y(rng)};
      s[1] = TRealPoint{s[0].X + d(rng), s[0].Y + d(rng)};
    }
    return v;
  }();
  return segs;
}

TClipAll& Group(bool Grid) {
  static TClipAll indexed(Outlines());
  static std::unique_ptr<TClipAll> linear = [] {
    auto g = std::make_unique<TClipAll>(Outlines());
    g->SetGridAllowed(false);
    return g;
  }();
  return Grid ? indexed : *linear;
}

TWindowDim& Dims() {
  static TWindowDim dims = [] {
    TWindowDim d;
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = kMapX;
    d.Y2 = kMapY;
    d.SetDeviceSize(kPageW, kPageH);
    return d;
  }();
  return dims;
}

void BM_Plain(benchmark::State& State) {
  platform::TBitmap page(kPageW, kPageH);
  TRealCanvas canvas(&page.Canvas(), &Dims(), nullptr);
  const std::vector<TRealEnds>& segs = Segments();
  for (auto _ : State) {
    for (const TRealEnds& s : segs) canvas.LineOrDot(s);
    canvas.FlushLines();
  }
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(segs.size()));
}

template <bool Grid, bool Draw>
void BM_Cut(benchmark::State& State) {
  TClipAll& group = Group(Grid);
  platform::TBitmap page(Draw ? kPageW : 1, Draw ? kPageH : 1);
  TRealCanvas canvas(&page.Canvas(), &Dims(), nullptr);
  const std::vector<TRealEnds>& segs = Segments();
  // Testing every outline is slow: a slice of the segments is enough.
  const std::size_t n = Grid ? segs.size() : segs.size() / 100;
  std::size_t pieces = 0;
  for (auto _ : State) {
    for (std::size_t i = 0; i < n; ++i) {
      TLineList lines(segs[i]);
      group.ClipLines(lines, nullptr);
      pieces += lines.Items.size();
      if (Draw)
        for (const TRealEnds& p : lines.Items) canvas.LineOrDot(p);
    }
    if (Draw) canvas.FlushLines();
  }
  benchmark::DoNotOptimize(pieces);
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(n));
}

void BM_BuildGrid(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    std::vector<std::unique_ptr<TClipBounds>> outlines = Outlines();
    State.ResumeTiming();
    TClipAll group(std::move(outlines));
    benchmark::DoNotOptimize(group.OutlineCount());
  }
}

}  // namespace

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cut<false, false>)->Name("BM_CutEveryOutline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cut<true, false>)->Name("BM_CutThroughGrid")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cut<true, true>)->Name("BM_CutThroughGridAndDraw")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmain::TRunOptions run;
  run.Offscreen = false;  // bitmaps only: no application
  return benchmain::RunBenchmarks(argc, argv, run);
}
