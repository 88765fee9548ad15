// The parcel-import benchmark: the parcel text file of a base of 100,000
// parcels and their 500,000 points (the generated base of the parcel-base
// benchmarks, cadastre/basedata.h; every parcel's ring its five corners and
// the first again) imported through the command's core, stage by stage
// inside the command's locks (the lock manager's guard and the base's write
// transaction), as "Import działek" runs them:
//
// - parcel_import/empty/N/{disk,shm}: into an empty base; every point and
//   parcel is new and written.
// - parcel_import/same/N/{disk,shm}: into the base the file was exported
//   from; every parcel and point is there unchanged, nothing is written.
//
// Each iteration imports into a fresh copy of its base (the copy is not
// timed); the time is the wall time from the importer's creation (the file
// read into memory, the report and the temporary files made) to the
// release of the locks (the end of the write transaction writes what it
// kept back). The counters give the stages' share of it in milliseconds:
// create (the importer made), Run (the check pass over every block),
// CheckPerimeters, CheckRemainingLocks, ImportAll (the writing pass) and
// release. After the run every case checks its base: the error state 0,
// the counts of parcels and points, and for a sample of parcels their
// stored rings and the coordinates of their points; the import into the
// base holding them already must leave its files as they were but for the
// headers' change count.
//
// The file is written once, before anything is timed, by the parcel
// export's core over the full base (every field but the survey documents,
// justification 7 everywhere: a file any document window may import), on
// the memory file system (/dev/shm) and copied to the disk (the folder
// TOLVIKA_BENCH_DISK, else "tmp" in the build folder).
// TOLVIKA_BENCH_PARCELS sets another size (the default 100,000).
//
// Benchmark thread only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include "cadastre/basedata.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/basefill.h"
#include "common/benchmain.h"
#include "foundation/containers/objlist.h"
#include "parcels/text_exchange/importlocks.h"
#include "parcels/text_exchange/lotexport.h"
#include "parcels/text_exchange/lotsimporter.h"
#include "parcels/text_exchange/pointexport.h"
#include "shell/config/config.h"

namespace {

constexpr std::uint16_t kClient = 7;
constexpr int kDefaultLots = 100000;
// Parcels whose ring and points are read back after a run.
constexpr int kProbes = 200;

int LotsToImport() {
  if (const char* given = std::getenv("TOLVIKA_BENCH_PARCELS"); given != nullptr && *given != '\0') {
    const int n = std::atoi(given);
    if (n > 0) return n;
  }
  return kDefaultLots;
}

enum class Medium { Disk, Memory };
enum class Target { Empty, Same };

TPointRecord PointRecord(const cadbench::TBaseData& d, int j) {
  TPointRecord p = d.PointToAdd(j);
  p.Justification = 7;
  return p;
}

TLotRecord LotRecord(const cadbench::TBaseData& d, int i) {
  TLotRecord l = d.LotToAdd(i);
  l.Justification = 7;
  return l;
}

// The export's window sink: any message means a failure.
class TQuietExportUi : public TExportUi {
 public:
  void Message(const std::string& Text, const std::string&, unsigned) override {
    if (messages++ == 0) first = Text;
  }
  void ProgressShow(const std::string&, std::int32_t) override {}
  void ProgressPosition(std::int32_t) override {}
  void ProgressHide() override {}
  int messages = 0;
  std::string first;
};

// Every point, then every parcel, in one write transaction.
std::string Fill(const std::string& Dir, const cadbench::TBaseData& d) {
  auto base = std::make_unique<TDataBase>(Dir, kClient, true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) return "base does not open, error " + std::to_string(base->Error);
  const std::string why = benchfill::AddAll(*base, d, PointRecord, LotRecord,
                                           [](TPointsService&, TLotsService&) { return std::string(); });
  if (!why.empty()) return why;
  if (base->LotCount() != d.Lots || base->PointCount() != d.Points) return "the base was not filled";
  base.reset();
  if (DBErrorCode != 0) return "close failed, error " + std::to_string(DBErrorCode);
  return "";
}

// The parcel file of the base in Dir, every parcel in key order, written
// by the export's core to File.
std::string Export(const std::string& Dir, const cadbench::TBaseData& d, const std::string& File) {
  auto base = std::make_unique<TDataBase>(Dir, kClient, true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) return "base does not open for the export, error " + std::to_string(base->Error);
  std::vector<int> order(static_cast<std::size_t>(d.Lots));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&d](int a, int b) {
    return d.LotKeys[static_cast<std::size_t>(a)] < d.LotKeys[static_cast<std::size_t>(b)];
  });
  std::vector<std::int32_t> recNos;
  for (const int i : order) recNos.push_back(i + 1);
  TLotsService lots(*base);
  TBaseLotExportSource source(*base, lots, nullptr);
  TLotExportOptions options;
  options.Write.LotFields.LOperat = false;
  options.Write.PointFields.Operat = false;
  options.Write.Decimals = 2;
  TQuietExportUi ui;
  const TExportResult result = ExportLotsToFile(source, recNos, options, nullptr, File, ui);
  if (result.Outcome != TExportOutcome::Written || ui.messages != 0) return "export failed: " + ui.first;
  if (result.Written != d.Lots || !result.LeftOut.empty()) return "the export left parcels out";
  return "";
}

struct TImportData {
  TImportData() : d(cadbench::BaseData(LotsToImport())) {
    const auto start = std::chrono::steady_clock::now();
    roots[0] = benchfill::MakeScratch(benchfill::DiskRoot(), "tolvika_bench_parcel_import_");
    roots[1] = benchfill::MakeScratch("/dev/shm", "tolvika_bench_parcel_import_");
    if (roots[0].empty() || roots[1].empty()) {
      why = "scratch folders not made";
      return;
    }
    const std::filesystem::path& memory = roots[1];
    why = benchfill::MakeEmpty((memory / "base").string() + "/", kClient);
    if (why.empty()) why = Fill((memory / "base").string() + "/", d);
    if (why.empty()) why = Export((memory / "base").string() + "/", d, (memory / "Dzialki.txt").string());
    for (const auto& root : roots)
      if (why.empty()) why = benchfill::MakeEmpty((root / "empty").string() + "/", kClient);
    if (why.empty()) {
      std::error_code ec;
      std::filesystem::copy(memory / "base", roots[0] / "base", std::filesystem::copy_options::recursive, ec);
      if (!ec) std::filesystem::copy_file(memory / "Dzialki.txt", roots[0] / "Dzialki.txt", ec);
      if (ec) why = "base or file not copied to the disk: " + ec.message();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!why.empty()) std::fprintf(stderr, "parcel import data: %s\n", why.c_str());
    else
      std::fprintf(stderr, "parcel import data: %d parcels, %d points, built in %.1f s\n", d.Lots, d.Points, seconds);
  }
  ~TImportData() {
    std::error_code ec;
    for (const auto& root : roots)
      if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
  TImportData(const TImportData&) = delete;
  TImportData& operator=(const TImportData&) = delete;

  const std::filesystem::path& Root(Medium m) const { return roots[m == Medium::Disk ? 0 : 1]; }

  const cadbench::TBaseData& d;
  std::filesystem::path roots[2];  // disk, memory
  std::string why;
};

TImportData& Data(benchmark::State& state) {
  TImportData& data = benchmain::Fixture<TImportData>();
  if (!data.why.empty()) state.SkipWithError(data.why.c_str());
  return data;
}

// The work copy of the base to import into: "empty" or "base" copied anew.
bool FreshCopy(const std::filesystem::path& Root, Target t) {
  std::error_code ec;
  std::filesystem::remove_all(Root / "work", ec);
  std::filesystem::copy(Root / (t == Target::Empty ? "empty" : "base"), Root / "work",
                        std::filesystem::copy_options::recursive, ec);
  return !ec;
}

double Since(std::chrono::steady_clock::time_point& From) {
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - From).count();
  From = now;
  return ms;
}

// What is wrong with the base in Dir after an import of every parcel, or an
// empty text.
std::string CheckBase(const std::string& Dir, const cadbench::TBaseData& d) {
  auto base = std::make_unique<TDataBase>(Dir, kClient, true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) return "the base does not open after the import";
  if (base->LotCount() != d.Lots || base->PointCount() != d.Points)
    return "the base holds " + std::to_string(base->LotCount()) + " parcels and " +
           std::to_string(base->PointCount()) + " points";
  TLotsService lots(*base);
  TPointsService points(*base);
  for (int k = 0; k < kProbes; ++k) {
    const int i = static_cast<int>(static_cast<long long>(k) * d.Lots / kProbes);
    const std::string& number = d.LotNumbers[static_cast<std::size_t>(i)];
    TLotClass lot;
    if (!lots.FindLotEx(number, lot, true)) return "parcel " + number + " is not in the base";
    TStrList ring;
    if (!lots.ReadLotRing(lot.Rec, kRingNumbers, ring)) return "the ring of " + number + " cannot be read";
    const std::vector<std::string> want = d.Ring(i);
    if (ring.Count() != static_cast<std::int32_t>(want.size())) return "the ring of " + number + " has another count";
    for (std::int32_t e = 0; e < ring.Count(); ++e)
      if (ring.Get(e) != want[static_cast<std::size_t>(e)]) return "the ring of " + number + " differs";
    for (int c = 0; c < cadbench::kPointsPerLot; ++c) {
      const int j = cadbench::kPointsPerLot * i + c;
      TPointGClass p;
      if (!points.FindPointEx(d.PointNumbers[static_cast<std::size_t>(j)], p, true) || p.Rec.X != d.PointX(j) ||
          p.Rec.Y != d.PointY(j))
        return "point " + d.PointNumbers[static_cast<std::size_t>(j)] + " is not stored as in the file";
    }
  }
  return "";
}

// What differs between the files of the base the file was exported from
// and the work base after an import of nothing new, or an empty text: every
// file of the same size and the same bytes but for the header's first 16
// (the change count a write transaction moves).
std::string CheckUnchanged(const std::filesystem::path& Root) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Root / "base", ec)) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path copy = Root / "work" / entry.path().filename();
    std::ifstream a(entry.path(), std::ios::binary), b(copy, std::ios::binary);
    const std::string x((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string y((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    if (x.size() != y.size() || (x.size() > 16 && x.compare(16, std::string::npos, y, 16, std::string::npos) != 0))
      return "the import of unchanged parcels changed " + entry.path().filename().string();
  }
  return ec ? "the base folder cannot be listed" : "";
}

void BM_Import(benchmark::State& state, Target t, Medium m) {
  TImportData& data = Data(state);
  if (!data.why.empty()) return;
  const std::filesystem::path& root = data.Root(m);
  const std::string dir = (root / "work").string() + "/";
  TNullLotsView view;
  TConfig config;
  double create = 0, run = 0, perimeters = 0, locks = 0, write = 0, release = 0;
  std::string why;
  for (auto _ : state) {
    if (!FreshCopy(root, t)) {
      why = "the base was not copied";
      break;
    }
    auto base = std::make_unique<TDataBase>(dir, kClient, true, true, true, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    if (base->Error != 0) {
      why = "the work base does not open, error " + std::to_string(base->Error);
      break;
    }
    TLotsDB group(std::move(base), kLotsMain, "", "ID", view, config, "Główna baza", "");
    TLotsImportOptions options;
    options.SecondaryName = (root / "Dzialki.txt").string();
    options.ReportName = (root / "ImpDzial.rap").string();
    auto clock = std::chrono::steady_clock::now();
    const auto start = clock;
    TLotsImporter importer(std::move(options), group);
    create += Since(clock);
    if (importer.ErrorState() != kLotsImportOk) {
      why = "the importer was not made, state " + std::to_string(importer.ErrorState());
      break;
    }
    bool released = false;
    {
      TImportLocks held(group.Base(), nullptr);
      std::int32_t lockError = 0;
      if (!held.Take(lockError)) {
        why = "the locks were not taken, error " + std::to_string(lockError);
        break;
      }
      const auto go = [&importer] { return importer.ErrorState() == kLotsImportOk; };
      bool ok = importer.Run() && go();
      run += Since(clock);
      ok = ok && importer.CheckPerimeters() && go();
      perimeters += Since(clock);
      ok = ok && importer.CheckRemainingLocks() && go();
      locks += Since(clock);
      ok = ok && importer.ImportAll() && go();
      write += Since(clock);
      importer.FreeTempFiles();
      released = held.Release();
      release += Since(clock);
      if (!ok) why = "the import ended with state " + std::to_string(importer.ErrorState());
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!released && why.empty()) why = "the locks were not released";
    if (!why.empty()) break;
  }
  if (why.empty()) why = CheckBase(dir, data.d);
  if (why.empty() && t == Target::Same) why = CheckUnchanged(root);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const auto per = [](double Ms) {
    return benchmark::Counter(Ms, benchmark::Counter::kAvgIterations);
  };
  state.counters["create_ms"] = per(create);
  state.counters["Run_ms"] = per(run);
  state.counters["CheckPerimeters_ms"] = per(perimeters);
  state.counters["CheckRemainingLocks_ms"] = per(locks);
  state.counters["ImportAll_ms"] = per(write);
  state.counters["release_ms"] = per(release);
  state.counters["parcels/s"] = benchmark::Counter(static_cast<double>(data.d.Lots) * state.iterations() /
                                                       std::max(1e-9, (create + run + perimeters + locks + write +
                                                                       release) / 1000.0));
}

void Register() {
  const std::string n = std::to_string(LotsToImport());
  for (const Target t : {Target::Empty, Target::Same})
    for (const Medium m : {Medium::Disk, Medium::Memory}) {
      const std::string name = std::string("parcel_import/") + (t == Target::Empty ? "empty/" : "same/") + n + "/" +
                               (m == Medium::Disk ? "disk" : "shm");
      benchmark::RegisterBenchmark(name.c_str(), [t, m](benchmark::State& s) { BM_Import(s, t, m); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
  benchmain::TRunOptions options;
  options.Register = Register;
  return benchmain::RunBenchmarks(argc, argv, options);
}
