// The point-number reservation store (cadbase/services/reservationstore.h)
// of a parcel base opened for several workstations (shared: every test and
// every change takes its lock pairs as region locks of the files):
//
// - import/IsReservedForOther: IsReservedForOther(key, false) for 10,000
//   point keys, as a point import asks it for each line, inside the base's
//   write transaction that the import holds for its lines.
// - import/IsNumberAvailable: the free-number test for the same lines inside
//   the same transaction (the store's read transaction of the points nests
//   in it).
// - alone/IsReservedForOther, alone/IsNumberAvailable: the same calls with
//   no transaction around them, as a point window asks them once: each call
//   opens its own holds.
// - reserve-run/10000: a run of 10,000 numbers reserved for a new job by
//   the job points' manager (TResPointKERGBrowserManager, its reservation
//   dialog answered through its hook, on a grid of ten rows): the base's
//   read transaction, the job-point and point pairs for writing, each
//   candidate tested with IsNumberAvailable and, when free, its record and
//   two keys added, the job's PointCount written and the grid refreshed. One
//   run per repetition (Iterations(1)), each for a job of its own in a
//   precinct no run used before, so the store grows by 10,000 numbers a
//   repetition.
//
// The base holds 100,000 points ("1.g-n", g 1 to 10, n 1 to 10,000) and the
// store 100,000 reserved numbers ("2.g-n", ten jobs of 10,000), both built
// once before anything is timed, the reservations by the same manager. The
// 10,000 lines are a random mix, a third each of reserved numbers, points
// of the base and numbers that are neither; every timed pass counts its
// answers and fails on a count other than the mix's or on an engine error.
// Each run is checked after its timing: the job's PointCount is 10,000, and
// every number of the run is in RezPunkt.idx under a record of that job.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another; the
// store's question whether to make its files is answered "Tak" by its hook,
// and a message box that shows (answering itself without a screen) fails
// the case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservationstore.h"
#include "common/benchmain.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "parcels/reservations/resbrowsers.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

namespace {

constexpr std::uint16_t kClient = 7;
constexpr int kGroups = 10;
constexpr int kPerGroup = 10000;
constexpr int kLines = 10000;
constexpr int kRun = 10000;

std::string Key(int Precinct, int Group, int N) {
  const std::string text = std::to_string(Precinct) + "." + std::to_string(Group) + "-" + std::to_string(N);
  std::string key;
  if (!FormatNumberFieldEx(text, kDefaultPointNumberFormat, key)) {
    std::fprintf(stderr, "point number %s makes no key\n", text.c_str());
    std::exit(2);
  }
  return key;
}

// Adds a job record and its key under the jobs' write pair; its record
// number, or -1.
std::int32_t AddJob(TReservationStore& Store, std::uint16_t Nr) {
  TResJobRecord job;
  job.Sek = TReservationStore::SekField("B");
  job.Nr = Nr;
  job.Year = 2026;
  job.Lp = 1;
  job.Description = "Pomiar " + std::to_string(Nr);
  TResJobImage image{};
  EncodeResJobRecord(job, image.data());
  std::int32_t recNo = -1;
  bool ok = Store.LockJobs(true);
  if (ok) {
    AddRec(Store.JobFile(), recNo, image.data());
    ok = DBErrorCode == DBErrNone;
    if (ok) {
      std::string key = TReservationStore::JobKey(job);
      AddKey(Store.JobIndex(), recNo, key);
      ok = DBOk && DBErrorCode == DBErrNone;
    }
  }
  ok = Store.UnlockJobs(true) && ok;
  return ok ? recNo : -1;
}

// Reserves a run of Count numbers from the number From on for the job
// JobRecNo through the job points' manager on Grid, its dialog answered with
// From and Count: the numbers reserved (the job's PointCount grows by them),
// or -1 when the manager reported a failure.
int ReserveRun(TReservationStore& Store, TViewer& Grid, std::int32_t JobRecNo, const std::string& From, int Count) {
  std::int32_t told = -1;
  TResPointKERGBrowserManager manager(&Grid, Store, [&told](std::uint16_t N) { told = N; }, JobRecNo, 1);
  manager.Dialogs.AskPoints = [&](const TNumberFormat&, std::string& Number, std::int32_t& N) {
    Number = From;
    N = Count;
    return true;
  };
  manager.AddRecords();
  if (manager.LastError() != 0 || Store.CannotCheck()) return -1;
  return told;
}

// An empty text when the job JobRecNo holds Count points and every number
// of Keys is in RezPunkt.idx under a record of that job.
std::string CheckRun(TReservationStore& Store, std::int32_t JobRecNo, const std::vector<std::string>& Keys,
                     int Count) {
  std::string why;
  if (!Store.LockJobs(false)) why = "jobs not locked";
  TResJobImage job{};
  if (why.empty()) {
    GetRec(Store.JobFile(), JobRecNo, job.data());
    if (DBErrorCode != DBErrNone) why = "job record not read";
  }
  Store.UnlockJobs(false);
  TResJobRecord record;
  if (why.empty()) {
    DecodeResJobRecord(job.data(), record);
    if (record.PointCount != Count) why = "PointCount " + std::to_string(record.PointCount);
  }
  if (why.empty() && !Store.LockPoints(false)) why = "points not locked";
  for (std::size_t i = 0; why.empty() && i < Keys.size(); ++i) {
    std::string key = Keys[i];
    std::int32_t recNo = -1;
    FindKey(Store.PointIndex(), recNo, key);
    bool found = DBOk && DBErrorCode == DBErrNone;
    TResPointImage image{};
    if (found) GetRec(Store.PointFile(), recNo, image.data());
    found = found && DBErrorCode == DBErrNone;
    TResPointRecord point;
    if (found) DecodeResPointRecord(image.data(), point);
    if (!found || point.Job != static_cast<std::uint32_t>(JobRecNo)) why = "number " + Keys[i] + " not reserved";
  }
  Store.UnlockPoints(false);
  return why;
}

struct TSetup {
  TSetup() {
    dir = (std::filesystem::temp_directory_path() / "tolvika_bench_reservations").string() + "/";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    { TDataBase made(dir, kClient, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat); }
    base = std::make_unique<TDataBase>(dir, kClient, true, true, false, kDefaultLotNumberFormat,
                                       kDefaultPointNumberFormat);
    if (base->Error != 0) {
      why = "base does not open, error " + std::to_string(base->Error);
      return;
    }
    // The points of the base, in one write transaction.
    {
      TPointsService points(*base);
      base->LockFiles(true);
      for (int g = 1; g <= kGroups && why.empty(); ++g)
        for (int n = 1; n <= kPerGroup; ++n) {
          TPointRecord p;
          p.Number = "1." + std::to_string(g) + "-" + std::to_string(n);
          p.X = 5000000.0 + n;
          p.Y = 6000000.0 + g * 100.0;
          p.NumberX = p.X + 1;
          p.NumberY = p.Y + 1;
          if (points.AddPoint(p, 0, false, nullptr, 0) != kPointWritten) {
            why = "AddPoint " + p.Number + " failed, error " + std::to_string(points.Error);
            break;
          }
        }
      if (!base->UnlockFiles(true) && why.empty()) why = "points not written, error " + std::to_string(base->Error);
      if (!why.empty()) return;
    }
    store = std::make_unique<TReservationStore>(
        dir, *base, true, false, [](const std::string&, const std::string&, unsigned) { return platform::IDYES; });
    store->OpenFiles(true);
    form = platform::MakeForm<platform::TForm>();
    grid = form->Create<TViewer>(form.get(), "Browser");
    grid->SetColCount(1);
    grid->SetRowCount(12);
    grid->SetFixedRows(1);
    if (!store->IsOpen()) {
      why = "reservation files not made, error " + std::to_string(store->KeptError());
      return;
    }
    for (int g = 1; g <= kGroups && why.empty(); ++g) {
      const std::int32_t job = AddJob(*store, static_cast<std::uint16_t>(g));
      if (job < 0) why = "job " + std::to_string(g) + " not added";
      else if (ReserveRun(*store, *grid, job, "2." + std::to_string(g) + "-1", kPerGroup) != kPerGroup)
        why = "numbers of job " + std::to_string(g) + " not reserved";
    }
    if (!why.empty()) return;
    // The lines: a third reserved, a third points, a third neither.
    std::mt19937 random(95);
    std::uniform_int_distribution<int> group(1, kGroups), number(1, kPerGroup);
    for (int i = 0; i < kLines; ++i) {
      const int kind = i % 3;
      lines.push_back(Key(kind == 0 ? 2 : kind == 1 ? 1 : 3, group(random), number(random)));
      if (kind == 0) ++reservedLines;
      if (kind == 2) ++freeLines;
    }
    std::shuffle(lines.begin(), lines.end(), random);
  }
  ~TSetup() {
    form.reset();
    store.reset();
    base.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string dir;
  std::string why;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TReservationStore> store;
  std::unique_ptr<platform::TForm> form;
  TViewer* grid = nullptr;  // owned by form
  std::vector<std::string> lines;
  int reservedLines = 0;
  int freeLines = 0;
  int runs = 0;
};

TSetup& Setup(benchmark::State& state) {
  TSetup& s = benchmain::Fixture<TSetup>();
  if (!s.why.empty()) state.SkipWithError(s.why.c_str());
  return s;
}

// One pass over the lines: how many answered true.
template <bool Available>
int Pass(TSetup& s) {
  int yes = 0;
  for (const std::string& key : s.lines) {
    const bool answer = Available ? s.store->IsNumberAvailable(key) : s.store->IsReservedForOther(key, false);
    if (answer) ++yes;
  }
  return yes;
}

template <bool Available, bool InImport>
void BM_Lines(benchmark::State& state) {
  TSetup& s = Setup(state);
  if (!s.why.empty()) return;
  const int expected = Available ? s.freeLines : s.reservedLines;
  int yes = 0;
  bool failed = false;
  for (auto _ : state) {
    if (InImport) s.base->LockFiles(true);
    yes = Pass<Available>(s);
    if (InImport && !s.base->UnlockFiles(true)) failed = true;
    if (s.store->CannotCheck()) failed = true;
    benchmark::DoNotOptimize(yes);
  }
  if (failed) {
    state.SkipWithError("an engine error in the tests");
    return;
  }
  if (platform::MessageBoxesWithoutScreen() != 0) {
    state.SkipWithError("a message box was shown");
    return;
  }
  if (yes != expected) {
    const std::string why = std::to_string(yes) + " lines answered true, not " + std::to_string(expected);
    state.SkipWithError(why.c_str());
    return;
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ReserveRun(benchmark::State& state) {
  TSetup& s = Setup(state);
  if (!s.why.empty()) return;
  for (auto _ : state) {
    state.PauseTiming();
    ++s.runs;
    const std::int32_t job = AddJob(*s.store, static_cast<std::uint16_t>(100 + s.runs));
    std::vector<std::string> keys;
    for (int n = 1; n <= kRun; ++n) keys.push_back(Key(10 + s.runs, 1, n));
    const std::string from = std::to_string(10 + s.runs) + ".1-1";
    state.ResumeTiming();
    const int added = job < 0 ? -1 : ReserveRun(*s.store, *s.grid, job, from, kRun);
    state.PauseTiming();
    if (added != kRun) {
      const std::string why = "the run reserved " + std::to_string(added) + " numbers";
      state.SkipWithError(why.c_str());
      return;
    }
    if (platform::MessageBoxesWithoutScreen() != 0) {
      state.SkipWithError("a message box was shown");
      return;
    }
    if (const std::string why = CheckRun(*s.store, job, keys, kRun); !why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRun);
}

}  // namespace

BENCHMARK(BM_Lines<false, true>)->Name("reservations/import/IsReservedForOther")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines<true, true>)->Name("reservations/import/IsNumberAvailable")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines<false, false>)->Name("reservations/alone/IsReservedForOther")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines<true, false>)->Name("reservations/alone/IsNumberAvailable")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReserveRun)->Name("reservations/reserve-run/10000")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }
