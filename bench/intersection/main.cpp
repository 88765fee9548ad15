// The intersection benchmark: the base intersection (TCrossCompute, as
// "Obliczanie przecięcia" runs it once its window's OK is pressed) of a
// main base of 100,000 parcels against a contour base of 300,000 contours
// (grid.h: a 400 x 250 grid of 30 m parcels and a 600 x 500 grid of
// 20 m x 15 m contours shifted against it, every corner jittered, a quarter
// of the parcels' and a third of the contours' edges bent at a shared middle
// point; no corner of one grid within 0.5 m of an edge of the other, so
// that no piece falls below the half unit of the last decimal that the
// result leaves out), in 1, 10 and the proposed number of passes
// (TLotsDB::ProposedDivisions: 99 for 100,000 parcels), with the temporary
// files, the result file and the report on the disk and on the memory file
// system (/dev/shm); the bases lie beside them.
//
// - intersection/L/passes:N/{disk,shm}: one run of every chosen parcel
//   (records 1 .. L in order), 2 decimals of the coordinates and the areas,
//   no projection correction, a search margin of 30 m.
//
// The time of a case is the wall time of Run. Counters split it by stage
// (milliseconds, summed over the passes): division (the division into
// passes), read (the temporary files made and both bases read), cut,
// overlay, results, and other (the temporary files deleted, the report
// closed); temp_peak_MiB is the largest total size of the temporary files
// seen (sampled at the end of every stage and at most every 50 ms at the
// polls), peak_MiB the growth of the process's peak resident size over the
// run (common/peak_memory.h). After the run every case checks: no message
// shown, the report holding only "Nie wykryto niezgodności sumy
// powierzchni", no temporary file left, every main parcel in the result file
// with parts summing to its area (within 0.01 m² a line), and the result
// lines (sorted: passes order them differently) the same combinations as
// those of the first case to finish over the same bases, kept beside them,
// whatever the pass count and medium, their areas within a unit of the last
// decimal (counter rounding_flips: the lines that differ, an area lying
// within a rounding error of a half unit), and for the same pass count the
// same file (counter file_digest, 32 bits of a hash of its bytes;
// combinations_digest hashes the sorted names). A case whose run failed
// leaves its result file and report beside the cached bases
// ("tolvika_bench_intersection_failed_<passes>_<medium>_*"), and every case
// does with TOLVIKA_BENCH_CROSS_KEEP=1.
//
// The bases are generated once and kept in a folder of the disk's scratch
// folder (the folder TOLVIKA_BENCH_DISK, else "tmp" in the build folder),
// named by their size, and copied from there to a folder of this process on
// the disk and on /dev/shm before anything is timed. TOLVIKA_BENCH_CROSS_LOTS
// sets another number of parcels (the contours are three times as many);
// TOLVIKA_BENCH_CROSS_TEMP_MIB the most the temporary files may hold before
// the case aborts the run and fails (default 4096), so that a single pass
// over a large base cannot fill the memory file system.
//
// Benchmark thread only.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotsservice.h"
#include "common/basefill.h"
#include "common/benchmain.h"
#include "common/peak_memory.h"
#include "intersection/grid.h"
#include "parcels/intersection/crossbases.h"
#include "parcels/intersection/crosscompute.h"

namespace {

constexpr std::uint16_t kClient = 7;
constexpr int kDefaultLots = 100000;
constexpr double kMargin = 30.0;
constexpr int kDecimals = 2;
constexpr char kEmptyName[] = "Poza_konturami";
constexpr char kNoMismatch[] = "Nie wykryto niezgodności sumy powierzchni";
// The least distance between a point of one grid and an edge of the other.
constexpr double kSeparation = 0.5;
// Raised when the generator changes, so that no old cached base is used.
constexpr int kGridVersion = 2;

int EnvInt(const char* Name, int Default) {
  if (const char* given = std::getenv(Name); given != nullptr && *given != '\0') {
    const int n = std::atoi(given);
    if (n > 0) return n;
  }
  return Default;
}

int LotsToCross() { return EnvInt("TOLVIKA_BENCH_CROSS_LOTS", kDefaultLots); }
std::int64_t TempCapBytes() {
  return static_cast<std::int64_t>(EnvInt("TOLVIKA_BENCH_CROSS_TEMP_MIB", 4096)) * 1024 * 1024;
}

enum class Medium { Disk, Memory };

// The parcel grid of Lots parcels (an even number of columns across Y,
// 1.6 times the rows across X; the last row may be short) and the contour
// grid over it: cells of half the parcels' height and two thirds of their
// width, three to a parcel, shifted by 4.1 m and 7.3 m.
crossbench::TGridSpec ParcelSpec(int Lots) {
  crossbench::TGridSpec s;
  s.Cols = std::max(2, 2 * static_cast<int>(std::lround(std::sqrt(1.6 * Lots) / 2)));
  s.Rows = (Lots + s.Cols - 1) / s.Cols;
  s.Cells = Lots;
  s.X0 = 5600000.0;
  s.Y0 = 7400000.0;
  s.CellX = 30.0;
  s.CellY = 30.0;
  s.Jitter = 5.0;
  s.BendAlongY = true;
  s.BendShare = 0.25;
  s.Bend = 7.0;
  s.FirstNumber = 1;
  s.Seed = 20270101u + static_cast<unsigned>(Lots);
  return s;
}

crossbench::TGridSpec ContourSpec(int Lots) {
  const crossbench::TGridSpec p = ParcelSpec(Lots);
  crossbench::TGridSpec s;
  s.Rows = 2 * p.Rows;
  s.Cols = 3 * p.Cols / 2;
  s.Cells = s.Rows * s.Cols;
  s.X0 = p.X0 - 4.1;
  s.Y0 = p.Y0 - 7.3;
  s.CellX = 15.0;
  s.CellY = 20.0;
  s.Jitter = 3.0;
  s.BendAlongY = false;
  s.BendShare = 1.0 / 3.0;
  s.Bend = 5.0;
  s.FirstNumber = 11;
  s.Seed = 20270202u + static_cast<unsigned>(Lots);
  return s;
}

bool WriteText(const std::filesystem::path& File, const std::string& Text) {
  std::ofstream out(File, std::ios::binary | std::ios::trunc);
  out << Text;
  out.close();
  return static_cast<bool>(out);
}

std::string ReadText(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cached folder of both bases ("main", "contours"), made when missing:
// built in a folder of its own beside it and renamed into place, so that a
// run stopped halfway leaves no half-made cache. What went wrong, or "".
std::string CachedBases(const std::filesystem::path& Cache, int Lots, int& Contours) {
  std::error_code ec;
  Contours = ContourSpec(Lots).Cells;
  if (std::filesystem::exists(Cache / "ready", ec)) return "";
  const auto start = std::chrono::steady_clock::now();
  const std::filesystem::path work = benchfill::MakeScratch(Cache.parent_path(), Cache.filename().string() + ".part");
  if (work.empty()) return "cache folder not made beside " + Cache.string();
  std::string why;
  {
    const crossbench::TGridSpec ps = ParcelSpec(Lots), cs = ContourSpec(Lots);
    const crossbench::TGrid parcels = crossbench::MakeGrid(ps);
    std::mt19937_64 rng(cs.Seed);
    crossbench::TGrid contours = crossbench::MakeGrid(cs, rng);
    if (!crossbench::SeparateGrid(contours, cs, parcels, ps, kSeparation, rng)) why = "the contours were not separated";
    for (const bool second : {false, true}) {
      const std::string dir = (work / (second ? "contours" : "main")).string() + "/";
      if (why.empty()) why = benchfill::MakeEmpty(dir, kClient);
      if (why.empty()) why = crossbench::WriteGrid(dir, kClient, second ? contours : parcels);
    }
  }
  if (why.empty() && !WriteText(work / "ready", std::to_string(Lots) + " " + std::to_string(Contours) + "\n"))
    why = "cache marker not written";
  if (why.empty()) {
    std::filesystem::rename(work, Cache, ec);
    // Another process may have made it meanwhile: theirs is as good.
    if (ec && std::filesystem::exists(Cache / "ready")) ec.clear();
    if (ec) why = "cache folder not renamed: " + ec.message();
  }
  std::filesystem::remove_all(work, ec);
  if (why.empty())
    std::fprintf(stderr, "intersection bases: %d parcels, %d contours, built in %.1f s into %s\n", Lots, Contours,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 Cache.string().c_str());
  return why;
}

struct TCrossData {
  TCrossData() : lots(LotsToCross()) {
    const auto start = std::chrono::steady_clock::now();
    // The parcels' numbers and areas, made anew (the cache holds only the bases).
    {
      const crossbench::TGrid parcels = crossbench::MakeGrid(ParcelSpec(lots));
      area.reserve(parcels.Cells.size());
      for (const crossbench::TGridCell& cell : parcels.Cells) area.emplace(cell.Number, cell.Area);
    }
    const std::filesystem::path disk = benchfill::DiskRoot();
    cache = disk / ("tolvika_bench_intersection_" + std::to_string(lots) + "_v" + std::to_string(kGridVersion));
    why = CachedBases(cache, lots, contours);
    if (!why.empty()) {
      std::fprintf(stderr, "intersection data: %s\n", why.c_str());
      return;
    }
    roots[0] = benchfill::MakeScratch(disk, "tolvika_bench_intersection_");
    roots[1] = benchfill::MakeScratch("/dev/shm", "tolvika_bench_intersection_");
    if (roots[0].empty() || roots[1].empty()) {
      why = "scratch folders not made";
      return;
    }
    for (const auto& root : roots) {
      std::error_code ec;
      for (const char* base : {"main", "contours"})
        if (!ec) std::filesystem::copy(cache / base, root / base, std::filesystem::copy_options::recursive, ec);
      if (ec) why = "bases not copied to " + root.string() + ": " + ec.message();
    }
    if (!why.empty()) std::fprintf(stderr, "intersection data: %s\n", why.c_str());
    else
      std::fprintf(stderr, "intersection data: %d parcels, %d contours, ready in %.1f s\n", lots, contours,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  ~TCrossData() {
    std::error_code ec;
    for (const auto& root : roots)
      if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
  TCrossData(const TCrossData&) = delete;
  TCrossData& operator=(const TCrossData&) = delete;

  const std::filesystem::path& Root(Medium m) const { return roots[m == Medium::Disk ? 0 : 1]; }

  int lots;
  int contours = 0;
  std::unordered_map<std::string, double> area;  // by parcel number
  std::filesystem::path cache;
  std::filesystem::path roots[2];  // disk, memory
  std::string why;
  // The sorted result lines of the first case over these bases.
  std::vector<std::string> first;
};

using TClock = std::chrono::steady_clock;

// The window as the run sees it: nothing shown; it notes what the run says,
// times the stages and watches the temporary folder, and aborts the run when
// the temporary files grow beyond the cap.
class TBenchProgress : public TCrossProgress {
 public:
  enum TPart { kDivision, kRead, kCut, kOverlay, kResults, kOther, kParts };

  TBenchProgress(std::filesystem::path TempDir, std::int64_t Cap) : temp_(std::move(TempDir)), cap_(Cap) {}

  void Start() {
    mark_ = TClock::now();
    lastSample_ = mark_;
  }
  void Stop() { Add(kOther); }
  // After stage Stage (1 reading .. 4 results) of a pass.
  bool Stage(int Stage) {
    if (Stage >= 1 && Stage <= 4) Add(static_cast<TPart>(kRead + Stage - 1));
    lastStage_ = Stage;
    Sample();
    return true;
  }

  void SetBarRange(int, std::int64_t) override {}
  void SetBarPosition(int, std::int64_t) override {}
  void ShowBar(int, bool) override {}
  void ShowDivisionLabel(bool Division) override {
    if (!Division && !divided_) {
      divided_ = true;
      Add(kDivision);
    }
  }
  void SetPassLabel(const std::string&) override {
    // A pass begins: what lay between the last stage and here (the files of
    // the pass before deleted) is other work.
    if (passes_++ > 0) Add(kOther);
    lastStage_ = 0;
  }
  void ShowObjectsLabel(bool) override {}
  bool Poll() override {
    const auto now = TClock::now();
    if (now - lastSample_ >= std::chrono::milliseconds(50)) {
      lastSample_ = now;
      Sample();
    }
    return overCap_;
  }
  void ShowError(const std::string& Text) override {
    if (message.empty()) message = Text;
  }
  bool Ask(const std::string&) override {
    asked = true;
    return false;
  }
  void ShowReport(const std::string&) override {}

  double Ms(TPart p) const { return ms_[p]; }
  std::int64_t TempPeak() const { return tempPeak_; }
  bool OverCap() const { return overCap_; }
  int Passes() const { return passes_; }
  // The last stage ended in the current pass (0: none yet).
  int LastStage() const { return lastStage_; }

  std::string message;
  bool asked = false;

 private:
  void Add(TPart p) {
    const auto now = TClock::now();
    ms_[p] += std::chrono::duration<double, std::milli>(now - mark_).count();
    mark_ = now;
  }
  void Sample() {
    std::int64_t total = 0;
    std::error_code ec;
    // The program makes its own folder in TMPDIR and its files in there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_, ec)) {
      struct stat st {};
      if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
    }
    tempPeak_ = std::max(tempPeak_, total);
    if (total > cap_) overCap_ = true;
  }

  std::filesystem::path temp_;
  std::int64_t cap_;
  TClock::time_point mark_{}, lastSample_{};
  double ms_[kParts] = {};
  std::int64_t tempPeak_ = 0;
  bool overCap_ = false;
  bool divided_ = false;
  int passes_ = 0;
  int lastStage_ = 0;
};

// Sets TMPDIR for the life of the object, then puts back what was there.
class TTempDirScope {
 public:
  explicit TTempDirScope(const std::string& Dir) {
    if (const char* was = std::getenv("TMPDIR"); was != nullptr) old_ = was;
    // A private runtime folder would take the temporary files instead.
    if (const char* was = std::getenv("XDG_RUNTIME_DIR"); was != nullptr) runtime_ = was;
    setenv("TMPDIR", Dir.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
  }
  ~TTempDirScope() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
    if (runtime_) setenv("XDG_RUNTIME_DIR", runtime_->c_str(), 1);
  }
  TTempDirScope(const TTempDirScope&) = delete;
  TTempDirScope& operator=(const TTempDirScope&) = delete;

 private:
  std::optional<std::string> old_;
  std::optional<std::string> runtime_;
};

// Whether no regular file lies in Dir or in a folder under it (the
// program's own temporary folder stays for the life of the process).
bool NoFileUnder(const std::filesystem::path& Dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir, ec))
    if (!entry.is_directory()) return false;
  return !ec;
}

// The lines of a text file without their CR LF.
std::vector<std::string> Lines(const std::filesystem::path& File) {
  std::vector<std::string> lines;
  std::ifstream in(File, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string Trimmed(const std::string& S) {
  const std::size_t end = S.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : S.substr(0, end + 1);
}

// 32 bits of the FNV-1a hash of Bytes.
std::uint32_t Digest32(const std::string& Bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : Bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// What a result file holds, as the checks compare it.
struct TResults {
  std::vector<std::string> Sorted;  // its lines, sorted (passes order them differently)
  std::uint32_t Combinations = 0;   // digest of the sorted lines' names
  std::uint32_t File = 0;           // digest of the file's bytes
  std::int64_t Flips = 0;           // lines whose area differs by a unit of the last decimal from the first case's
};

// What is wrong with the result file, or "": every line two names of 25
// characters and an area; every main parcel there, its parts summing to
// its area within 0.01 m² a line.
std::string CheckResults(const std::filesystem::path& File, const TCrossData& Data, TResults& r) {
  const std::string bytes = ReadText(File);
  r.File = Digest32(bytes);
  r.Sorted = Lines(File);
  std::unordered_map<std::string, std::pair<double, int>> sums;
  sums.reserve(Data.area.size());
  for (const std::string& line : r.Sorted) {
    if (line.size() < 51) return "result line too short: \"" + line + "\"";
    char* end = nullptr;
    const double a = std::strtod(line.c_str() + 50, &end);
    if (end == line.c_str() + 50 || *end != '\0') return "no area in the result line \"" + line + "\"";
    auto& sum = sums[Trimmed(line.substr(0, 25))];
    sum.first += a;
    ++sum.second;
  }
  if (sums.size() != Data.area.size())
    return std::to_string(sums.size()) + " main parcels in the result file, " + std::to_string(Data.area.size()) +
           " in the base";
  for (const auto& [number, sum] : sums) {
    const auto known = Data.area.find(number);
    if (known == Data.area.end()) return "the result names the unknown parcel " + number;
    if (std::fabs(known->second - sum.first) > 0.01 * sum.second)
      return "the parts of " + number + " sum to " + std::to_string(sum.first) + " m², its area is " +
             std::to_string(known->second);
  }
  std::sort(r.Sorted.begin(), r.Sorted.end());
  std::string names;
  for (const std::string& line : r.Sorted) names.append(line, 0, 50).push_back('\n');
  r.Combinations = Digest32(names);
  return "";
}

// The result against the cases before: the same combinations, their areas
// within a unit of the last decimal (an area lying within a rounding error
// of the half unit is written either way round, by the order in which its
// trapezoids were added: Flips counts them), against the sorted lines of
// the first case to finish over the same bases, kept beside them
// ("results.txt"); and for the same pass count the same file's bytes
// ("results_<passes>").
std::string CompareResults(TCrossData& Data, int Passes, TResults& r) {
  std::error_code ec;
  const std::filesystem::path kept = Data.cache / "results.txt";
  const std::string fix = "; delete " + kept.string() + " and its results_* after a fix";
  if (Data.first.empty()) {
    if (std::filesystem::exists(kept, ec)) Data.first = Lines(kept);
    else {
      std::string text;
      for (const std::string& line : r.Sorted) text.append(line).push_back('\n');
      if (!WriteText(kept, text)) return "the result lines not kept in " + kept.string();
      Data.first = r.Sorted;
    }
  }
  if (Data.first.size() != r.Sorted.size())
    return "the result holds " + std::to_string(r.Sorted.size()) + " lines, the first case " +
           std::to_string(Data.first.size()) + fix;
  for (std::size_t k = 0; k < r.Sorted.size(); ++k) {
    const std::string& a = Data.first[k];
    const std::string& b = r.Sorted[k];
    if (a == b) continue;
    if (a.compare(0, 50, b, 0, 50) != 0)
      return "the result's combinations differ from the first case: \"" + b + "\"" + fix;
    if (std::fabs(std::strtod(a.c_str() + 50, nullptr) - std::strtod(b.c_str() + 50, nullptr)) > 0.0101)
      return "an area differs from the first case: \"" + b + "\" against \"" + a + "\"" + fix;
    ++r.Flips;
  }
  const std::filesystem::path file = Data.cache / ("results_" + std::to_string(Passes));
  const std::string mine = std::to_string(r.File) + "\n";
  if (!std::filesystem::exists(file, ec)) {
    WriteText(file, mine);
    return "";
  }
  if (ReadText(file) != mine)
    return "the result file differs from an earlier one of " + std::to_string(Passes) + " passes" + fix;
  return "";
}

void BM_Cross(benchmark::State& state, int Passes, Medium m) {
  TCrossData& data = benchmain::Fixture<TCrossData>();
  if (!data.why.empty()) {
    state.SkipWithError(data.why.c_str());
    return;
  }
  const std::filesystem::path& root = data.Root(m);
  const std::filesystem::path temp = root / "tmp";
  const std::filesystem::path output = root / "PrzBaz.txt";
  const std::filesystem::path report = root / "Raport.txt";
  std::error_code ec;
  std::filesystem::remove_all(temp, ec);
  std::filesystem::create_directories(temp, ec);
  if (ec) {
    state.SkipWithError("temporary folder not made");
    return;
  }
  TTempDirScope tmpdir(temp.string());

  auto base = std::make_unique<TDataBase>((root / "main").string() + "/", kClient, true, true, false,
                                          kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  if (base->Error != 0) {
    state.SkipWithError(("the main base does not open, error " + std::to_string(base->Error)).c_str());
    return;
  }
  TLotsService lots(*base);
  TLotsDB::TCrossBaseList list;
  {
    auto contours = std::make_unique<TLRekBaz>();
    contours->Text = "Kontury";
    contours->Marg = kMargin;
    contours->Empty = CrossEmptyName(kEmptyName);
    contours->Path = (root / "contours").string() + "/";
    list.push_back(std::move(contours));
  }
  TCrossMain main;
  main.Base = base.get();
  main.Lots = &lots;
  for (std::int32_t r = 1; r <= data.lots; ++r) main.LotRecNos.push_back(r);
  main.Zone = 0;
  main.Decimals = kDecimals;

  double parts[TBenchProgress::kParts] = {};
  std::int64_t tempPeak = 0;
  std::string why;
  benchmemory::MemoryStart();
  for (auto _ : state) {
    std::filesystem::remove(output, ec);
    std::filesystem::remove(report, ec);
    TBenchProgress window(temp, TempCapBytes());
    TCrossCompute cross(window, main, list, Passes, false, kDecimals);
    cross.AfterStage = [&window](int Stage) { return window.Stage(Stage); };
    const auto start = TClock::now();
    window.Start();
    cross.Run(output.string(), report.string());
    window.Stop();
    state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
    for (int p = 0; p < TBenchProgress::kParts; ++p) parts[p] += window.Ms(static_cast<TBenchProgress::TPart>(p));
    tempPeak = std::max(tempPeak, window.TempPeak());
    if (window.OverCap())
      why = "the temporary files grew beyond " + std::to_string(TempCapBytes() >> 20) + " MiB (run aborted in pass " +
            std::to_string(window.Passes()) + ", stage " + std::to_string(window.LastStage() + 1) + ", after " +
            std::to_string(static_cast<int>(std::chrono::duration<double>(TClock::now() - start).count())) +
            " s; TOLVIKA_BENCH_CROSS_TEMP_MIB raises the cap)";
    else if (!window.message.empty()) why = "the run said: " + window.message;
    else if (cross.Aborted()) why = "the run was aborted";
    else if (window.Passes() != Passes) why = "the run made " + std::to_string(window.Passes()) + " passes";
    if (why.empty()) {
      const std::vector<std::string> said = Lines(report);
      // The report is in code page 1250: the one expected line is compared
      // by its ASCII start.
      const std::string start = std::string(kNoMismatch).substr(0, 9);
      if (said.size() != 1 || said[0].compare(0, start.size(), start) != 0 || cross.ErrorsFound() || window.asked)
        why = "the report holds " + std::to_string(said.size()) + " lines, the first \"" +
              (said.empty() ? std::string() : said[0]) + "\"";
    }
    if (why.empty() && !NoFileUnder(temp)) why = "temporary files left behind";
    if (!why.empty()) break;
  }
  benchmemory::MemoryReport(state);
  TResults results;
  if (why.empty()) why = CheckResults(output, data, results);
  if (why.empty()) why = CompareResults(data, Passes, results);
  if (!why.empty() || EnvInt("TOLVIKA_BENCH_CROSS_KEEP", 0) != 0) {
    // The files stay for a look, beside the cached bases.
    const std::string prefix = std::string("tolvika_bench_intersection_") + (why.empty() ? "" : "failed_") +
                               std::to_string(Passes) + (m == Medium::Disk ? "_disk_" : "_shm_");
    for (const auto& file : {output, report})
      std::filesystem::copy_file(file, data.cache.parent_path() / (prefix + file.filename().string()),
                                 std::filesystem::copy_options::overwrite_existing, ec);
  }
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const auto per = [](double Ms) { return benchmark::Counter(Ms, benchmark::Counter::kAvgIterations); };
  state.counters["division_ms"] = per(parts[TBenchProgress::kDivision]);
  state.counters["read_ms"] = per(parts[TBenchProgress::kRead]);
  state.counters["cut_ms"] = per(parts[TBenchProgress::kCut]);
  state.counters["overlay_ms"] = per(parts[TBenchProgress::kOverlay]);
  state.counters["results_ms"] = per(parts[TBenchProgress::kResults]);
  state.counters["other_ms"] = per(parts[TBenchProgress::kOther]);
  state.counters["temp_peak_MiB"] = static_cast<double>(tempPeak) / (1024.0 * 1024.0);
  state.counters["result_lines"] = static_cast<double>(results.Sorted.size());
  state.counters["combinations_digest"] = static_cast<double>(results.Combinations);
  state.counters["file_digest"] = static_cast<double>(results.File);
  state.counters["rounding_flips"] = static_cast<double>(results.Flips);
  state.counters["contours"] = data.contours;
}

void Register() {
  const int lots = LotsToCross();
  std::vector<int> passes = {1, 10, TLotsDB::ProposedDivisions(lots)};
  std::sort(passes.begin(), passes.end());
  passes.erase(std::unique(passes.begin(), passes.end()), passes.end());
  for (const int n : passes)
    for (const Medium m : {Medium::Disk, Medium::Memory}) {
      const std::string name = "intersection/" + std::to_string(lots) + "/passes:" + std::to_string(n) + "/" +
                               (m == Medium::Disk ? "disk" : "shm");
      benchmark::RegisterBenchmark(name.c_str(), [n, m](benchmark::State& s) { BM_Cross(s, n, m); })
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
