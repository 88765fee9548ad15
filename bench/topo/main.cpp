// The topographic objects database against SQLite in the same run, like for
// like, over a generated database of 100,000 objects and 400,000 element
// records (common.h) built before the timing, through the objects store on
// our side and in one transaction on SQLite's:
//   find-id       10,000 random objects found by base type and identifier
//                 (OBIEKTY.2) and read, against a SELECT by the same key;
//   find-element  10,000 random elements found in ELEMENTY.2, the element
//                 record and its owner read, against one join per element;
//   read-objects  10,000 random objects read with every element record
//                 ELEMENTY.1 gives them (decoded, not painted), against a
//                 SELECT of the object and one of its element rows;
//   select-code   the selection walk of two codes (OBIEKTY.3 read on while
//                 the code matches, each object read), against a SELECT by
//                 code;
//   rebuild       the four-phase rebuild of the four indexes as an opening
//                 makes it when they are missing, against CREATE INDEX of
//                 the four SQLite indexes in one transaction.
// Each read workload runs in one read transaction (our files held by one
// reader lock scope, multi-user; SQLite's BEGIN ... COMMIT). Every answer is
// checked, and a wrong count fails the workload. Every workload runs five
// times, ours and SQLite's taking turns round by round; the summary after
// the run gives the median (minimum - maximum) of each and the ratio of the
// medians.
//
// Options besides Google Benchmark's: --objects=N (100,000 by default),
// --reps=N (rounds, 5 by default).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "common/benchmain.h"
#include "platform/files/paths.h"
#include "topo/common.h"

namespace topobench {

namespace {

int& ObjectCount() {
  static int n = 100000;
  return n;
}

int& Rounds() {
  static int n = 5;
  return n;
}

}  // namespace

// --- The generated database ---------------------------------------------------------

TTopoData::TTopoData(int N) : Objects(N) {
  FirstId.resize(static_cast<std::size_t>(N));
  FirstRec.resize(static_cast<std::size_t>(N));
  RecordCount.resize(static_cast<std::size_t>(N));
  std::uint32_t id = 1;
  std::int32_t rec = 1;
  for (int i = 0; i < N; ++i) {
    const auto k = static_cast<std::size_t>(i);
    FirstId[k] = id;
    FirstRec[k] = rec;
    RecordCount[k] = Complex(i) ? 1 : (i % 3 == 0 ? 5 : 4);
    id += static_cast<std::uint32_t>(Complex(i) ? 6 : RecordCount[k] * ElementEntriesPerRecord);
    rec += RecordCount[k];
    if (Code(i) == kWalkCodes[0] || Code(i) == kWalkCodes[1]) ++WalkCount;
  }
  ElementRecords = rec - 1;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> object(0, N - 1);
  for (int p = 0; p < kProbes; ++p) ObjectProbes.push_back(object(random));
  while (static_cast<int>(ElementProbes.size()) < kProbes) {
    const int i = object(random);
    const std::vector<TElementEntry> entries = Entries(i);
    const TElementEntry& e = entries[static_cast<std::size_t>(random() % entries.size())];
    if (e.Layer != SubObjectLayer) ElementProbes.push_back({e.Layer, e.Id, i});
  }
}

std::string TTopoData::Code(int i) const {
  const int c = i % kCodes;
  return std::string("KOD") + static_cast<char>('0' + c / 10) + static_cast<char>('0' + c % 10);
}

std::string TTopoData::BaseType(int i) const {
  const int c = i % kCodes;
  return c < 10 ? "~B" + std::to_string(c / 2) : std::string(NoBaseType);
}

TObjectRecord TTopoData::Record(int i) const {
  TObjectRecord r;
  r.Code = Code(i);
  r.BaseType = BaseType(i);
  r.Identifier = Id(i);
  r.ObjectType = Complex(i) ? ObjectComplex : (i % 2 != 0 ? ObjectPolyline : ObjectArea);
  // The two objects after a complex one are its sub-objects.
  if (!Complex(i) && i % 10 <= 2 && i >= 1) r.Parent = i - i % 10 + 1;
  r.Created = r.Modified = 0x5021;
  r.User = 7;
  r.FieldType = 1;
  r.Values[0] = i * 0.5;
  return r;
}

std::uint8_t TTopoData::ElementKind(int i) const {
  if (Complex(i)) return ElementList;
  return i % 2 != 0 ? ElementChainFirst : ElementOutlineFirst;
}

std::vector<TElementEntry> TTopoData::Entries(int i) const {
  std::vector<TElementEntry> entries;
  const auto layer = static_cast<std::uint16_t>(1 + i % 8);
  std::uint32_t id = FirstId[static_cast<std::size_t>(i)];
  if (Complex(i)) {
    entries.push_back({SubObjectLayer, static_cast<std::uint32_t>(i + 2), 0});
    entries.push_back({SubObjectLayer, static_cast<std::uint32_t>(i + 3), 0});
    for (int e = 0; e < 6; ++e) entries.push_back({layer, id++, 1});
    return entries;
  }
  for (int e = 0; e < RecordsOf(i) * ElementEntriesPerRecord; ++e) entries.push_back({layer, id++, 0});
  return entries;
}

const TTopoData& Data(int Objects) {
  static std::map<int, TTopoData> made;
  auto it = made.find(Objects);
  if (it == made.end()) it = made.emplace(Objects, TTopoData(Objects)).first;
  return it->second;
}

// --- Scratch folder -------------------------------------------------------------------

namespace {

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

std::string ScratchPath(const std::string& Name) {
  std::filesystem::path& folder = Folder();
  if (folder.empty()) {
    std::random_device random;
    do {
      folder = platform::JoinPath(platform::TempFolder(), "tolvika_topobench_" + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder));
  }
  return (folder / Name).string();
}

void RemoveScratch() {
  std::error_code ec;
  if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
}

std::map<std::string, TWork>& OurSide() {
  static std::map<std::string, TWork> side;
  return side;
}

std::map<std::string, TWork>& SqliteSide() {
  static std::map<std::string, TWork> side;
  return side;
}

// --- Registration and the summary -----------------------------------------------------

namespace {

const char* const kWorkloads[][2] = {
    {"find-id", "10,000 objects by base type and identifier, each read"},
    {"find-element", "10,000 elements in ELEMENTY.2, element record and owner read"},
    {"read-objects", "10,000 objects read with their element records"},
    {"select-code", "selection walk of two codes, each object read"},
    {"rebuild", "the four indexes rebuilt"},
};

void RegisterAll() {
  const int n = ObjectCount();
  const std::string size = "/" + std::to_string(n);
  for (const auto& [name, note] : kWorkloads) {
    const TWork ours = OurSide().at(name);
    const TWork theirs = SqliteSide().at(name);
    // Round by round, ours then SQLite's, so that a drift of the machine's
    // load weighs on both alike.
    for (int round = 0; round < Rounds(); ++round) {
      benchmark::RegisterBenchmark((std::string(name) + size + "/ours").c_str(),
                                   [=](benchmark::State& s) { ours(s, n); })
          ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
      benchmark::RegisterBenchmark((std::string(name) + size + "/sqlite").c_str(),
                                   [=](benchmark::State& s) { theirs(s, n); })
          ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
}

// The console report, keeping every round's real time; Print writes the
// medians, their ranges and ratios.
class TSummary : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
  }
  void Print() const {
    const std::string size = "/" + std::to_string(ObjectCount());
    std::printf("\nreal time per run in ms: median (min - max) of the rounds, ours | SQLite's | ratio of the"
                " medians\n");
    for (const auto& [name, note] : kWorkloads) {
      const auto ours = times_.find(name + size + "/ours");
      const auto theirs = times_.find(name + size + "/sqlite");
      if (ours == times_.end() || theirs == times_.end()) {
        std::printf("  %-14s no result\n", name);
        continue;
      }
      const double a = Median(ours->second), b = Median(theirs->second);
      std::printf("  %-14s %8.2f (%.2f - %.2f) | %8.2f (%.2f - %.2f) | %5.2f | %s\n", name, a,
                  *std::min_element(ours->second.begin(), ours->second.end()),
                  *std::max_element(ours->second.begin(), ours->second.end()), b,
                  *std::min_element(theirs->second.begin(), theirs->second.end()),
                  *std::max_element(theirs->second.begin(), theirs->second.end()), b > 0 ? a / b : 0.0, note);
    }
  }

private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

}  // namespace topobench

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--objects=", 10) == 0) {
      topobench::ObjectCount() = std::max(100, std::atoi(argv[i] + 10));
    } else if (std::strncmp(argv[i], "--reps=", 7) == 0) {
      topobench::Rounds() = std::max(1, std::atoi(argv[i] + 7));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // The rebuild shows its progress windows (offscreen without a display).
  topobench::TSummary summary;
  benchmain::TRunOptions run;
  run.Register = topobench::RegisterAll;
  run.Display = &summary;
  if (const int code = benchmain::RunBenchmarks(argc, argv, run); code != 0) return code;
  summary.Print();
  topobench::RemoveScratch();
  return 0;
}
