// Closing the parcel editor's edit set of 10,000 parcels: a grid of 100 x
// 100 parcels of about 20 m in national-grid coordinates of the size the
// example precinct has (101 x 101 points, 20,200 connections, every parcel
// locked), loaded into a main parcels group over an empty base. The points
// lie up to 3 m off the exact grid, in centimetres, as surveyed points do:
// on an exact 20 m grid every X and Y would leave the same few remainders
// by 100 m, which is what the end-point table's key is made of.
//
// - TraceWithEndTable: every ring traced, the connections at each point
//   found through the end-point table.
// - TraceWithPass: the same with a pass over all connections at every step
//   of the walk, as when the table cannot be had.
//
// Both also find each ring's start connection by a pass over the list, as
// the tracing does; the difference is what the table saves at the steps.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotmodel.h"
#include "common/benchmain.h"
#include "foundation/containers/objlist.h"
#include "parcels/editor/closing.h"
#include "parcels/editor/etobject.h"
#include "shell/config/config.h"

namespace {

constexpr int kSide = 100;
constexpr double kStep = 20.0;
constexpr double kX0 = 5571234.56;
constexpr double kY0 = 4712345.78;

// -3 m to 3 m in whole centimetres.
double Jitter(std::minstd_rand& Random) { return static_cast<double>(static_cast<int>(Random() % 601) - 300) / 100.0; }

// The group's view: no window, no toolbar.
class TBenchLotsView final : public TLotsViewI {
 public:
  std::int32_t ProjectionZone() const override { return 2; }
  TOperatServiceI* SurveyDocuments() override { return nullptr; }
  bool InsertedNumbersShown() const override { return false; }
  double ScaleDenominator() const override { return 1000.0; }
  void SyncLotDisplayButtons(int) override {}
  void SyncContourButtons(int) override {}
  void ExtraLotsState(bool& Shown, bool& Loaded) override { Shown = Loaded = false; }
  void ContoursState(bool& Shown, bool& Loaded) override { Shown = Loaded = false; }
  TGrupaWarstw* LayerRoot() override { return nullptr; }
  void QueueRedraw(TWarstwaOgolna*) override {}
};

struct Setup {
  Setup() {
    dir = (std::filesystem::temp_directory_path() / "tolvika_bench_parcel_close").string() + "/";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    { TDataBase made(dir, 7, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat); }
    auto base = std::make_unique<TDataBase>(dir, 7, true, true, true, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    group = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", view, config, "Główna baza", "");
    group->Load(nullptr, nullptr);
    if (!group->HasLists()) {
      std::fprintf(stderr, "the group has no loaded lists\n");
      return;
    }
    TObjList& points = *group->LoadedPoints();
    TObjList& lots = *group->LoadedLots();
    TObjList& connections = *group->LoadedConnections();
    {
      std::unique_lock lock(group->Lock());
      auto at = [](int I, int J) { return J * (kSide + 1) + I; };
      std::minstd_rand random(1234);
      for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i) {
          TPointRecord rec;
          rec.Number = "1-" + std::to_string(at(i, j) + 1);
          rec.X = kX0 + i * kStep + Jitter(random);
          rec.Y = kY0 + j * kStep + Jitter(random);
          points.Add(std::make_unique<TMPointG>(rec, 0, 0, 0));
        }
      for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i) {
          // The sides of the grid border one parcel, the inner ones two.
          if (i < kSide) {
            auto c = std::make_unique<TMConnection>(at(i, j), at(i + 1, j), TMConnection::kNoLot, 0);
            c->SetState(2);
            c->SetUsers(j == 0 || j == kSide ? 1 : 2);
            connections.Add(std::move(c));
          }
          if (j < kSide) {
            auto c = std::make_unique<TMConnection>(at(i, j), at(i, j + 1), TMConnection::kNoLot, 0);
            c->SetState(2);
            c->SetUsers(i == 0 || i == kSide ? 1 : 2);
            connections.Add(std::move(c));
          }
        }
      for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
          const double x = kX0 + (i + 0.5) * kStep;
          const double y = kY0 + (j + 0.5) * kStep;
          lots.Add(std::make_unique<TMLot>("2-" + std::to_string(j * kSide + i + 1), std::uint8_t{1}, x, y, x, y,
                                           std::int8_t{5}, std::uint8_t{0}));
        }
    }
    editor = std::make_unique<TETObject>(*group);
    editor->AdjustEditSets();
    editor->EditPoints.FillFrom(0, true);
    editor->EditLots.FillFrom(0, true);
  }
  ~Setup() {
    editor.reset();
    group.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string dir;
  TConfig config;
  TBenchLotsView view;
  std::unique_ptr<TLotsDB> group;
  std::unique_ptr<TETObject> editor;
};

Setup& Shared() { return benchmain::Fixture<Setup>(); }

void Trace(benchmark::State& state, bool EndTable) {
  Setup& s = Shared();
  if (!s.editor) {
    state.SkipWithError("no edit set");
    return;
  }
  for (auto _ : state) {
    TCloseData data;
    TCloseError error;
    if (!TraceLots(*s.editor, data, error, nullptr, EndTable)) {
      state.SkipWithError(error.Message.c_str());
      return;
    }
    benchmark::DoNotOptimize(data.RingPoints.data());
  }
  state.counters["parcels"] = kSide * kSide;
}

void TraceWithEndTable(benchmark::State& state) { Trace(state, true); }
BENCHMARK(TraceWithEndTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void TraceWithPass(benchmark::State& state) { Trace(state, false); }
BENCHMARK(TraceWithPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }
