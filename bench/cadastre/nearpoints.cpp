// The near-point search over the whole generated base of 100,000 parcels
// and 500,000 points (basedata.h), with near copies added to it: an exact
// copy of every 1,000th point and a twin 3 cm east of every 100th (from the
// 50th on), 5,500 points more, numbered "9.1-<n>".
//   near-points/0      FindNearPoints at the distance 0: the exact copies'
//                      1,000 groups;
//   near-points/0.05   at 5 cm: the copies' and the twins' 11,000 groups.
// The base is built once, before the first timing, in a child process (its
// memory is not counted); each run opens it as a workstation does (client
// 7, no services) and reads it whole twice, as the search does. The answer
// of every run is checked outside the timing: one point in each group, each
// pair listed both ways, each pair's points read back and closer than the
// distance (equal at 0); a wrong answer fails the workload. The search's
// progress window is shown offscreen.
//
// Run them alone with --benchmark_filter='^near-points/' (they are
// registered with the program's start, whatever the size options say).
// Benchmark thread only.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "cadastre/common.h"
#include "cadastre/ourbase.h"
#include "cadbase/database.h"
#include "cadbase/services/nearpoints.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/errors.h"

namespace cadbench {

namespace nearpoints_bench {

constexpr int kLots = 100000;
// Point j gets an exact copy when j % kCopyEvery == 0 and a twin kTwinShift
// east when j % kTwinEvery == kTwinAt; no point gets both.
constexpr int kCopyEvery = 1000;
constexpr int kTwinEvery = 100;
constexpr int kTwinAt = 50;
constexpr double kTwinShift = 0.03;

std::string NearDir() { return ScratchPath(Medium::Disk, "near_" + std::to_string(kLots)) + "/"; }

bool Copied(int j) { return j % kCopyEvery == 0; }
bool Twinned(int j) { return j % kTwinEvery == kTwinAt; }

// Pairs the search must find at the distance: the copies (and at 5 cm the
// twins as well).
int ExpectedPairs(const TBaseData& d, double Distance) {
  int pairs = 0;
  for (int j = 0; j < d.Points; ++j) pairs += Copied(j) || (Distance > kTwinShift && Twinned(j));
  return pairs;
}

// Adds the copies and twins to the base in dir in one outer write
// transaction; an empty text, or what went wrong.
std::string AddNearCopies(const std::string& dir, const TBaseData& d) {
  auto base = OpenBase(dir, false);
  if (!base) return "base does not open";
  TPointsService points(*base);
  base->LockFiles(true);
  std::string why;
  int added = 0;
  for (int j = 0; why.empty() && j < d.Points; ++j) {
    if (!Copied(j) && !Twinned(j)) continue;
    TPointRecord p = d.PointToAdd(j);
    p.Number = NumberText("%d.%d-%d", 9, 1, ++added);
    if (Twinned(j)) p.X += kTwinShift;
    const int result = points.AddPoint(p, 0, false, nullptr, 0);
    if (result != kPointWritten) why = "AddPoint " + p.Number + ": " + std::to_string(result);
  }
  if (!base->UnlockFiles(true) && why.empty()) why = "transaction end failed, error " + std::to_string(base->Error);
  base.reset();
  return why;
}

bool Ready(benchmark::State& state) {
  static std::map<int, bool> built;
  auto it = built.find(kLots);
  if (it == built.end()) {
    const TBaseData& d = BaseData(kLots);
    const std::string dir = NearDir();
    const std::string why = InChild([&] {
      std::string failed = BuildOnce(dir, d);
      return failed.empty() ? AddNearCopies(dir, d) : failed;
    });
    if (!why.empty()) std::fprintf(stderr, "near points, base of %d: %s\n", kLots, why.c_str());
    it = built.emplace(kLots, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("base not built");
  return it->second;
}

// What is wrong with Result, or an empty text.
std::string Checked(TPointsService& Points, const TIntList& Result, double Distance, int Pairs) {
  std::set<std::pair<std::int32_t, std::int32_t>> listed;
  for (std::int32_t i = 0; i < Result.Count(); i += 3) {
    if (i + 2 >= Result.Count() || Result.Get(i + 2) != 0) return "a group without exactly one near point";
    const std::int32_t a = Result.Get(i);
    const std::int32_t b = Result.Get(i + 1);
    TPointRecord pa;
    TPointRecord pb;
    if (a == b || !Points.ReadPoint(a, pa) || !Points.ReadPoint(b, pb)) return "a group of unreadable points";
    const bool near = Distance == 0 ? pa.X == pb.X && pa.Y == pb.Y : std::hypot(pa.X - pb.X, pa.Y - pb.Y) < Distance;
    if (!near) return "points " + pa.Number + " and " + pb.Number + " are not near";
    if (!listed.emplace(a, b).second) return "a pair listed twice in one direction";
  }
  for (const auto& [a, b] : listed)
    if (listed.count({b, a}) == 0) return "a pair listed one way only";
  if (listed.size() != static_cast<std::size_t>(2 * Pairs))
    return std::to_string(listed.size() / 2) + " pairs found, " + std::to_string(Pairs) + " expected";
  return "";
}

void Search(benchmark::State& state, double Distance) {
  if (!Ready(state)) return;
  const TBaseData& d = BaseData(kLots);
  const int pairs = ExpectedPairs(d, Distance);
  MemoryStart();
  auto base = OpenBase(NearDir(), false);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
  TPointsService points(*base);
  TNearPointsService service(points);
  for (auto _ : state) {
    TIntList result;
    std::string why;
    try {
      service.FindNearPoints(nullptr, result, Distance);
    } catch (const Exception& e) {
      why = e.Message();
    }
    state.PauseTiming();
    if (why.empty()) why = Checked(points, result, Distance, pairs);
    state.ResumeTiming();
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * base->PointCount());
  MemoryReport(state);
}

struct Registrar {
  Registrar() {
    for (const auto& [name, distance] : {std::pair<const char*, double>{"near-points/0", 0.0},
                                         std::pair<const char*, double>{"near-points/0.05", 0.05}}) {
      const double d = distance;
      benchmark::RegisterBenchmark(name, [d](benchmark::State& state) { Search(state, d); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
} registrar;

}  // namespace nearpoints_bench

}  // namespace cadbench
