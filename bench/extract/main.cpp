// The closed-outline extractions of line layers (src/exchange/extract/),
// without a view: the closed-area search for 100,000 labels in a line
// sublayer of 501,000 segments in parcel and building mode, loading
// included, against one pass over all segments per label; and the whole
// layers-to-parcels extraction of 50,000 parcels into an empty base. On
// /dev/shm (a scratch folder made once per process); real time.
//
// The drawing: a grid of 500 × 500 square cells of 10 m (X north, Y east),
// each cell side one line record (501 × 500 × 2 = 501,000 segments, ends
// exactly equal where they meet); the labels are texts at the centres of
// 100,000 distinct cells (cell ⌊2.5·k⌋ for k = 0 … 99,999). Written
// through the layer-file interface before anything is timed.
//
// - search/parcel: the line sublayer loaded in parcel mode
//   (TLayersExtractor::LoadSegments: read, sorted, node index), the labels
//   read from their text sublayer, and the outline around every label
//   searched (FindClosedAreas). Checked: every label found, each area
//   100 m², the ring of five vertices. The counters load_ms, labels_ms
//   and search_ms split the time into the three steps.
// - search/building: TAreaBuildingExtractor::Execute of the areas
//   ("Obliczanie powierzchni budynków"): the texts and the lines loaded in
//   building mode, every label searched, its area written to the output
//   file. Checked: the run says no text failed, 100,000 lines "100.00" in
//   the output, no error file.
// - plain/pass-per-label: the yardstick: for a label, one pass over all
//   501,000 segments in memory (a plain array of their end points) keeping
//   the nearest crossing of the ray towards growing Y. Run on a sample of
//   1,000 labels (every hundredth) since the 100,000 would take about a
//   minute; the counter full_s is its time scaled to the 100,000 labels.
//   Checked: every sampled label's nearest crossing is its cell's edge.
// - lots/50000/scope:1: TLayersExtractorToLots::Run of a grid of 250 × 200
//   cells (100,450 segments) with 50,000 parcel-number texts into an empty
//   parcels base (a fresh copy of an empty base before each run, outside
//   the timing, opened with its lock manager), the 50,451 points numbered
//   from "1", inside the base's guard and write transaction
//   (TChangeScope of all files) as the command runs it; the scope's end
//   and the closing of the base are timed. Checked: no error reported,
//   the scope held and ended, 50,000 parcels and 50,451 points in the base.
// - lots/50000/scope:0: the same run without the scope: every point and
//   parcel stored in a transaction of its own.
//
// Targets (docs/performance.md): the search far below the plain pass.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/benchmain.h"
#include "common/layerset.h"
#include "exchange/extract/buildingareas.h"
#include "exchange/extract/layersextractor.h"
#include "exchange/extract/lotsextractor.h"
#include "objects/layerobjects.h"

namespace {

namespace fs = std::filesystem;

constexpr double kX0 = 5600000.0, kY0 = 4500000.0, kCell = 10.0;
constexpr int kLabels = 100000;
constexpr int kSample = 1000;

ObjectSaveRecord Line(double X1, double Y1, double X2, double Y2) {
  ObjectSaveRecord r;
  r.SetKindByte(0);
  r.SetDouble(kRecP1X, X1);
  r.SetDouble(kRecP1Y, Y1);
  r.SetDouble(kRecP2X, X2);
  r.SetDouble(kRecP2Y, Y2);
  return r;
}

ObjectSaveRecord Label(double X, double Y, const std::string& Content) {
  ObjectSaveRecord r;
  r.SetKindByte(kTextKindText);
  r.SetAnchor(TRealPoint{X, Y});
  r.SetText(Content);
  r.SetHeight(2.0f);
  r.SetAngle(0.0f);
  r.SetTextFlags(0);
  return r;
}

// Corner (i, j) of the grid: row i along X, column j along Y.
double GX(int i) { return kX0 + i * kCell; }
double GY(int j) { return kY0 + j * kCell; }

// The sides of a grid of Rows × Cols cells: the lines along Y of every row
// of corners, then the lines along X of every column.
std::vector<ObjectSaveRecord> Grid(int Rows, int Cols) {
  std::vector<ObjectSaveRecord> out;
  out.reserve(static_cast<std::size_t>((Rows + 1) * Cols + (Cols + 1) * Rows));
  for (int i = 0; i <= Rows; ++i)
    for (int j = 0; j < Cols; ++j) out.push_back(Line(GX(i), GY(j), GX(i), GY(j + 1)));
  for (int j = 0; j <= Cols; ++j)
    for (int i = 0; i < Rows; ++i) out.push_back(Line(GX(i), GY(j), GX(i + 1), GY(j)));
  return out;
}

void RegisterClasses() { RegisterLayerObjectClasses(); }
void UnregisterClasses() {
  for (int c = 1; c <= static_cast<int>(TRecordClass::WysKatSymbol); ++c)
    UnregisterRecordClass(static_cast<TRecordClass>(c));
}

struct TPlainSegment {
  double X1, Y1, X2, Y2;
};

struct TSearchData {
  static constexpr int kSide = 500;
  TSearchData() : set(fs::path("/dev/shm") / ("tolvika_bench_extract_" + std::to_string(::getpid()))) {
    RegisterClasses();
    set.Make({1, "LINIE", true, {0}});
    set.Make({2, "OPISY", false, {0}});
    set.Open(false);
    const std::vector<ObjectSaveRecord> grid = Grid(kSide, kSide);
    for (const ObjectSaveRecord& r : grid)
      plain.push_back({r.GetDouble(kRecP1X), r.GetDouble(kRecP1Y), r.GetDouble(kRecP2X), r.GetDouble(kRecP2Y)});
    set.Fill("LINIE", static_cast<std::int64_t>(grid.size()),
             [&](std::int64_t i) { return grid[static_cast<std::size_t>(i)]; });
    for (int k = 0; k < kLabels; ++k) {
      const int cell = k * 5 / 2;
      cellRow.push_back(cell / kSide);
      cellCol.push_back(cell % kSide);
      labelX.push_back(GX(cell / kSide) + kCell / 2);
      labelY.push_back(GY(cell % kSide) + kCell / 2);
    }
    set.Fill("OPISY", kLabels, [&](std::int64_t k) {
      const auto at = static_cast<std::size_t>(k);
      return Label(labelX[at], labelY[at], "B" + std::to_string(k + 1));
    });
  }
  ~TSearchData() { UnregisterClasses(); }

  benchlayers::TLayerSet set;
  std::vector<TPlainSegment> plain;
  std::vector<int> cellRow, cellCol;
  std::vector<double> labelX, labelY;
};

void Labels(benchmark::State& state, std::int64_t Count) {
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(Count) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_SearchParcel(benchmark::State& state) {
  TSearchData& d = benchmain::Fixture<TSearchData>();
  const TExchangeTarget lines = d.set.Target("LINIE", true);
  const TExchangeTarget texts = d.set.Target("OPISY", false);
  using TClock = std::chrono::steady_clock;
  double loadS = 0, labelsS = 0, searchS = 0;
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    TLayersExtractor e;
    std::size_t vertices = 0;
    e.WriteVertex = [&vertices](double, double) { ++vertices; };
    if (DBInt::OpenWarstwa(*lines.Store, lines.Layer, true) != kDBOk) return state.SkipWithError("no line layer");
    e.LoadSegments(*lines.Store, lines.Layer, TSearchMode::Parcel, 0);
    DBInt::CloseWarstwa(*lines.Store, lines.Layer);
    const TClock::time_point t1 = TClock::now();
    // The labels read from their sublayer.
    std::vector<std::pair<double, double>> labels;
    labels.reserve(kLabels);
    if (DBInt::OpenWarstwa(*texts.Store, texts.Layer, true) != kDBOk) return state.SkipWithError("no text layer");
    ObjectSaveRecord rec;
    for (int r = DBInt::ReadCurrent(*texts.Store, texts.Layer, rec); r == kDBOk;
         r = DBInt::ReadRecord(*texts.Store, texts.Layer, rec)) {
      const TRealPoint p = rec.GetAnchor();
      labels.emplace_back(p.X, p.Y);
      rec.Clear();
    }
    DBInt::CloseWarstwa(*texts.Store, texts.Layer);
    const TClock::time_point t2 = TClock::now();
    std::vector<std::uint32_t> elements;
    std::int64_t found = 0, wrongArea = 0;
    for (const auto& [x, y] : labels) {
      double area = 0;
      const std::size_t before = vertices;
      if (e.FindClosedAreas(area, TSearchMode::Parcel, x, y, false, elements) == kAreaFound) {
        ++found;
        if (std::abs(std::abs(area) - kCell * kCell) > 1e-6 || vertices - before != 5) ++wrongArea;
      }
    }
    const TClock::time_point t3 = TClock::now();
    loadS += std::chrono::duration<double>(t1 - t0).count();
    labelsS += std::chrono::duration<double>(t2 - t1).count();
    searchS += std::chrono::duration<double>(t3 - t2).count();
    state.PauseTiming();
    if (labels.size() != static_cast<std::size_t>(kLabels) || found != kLabels || wrongArea != 0 ||
        e.SegmentCount() != d.plain.size()) {
      state.SkipWithError(("found " + std::to_string(found) + " of " + std::to_string(labels.size()) + ", " +
                           std::to_string(wrongArea) + " wrong, segments " + std::to_string(e.SegmentCount()))
                              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["segments"] = static_cast<double>(d.plain.size());
  if (state.iterations() > 0) {
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadS / n * 1000;
    state.counters["labels_ms"] = labelsS / n * 1000;
    state.counters["search_ms"] = searchS / n * 1000;
  }
  Labels(state, kLabels);
}

void BM_SearchBuilding(benchmark::State& state) {
  TSearchData& d = benchmain::Fixture<TSearchData>();
  const std::string out = (d.set.Root() / "Pow.txt").string();
  const std::string err = (d.set.Root() / "Bledy.txt").string();
  for (auto _ : state) {
    benchlayers::TQuietUi ui;
    TAreaBuildingExtractor e(ui);
    const bool ok = e.Execute(d.set.Target("OPISY", false), d.set.Target("LINIE", true), "kat\\LINIE", false, 2, err,
                              out, "");
    state.PauseTiming();
    std::ifstream in(out, std::ios::binary);
    std::string line;
    std::int64_t lines = 0, areas = 0;
    while (std::getline(in, line)) {
      ++lines;
      if (line.find(" 100.00") != std::string::npos) ++areas;
    }
    if (!ok || !ui.errors.empty() || lines != kLabels || areas != kLabels || fs::exists(err)) {
      state.SkipWithError(("the building areas: " + std::to_string(areas) + " of " + std::to_string(lines)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  Labels(state, kLabels);
}

void BM_PlainPass(benchmark::State& state) {
  TSearchData& d = benchmain::Fixture<TSearchData>();
  const std::size_t step = kLabels / kSample;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t right = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kLabels); k += step) {
      const double x = d.labelX[k], y = d.labelY[k];
      double nearest = HUGE_VAL;
      for (const TPlainSegment& s : d.plain) {
        const double lo = std::min(s.X1, s.X2), hi = std::max(s.X1, s.X2);
        if (x < lo || x > hi || s.X1 == s.X2) continue;
        const double cy = s.Y1 + (s.Y2 - s.Y1) * (x - s.X1) / (s.X2 - s.X1);
        if (cy > y && cy < nearest) nearest = cy;
      }
      if (nearest == GY(d.cellCol[k] + 1)) ++right;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (right != kSample) {
      state.SkipWithError(("the plain pass met the right edge for " + std::to_string(right)).c_str());
      break;
    }
  }
  Labels(state, kSample);
  if (state.iterations() > 0)
    state.counters["full_s"] = seconds / static_cast<double>(state.iterations()) * (kLabels / kSample);
}

// The whole parcel extraction: 50,000 parcels of a 250 × 200 grid.
struct TLotsData {
  static constexpr int kRows = 250, kCols = 200, kLots = kRows * kCols;
  static constexpr int kPoints = (kRows + 1) * (kCols + 1);
  TLotsData() : set(fs::path("/dev/shm") / ("tolvika_bench_lots_" + std::to_string(::getpid()))) {
    RegisterClasses();
    set.Make({1, "DZIALKI", true, {0}});
    set.Make({2, "NUMERY", false, {0}});
    set.Open(false);
    const std::vector<ObjectSaveRecord> grid = Grid(kRows, kCols);
    set.Fill("DZIALKI", static_cast<std::int64_t>(grid.size()),
             [&](std::int64_t i) { return grid[static_cast<std::size_t>(i)]; });
    segments = static_cast<std::int64_t>(grid.size());
    set.Fill("NUMERY", kLots, [&](std::int64_t k) {
      const int i = static_cast<int>(k / kCols), j = static_cast<int>(k % kCols);
      return Label(GX(i) + kCell / 2, GY(j) + kCell / 2, std::to_string(k + 1));
    });
    empty = (set.Root() / "pusta").string();
    fs::create_directories(empty);
    TDataBase(empty + "/", 1, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  }
  ~TLotsData() { UnregisterClasses(); }

  benchlayers::TLayerSet set;
  std::string empty;
  std::int64_t segments = 0;
};

void BM_Lots(benchmark::State& state) {
  TLotsData& d = benchmain::Fixture<TLotsData>();
  const std::string dir = (d.set.Root() / "baza").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::copy(d.empty, dir, fs::copy_options::recursive);
    auto base = std::make_unique<TDataBase>(dir + "/", 1, true, true, true, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    if (base->Error != 0) return state.SkipWithError("the empty base does not open");
    TPointsService points(*base);
    TLotsService lots(*base);
    TLotsExtractionJob job;
    job.Base = base.get();
    job.Points = &points;
    job.Lots = &lots;
    job.LotNumbers = d.set.Target("NUMERY", false);
    job.Connections = d.set.Target("DZIALKI", true);
    job.FirstPoint = "1";
    job.ReportFile = (d.set.Root() / "WarBledy.rap").string();
    benchlayers::TQuietUi ui;
    TLayersExtractorToLots e(ui);
    state.ResumeTiming();
    bool errors = true, held = true;
    if (state.range(0) != 0) {
      // As the command runs it: the base's guard and write transaction
      // around the whole extraction.
      TChangeScope scope(*base, TChangeScope::TFiles::All);
      held = scope.Held();
      if (held) errors = e.Run(job);
      held = scope.End() && held;
    } else {
      errors = e.Run(job);
    }
    state.PauseTiming();
    if (errors || !held || !ui.errors.empty() || base->LotCount() != TLotsData::kLots ||
        base->PointCount() != TLotsData::kPoints) {
      state.SkipWithError(("the extraction stored " + std::to_string(base->LotCount()) + " parcels and " +
                           std::to_string(base->PointCount()) + " points" + (errors ? ", with errors" : ""))
                              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["segments"] = static_cast<double>(d.segments);
  state.counters["parcels/s"] = benchmark::Counter(
      static_cast<double>(TLotsData::kLots) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SearchParcel)->Name("search/parcel")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchBuilding)->Name("search/building")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPass)->Name("plain/pass-per-label")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lots)->Name("lots/50000")->Arg(1)->ArgName("scope")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lots)->Name("lots/50000")->Arg(0)->ArgName("scope")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmain::TRunOptions options;
  options.Offscreen = false;
  return benchmain::RunBenchmarks(argc, argv, options);
}
