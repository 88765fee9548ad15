// A large map set opened and drawn as the program does, against plain
// painting of its segments. The set: a synthetic map of 10 x 10 km with
// 1,000,000 segments of 1 to 30 m in one line layer file, 100,000 arcs in a
// second and 100,000 labels in a text layer file, one catalogue of a database
// set.
// It is written through the layer files once (not timed; kept between
// processes in TOLVIKA_MAPSET_DIR when that is given), then:
//
//   open        the set attached to a 1920 x 1080 map view (the view builds its
//               tree from the enumerated files) and every layer loaded whole,
//               as the load-all command does, then the first image at the full
//               extent (StartRedraw to the thread's end); counters: open_ms,
//               first_image_ms, objects, peak_MiB (the process's peak resident
//               size after the first open; env_MiB, its resident size
//               before the first open; objects_MiB and slabs_MiB, what
//               the objects take of the object pool and what it has mapped),
//               open_faults and first_image_faults
//               (the minor page faults of the open and of the first image: the
//               fresh pages they touch, medians of the runs), image_digest
//               (a digest of the first image's pixels, to compare builds);
//   window      a window of 1 % of the map's area: the first redraw after the
//               open (time of the run) and a warm one (warm_ms);
//   full        a warm redraw at the full extent (counter full_warm_ms);
//   segments    the same with only the segments shown (the arcs' and the
//               labels' layers hidden), like for like with the plain painter,
//               and a window as large where the map has nothing (empty_window:
//               the cost of a redraw besides its objects); and warm redraws
//               of the window taking turns with the plain painter on its
//               segments in the same process (segments_window_turns,
//               raw_window_turns: both sides in one state of the machine);
//   document    (the program bench_mapset_document alone, built from these
//               sources with the main frame's library, which the other
//               cases' processes, the plain painter's among them, do not
//               carry) the set opened as a user opens it: a main frame of 1920 x
//               1080, a new document window maximized in it, the set opened
//               into it and every layer loaded, the first image drawn (the
//               frame's "open set"); counters: open_ms (the whole of it),
//               open_faults, objects, peak_MiB (beside the open case's, what
//               the program's own open keeps beyond the benchmark's view),
//               frame_MiB (the process's resident size with the frame
//               shown, before the first open);
//   raw         the plain painter (the toolkit's QPainter::drawLines of
//               the same segments as lines in device coordinates, made
//               before timing): every segment at the full extent (raw/full) and the
//               segments meeting the 1 % window (raw/window).
//   raw_shown   the plain painter at the full extent as raw/full, its image
//               then shown in a top-level window of the toolkit as large as
//               the screen (1920 x 1080) and painted there: the yardstick
//               for the document case's peak, a plain painter's process
//               that shows what it drew (peak_MiB, shown_width,
//               shown_height, shown_MiB: what showing it added to the
//               resident size).
//
// Each case checks its result: the loaded object count, pixels drawn that
// are not the background, and the raw painter's segment count. At the end
// the program prints the ratios the targets speak of (medians of the runs of
// this process). Peak memory is meaningful with one case alone in its
// process: run `--benchmark_filter=open` and `--benchmark_filter=raw/full`
// separately for the two peaks (and `raw_shown/full` beside the document
// program).
//
// TOLVIKA_MAPSET_RUNS sets the runs of each case (5 when not given; 1 gives
// one open per fresh process). `--export=<folder>` times nothing: it opens
// the set as the cases do and writes its objects as CSV with WKT geometry
// (export.h), for loading the same set into another program.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "drawing/strokefont.h"
#include "export.h"
#include "drawing/windowdim.h"
#include "foundation/containers/slabpool.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfile.h"
#include "layers/store/layerfiles.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "common/benchmain.h"
#include "common/examplefolder.h"
#include "common/pagefaults.h"
#include "common/viewcheck.h"
#include "mkexamples/exampleset.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/sysinfo.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#if TOLVIKA_MAPSET_DOCUMENT
#include "shell/document/mdichild.h"
#include "shell/frame/mainformimp.h"
#endif
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSegments = 1'000'000;
constexpr int kArcs = 100'000;
constexpr int kLabels = 100'000;
constexpr double kSide = 10000.0;  // metres; X up (rows), Y to the right (columns)
constexpr std::uint32_t kBackground = 0xFFFFFF;
constexpr const char* kBaseName = "MapaTestowa";

// The full extent: the square map in the middle of a window of the image's
// shape. The 1 % window: a window of the same shape covering 1 % of the map's
// area, in the map's middle.
const TRealRect kFull{0, kSide / 2 - kSide * kWidth / kHeight / 2, kSide, kSide / 2 + kSide * kWidth / kHeight / 2};
const double kWinX = std::sqrt(kSide * kSide / 100 * kHeight / kWidth);
const double kWinY = kWinX * kWidth / kHeight;
const TRealRect kWindow{kSide / 2 - kWinX / 2, kSide / 2 - kWinY / 2, kSide / 2 + kWinX / 2, kSide / 2 + kWinY / 2};

struct TSeg {
  double X1, Y1, X2, Y2;
};

// The segments of the set, the same in every process (fixed seed).
std::vector<TSeg> MakeSegments() {
  std::mt19937_64 rng(20261211);
  std::uniform_real_distribution<double> at(0, kSide), len(1, 30), dir(0, 6.283185307179586);
  std::vector<TSeg> v(kSegments);
  for (TSeg& s : v) {
    s.X1 = at(rng);
    s.Y1 = at(rng);
    const double l = len(rng), a = dir(rng);
    s.X2 = std::clamp(s.X1 + l * std::cos(a), 0.0, kSide);
    s.Y2 = std::clamp(s.Y1 + l * std::sin(a), 0.0, kSide);
  }
  return v;
}

bool Meets(const TSeg& S, const TRealRect& W) {
  return std::max(S.X1, S.X2) >= W.Left && std::min(S.X1, S.X2) <= W.Right && std::max(S.Y1, S.Y2) >= W.Top &&
         std::min(S.Y1, S.Y2) <= W.Bottom;
}

// Kilobytes of a "Vm..." line of /proc/self/status; -1 when missing.
std::int64_t StatusKiB(const std::string& Key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(Key + ":", 0) == 0) return std::stoll(line.substr(Key.size() + 1));
  return -1;
}

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

std::map<std::string, std::vector<double>> g_times;   // seconds per case
std::map<std::string, std::vector<double>> g_faults;  // minor page faults per case

// The settings, the example set's libraries and fonts, and the map set on
// disk: made once per process.
class TEnv {
 public:
  TEnv() {
    SetDefaultLayerLockWait(nullptr);
    SetLibraryErrorBox([](const std::string&) {});
    RegisterLayerObjectClasses();
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = kWidth;
    cfg.RozmiarY = kHeight;
    cfg.KolorTla = kBackground;
    KrzyzConf();
    if (!fs::exists(Catalogue() / "done")) WriteSet();
  }

  fs::path Catalogue() const { return folder_.Folder() / "mapa"; }
  std::string Ini() const { return (Catalogue() / "baza.ini").string(); }

 private:
  // The two layer files through the layer store's writer, and the database
  // set's ini naming their catalogue.
  void WriteSet() {
    fs::remove_all(Catalogue());
    fs::create_directories(Catalogue());
    const std::string dir = Catalogue().string() + "/";
    {
      TMainWarstwaHeader h;
      h.Kind = 1;
      TNewLinWarstwaFile::CreateNew(nullptr, dir, h, "linie---.--l");
      TNewLinWarstwaFile f(nullptr, dir, "linie---.--l");
      std::uint8_t mode = kOpenWrite;
      if (f.Open(mode) != 0) throw EInternalError("bench_mapset: line file not open");
      for (const TSeg& s : MakeSegments()) {
        ObjectSaveRecord r;
        r.SetLineKind(kLineKindLine);
        r.SetDouble(kRecP1X, s.X1);
        r.SetDouble(kRecP1Y, s.Y1);
        r.SetDouble(kRecP2X, s.X2);
        r.SetDouble(kRecP2Y, s.Y2);
        f.AddRecord(r);
      }
      if (f.Close() != 0) throw EInternalError("bench_mapset: line file not closed");
    }
    {
      // The arcs in a line layer of their own.
      TMainWarstwaHeader h;
      h.Kind = 1;
      TNewLinWarstwaFile::CreateNew(nullptr, dir, h, "lukow---.--l");
      TNewLinWarstwaFile f(nullptr, dir, "lukow---.--l");
      std::uint8_t mode = kOpenWrite;
      if (f.Open(mode) != 0) throw EInternalError("bench_mapset: arc file not open");
      std::mt19937_64 rng(7);
      std::uniform_real_distribution<double> at(20, kSide - 20), rad(2, 20), ang(0, 6.283);
      for (int i = 0; i < kArcs; ++i) {
        const double x = at(rng), y = at(rng), r = rad(rng), a = ang(rng), sweep = 0.5 + ang(rng) / 3;
        ObjectSaveRecord rec;
        rec.SetLineKind(kLineKindArc);
        rec.SetDouble(kRecP1X, x + r * std::cos(a));
        rec.SetDouble(kRecP1Y, y + r * std::sin(a));
        rec.SetDouble(kRecP2X, x + r * std::cos(a + sweep));
        rec.SetDouble(kRecP2Y, y + r * std::sin(a + sweep));
        rec.SetRadius(r);
        f.AddRecord(rec);
      }
      if (f.Close() != 0) throw EInternalError("bench_mapset: arc file not closed");
    }
    {
      TMainWarstwaHeader h;
      h.Kind = 0;
      TNewTextWarstwaFile::CreateNew(nullptr, dir, h, "opisy---.--t");
      TNewTextWarstwaFile f(nullptr, dir, "opisy---.--t");
      std::uint8_t mode = kOpenWrite;
      if (f.Open(mode) != 0) throw EInternalError("bench_mapset: text file not open");
      std::mt19937_64 rng(8);
      std::uniform_real_distribution<double> at(0, kSide), ang(0, 6.283);
      std::uniform_int_distribution<int> pick(0, 999);
      for (int i = 0; i < kLabels; ++i) {
        ObjectSaveRecord rec;
        rec.SetKindByte(kTextKindText);
        rec.SetAnchor(TRealPoint{at(rng), at(rng)});
        rec.SetText(std::to_string(pick(rng)) + "/" + std::to_string(pick(rng) % 20));
        rec.SetHeight(2.5f);
        rec.SetAngle(static_cast<float>(ang(rng)));
        f.AddRecord(rec);
      }
      if (f.Close() != 0) throw EInternalError("bench_mapset: text file not closed");
    }
    std::ofstream ini(Ini(), std::ios::trunc);
    ini << "[baza]\r\n" << kBaseName << '=' << kBaseName << "\r\n[" << kBaseName << "]\r\nKat1=" << dir
        << "\r\nKat1Wzr1=*\r\nKat1Nazwa=Mapa\r\n";
    ini.close();
    std::ofstream(Catalogue() / "done") << "1";
  }

  TExampleSetFolder folder_{"tolvika-mapset-bench-", "TOLVIKA_MAPSET_DIR"};
};

std::unique_ptr<TEnv> g_env;

TEnv& Env() {
  if (!g_env) g_env = std::make_unique<TEnv>();
  return *g_env;
}

// One opening of the set: a store, a view, the base attached and every
// layer loaded.
class TOpened {
 public:
  TOpened() {
    store_ = std::make_unique<TLayerStore>(Env().Ini());
    view_ = std::make_unique<TTvView>();
  }
  ~TOpened() {
    view_->WaitForRedraw(true);
    view_.reset();
    platform::PumpPostedMessages();
    store_.reset();
  }

  // Attaches the base and loads the layers (the view starts a redraw of the
  // empty tree when attached; it ends before the loading).
  void Open() {
    TBaza* base = DBInt::OpenBase(*store_, 0, kBaseName);
    view_->AttachBaza(store_.get(), base);
    Settle();
    LoadAll(*view_->Root());
  }

  void SetWindow(const TRealRect& W) {
    TWindowDim& d = *view_->Dims();
    d.X1 = W.Left;
    d.Y1 = W.Top;
    d.X2 = W.Right;
    d.Y2 = W.Bottom;
    d.SetDeviceSize(kWidth, kHeight);
  }

  double Redraw() {
    const Clock::time_point t0 = Clock::now();
    view_->StartRedraw();
    view_->WaitForRedraw(false);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    Settle();
    return s;
  }

  void Settle() {
    view_->WaitForRedraw(false);
    while (view_->RedrawCount() > 0) {
      platform::PumpPostedMessages();
      std::this_thread::yield();
    }
  }

  std::int64_t Objects() const { return benchcheck::CountObjects(*view_->Root()); }

  // Hides all but the segments (the arcs' and the labels' layers), for
  // the comparison with the plain painter on the same segments.
  void ShowOnlySegments() { HideAllButSegments(*view_->Root()); }

  std::int64_t DrawnPixels() const { return benchcheck::DrawnPixels(*view_->BackBitmap(), kBackground); }
  std::int64_t PixelDigest() const { return benchcheck::PixelDigest(*view_->BackBitmap()); }

  TTvView& View() { return *view_; }

 private:
  // As a document window loads a set: every layer shown, the layer files
  // read on threads of their own.
  static void LoadAll(TWarstwaOgolna& Root) {
    const std::vector<TWarstwa*> layers = LayersBelow(Root);
    for (TWarstwa* layer : layers) layer->SetVisible(true);
    std::string failed;
    LoadWholeLayers(
        layers, platform::WorkerThreads(), [](TWarstwa&) {},
        [&](TWarstwa& Layer, const std::exception& Error) {
          failed += " " + Layer.Name + ": " + Error.what();
        });
    if (!failed.empty()) throw EInternalError("bench_mapset: layers not loaded:" + failed);
  }
  static void HideAllButSegments(TWarstwaOgolna& Node) {
    if (auto* layer = dynamic_cast<TWarstwa*>(&Node)) {
      if (layer->Kind != 1 || layer->Sublayer(0)->Objects() == nullptr ||
          layer->Sublayer(0)->Objects()->Count() != kSegments)
        layer->SetVisible(false);
      return;
    }
    if (auto* group = dynamic_cast<TGrupaWarstw*>(&Node))
      for (int i = 0; i < group->GetCount(); ++i) HideAllButSegments(*group->GetItem(i));
  }

  std::unique_ptr<TLayerStore> store_;
  std::unique_ptr<TTvView> view_;
};

constexpr std::int64_t kAllObjects = kSegments + kArcs + kLabels;

void CheckOpened(benchmark::State& State, TOpened& O) {
  if (O.Objects() != kAllObjects) State.SkipWithError("the set did not load whole");
}

[[maybe_unused]] void BM_Open(benchmark::State& State) {
  Env();
  // What the process holds before the first open (the document case's
  // frame_MiB is its counterpart).
  State.counters["env_MiB"] = static_cast<double>(StatusKiB("VmRSS")) / 1024.0;
  static double peak = -1;
  for (auto _ : State) {
    State.PauseTiming();
    auto o = std::make_unique<TOpened>();
    o->SetWindow(kFull);
    State.ResumeTiming();
    const std::int64_t f0 = benchfaults::MinorFaults();
    const Clock::time_point t0 = Clock::now();
    o->Open();
    o->SetWindow(kFull);
    const double open = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::int64_t f1 = benchfaults::MinorFaults();
    const double image = o->Redraw();
    const std::int64_t f2 = benchfaults::MinorFaults();
    State.SetIterationTime(open + image);
    State.PauseTiming();
    if (peak < 0) {
      peak = static_cast<double>(StatusKiB("VmHWM")) / 1024.0;
      State.counters["objects_MiB"] = static_cast<double>(GraphObjPool().LiveBytes()) / (1024.0 * 1024.0);
      State.counters["slabs_MiB"] = static_cast<double>(GraphObjPool().MappedBytes()) / (1024.0 * 1024.0);
    }
    g_times["open"].push_back(open);
    g_times["first_image"].push_back(image);
    g_times["open+first_image"].push_back(open + image);
    g_faults["open"].push_back(static_cast<double>(f1 - f0));
    g_faults["first_image"].push_back(static_cast<double>(f2 - f1));
    g_faults["open+first_image"].push_back(static_cast<double>(f2 - f0));
    CheckOpened(State, *o);
    State.counters["pixels"] = static_cast<double>(o->DrawnPixels());
    if (State.counters["pixels"] == 0) State.SkipWithError("nothing drawn");
    State.counters["image_digest"] = static_cast<double>(o->PixelDigest());
    o.reset();
    State.ResumeTiming();
  }
  State.counters["peak_MiB"] = peak;
  State.counters["open_ms"] = Median(g_times["open"]) * 1e3;
  State.counters["first_image_ms"] = Median(g_times["first_image"]) * 1e3;
  State.counters["open_faults"] = Median(g_faults["open"]);
  State.counters["first_image_faults"] = Median(g_faults["first_image"]);
}

// The first redraw of the 1 % window after the open, then a warm one; and
// warm redraws of the full extent.
[[maybe_unused]] void BM_Window(benchmark::State& State) {
  Env();
  for (auto _ : State) {
    State.PauseTiming();
    auto o = std::make_unique<TOpened>();
    o->Open();
    CheckOpened(State, *o);
    o->SetWindow(kWindow);
    State.ResumeTiming();
    const double first = o->Redraw();
    State.SetIterationTime(first);
    State.PauseTiming();
    g_times["window_first"].push_back(first);
    g_times["window_warm"].push_back(o->Redraw());
    State.counters["pixels"] = static_cast<double>(o->DrawnPixels());
    if (State.counters["pixels"] == 0) State.SkipWithError("nothing drawn");
    o->SetWindow(kFull);
    o->Redraw();
    g_times["full_warm"].push_back(o->Redraw());
    o.reset();
    State.ResumeTiming();
  }
  State.counters["warm_ms"] = Median(g_times["window_warm"]) * 1e3;
  State.counters["full_warm_ms"] = Median(g_times["full_warm"]) * 1e3;
}

// The segments meeting Window as lines in the device pixels of a view of
// the benchmark's size showing Window, for the plain painter.
QVector<QLineF> RawLines(const TRealRect& Window) {
  TWindowDim dims;
  dims.X1 = Window.Left;
  dims.Y1 = Window.Top;
  dims.X2 = Window.Right;
  dims.Y2 = Window.Bottom;
  dims.SetDeviceSize(kWidth, kHeight);
  QVector<QLineF> lines;
  for (const TSeg& s : MakeSegments()) {
    if (!Meets(s, Window)) continue;
    const TPoint a = dims.WorldToDevicePt(TRealPoint{s.X1, s.Y1});
    const TPoint b = dims.WorldToDevicePt(TRealPoint{s.X2, s.Y2});
    lines.append(QLineF(a.X, a.Y, b.X, b.Y));
  }
  return lines;
}

constexpr QRgb kRawBackground = 0xFF000000u | kBackground;

// One drawing of the plain painter: Image filled, then Lines drawn in one
// call; its seconds.
double RawDraw(QImage& Image, const QVector<QLineF>& Lines) {
  const Clock::time_point t0 = Clock::now();
  {
    Image.fill(kRawBackground);
    QPainter painter(&Image);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 0));
    painter.drawLines(Lines);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::int64_t RawPixels(const QImage& Image) {
  std::int64_t pixels = 0;
  for (int y = 0; y < kHeight; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    for (int x = 0; x < kWidth; ++x)
      if (row[x] != kRawBackground) ++pixels;
  }
  return pixels;
}

// The same with the segments alone shown, like for like with the plain
// painter: first redraw after the open and warm, the 1 % window and the
// full extent.
[[maybe_unused]] void BM_Segments(benchmark::State& State) {
  constexpr int kTurns = 6;
  Env();
  for (auto _ : State) {
    State.PauseTiming();
    auto o = std::make_unique<TOpened>();
    o->Open();
    CheckOpened(State, *o);
    o->ShowOnlySegments();
    o->SetWindow(kWindow);
    State.ResumeTiming();
    const double first = o->Redraw();
    State.SetIterationTime(first);
    State.PauseTiming();
    g_times["segments_window_first"].push_back(first);
    g_times["segments_window_warm"].push_back(o->Redraw());
    State.counters["pixels"] = static_cast<double>(o->DrawnPixels());
    if (State.counters["pixels"] == 0) State.SkipWithError("nothing drawn");
    // The window warm and the plain painter on its segments taking turns in
    // this process, which holds the opened set: both in the same state of
    // the machine and of the process's memory, each side first in turn.
    static const QVector<QLineF> rawLines = RawLines(kWindow);
    static QImage rawImage(kWidth, kHeight, QImage::Format_RGB32);
    for (int turn = 0; turn < kTurns; ++turn) {
      if (turn % 2 == 0) g_times["raw_window_turns"].push_back(RawDraw(rawImage, rawLines));
      g_times["segments_window_turns"].push_back(o->Redraw());
      if (turn % 2 == 1) g_times["raw_window_turns"].push_back(RawDraw(rawImage, rawLines));
    }
    // A window as large where the map has nothing: what a redraw costs
    // besides finding and drawing the objects.
    o->SetWindow(TRealRect{kWindow.Left - 2 * kSide, kWindow.Top, kWindow.Right - 2 * kSide, kWindow.Bottom});
    g_times["empty_window"].push_back(o->Redraw());
    o->SetWindow(kFull);
    o->Redraw();
    g_times["segments_full_warm"].push_back(o->Redraw());
    o.reset();
    State.ResumeTiming();
  }
  State.counters["warm_ms"] = Median(g_times["segments_window_warm"]) * 1e3;
  State.counters["full_warm_ms"] = Median(g_times["segments_full_warm"]) * 1e3;
}

#if TOLVIKA_MAPSET_DOCUMENT
// The set opened as the program opens it: a document window of a main
// frame as large as the screen, maximized, the set opened into it, every
// layer loaded and the first image drawn (the frame's "open set").
void BM_Document(benchmark::State& State) {
  Env();
  static double peak = -1;
  auto frame = platform::MakeForm<TMainFormImp>();
  frame->FormCreate();
  frame->SetBounds(0, 0, kWidth, kHeight);
  platform::Application().SetMainForm(frame.get());
  frame->Show();
  platform::Application().ProcessMessages();
  // What the process holds with the frame shown, before the first open.
  State.counters["frame_MiB"] = static_cast<double>(StatusKiB("VmRSS")) / 1024.0;
  for (auto _ : State) {
    State.PauseTiming();
    auto store = std::make_unique<TLayerStore>(Env().Ini());
    State.ResumeTiming();
    const std::int64_t f0 = benchfaults::MinorFaults();
    const Clock::time_point t0 = Clock::now();
    auto window = std::make_unique<TMDIChild>(*frame);
    window->View().LayerOrderRegistry = (Env().Catalogue() / "registry.reg").string();
    window->Show();
    window->SetWindowState(platform::TWindowState::Maximized);
    platform::Application().ProcessMessages();
    TBaza* base = DBInt::OpenBase(*store, 0, kBaseName);
    if (base == nullptr) throw EInternalError("bench_mapset: set not opened");
    window->OpenDatabase(*store, base);
    window->LoadAllLayers();
    window->View().WaitForRedraw(false);
    platform::Application().ProcessMessages();
    const double open = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::int64_t f1 = benchfaults::MinorFaults();
    State.SetIterationTime(open);
    State.PauseTiming();
    if (peak < 0) peak = static_cast<double>(StatusKiB("VmHWM")) / 1024.0;
    g_times["document"].push_back(open);
    g_faults["document"].push_back(static_cast<double>(f1 - f0));
    if (benchcheck::CountObjects(*window->View().Root()) != kAllObjects)
      State.SkipWithError("the set did not load whole");
    const platform::TBitmap& image = *window->View().BackBitmap();
    State.counters["frame_width"] = frame->ClientWidth();
    State.counters["frame_height"] = frame->ClientHeight();
    State.counters["image_width"] = image.Width();
    State.counters["image_height"] = image.Height();
    State.counters["pixels"] = static_cast<double>(benchcheck::DrawnPixels(image, kBackground));
    if (State.counters["pixels"] == 0) State.SkipWithError("nothing drawn");
    if (!window->CloseQuery()) throw EInternalError("bench_mapset: window refused to close");
    window.reset();
    platform::PumpPostedMessages();
    store.reset();
    State.ResumeTiming();
  }
  platform::Application().SetMainForm(nullptr);
  frame.reset();
  State.counters["peak_MiB"] = peak;
  State.counters["open_ms"] = Median(g_times["document"]) * 1e3;
  State.counters["open_faults"] = Median(g_faults["document"]);
}
#endif

// The plain painter's image shown as the program shows its map: in a
// top-level window of the toolkit, its window backing store painted from
// the image.
class TRawImageWindow : public QWidget {
 public:
  explicit TRawImageWindow(const QImage& Image) : image_(Image) {}
  int Paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
    ++paints_;
  }

 private:
  const QImage& image_;
  int paints_ = 0;
};

// The plain painter: the toolkit's drawLines of the segments that meet the
// window, as lines in the device coordinates the view's dimensions give
// them, made before timing, into an image of the view's size. With Shown,
// the image is then shown in a window as large as the screen (1920 x 1080)
// and painted there before the peak is read.
void RawPainter(benchmark::State& State, const TRealRect& Window, const char* Name, bool Shown = false) {
  Env();
  const QVector<QLineF> lines = RawLines(Window);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : State) {
    const double s = RawDraw(image, lines);
    State.SetIterationTime(s);
    g_times[Name].push_back(s);
  }
  const std::int64_t pixels = RawPixels(image);
  if (pixels == 0) State.SkipWithError("nothing drawn");
  std::unique_ptr<TRawImageWindow> shown;
  if (Shown) {
    const double before = static_cast<double>(StatusKiB("VmRSS")) / 1024.0;
    shown = std::make_unique<TRawImageWindow>(image);
    shown->setGeometry(0, 0, kWidth, kHeight);
    shown->show();
    shown->repaint();
    platform::Application().ProcessMessages();
    if (shown->Paints() == 0) State.SkipWithError("the window was not painted");
    State.counters["shown_width"] = shown->width();
    State.counters["shown_height"] = shown->height();
    // What showing the image added to the resident size (the window's
    // backing store and the toolkit's window state).
    State.counters["shown_MiB"] = static_cast<double>(StatusKiB("VmRSS")) / 1024.0 - before;
  }
  State.counters["segments"] = static_cast<double>(lines.size());
  State.counters["pixels"] = static_cast<double>(pixels);
  State.counters["peak_MiB"] = static_cast<double>(StatusKiB("VmHWM")) / 1024.0;
}

// The runs of each case: TOLVIKA_MAPSET_RUNS, else 5.
int Runs() {
  const char* given = std::getenv("TOLVIKA_MAPSET_RUNS");
  const int n = given != nullptr ? std::atoi(given) : 0;
  return n > 0 ? n : 5;
}

[[maybe_unused]] void BM_RawFull(benchmark::State& State) { RawPainter(State, kFull, "raw_full"); }
[[maybe_unused]] void BM_RawWindow(benchmark::State& State) { RawPainter(State, kWindow, "raw_window"); }
[[maybe_unused]] void BM_RawShown(benchmark::State& State) { RawPainter(State, kFull, "raw_full_shown", true); }

// The document program runs its own case alone (the others' functions stay
// unused there).
#if TOLVIKA_MAPSET_DOCUMENT
BENCHMARK(BM_Document)->Name("document")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs());
#else
BENCHMARK(BM_Open)->Name("open")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs());
BENCHMARK(BM_Window)->Name("window")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs());
BENCHMARK(BM_Segments)->Name("segments")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs());
BENCHMARK(BM_RawFull)->Name("raw/full")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs());
BENCHMARK(BM_RawWindow)->Name("raw/window")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs());
BENCHMARK(BM_RawShown)->Name("raw_shown/full")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs());
#endif

void Ratio(const char* What, const char* A, const char* B, const char* Target) {
  if (g_times[A].empty() || g_times[B].empty()) return;
  const double a = Median(g_times[A]), b = Median(g_times[B]);
  std::printf("%s: %.1f ms / %.1f ms = %.2f (%s)\n", What, a * 1e3, b * 1e3, a / b, Target);
}

// The offscreen platform with a screen of 1920 x 1080 (its own is 800 x
// 600), so that the document case's frame and window are as large as a
// user's: the platform's configuration file, written beside the program's
// other scratch files and removed at the end. A platform the environment
// names is kept.
struct TScreenConfig {
  TScreenConfig() {
    if (std::getenv("QT_QPA_PLATFORM") != nullptr) return;
    path = fs::temp_directory_path() / ("tolvika-mapset-screen-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << "{\"screens\":[{\"name\":\"Ekran\",\"x\":0,\"y\":0,\"width\":" << kWidth
                        << ",\"height\":" << kHeight << ",\"logicalDpiX\":96,\"logicalDpiY\":96,\"dpr\":1}]}";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path.string()).c_str(), 1);
  }
  ~TScreenConfig() {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
  }
  fs::path path;
};

}  // namespace

int main(int argc, char** argv) {
  const TScreenConfig screen;
  benchmain::UseOffscreenApplication();
  const std::string exportFlag = "--export=";
  if (argc == 2 && std::string(argv[1]).rfind(exportFlag, 0) == 0) {
    TExportCounts n;
    {
      TOpened o;
      o.Open();
      n = ExportMapSet(*o.View().Root(), std::string(argv[1]).substr(exportFlag.size()));
    }
    g_env.reset();
    std::printf("exported %lld segments, %lld arcs, %lld labels\n", n.Segments, n.Arcs, n.Labels);
    return n.Segments == kSegments && n.Arcs == kArcs && n.Labels == kLabels ? 0 : 1;
  }
  if (const int code = benchmain::RunBenchmarks(argc, argv); code != 0) return code;
  std::printf("Medians of the runs of this process:\n");
  for (const char* k : {"open", "first_image", "open+first_image", "document", "window_first", "window_warm", "full_warm",
                        "segments_window_first", "segments_window_warm", "segments_full_warm", "empty_window", "raw_full",
                        "raw_window", "raw_full_shown", "segments_window_turns", "raw_window_turns"})
    if (!g_times[k].empty()) {
      std::printf("  %-18s %8.1f ms", k, Median(g_times[k]) * 1e3);
      if (!g_faults[k].empty()) std::printf(" %8.0f minor faults", Median(g_faults[k]));
      std::printf("\n");
    }
  Ratio("Segments, 1 % window, first redraw after the open / raw painter", "segments_window_first", "raw_window",
        "target at most 2");
  Ratio("Segments, 1 % window, warm / raw painter", "segments_window_warm", "raw_window", "target at most 2");
  Ratio("Segments, 1 % window, warm / raw painter, taking turns in one process", "segments_window_turns",
        "raw_window_turns", "like for like");
  Ratio("Segments, full extent, warm / raw painter", "segments_full_warm", "raw_full", "no slower than before");
  Ratio("Whole set, 1 % window, first redraw / raw painter on its segments", "window_first", "raw_window",
        "for information");
  Ratio("Whole set, full extent, warm / raw painter on its segments", "full_warm", "raw_full", "for information");
  g_env.reset();
  return 0;
}
