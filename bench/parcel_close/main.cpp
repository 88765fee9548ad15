// Closing the parcel editor's edit set: a grid of N x N parcels of about
// 20 m in national-grid coordinates (N = 25, 50 and 100; at 100 the size
// the example precinct has, 10,000 parcels, 101 x 101 points, 20,200
// connections), every parcel locked, loaded into a main parcels group over
// an empty base. The points lie up to 3 m off the exact grid, in
// centimetres, as surveyed points do: on an exact 20 m grid every X and Y
// would leave the same few remainders
// by 100 m, which is what the end-point table's key is made of.
//
// - TraceWithEndTable: every ring traced, the connections at each point
//   found through the end-point table.
// - TraceWithPass: the same with a pass over all connections at every step
//   of the walk, as when the table cannot be had.
//
// - ProbeWithEndTable, ProbeWithPass: the lookup alone, the connections at
//   every point of the grid found through the table and by a pass.
//
// Both tracings also find each ring's start connection by a pass over the
// list, as the tracing does; the difference is what the table saves at the
// steps. Each grid is built before anything is timed (one at a time, when
// its first case starts); after its timing each case checks its last
// result (every ring its cell's four corners and every inner connection
// used twice; every point's connections found, two per connection) and
// fails on a wrong one.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

template <int Side>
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
      auto at = [](int I, int J) { return J * (Side + 1) + I; };
      std::minstd_rand random(1234);
      for (int j = 0; j <= Side; ++j)
        for (int i = 0; i <= Side; ++i) {
          TPointRecord rec;
          rec.Number = "1-" + std::to_string(at(i, j) + 1);
          rec.X = kX0 + i * kStep + Jitter(random);
          rec.Y = kY0 + j * kStep + Jitter(random);
          points.Add(std::make_unique<TMPointG>(rec, 0, 0, 0));
        }
      for (int j = 0; j <= Side; ++j)
        for (int i = 0; i <= Side; ++i) {
          // The sides of the grid border one parcel, the inner ones two.
          if (i < Side) {
            auto c = std::make_unique<TMConnection>(at(i, j), at(i + 1, j), TMConnection::kNoLot, 0);
            c->SetState(2);
            c->SetUsers(j == 0 || j == Side ? 1 : 2);
            connections.Add(std::move(c));
          }
          if (j < Side) {
            auto c = std::make_unique<TMConnection>(at(i, j), at(i, j + 1), TMConnection::kNoLot, 0);
            c->SetState(2);
            c->SetUsers(i == 0 || i == Side ? 1 : 2);
            connections.Add(std::move(c));
          }
        }
      for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i) {
          const double x = kX0 + (i + 0.5) * kStep;
          const double y = kY0 + (j + 0.5) * kStep;
          lots.Add(std::make_unique<TMLot>("2-" + std::to_string(j * Side + i + 1), std::uint8_t{1}, x, y, x, y,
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

template <int Side>
Setup<Side>& Shared() {
  return benchmain::Fixture<Setup<Side>>();
}

// What is wrong with the closing of the grid (empty when nothing is): parcel
// k is the cell of column k % Side and row k / Side, so its ring must be
// its cell's four corners with the first repeated, and every connection
// used, the inner ones by two rings.
template <int Side>
std::string CheckRings(const TCloseData& Data) {
  constexpr int kLots = Side * Side;
  if (Data.Lots.size() != kLots || Data.RingStarts.size() != kLots) return "not every parcel was traced";
  auto at = [](int I, int J) { return J * (Side + 1) + I; };
  for (int k = 0; k < kLots; ++k) {
    const auto K = static_cast<std::size_t>(k);
    if (Data.RingLength(K) != 5) return "parcel " + std::to_string(k + 1) + ": a ring not of four sides";
    const int i = k % Side;
    const int j = k / Side;
    const int corners[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
    const std::int32_t* ring = &Data.RingPoints[static_cast<std::size_t>(Data.RingStarts[K])];
    if (ring[4] != ring[0]) return "parcel " + std::to_string(k + 1) + ": the ring is not closed";
    for (int c = 0; c < 4; ++c)
      if (std::count(ring, ring + 4, corners[c]) != 1)
        return "parcel " + std::to_string(k + 1) + ": the ring misses a corner of its cell";
  }
  const auto twice = std::count(Data.Usage.begin(), Data.Usage.end(), -2);
  const auto unused = std::count(Data.Usage.begin(), Data.Usage.end(), -1);
  // 2 * Side * (Side + 1) connections, 4 * Side of them on the sides.
  if (unused != 0 || twice != 2 * Side * (Side + 1) - 4 * Side) return "connections used the wrong number of times";
  return {};
}

template <int Side>
void Trace(benchmark::State& state, bool EndTable) {
  Setup<Side>& s = Shared<Side>();
  if (!s.editor) {
    state.SkipWithError("no edit set");
    return;
  }
  // The last closing is kept for the check after the timing; the move
  // frees what the one before held, as its going out of scope would.
  TCloseData last;
  for (auto _ : state) {
    TCloseData data;
    TCloseError error;
    if (!TraceLots(*s.editor, data, error, nullptr, EndTable)) {
      state.SkipWithError(error.Message.c_str());
      return;
    }
    benchmark::DoNotOptimize(data.RingPoints.data());
    last = std::move(data);
  }
  if (const std::string wrong = CheckRings<Side>(last); !wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  state.counters["parcels"] = Side * Side;
}

// The connections at every point of the grid looked up, through the table
// or by a pass over the closing list; the counter probe is the time of one
// lookup.
template <int Side>
void Probe(benchmark::State& state, bool EndTable) {
  Setup<Side>& s = Shared<Side>();
  if (!s.editor) {
    state.SkipWithError("no edit set");
    return;
  }
  // The closing list as the tracing makes it, its ends and their table,
  // and the places of the points, all before the timing.
  TCloseData data;
  TCloseError error;
  if (!TraceLots(*s.editor, data, error)) {
    state.SkipWithError(error.Message.c_str());
    return;
  }
  std::vector<double> ends;
  std::vector<std::int32_t> endPoints;
  LoadConnectionEnds(*s.editor, data, ends, endPoints);
  TEndTable table;
  if (EndTable) EndTableBuild(table, ends);
  const TObjList& points = *s.group->LoadedPoints();
  std::vector<double> places;
  for (std::int32_t i = 0; i < points.Count(); ++i) {
    places.push_back(points.ItemAs<TMPointG>(i)->X);
    places.push_back(points.ItemAs<TMPointG>(i)->Y);
  }
  std::vector<std::int32_t> found;
  std::size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t i = 0; i + 1 < places.size(); i += 2) {
      EndTableProbe(table, ends, places[i], places[i + 1], found);
      total += found.size();
    }
    benchmark::DoNotOptimize(total);
  }
  if (total != 2 * data.Connections.size()) {
    state.SkipWithError("a lookup missed a connection or found one too many");
    return;
  }
  state.counters["probe"] = benchmark::Counter(static_cast<double>(places.size() / 2),
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <int Side>
void TraceWithEndTable(benchmark::State& state) {
  Trace<Side>(state, true);
}
template <int Side>
void TraceWithPass(benchmark::State& state) {
  Trace<Side>(state, false);
}
template <int Side>
void ProbeWithEndTable(benchmark::State& state) {
  Probe<Side>(state, true);
}
template <int Side>
void ProbeWithPass(benchmark::State& state) {
  Probe<Side>(state, false);
}

// The cases of one grid run one after another, so each grid is built once.
#define CLOSE_CASES(N)                                                                   \
  BENCHMARK_TEMPLATE(TraceWithEndTable, N)->Unit(benchmark::kMillisecond)->UseRealTime(); \
  BENCHMARK_TEMPLATE(TraceWithPass, N)->Unit(benchmark::kMillisecond)->UseRealTime();     \
  BENCHMARK_TEMPLATE(ProbeWithEndTable, N)->Unit(benchmark::kMillisecond)->UseRealTime(); \
  BENCHMARK_TEMPLATE(ProbeWithPass, N)->Unit(benchmark::kMillisecond)->UseRealTime()

CLOSE_CASES(25);
CLOSE_CASES(50);
CLOSE_CASES(100);

}  // namespace

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }
