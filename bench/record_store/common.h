// Shared by the storage benchmark's workloads: the two modes, the scratch
// folder for the files, and the table that divides our time by SQLite's for
// each operation. Everything runs on the benchmark's single thread.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/peak_memory.h"

namespace storebench {

// Single-user: files not shared, DBMultiUser off; SQLite in exclusive
// locking mode. Shared: shared files with locks, DBMultiUser on; SQLite in
// its normal locking mode.
enum class Mode { SingleUser, Shared };

inline const char* ModeName(Mode mode) { return mode == Mode::SingleUser ? "single" : "shared"; }

// A file of this run's scratch folder under the temp folder (made on first
// use); RemoveScratch deletes the folder with all its files.
std::string ScratchPath(const std::string& name);
void RemoveScratch();

using Workload = std::function<void(benchmark::State&)>;

// Registers one operation on both engines, ours first, as
// "<store>/<mode>/<operation>/ours" and ".../sqlite", and gives it a row of
// the ratio table; note says what was measured ("200000 keys of 19 characters").
// A second SQLite variant, when given, runs as ".../sqlite_table" and gets a
// ratio of its own in the same row. Each of them runs TOLVIKA_BENCH_ROUNDS
// times (5 when not given), the sides taking turns round by round; the table
// gives the medians with the range.
int Rounds();
void RegisterPair(const std::string& store, Mode mode, const std::string& operation,
                  const std::string& note, int iterations, Workload ours, Workload sqlite,
                  Workload sqliteTable = nullptr);

// Peak memory of one workload (common/peak_memory.h).
using benchmemory::MemoryReport;
using benchmemory::MemoryStart;

// The two stores' workloads for one mode (records.cpp, index.cpp).
void RegisterRecordWorkloads(Mode mode);
void RegisterIndexWorkloads(Mode mode);

// The console report, keeping every run's real time per iteration; Print
// writes the ratio table after the run.
class RatioTable : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Print() const;

 private:
  double Median(const std::string& name) const;
  std::string Range(const std::string& name) const;  // "min-max" of the rounds
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace storebench
