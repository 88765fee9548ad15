// Thinning a numbered point marker when its view's window changes
// (TViewMarker::SelectVisible): 100,000 marked points spread over 10 km by
// 10 km (fixed seed), built once per process before anything is timed, in a
// view of 1920 x 1080 pixels on the offscreen platform. Each iteration
// changes the window twice and thins the marker for each: the whole map (all
// points inside: every 392nd point of the list stays) and a quarter of it
// (about 25,000 inside: every 99th stays). The drawn points are checked
// against a count made here from the points themselves after every thinning;
// a mismatch fails the run. The target: under 5 ms a thinning.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "common/fixture.h"
#include "drawing/windowdim.h"
#include "foundation/settings/settings.h"
#include "platform/gui/app/messages.h"
#include "view/markers/pointmarkers.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kWorld = 10000.0;
constexpr int kPoints = 100000;

class TThinningBench {
public:
  TThinningBench() {
    namespace fs = std::filesystem;
    folder_ = fs::temp_directory_path() / ("tolvika-bench-markers-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>((folder_ / "tolvika.ini").string()));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = kWidth;
    cfg.RozmiarY = kHeight;
    view_ = std::make_unique<TTvView>();
    TWindowDim& d = *view_->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = kWorld;
    d.Y2 = kWorld;
    d.SetDeviceSize(kWidth, kHeight);
    marker_ = std::make_unique<TViewMarker>(nullptr, *view_);
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> at(0.0, kWorld);
    for (int i = 0; i < kPoints; ++i) marker_->AddPoint(at(rng), at(rng));
    platform::PumpPostedMessages();
    whole_ = MakeWindow(0, 0, kWorld, kWorld);
    quarter_ = MakeWindow(kWorld / 4, kWorld / 4, kWorld * 3 / 4, kWorld * 3 / 4);
  }
  ~TThinningBench() {
    marker_.reset();
    view_.reset();
    platform::PumpPostedMessages();
    FreeGlobalnaKonfiguracja();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  TViewMarker& Marker() { return *marker_; }
  const TWindowDim& Whole() const { return whole_; }
  const TWindowDim& Quarter() const { return quarter_; }

  // Whether the marker shows exactly what thinning over Window should:
  // of the c points inside, every (c div 256 + 2)-th of the list when c is
  // above 64, else all of them.
  bool Check(const TWindowDim& Window, std::string& Error) const {
    std::size_t inside = 0;
    for (const auto& p : marker_->Points)
      if (Window.PointInWindow(p->Point)) ++inside;
    const std::size_t period = inside > 64 ? inside / 256 + 2 : 1;
    for (std::size_t i = 0; i < marker_->Points.size(); ++i) {
      const TWidocznyMarker& p = *marker_->Points[i];
      const bool expected = Window.PointInWindow(p.Point) && i % period == 0;
      if (p.Visible != expected) {
        Error = "point " + std::to_string(i) + " drawn " + (p.Visible ? "yes" : "no");
        return false;
      }
    }
    return true;
  }

private:
  static TWindowDim MakeWindow(double X1, double Y1, double X2, double Y2) {
    TWindowDim d;
    d.X1 = X1;
    d.Y1 = Y1;
    d.X2 = X2;
    d.Y2 = Y2;
    d.SetDeviceSize(kWidth, kHeight);
    return d;
  }

  std::filesystem::path folder_;
  std::unique_ptr<TTvView> view_;
  std::unique_ptr<TViewMarker> marker_;
  TWindowDim whole_;
  TWindowDim quarter_;
};

TThinningBench& Bench() {
  return benchmain::Fixture<TThinningBench>();
}

void BM_SelectVisible(benchmark::State& State) {
  TThinningBench& bench = Bench();
  TViewMarker& marker = bench.Marker();
  std::string error;
  for (auto _ : State) {
    double seconds = 0;
    for (const TWindowDim* window : {&bench.Quarter(), &bench.Whole()}) {
      const auto start = std::chrono::steady_clock::now();
      marker.SelectVisible(*window);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!bench.Check(*window, error)) {
        State.SkipWithError(("thinning went wrong: " + error).c_str());
        return;
      }
    }
    // The mean of the two thinnings.
    State.SetIterationTime(seconds / 2);
  }
}

}  // namespace

BENCHMARK(BM_SelectVisible)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
