// Closed areas of a map view over a large sublayer: the ray search that
// finds the first element to the right of a point, the growth of the chain
// of leftmost turns from it, and the two together as the view runs them.
//
// The tree, built once per process before anything is timed: one catalogue
// with one line layer whose sublayer holds a grid of 300 x 300 square cells
// of 10 m (301 rows and 301 columns of 300 segments each: 180,600 segments,
// every segment ending where its neighbours begin) and 18,060 random lines
// (10 %, up to 50 m each way, anywhere over the 3 km by 3 km of the grid),
// each element with its record number as a loaded layer has them. The
// areas are pointed at 1,000 random places (fixed seed).
//
// Timed (each iteration goes through all 1,000 places; the counter
// ms_per_area is the time of one place):
//   - RaySearch: the field search from the point over the tree;
//   - ChainGrowth: TPolygon from the element that search found;
//   - ClosedAreaAt: the view's operation, both with its cancel window.
//
// Checked: where the ray first meets a grid segment, the area is the cell
// the point lies in (closed, four elements, area 100 m2, the polygon holding
// the point); where it first meets a random line the chain is open (the
// random lines' ends touch nothing). Both kinds must occur. A failed check
// ends the case with an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/benchmain.h"
#include "common/examplefolder.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/threads/cancel.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/layerobjects.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/messages.h"
#include "view/measure/closedarea.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

constexpr int kCells = 300;
constexpr double kCell = 10.0;
constexpr double kWorld = kCells * kCell;
constexpr int kGridSegments = 2 * (kCells + 1) * kCells;
constexpr int kRandomLines = kGridSegments / 10;
constexpr int kPlaces = 1000;
constexpr double kCellArea = kCell * kCell;

class TBench {
 public:
  TBench() {
    RegisterLayerObjectClasses();
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 800;
    cfg.RozmiarY = 600;
    KrzyzConf();
    view_ = std::make_unique<TTvView>();
    TWindowDim& d = *view_->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = kWorld;
    d.Y2 = kWorld * 800 / 600;
    d.SetDeviceSize(800, 600);
    BuildTree();
  }

  ~TBench() {
    view_.reset();
    platform::PumpPostedMessages();
  }

  TTvView& View() { return *view_; }
  const std::vector<TRealPoint>& Places() const { return places_; }
  TPodwarstwa* Sublayer() const { return sublayer_; }

  // The record numbers 1 .. kGridSegments are the grid's.
  static bool IsGrid(const TEGraphObj* Obj) { return Obj->GetIndex() <= static_cast<std::uint32_t>(kGridSegments); }

  // The check of one area (see the file comment); counts the two kinds.
  bool Check(const TRealPoint& P, const TEGraphObj* Crossed, const TPolygon& Polygon) {
    if (IsGrid(Crossed)) {
      ++gridAreas;
      if (Polygon.Status != TPolygon::kClosed || Polygon.GetCount() != 4) return false;
      if (std::abs(Polygon.Area() - kCellArea) > 1e-6) return false;
      const auto ring = Polygon.ToRealPolygon();
      return ring != nullptr && ring->ContainsPoint(P);
    }
    ++openAreas;
    return Polygon.Status == TPolygon::kOpen;
  }

  int gridAreas = 0;
  int openAreas = 0;

 private:
  void BuildTree() {
    TDefRealCanvas* canvas = view_->GetCanvas();
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Katalog", nullptr, "", "", canvas);
    TKatalogWarstw* cat = catalogue.get();
    view_->Root()->AddChild(std::move(catalogue));
    TMainWarstwaHeader header;
    header.Kind = 1;
    auto made = std::make_unique<TWarstwa>(nullptr, nullptr, header, "SIATKA", canvas);
    TWarstwa* layer = made.get();
    cat->AddChild(std::move(made));
    layer->SetVisible(true);
    sublayer_ = layer->Sublayer(0);
    sublayer_->ReserveObjects(kGridSegments + kRandomLines);

    std::uint32_t index = 0;
    const auto add = [&](double X1, double Y1, double X2, double Y2) {
      auto* line = new TLinia(TRealPoint{X1, Y1}, TRealPoint{X2, Y2});
      line->SetIndexUnchanged(++index);
      sublayer_->AddObject(line);  // the sublayer owns it from here
    };
    for (int row = 0; row <= kCells; ++row)
      for (int i = 0; i < kCells; ++i) {
        add(row * kCell, i * kCell, row * kCell, (i + 1) * kCell);  // along Y
        add(i * kCell, row * kCell, (i + 1) * kCell, row * kCell);  // along X
      }
    std::mt19937_64 rng(20261213);
    std::uniform_real_distribution<double> place(0, kWorld), d(-50, 50);
    for (int i = 0; i < kRandomLines; ++i) {
      const double x = place(rng), y = place(rng);
      add(x, y, x + d(rng), y + d(rng));
    }
    sublayer_->MarkLoaded();
    sublayer_->SetVisible(true);
    sublayer_->SetFlag(kNodeDrawn);
    if (sublayer_->Objects()->Count() != kGridSegments + kRandomLines)
      throw EInternalError("bench_closed_area: the sublayer is incomplete");
    std::uniform_real_distribution<double> inside(0.5, kWorld - 0.5);
    for (int i = 0; i < kPlaces; ++i) places_.push_back(TRealPoint{inside(rng), inside(rng)});
  }

  TExampleSetFolder folder_{"tolvika-closed-area-bench-"};
  std::unique_ptr<TTvView> view_;
  TPodwarstwa* sublayer_ = nullptr;
  std::vector<TRealPoint> places_;
};

std::unique_ptr<TBench> g_bench;

TBench& Bench() {
  if (!g_bench) g_bench = std::make_unique<TBench>();
  return *g_bench;
}

// The ray search of ClosedAreaAt: the field search over the whole tree.
TSearchHit RayHit(TTvView& View, const TRealPoint& P) {
  TFieldSubSetSearch search(P, TRealPoint{0, 0}, kMaskLine);
  search.DrawParams = View.GetCanvas()->CreateDrawParams();
  search.Check(*View.Root());
  return search.Hit;  // objects of the sublayer: nothing to free
}

void SetPerArea(benchmark::State& State, double Seconds, std::int64_t Areas) {
  State.counters["ms_per_area"] = Areas > 0 ? Seconds * 1e3 / static_cast<double>(Areas) : 0.0;
}

void BM_RaySearch(benchmark::State& State) {
  TBench& b = Bench();
  double total = 0;
  std::int64_t areas = 0;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    int found = 0;
    for (const TRealPoint& p : b.Places())
      if (RayHit(b.View(), p).Sublayer != nullptr) ++found;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    State.SetIterationTime(s);
    total += s;
    areas += kPlaces;
    if (found != kPlaces) {
      State.SkipWithError("a ray met nothing");
      break;
    }
  }
  SetPerArea(State, total, areas);
}

void BM_ChainGrowth(benchmark::State& State) {
  TBench& b = Bench();
  std::vector<TSearchHit> hits;
  for (const TRealPoint& p : b.Places()) hits.push_back(RayHit(b.View(), p));
  double total = 0;
  std::int64_t areas = 0;
  for (auto _ : State) {
    std::vector<std::unique_ptr<TPolygon>> made;
    made.reserve(hits.size());
    const auto t0 = std::chrono::steady_clock::now();
    {
      TCancel cancel(2000, "Szukanie obszaru");
      for (const TSearchHit& h : hits) made.push_back(std::make_unique<TPolygon>(h, &cancel));
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    State.SetIterationTime(s);
    total += s;
    areas += kPlaces;
    b.gridAreas = b.openAreas = 0;
    for (std::size_t i = 0; i < hits.size(); ++i)
      if (!b.Check(b.Places()[i], hits[i].Object, *made[i])) {
        State.SkipWithError("an area is not the expected one");
        return;
      }
    if (b.gridAreas == 0 || b.openAreas == 0) {
      State.SkipWithError("the places did not meet both kinds of element");
      return;
    }
  }
  SetPerArea(State, total, areas);
  State.counters["cells"] = b.gridAreas;
  State.counters["open"] = b.openAreas;
}

void BM_ClosedAreaAt(benchmark::State& State) {
  TBench& b = Bench();
  double total = 0;
  std::int64_t areas = 0;
  for (auto _ : State) {
    std::vector<std::unique_ptr<TPolygon>> made;
    made.reserve(b.Places().size());
    const auto t0 = std::chrono::steady_clock::now();
    for (const TRealPoint& p : b.Places())
      made.push_back(b.View().ClosedAreaAt(p, kMaskLine, nullptr, TPolygon::kScopeSublayer, "Szukanie obszaru"));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    State.SetIterationTime(s);
    total += s;
    areas += kPlaces;
    b.gridAreas = b.openAreas = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (!made[i]) {
        State.SkipWithError("no area at a place");
        return;
      }
      if (!b.Check(b.Places()[i], made[i]->Elements.back()->Obj, *made[i])) {
        State.SkipWithError("an area is not the expected one");
        return;
      }
    }
  }
  SetPerArea(State, total, areas);
}

BENCHMARK(BM_RaySearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChainGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClosedAreaAt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (const int code = benchmain::RunBenchmarks(argc, argv); code != 0) return code;
  g_bench.reset();
  return 0;
}
