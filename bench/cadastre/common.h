// Shared by the parcel-base benchmark's two sides: the generated base
// (basedata.h: the numbers, coordinates and rings of its parcels and points,
// the order they are added in, the numbers looked up), the scratch folders
// on the disk and on the memory file system, peak memory, and the table of
// medians printed after the run. Everything runs on the benchmark's single
// thread.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cadastre/basedata.h"
#include "cadbase/files/basefiles.h"
#include "common/peak_memory.h"

namespace cadbench {

// Parcels of the base the single changes are made in.
inline constexpr int kChangeBaseLots = 10000;

// --- Loading into the in-memory model (load-*/<n>) -------------------------------

// The ways of loading the benchmark compares: the whole base (LoadAll), every
// parcel by "*" in key order, the parcels with a point in a region of 1 % of
// the base's area, and kListedPoints point numbers by list (each point with
// its parcels).
enum class LoadKind { All, Star, Region, List };
inline constexpr int kListedPoints = 1000;

// What a load must give: loaded parcels, points and connections.
struct TLoadCounts {
  int Lots = 0;
  int Points = 0;
  int Connections = 0;
  friend bool operator==(const TLoadCounts&, const TLoadCounts&) = default;
};

// The region: the columns 400 to 499 of the 1,000 and a tenth of the rows
// (at least one) from the middle on, as a rectangle that holds every corner
// of those cells and none of the others.
struct TLoadRegion {
  double MinX = 0;
  double MaxX = 0;
  double MinY = 0;
  double MaxY = 0;
};
TLoadRegion LoadRegion(const TBaseData& d);
// The points of the list (the first kListedPoints random probes).
std::vector<int> ListedPoints(const TBaseData& d);
TLoadCounts ExpectedLoad(const TBaseData& d, LoadKind kind);

// Scratch folders: Disk under the temp folder (TMPDIR or /tmp), Memory under
// /dev/shm. Each run makes a folder of its own there; RemoveScratch deletes
// both with everything in them.
enum class Medium { Disk, Memory };
inline const char* MediumName(Medium m) { return m == Medium::Disk ? "disk" : "shm"; }
std::string ScratchPath(Medium medium, const std::string& name);
void RemoveScratch();

// Peak memory of one workload (common/peak_memory.h).
using benchmemory::MemoryReport;
using benchmemory::MemoryStart;

// Runs Build in a child process and answers what it answered (an empty
// text: done), so that the memory a base's build took is not counted in
// the peak of the workloads that read the base afterwards.
std::string InChild(const std::function<std::string()>& Build);

// Rounds of every workload (5 unless the command line says otherwise).
int Repetitions();

using Workload = std::function<void(benchmark::State&)>;

// One workload of a set that takes turns: its run name ("<name>/ours",
// "<name>/sqlite", "plain-read/<n>") and its work.
struct TTurn {
  std::string Name;
  Workload Work;
};

// Registers the workloads of a set round by round: each round runs every one
// of them once, in the order given, for Repetitions() rounds, so that a drift
// of the machine's load in the course of the run weighs on every side alike
// and a ratio divides times taken side by side.
void RegisterInTurns(int iterations, benchmark::TimeUnit unit, const std::vector<TTurn>& turns);

// A row of the summary table: the workload "<name>/ours" against the run
// named baseline ("<name>/sqlite", or another of our runs of the same set).
void AddRow(const std::string& name, const std::string& note, const std::string& baseline);

// The workloads of each side (ours.cpp, sqlite.cpp), looked up by name.
struct TSides {
  std::map<std::string, std::function<void(benchmark::State&, int lots)>> BySize;
  std::map<std::string, std::function<void(benchmark::State&, Medium)>> ByMedium;
};
TSides& OurSide();
TSides& SqliteSide();

// The console report, keeping every repetition's real time per iteration and
// peak memory; Print writes the summary: median (min - max) of each side,
// the ratio of the medians.
class SummaryTable : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Print() const;

 private:
  struct Times {
    std::vector<double> Real;
    std::vector<double> Peak;
    std::string Unit;
  };
  std::map<std::string, Times> times_;
};

}  // namespace cadbench
