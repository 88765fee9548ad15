// Opening a large database set into a new document window and closing it
// unchanged: 500 line layer files of 3000 segments each in one catalogue.
// Opening builds the window, its view and the layer tree from the files'
// headers (no layer is read); closing asks about changed layers (none), saves
// the layer order and frees the window, which closes the set.
//
// The set is written once per process into a scratch folder (or into
// TOLVIKA_OPENDOC_DIR, kept for later runs). Targets: opening under 1 s,
// closing under 0.2 s.
//
// small_set: a set of one line layer file of 10,000 segments (a 1 km sheet)
// opened into a new document window as the frame opens one, to its first
// image (the view loads the layer and draws it); what it takes besides the
// objects is the fixed cost of every open. Checked: every segment loaded,
// pixels drawn. Target: under 20 ms.
//
// open_faults (both opening cases): the median of the opens' minor page
// faults, the fresh pages an open touches; the first open of a process is
// the one a user waits for (first_open_ms, first_open_faults).
//
// small_set_fresh: the same open as a user meets it, in a fresh process of
// this program started for each round (TOLVIKA_FRESH_ROUNDS, 5 when not
// given), on the cores this process may use: the process starts (its
// libraries loaded), makes the application and the main frame and shows it,
// then opens the small set to its first image. The time of a round is from
// the start of the process to the first image (fresh_total_ms); beside it,
// medians of the rounds: fresh_start_ms (the start to main()), fresh_app_ms
// (the application made), fresh_frame_ms (the frame made and shown),
// fresh_open_ms (the open to the first image, what first_open_ms times in
// a process that has made its frame and opened nothing) and
// fresh_open_faults.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfile.h"
#include "layers/store/layerfiles.h"
#include "layers/tree/layertree.h"
#include "common/benchmain.h"
#include "common/examplefolder.h"
#include "common/pagefaults.h"
#include "common/viewcheck.h"
#include "mkexamples/exampleset.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "shell/frame/mainformimp.h"
#include "shell/document/mdichild.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLayers = 500;
constexpr int kObjectsPerLayer = 3000;
constexpr const char* kBaseName = "DuzaBaza";
constexpr int kSmallSegments = 10000;
constexpr const char* kSmallBaseName = "MalaBaza";

class TEnv {
public:
  TEnv() {
    SetDefaultLayerLockWait(nullptr);
    SetLibraryErrorBox([](const std::string&) {});
    RegisterLayerObjectClasses();
    TvViewCfgCreate();
    KrzyzConf();
    if (!fs::exists(Catalogue() / "done-2")) WriteSet();
    frame_ = platform::MakeForm<TMainFormImp>();
    frame_->FormCreate();
    frame_->SetBounds(0, 0, 1280, 900);
    platform::Application().SetMainForm(frame_.get());
    frame_->Show();
    platform::Application().ProcessMessages();
  }

  ~TEnv() {
    platform::Application().SetMainForm(nullptr);
    frame_.reset();
  }

  TMainFormImp& Frame() { return *frame_; }
  const fs::path& Folder() const { return folder_.Folder(); }
  fs::path Catalogue() const { return folder_.Folder() / "duza"; }
  fs::path SmallCatalogue() const { return folder_.Folder() / "mala"; }
  std::string Ini() const { return (Catalogue() / "baza.ini").string(); }
  std::string Registry() const { return (folder_.Folder() / "registry.reg").string(); }

private:
  // Count segments of about Step metres in a square of Side metres, in
  // the layer file Name of the folder Dir.
  static void WriteLayer(const std::string& Dir, const std::string& Name, int Count, double Side, double Step,
                         std::mt19937_64& Rng) {
    std::uniform_real_distribution<double> at(0, Side), step(-Step, Step);
    TMainWarstwaHeader h;
    h.Kind = 1;
    TNewLinWarstwaFile::CreateNew(nullptr, Dir, h, Name);
    TNewLinWarstwaFile f(nullptr, Dir, Name);
    std::uint8_t mode = kOpenWrite;
    if (f.Open(mode) != 0) throw EInternalError("bench_open_document: layer file not open");
    for (int i = 0; i < Count; ++i) {
      const double x = at(Rng), y = at(Rng);
      ObjectSaveRecord r;
      r.SetLineKind(kLineKindLine);
      r.SetDouble(kRecP1X, x);
      r.SetDouble(kRecP1Y, y);
      r.SetDouble(kRecP2X, x + step(Rng));
      r.SetDouble(kRecP2Y, y + step(Rng));
      f.AddRecord(r);
    }
    if (f.Close() != 0) throw EInternalError("bench_open_document: layer file not closed");
  }

  void WriteSet() {
    for (const fs::path& c : {Catalogue(), SmallCatalogue()}) {
      fs::remove_all(c);
      fs::create_directories(c);
    }
    const std::string dir = Catalogue().string() + "/";
    std::mt19937_64 rng(41);
    for (int layer = 0; layer < kLayers; ++layer) {
      std::string name = "w";
      name += std::to_string(layer);
      WriteLayer(dir, TLayerStore::MakeFileName(name, 1), kObjectsPerLayer, 10000.0, 20.0, rng);
    }
    const std::string smallDir = SmallCatalogue().string() + "/";
    WriteLayer(smallDir, TLayerStore::MakeFileName("w", 1), kSmallSegments, 1000.0, 10.0, rng);
    std::ofstream ini(Ini(), std::ios::trunc);
    ini << "[baza]\r\n" << kBaseName << "=Duża baza\r\n" << kSmallBaseName << "=Mała baza\r\n[" << kBaseName
        << "]\r\nKat1=" << dir << "\r\nKat1Wzr1=*\r\nKat1Nazwa=Duża\r\n[" << kSmallBaseName << "]\r\nKat1=" << smallDir
        << "\r\nKat1Wzr1=*\r\nKat1Nazwa=Mała\r\n";
    ini.close();
    if (!ini) throw EInternalError("bench_open_document: baza.ini not written");
    std::ofstream(Catalogue() / "done-2") << "1";
  }

  // The application exists before the settings the folder reads.
  int application_ = (platform::EnsureApplication(), 0);
  TExampleSetFolder folder_{"tolvika-opendoc-bench-", "TOLVIKA_OPENDOC_DIR"};
  std::unique_ptr<TMainFormImp> frame_;
};

std::unique_ptr<TEnv> g_env;

// The layers under Node (a group's children, down to the layers).
std::size_t CountLayers(TWarstwaOgolna& Node) {
  if (dynamic_cast<TWarstwa*>(&Node) != nullptr) return 1;
  std::size_t n = 0;
  if (auto* group = dynamic_cast<TGrupaWarstw*>(&Node))
    for (int i = 0; i < group->GetCount(); ++i) n += CountLayers(*group->GetItem(i));
  return n;
}

TEnv& Env() {
  if (!g_env) g_env = std::make_unique<TEnv>();
  return *g_env;
}

// A document window with the set Name opened in it, as the frame opens one;
// with LoadAll its layers read and the first image drawn, as the frame's
// "open set" does.
std::unique_ptr<TMDIChild> OpenWindow(TLayerStore& Store, const char* Name = kBaseName, bool LoadAll = false) {
  auto window = std::make_unique<TMDIChild>(Env().Frame());
  window->View().LayerOrderRegistry = Env().Registry();
  window->Show();
  if (LoadAll) window->SetWindowState(platform::TWindowState::Maximized);
  TBaza* base = DBInt::OpenBase(Store, 0, Name);
  if (base == nullptr) throw EInternalError("bench_open_document: set not opened");
  window->OpenDatabase(Store, base);
  if (LoadAll) window->LoadAllLayers();
  window->View().WaitForRedraw(false);
  return window;
}

// Closing unchanged: the question (nothing changed, nothing asked), then the
// window freed with its view, which saves the layer order and closes the set.
void CloseWindow(std::unique_ptr<TMDIChild>& Window) {
  if (!Window->CloseQuery()) throw EInternalError("bench_open_document: window refused to close");
  Window.reset();
}

// The opens' minor faults: the first open's and the median of all; and the
// first open's time (a fresh process's, as a user opens a set).
void ReportFirst(benchmark::State& State, double FirstSeconds, std::vector<double> Faults) {
  if (Faults.empty()) return;
  State.counters["first_open_ms"] = FirstSeconds * 1e3;
  State.counters["first_open_faults"] = Faults.front();
  std::sort(Faults.begin(), Faults.end());
  State.counters["open_faults"] = Faults[Faults.size() / 2];
}

void BM_OpenDocument(benchmark::State& state) {
  Env();
  TLayerStore store(Env().Ini());
  std::size_t layers = 0;
  std::vector<double> faults;
  double first = 0;
  for (auto _ : state) {
    const std::int64_t f0 = benchfaults::MinorFaults();
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<TMDIChild> window = OpenWindow(store);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    if (faults.empty()) first = seconds;
    faults.push_back(static_cast<double>(benchfaults::MinorFaults() - f0));
    layers = CountLayers(*window->View().Root());
    CloseWindow(window);
    platform::PumpPostedMessages();
  }
  state.counters["layers"] = static_cast<double>(layers);
  ReportFirst(state, first, faults);
}

void BM_CloseDocument(benchmark::State& state) {
  Env();
  TLayerStore store(Env().Ini());
  for (auto _ : state) {
    std::unique_ptr<TMDIChild> window = OpenWindow(store);
    platform::PumpPostedMessages();
    const Clock::time_point t0 = Clock::now();
    CloseWindow(window);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    platform::PumpPostedMessages();
  }
}

void BM_SmallSet(benchmark::State& state) {
  Env();
  TLayerStore store(Env().Ini());
  std::int64_t objects = 0, pixels = 0;
  std::vector<double> faults;
  double first = 0;
  for (auto _ : state) {
    const std::int64_t f0 = benchfaults::MinorFaults();
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<TMDIChild> window = OpenWindow(store, kSmallBaseName, true);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    if (faults.empty()) first = seconds;
    faults.push_back(static_cast<double>(benchfaults::MinorFaults() - f0));
    objects = benchcheck::CountObjects(*window->View().Root());
    const platform::TBitmap& image = *window->View().BackBitmap();
    pixels = benchcheck::DrawnPixels(image, image.Pixel(0, 0));
    CloseWindow(window);
    platform::PumpPostedMessages();
  }
  if (objects != kSmallSegments) state.SkipWithError("the set did not load whole");
  if (pixels == 0) state.SkipWithError("nothing drawn");
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["pixels"] = static_cast<double>(pixels);
  ReportFirst(state, first, faults);
}

// The monotonic clock in nanoseconds: the same clock in every process.
std::int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

constexpr const char* kFreshChild = "--fresh-child=";

// The fresh process's run (main() hands it the command line's nanoseconds,
// the moment its parent started it): the application, the frame, the open
// of the small set to its first image. Prints one line, "fresh" and the
// milliseconds of each step from the start, then the open's minor faults;
// the exit code says whether the set loaded whole and was drawn.
int FreshChild(std::int64_t SpawnNs) {
  const std::int64_t inMain = MonotonicNs();
  benchmain::UseOffscreenApplication();
  const std::int64_t app = MonotonicNs();
  Env();
  const std::int64_t frame = MonotonicNs();
  std::int64_t objects = 0, pixels = 0, faults = 0, image = 0;
  {
    TLayerStore store(Env().Ini());
    const std::int64_t f0 = benchfaults::MinorFaults();
    std::unique_ptr<TMDIChild> window = OpenWindow(store, kSmallBaseName, true);
    image = MonotonicNs();
    faults = benchfaults::MinorFaults() - f0;
    objects = benchcheck::CountObjects(*window->View().Root());
    const platform::TBitmap& bitmap = *window->View().BackBitmap();
    pixels = benchcheck::DrawnPixels(bitmap, bitmap.Pixel(0, 0));
    CloseWindow(window);
    platform::PumpPostedMessages();
  }
  g_env.reset();
  const auto ms = [SpawnNs](std::int64_t At) { return static_cast<double>(At - SpawnNs) / 1e6; };
  std::printf("fresh %.3f %.3f %.3f %.3f %lld\n", ms(inMain), ms(app), ms(frame), ms(image),
              static_cast<long long>(faults));
  return objects == kSmallSegments && pixels > 0 ? 0 : 3;
}

// One fresh process of this program for FreshChild, its line read; false
// when it could not be started or failed.
bool RunFreshChild(std::vector<double>& Steps) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  const std::string program = exe.string();
  const std::int64_t spawnNs = MonotonicNs();
  std::string arg = std::string(kFreshChild) + std::to_string(spawnNs);
  char* argv[] = {const_cast<char*>(program.c_str()), arg.data(), nullptr};
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; started == 0 && (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  close(out[0]);
  if (started != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  const std::size_t at = text.find("fresh ");
  if (at == std::string::npos) return false;
  std::istringstream line(text.substr(at + 6));
  Steps.assign(5, 0.0);
  for (double& step : Steps) line >> step;
  return !line.fail();
}

// The rounds of small_set_fresh: TOLVIKA_FRESH_ROUNDS, else 5.
int FreshRounds() {
  const char* given = std::getenv("TOLVIKA_FRESH_ROUNDS");
  const int n = given != nullptr ? std::atoi(given) : 0;
  return n > 0 ? n : 5;
}

void BM_SmallSetFresh(benchmark::State& state) {
  // The set is written here, once; the children read it from the same
  // folder.
  setenv("TOLVIKA_OPENDOC_DIR", Env().Folder().c_str(), 1);
  std::vector<std::vector<double>> rounds;
  for (auto _ : state) {
    std::vector<double> steps;
    if (!RunFreshChild(steps)) {
      state.SkipWithError("the fresh process failed");
      return;
    }
    state.SetIterationTime(steps[3] / 1e3);
    rounds.push_back(steps);
  }
  const auto median = [&rounds](const std::function<double(const std::vector<double>&)>& Of) {
    std::vector<double> v;
    for (const std::vector<double>& r : rounds) v.push_back(Of(r));
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["fresh_start_ms"] = median([](const auto& r) { return r[0]; });
  state.counters["fresh_app_ms"] = median([](const auto& r) { return r[1] - r[0]; });
  state.counters["fresh_frame_ms"] = median([](const auto& r) { return r[2] - r[1]; });
  state.counters["fresh_open_ms"] = median([](const auto& r) { return r[3] - r[2]; });
  state.counters["fresh_total_ms"] = median([](const auto& r) { return r[3]; });
  state.counters["fresh_open_faults"] = median([](const auto& r) { return r[4]; });
}

BENCHMARK(BM_SmallSet)->Name("small_set")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_SmallSetFresh)
    ->Name("small_set_fresh")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FreshRounds());
BENCHMARK(BM_OpenDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CloseDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // A fresh process of small_set_fresh.
  if (argc == 2 && std::strncmp(argv[1], kFreshChild, std::strlen(kFreshChild)) == 0)
    return FreshChild(std::strtoll(argv[1] + std::strlen(kFreshChild), nullptr, 10));
  if (const int code = benchmain::RunBenchmarks(argc, argv); code != 0) return code;
  g_env.reset();
  return 0;
}
