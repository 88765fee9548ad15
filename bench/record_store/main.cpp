// One storage benchmark against SQLite in the same run: append, read and
// rewrite of fixed-size records in a record file (records.cpp), insert, exact
// find and ordered scan of keys in a B-tree index file (index.cpp). Every
// workload of the single-user mode runs first, then the shared mode with
// locks; at the end a table gives our time divided by SQLite's per operation.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common.h"
#include "common/benchmain.h"
#include "platform/files/paths.h"

namespace storebench {

namespace {

struct Row {
  std::string name;  // "<store>/<mode>/<operation>"
  std::string note;
};

std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

std::filesystem::path& ScratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

std::string ScratchPath(const std::string& name) {
  std::filesystem::path& folder = ScratchFolder();
  if (folder.empty()) {
    // A new folder of its own, so that runs side by side never share files.
    std::random_device random;
    do {
      folder = platform::JoinPath(platform::TempFolder(), "tolvika_bench_" + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder));
  }
  return (folder / name).string();
}

void RemoveScratch() {
  std::error_code ec;
  if (!ScratchFolder().empty()) std::filesystem::remove_all(ScratchFolder(), ec);
}

// TOLVIKA_BENCH_ROUNDS: how many times each workload runs on each side,
// the sides taking turns (5 when not given: a ratio wants several rounds).
int Rounds() {
  const char* text = std::getenv("TOLVIKA_BENCH_ROUNDS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 5;
}

void RegisterPair(const std::string& store, Mode mode, const std::string& operation,
                  const std::string& note, int iterations, Workload ours, Workload sqlite,
                  Workload sqliteTable) {
  const std::string name = store + "/" + ModeName(mode) + "/" + operation;
  Rows().push_back({name, note});
  // Round by round, ours and SQLite's side by side: a drift of the machine's
  // load in the course of the run weighs on both sides alike.
  for (int round = 0; round < Rounds(); ++round) {
    benchmark::RegisterBenchmark((name + "/ours").c_str(), ours)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), sqlite)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    if (sqliteTable) {
      benchmark::RegisterBenchmark((name + "/sqlite_table").c_str(), sqliteTable)
          ->Iterations(iterations)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void RatioTable::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration && !run.error_occurred)
      times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
  }
}

namespace {

// The median of a workload's rounds; 0 for none.
double MedianOf(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace

double RatioTable::Median(const std::string& name) const {
  const auto it = times_.find(name);
  return it == times_.end() ? 0 : MedianOf(it->second);
}

std::string RatioTable::Range(const std::string& name) const {
  const auto it = times_.find(name);
  if (it == times_.end() || it->second.empty()) return "-";
  const auto [low, high] = std::minmax_element(it->second.begin(), it->second.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.1f-%.1f", *low, *high);
  return text;
}

void RatioTable::Print() const {
  std::printf("\nour time / SQLite's time (ms per run, the median (range) of %d round(s)); index rows: SQLite"
              " WITHOUT ROWID, then table + index\n", Rounds());
  for (const Row& row : Rows()) {
    const double ours = Median(row.name + "/ours");
    const double theirs = Median(row.name + "/sqlite");
    if (ours <= 0 || theirs <= 0) {
      std::printf("  %-34s %s\n", row.name.c_str(), "no result");
      continue;
    }
    std::printf("  %-34s %10.1f (%s) / %10.1f (%s) = %6.2f", row.name.c_str(), ours,
                Range(row.name + "/ours").c_str(), theirs, Range(row.name + "/sqlite").c_str(),
                ours / theirs);
    const double table = Median(row.name + "/sqlite_table");
    if (table > 0) std::printf("   / %10.1f = %6.2f", table, ours / table);
    std::printf("   %s\n", row.note.c_str());
  }
}

}  // namespace storebench

int main(int argc, char** argv) {
  using storebench::Mode;
  storebench::RatioTable table;
  benchmain::TRunOptions run;
  run.Offscreen = false;  // files only: no application
  run.Register = [] {
    for (const Mode mode : {Mode::SingleUser, Mode::Shared}) {
      storebench::RegisterRecordWorkloads(mode);
      storebench::RegisterIndexWorkloads(mode);
    }
  };
  run.Display = &table;
  if (const int code = benchmain::RunBenchmarks(argc, argv, run); code != 0) return code;
  table.Print();
  storebench::RemoveScratch();
  return 0;
}
