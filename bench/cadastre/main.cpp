// The parcel base against SQLite in the same run, like for like:
//   build/<n>       n parcels and 5n points added through the services inside
//                   one outer write transaction (one flush at its end), against
//                   one SQLite transaction of the same rows;
//   find-point/<n>, find-lot/<n>
//                   100,000 random exact lookups by number with the record
//                   read, against prepared SELECTs by key; find-lot-bracketed
//                   the parcel lookups each inside one read transaction of
//                   the caller's (against the same SELECTs);
//   ring/<n>        the rings of 10,000 random parcels read with their points,
//                   against one prepared join per ring;
//   load-all/<n>, load-star/<n>, load-region/<n>, load-list/<n>
//                   the loading service filling the in-memory model in layer
//                   mode (parcels, points, connections and their table):
//                   the whole base, every parcel by "*", the parcels with a
//                   point in a region of 1 % of the area, 1,000 point numbers
//                   by list; against the same rows read from the tables into
//                   the same model in one SQLite read transaction;
//   load-star-filtered/<n>
//                   load-star through a filter plug-in passing every parcel,
//                   each parcel's text built with the full mask, against
//                   our load-star (the whole-base load of "load everything"
//                   asks no filter);
//   add-point/<m>, modify-lot/<m>
//                   one change as a workstation makes it (guard, transaction,
//                   flushes) against one SQLite transaction at its default
//                   durability, on the disk and on /dev/shm;
//   check/<n>, repair/<n>, archive-removal/<n>, assign-numbers/<n>
//                   ControlAndRepair with the report alone over the sound
//                   base, a repair of a fresh copy of it (no backup), an
//                   archive removal of a fresh copy (limit now, no backup),
//                   and the parcel numbers of n texts, one in each parcel, each
//                   against plain-read/<n>: the records of Dzialki.dat and
//                   Punkty.dat read one by one and decoded, Polaczen.dat and
//                   PunktDz.dat read whole; plain-read-blocks/<n> reads them
//                   in blocks, the least reading those passes can do.
// Every workload runs five times, ours and SQLite's side (and the runs a row
// divides by) taking turns round by round (median, minimum and maximum in the
// summary after the run); every answer is checked, and a wrong one fails the
// workload.
//
// Options besides Google Benchmark's: --quick (sizes up to 10,000 parcels),
// --max-lots=N (sizes up to N), --reps=N (rounds, 5 by default).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "cadastre/common.h"
#include "common/benchmain.h"
#include "platform/files/paths.h"

namespace cadbench {

namespace {

int& MaxLots() {
  static int max = 100000;
  return max;
}

int& Reps() {
  static int reps = 5;
  return reps;
}

}  // namespace

int Repetitions() { return Reps(); }

// --- Loading into the model -------------------------------------------------------

TLoadRegion LoadRegion(const TBaseData& d) {
  const int rows = std::max(1, d.Lots / 1000);
  const int band = std::max(1, rows / 10);
  const int first = rows / 2 - band / 2;
  TLoadRegion r;
  r.MinX = 5000000.0 + 400 * 100.0;
  r.MaxX = 5000000.0 + 500 * 100.0 - 1;
  r.MinY = 6000000.0 + first * 100.0;
  r.MaxY = 6000000.0 + (first + band) * 100.0 - 1;
  return r;
}

std::vector<int> ListedPoints(const TBaseData& d) {
  const auto n = std::min<std::size_t>(kListedPoints, d.PointProbes.size());
  return {d.PointProbes.begin(), d.PointProbes.begin() + static_cast<std::ptrdiff_t>(n)};
}

TLoadCounts ExpectedLoad(const TBaseData& d, LoadKind kind) {
  int lots = d.Lots;
  if (kind == LoadKind::Region) {
    const int rows = std::max(1, d.Lots / 1000);
    lots = 100 * std::max(1, rows / 10);
  } else if (kind == LoadKind::List) {
    std::set<int> parcels;
    for (const int j : ListedPoints(d)) parcels.insert(j / kPointsPerLot);
    lots = static_cast<int>(parcels.size());
  }
  // Every parcel has five corners of its own and five sides.
  return {lots, lots * kPointsPerLot, lots * kPointsPerLot};
}

// --- Scratch folders --------------------------------------------------------------

namespace {

std::filesystem::path& Folder(Medium medium) {
  static std::filesystem::path folders[2];
  return folders[medium == Medium::Disk ? 0 : 1];
}

}  // namespace

std::string ScratchPath(Medium medium, const std::string& name) {
  std::filesystem::path& folder = Folder(medium);
  if (folder.empty()) {
    const std::string root = medium == Medium::Disk ? platform::TempFolder() : std::string("/dev/shm");
    std::random_device random;
    do {
      folder = platform::JoinPath(root, "tolvika_cadbench_" + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder));
  }
  return (folder / name).string();
}

void RemoveScratch() {
  for (const Medium m : {Medium::Disk, Medium::Memory}) {
    std::error_code ec;
    if (!Folder(m).empty()) std::filesystem::remove_all(Folder(m), ec);
  }
}

// --- A workload's base built in a child process --------------------------------------

std::string InChild(const std::function<std::string()>& Build) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    ::close(pipe[0]);
    const std::string why = Build();
    std::size_t done = 0;
    while (done < why.size()) {
      const ssize_t n = ::write(pipe[1], why.data() + done, why.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(why.empty() ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string why;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0) why.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "child process failed";
  if (WEXITSTATUS(status) != 0 && why.empty()) return "child process failed";
  return why;
}

// --- Registration and the summary ----------------------------------------------------

namespace {

struct Row {
  std::string name;
  std::string note;
  std::string baseline;  // the run the ratio divides by
};

std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

double Statistic(std::vector<double> v, double which) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  if (which < 0) return v.front();
  if (which > 0) return v.back();
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

TSides& OurSide() {
  static TSides sides;
  return sides;
}

TSides& SqliteSide() {
  static TSides sides;
  return sides;
}

void RegisterInTurns(int iterations, benchmark::TimeUnit unit, const std::vector<TTurn>& turns) {
  for (int round = 0; round < Repetitions(); ++round) {
    for (const TTurn& turn : turns)
      benchmark::RegisterBenchmark(turn.Name.c_str(), turn.Work)->Iterations(iterations)->Unit(unit)->UseRealTime();
  }
}

void AddRow(const std::string& name, const std::string& note, const std::string& baseline) {
  Rows().push_back({name, note, baseline});
}

void SummaryTable::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
    Times& t = times_[run.run_name.function_name];
    t.Real.push_back(run.GetAdjustedRealTime());
    t.Unit = benchmark::GetTimeUnitString(run.time_unit);
    const auto peak = run.counters.find("peak_MiB");
    if (peak != run.counters.end()) t.Peak.push_back(peak->second.value);
  }
}

void SummaryTable::Print() const {
  std::printf("\nreal time per iteration: median (min - max) of the rounds; ratio = our median /"
              " SQLite's (the rows against the plain read: / the plain read's); peak MiB: the largest of the"
              " rounds\n");
  for (const Row& row : Rows()) {
    const auto ours = times_.find(row.name + "/ours");
    const auto theirs = times_.find(row.baseline);
    if (ours == times_.end() && theirs == times_.end()) continue;  // not run
    if (ours == times_.end() || theirs == times_.end()) {
      std::printf("  %-22s no result\n", row.name.c_str());
      continue;
    }
    const double a = Statistic(ours->second.Real, 0);
    const double b = Statistic(theirs->second.Real, 0);
    std::printf("  %-22s %9.4g (%.4g - %.4g) %s | %9.4g (%.4g - %.4g) | %5.2f | peak %.1f / %.1f | %s\n",
                row.name.c_str(), a, Statistic(ours->second.Real, -1), Statistic(ours->second.Real, 1),
                ours->second.Unit.c_str(), b, Statistic(theirs->second.Real, -1),
                Statistic(theirs->second.Real, 1), b > 0 ? a / b : 0.0, Statistic(ours->second.Peak, 1),
                Statistic(theirs->second.Peak, 1), row.note.c_str());
  }
}

namespace {

void RegisterAll() {
  for (const int lots : {1000, 10000, 100000}) {
    if (lots > MaxLots()) continue;
    const std::string size = "/" + std::to_string(lots);
    const std::string base = std::to_string(lots) + " parcels, " + std::to_string(lots * kPointsPerLot) + " points";
    // Ours and SQLite's side of one workload, taking turns.
    auto sides = [&](const std::string& op) {
      auto ours = OurSide().BySize.at(op);
      auto sqlite = SqliteSide().BySize.at(op);
      return std::vector<TTurn>{{op + size + "/ours", [=](benchmark::State& s) { ours(s, lots); }},
                                {op + size + "/sqlite", [=](benchmark::State& s) { sqlite(s, lots); }}};
    };
    auto pair = [&](const std::string& op, const std::string& note) {
      AddRow(op + size, note, op + size + "/sqlite");
      RegisterInTurns(1, benchmark::kMillisecond, sides(op));
    };
    pair("build", base);
    pair("find-point", std::to_string(kLookups) + " lookups, " + base);
    pair("find-lot", std::to_string(kLookups) + " lookups, " + base);
    pair("find-lot-bracketed", std::to_string(kLookups) + " lookups, each in one read transaction (ours), " + base);
    pair("ring", std::to_string(kRingReads) + " rings of 6 entries, " + base);
    pair("load-all", "the whole base into the model, layer mode, " + base);
    // Filter plug-ins: the same load through a filter passing every parcel,
    // its text built with the full mask, in turn with load-star's two sides.
    AddRow("load-star" + size, "every parcel by \"*\" in key order, with its ring points, " + base,
           "load-star" + size + "/sqlite");
    AddRow("load-star-filtered" + size, "load-star through a pass-everything filter, full mask, against load-star, " + base,
           "load-star" + size + "/ours");
    std::vector<TTurn> star = sides("load-star");
    star.push_back({"load-star-filtered" + size + "/ours",
                    [lots](benchmark::State& s) { OurSide().BySize.at("load-star-filtered")(s, lots); }});
    RegisterInTurns(1, benchmark::kMillisecond, star);
    pair("load-region", "the parcels of the points in 1 % of the area, " + base);
    pair("load-list", std::to_string(kListedPoints) + " point numbers by list, each with its parcels, " + base);
  }
  // The check, the repair and the parcel numbers of texts, each against the
  // plain read of the same files, all of them taking turns.
  for (const int lots : {1000, 10000, 100000}) {
    if (lots > MaxLots()) continue;
    const std::string size = "/" + std::to_string(lots);
    const std::string base = std::to_string(lots) + " parcels, " + std::to_string(lots * kPointsPerLot) + " points";
    const std::string plain = "plain-read" + size;
    auto one = [&](const std::string& op, const std::string& name) {
      auto work = OurSide().BySize.at(op);
      return TTurn{name, [=](benchmark::State& s) { work(s, lots); }};
    };
    AddRow("check" + size, "report only, against the plain read, " + base, plain);
    AddRow("repair" + size, "a fresh copy, no backup, against the plain read, " + base, plain);
    AddRow("archive-removal" + size,
           "a fresh copy with no archived version, limit now, no backup, against the plain read, " + base, plain);
    AddRow("assign-numbers" + size, std::to_string(lots) + " texts, one in each parcel, against the plain read, " + base,
           plain);
    RegisterInTurns(1, benchmark::kMillisecond,
                    {one("plain-read", plain), one("plain-read-blocks", "plain-read-blocks" + size),
                     one("check", "check" + size + "/ours"), one("repair", "repair" + size + "/ours"),
                     one("archive-removal", "archive-removal" + size + "/ours"),
                     one("assign-numbers", "assign-numbers" + size + "/ours")});
  }
  for (const Medium m : {Medium::Disk, Medium::Memory}) {
    for (const char* op : {"add-point", "modify-lot"}) {
      auto ours = OurSide().ByMedium.at(op);
      auto sqlite = SqliteSide().ByMedium.at(op);
      const std::string name = std::string(op) + "/" + MediumName(m);
      AddRow(name,
             std::string("one change, base of ") + std::to_string(kChangeBaseLots) + " parcels on " +
                 (m == Medium::Disk ? "the disk" : "/dev/shm"),
             name + "/sqlite");
      RegisterInTurns(100, benchmark::kMicrosecond,
                      {{name + "/ours", [=](benchmark::State& s) { ours(s, m); }},
                       {name + "/sqlite", [=](benchmark::State& s) { sqlite(s, m); }}});
    }
  }
}

}  // namespace

}  // namespace cadbench

int main(int argc, char** argv) {
  // Our options first, taken out before Google Benchmark reads the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      cadbench::MaxLots() = 10000;
    } else if (std::strncmp(argv[i], "--max-lots=", 11) == 0) {
      cadbench::MaxLots() = std::atoi(argv[i] + 11);
    } else if (std::strncmp(argv[i], "--reps=", 7) == 0) {
      cadbench::Reps() = std::max(1, std::atoi(argv[i] + 7));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // The check and repair show progress windows (offscreen without a display).
  cadbench::SummaryTable table;
  benchmain::TRunOptions run;
  run.Register = cadbench::RegisterAll;
  run.Display = &table;
  if (const int code = benchmain::RunBenchmarks(argc, argv, run); code != 0) return code;
  table.Print();
  cadbench::RemoveScratch();
  return 0;
}
