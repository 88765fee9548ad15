// The point browser paged through the whole generated base of 100,000
// parcels and 500,000 points (basedata.h), ten rows at a time:
//   point-browser-paging  the browser's manager on a grid of one title row
//                         and ten data rows, started at the first point,
//                         then Page Down pressed in the grid until the
//                         window stays (50,000 pages); every page is a
//                         positioned read of its ten points through the
//                         points service inside the point-file read
//                         transaction, as the browser window does.
// The time per page is the counter ms_per_page (the last page-down, which
// finds no further page, counted with the others). The answer is checked
// outside the timing: the number of pages and the last row (the last key of
// Punkty.idx); a wrong one fails the workload. The base is built once, in a
// child process (its memory is not counted), and opened as a workstation
// opens it (client 7, no services).
//
// Run it alone with --benchmark_filter='^point-browser-paging' (it is
// registered with the program's start, whatever the size options say).
// Benchmark thread only (the GUI thread of the offscreen application).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "cadastre/common.h"
#include "cadastre/ourbase.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

namespace cadbench {

namespace browserpaging_bench {

constexpr int kLots = 100000;
constexpr int kDataRows = 10;

std::string PagingDir() { return ScratchPath(Medium::Disk, "paging_" + std::to_string(kLots)) + "/"; }

bool Ready(benchmark::State& state) {
  static std::map<int, bool> built;
  auto it = built.find(kLots);
  if (it == built.end()) {
    const TBaseData& d = BaseData(kLots);
    const std::string dir = PagingDir();
    const std::string why = InChild([&] { return BuildOnce(dir, d); });
    if (!why.empty()) std::fprintf(stderr, "browser paging, base of %d: %s\n", kLots, why.c_str());
    it = built.emplace(kLots, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("base not built");
  return it->second;
}

void Paging(benchmark::State& state) {
  if (!Ready(state)) return;
  if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::EnsureApplication();
  MemoryStart();
  auto base = OpenBase(PagingDir(), false);
  if (!base) {
    state.SkipWithError("base does not open");
    return;
  }
  const std::int32_t points = base->PointCount();
  TPointGClass lastPoint;
  if (!TPointsService(*base).LastPoint(lastPoint)) {
    state.SkipWithError("no last point");
    return;
  }
  // The pages of ten rows at the first point, then every tenth one; the
  // last one starts ten points before the end.
  const std::int64_t expectedPages = points <= kDataRows ? 1 : (points - kDataRows + kDataRows - 1) / kDataRows + 1;
  auto form = platform::MakeForm<platform::TForm>();
  auto* grid = form->Create<TViewer>(form.get(), "Browser");
  grid->SetColCount(5);
  grid->SetRowCount(1 + kDataRows);
  grid->SetFixedRows(1);
  std::int64_t pages = 0;
  std::chrono::duration<double, std::milli> paged{0};
  for (auto _ : state) {
    TPointGBrowserManager manager(grid, 1, nullptr, *base, TPointBrowserContext{});
    pages = 1;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const TViewerKey before = manager.FirstKey();
      grid->PressKey(platform::VK_NEXT);
      if (manager.FirstKey() == before) break;
      ++pages;
    }
    paged = std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    std::string why;
    if (pages != expectedPages)
      why = std::to_string(pages) + " pages, " + std::to_string(expectedPages) + " expected";
    else if (grid->Cells(0, manager.LastFilledRow()) != lastPoint.Rec.Number)
      why = "the last row shows " + grid->Cells(0, manager.LastFilledRow()) + ", not " + lastPoint.Rec.Number;
    state.ResumeTiming();
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * pages);
  if (pages > 0 && paged.count() > 0) state.counters["ms_per_page"] = paged.count() / static_cast<double>(pages);
  MemoryReport(state);
}

struct Registrar {
  Registrar() {
    benchmark::RegisterBenchmark("point-browser-paging", [](benchmark::State& state) { Paging(state); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
} registrar;

}  // namespace browserpaging_bench

}  // namespace cadbench
