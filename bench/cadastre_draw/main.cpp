// The drawing and the nearest search of a parcels group (TLotsDB) over the
// parcel-base benchmarks' generated base of 100,000 parcels and 500,000
// points (cadastre/basedata.h: 100 m cells, 1,000 to a row, each parcel a
// ring of five corners of its own), built through the services into the
// example set's scratch folder and loaded whole into the group's model
// (LoadInWindow over everything: 100,000 parcels, 500,000 points, 500,000
// connections) before anything is timed.
//
// The group draws with every sublayer shown (connections, points,
// stabilised points, point numbers, control-point numbers, parcel numbers)
// and the settings read as the program reads them from the example set's
// settings file (which sets none of the group's: every display condition
// 0, so every pass draws at any zoom; the connections in the parcels' line
// style the libraries give), through TLotsDB::Draw onto a 1920 x 1080
// image, the canvas configured for 1:500 (Skala 500, texts, lines and
// symbols following it), the buffer flushed at the end. Timed, the image
// filled outside the timing:
//   draw-whole/100000   the window showing the whole model (both axes at
//                       one scale, a margin of 2 %);
//   draw-window/100000  a window of 1 % of the model's area, the device's
//                       proportions, at its middle (about 1,000 parcels);
//   search-point/100000 the view's nearest search of the points
//                       (TSubSetSearch of the points' and the stabilised
//                       points' masks) over the group, at 0.3 m and 0.1 m
//                       from a corner of a parcel at the model's middle,
//                       half a metre each way: the hit is that corner;
//   search-nearest/100000
//                       the view's plain nearest search (TDoSearch, every
//                       sublayer) at the same place: the hit is the
//                       parcel's side through that corner 0.1 m away.
// The searches take their draw parameters from the canvas of the 1 % window.
// The group's lookups, one call per iteration, the places drawn before the
// timing (a fixed seed) and the answers checked after it:
//   lot-at-position/100000
//                       TLotsDB::LotAtPosition at 1,000 random places, the
//                       numbers shown and hit-tested on the 1 % window's
//                       canvas within 0.5 m first, then the boundary: nine
//                       in ten inside a random parcel (the answer is that
//                       parcel), one in ten in the gap above a parcel (no
//                       answer: the ray meets the next row's parcel, whose
//                       ring does not hold the place);
//   pick-point/100000   TLotsDB::PickPoint at 1,000 random places 0.3 m and
//                       0.2 m from a random corner, the box half a metre
//                       each way: the answer is that corner, its record
//                       read from the base;
//   points-in-area/100000
//                       TLotsDB::PointsInArea over a rectangle of 1 % of
//                       the model's area at its middle (100 x 10 cells:
//                       5,000 points), every point of it in list order.
//
// Checks: the model's counts and extent before the timing; after each
// drawing case, that the image holds drawn pixels and differs from the same
// window drawn without the numbers (so the numbers were drawn); every
// search's hit (sublayer, object kind, coordinates, distance). A wrong
// answer fails the case.
//
// Options besides Google Benchmark's: --reps=N (repetitions, 5 by default).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/group/sublayer.h"
#include "cadastre/ourbase.h"
#include "common/benchmain.h"
#include "common/examplefolder.h"
#include "common/fixture.h"
#include "common/viewcheck.h"
#include "drawing/canvascfg.h"
#include "drawing/windowdim.h"
#include "foundation/geometry/clip.h"
#include "foundation/settings/settings.h"
#include "layers/tree/searches.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/files/inifile.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "shell/config/config.h"

namespace {

constexpr int kLots = 100000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::uint32_t kBackground = 0xFFFFFF;
// The configured scale of the canvas (1:500) and of the view.
constexpr std::int32_t kScale = 500;
// Screen dots per millimetre, the settings' default.
constexpr double kDpm = 2.9527559055;
// The share of the model's area the small window shows.
constexpr double kWindowShare = 0.01;
// The search: the corner searched near, the offset of the search point
// from it and the tolerance (half the rectangle's sides).
constexpr double kSearchDX = -0.3;
constexpr double kSearchDY = -0.1;
constexpr double kTolerance = 0.5;

int& Reps() {
  static int reps = 5;
  return reps;
}

enum class TShown { Whole, Window };

// The built scene: the example set's folder (fonts, settings), the base,
// the group over it with everything loaded and shown, the image and its
// canvas; built once per process (benchmain::Fixture). Benchmark thread
// only. Error says why it could not be built (empty: ready).
class TScene {
 public:
  TScene() {
    // The settings as the program reads them at start: the example set's
    // settings file, line styles and symbols through the program's
    // libraries (the connections' style among them).
    ReadConfigRows(platform::TIniFile("tolvika.ini"), config_, ProgramLibraries());
    if (config_.ConnectionCondition != 0 || config_.PointCondition != 0 || config_.PointNumberCondition != 0 ||
        config_.ParcelNumberCondition != 0) {
      Error = "a display condition is set: not everything would be drawn";
      return;
    }
    const cadbench::TBaseData& d = cadbench::BaseData(kLots);
    const std::string dir = (folder_.Folder() / "parcels").string() + "/";
    Error = cadbench::BuildOnce(dir, d);
    if (!Error.empty()) return;
    auto base = cadbench::OpenBase(dir, false);
    if (!base) {
      Error = "base does not open";
      return;
    }
    group_ = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", view_, config_, "Główna baza", "");
    if (!group_->HasLists()) {
      Error = "the group's loading service did not open";
      return;
    }
    for (int k = kSubPoints; k <= kSubLotNumbers; ++k) group_->SetShown(k, true);

    // The model's extent: the corners' bounds, X of the rectangle's left
    // and right, Y of its top and bottom.
    TRealRect want{d.PointX(0), d.PointY(0), d.PointX(0), d.PointY(0)};
    for (int j = 0; j < d.Points; ++j) {
      want.Left = std::min(want.Left, d.PointX(j));
      want.Right = std::max(want.Right, d.PointX(j));
      want.Top = std::min(want.Top, d.PointY(j));
      want.Bottom = std::max(want.Bottom, d.PointY(j));
    }
    // Everything, without a selection window: a rectangle a kilometre
    // beyond the model on every side.
    group_->LoadInWindow(TRealRect{want.Left - 1000, want.Top - 1000, want.Right + 1000, want.Bottom + 1000}, nullptr);
    const std::int32_t lots = group_->LoadedLots()->Count();
    const std::int32_t points = group_->LoadedPoints()->Count();
    const std::int32_t connections = group_->LoadedConnections()->Count();
    if (lots != d.Lots || points != d.Points || connections != d.Lots * cadbench::kPointsPerLot) {
      Error = "loaded " + std::to_string(lots) + " parcels, " + std::to_string(points) + " points, " +
              std::to_string(connections) + " connections, error " + std::to_string(group_->GetLoadError());
      return;
    }
    extent_ = group_->GetObszar();
    if (!(extent_ == want)) {
      Error = "the group's extent is not the model's";
      return;
    }

    for (int k = 0; k < group_->GetCount(); ++k)
      if (auto* sub = dynamic_cast<TLotSubLayer*>(group_->GetItem(k))) subs_[sub->Kind()] = sub;
    if (subs_[kSubPoints] == nullptr || subs_[kSubConnections] == nullptr) {
      Error = "the group has no points or no connections sublayer";
      return;
    }

    // The canvas at 1:500 with texts, lines and symbols following the scale.
    auto* cfg = konf_.GetGroup(std::make_unique<TCanvasCfg>());
    cfg->Skala = kScale;
    cfg->SkalaFlagi = sfTexts | sfLines | sfSymbols;
    cfg->DpmX = kDpm;
    cfg->DpmY = kDpm;
    canvas_ = std::make_unique<TDefRealCanvas>(&image_.Canvas(), konf_, &dim_);

    // Each window drawn once without the numbers, to tell that they are
    // drawn when the case draws them.
    for (const TShown which : {TShown::Whole, TShown::Window}) {
      Show(which);
      for (const int k : {kSubPointNumbers, kSubControlNumbers, kSubLotNumbers}) group_->SetShown(k, false);
      Clear();
      Draw();
      for (const int k : {kSubPointNumbers, kSubControlNumbers, kSubLotNumbers}) group_->SetShown(k, true);
      if (DrawnPixels() == 0) {
        Error = "nothing drawn without the numbers";
        return;
      }
      auto& copy = withoutNumbers_[which == TShown::Whole ? 0 : 1];
      copy = std::make_unique<platform::TBitmap>(kWidth, kHeight);
      copy->Canvas().BitBlt(0, 0, kWidth, kHeight, image_.Canvas(), 0, 0);
    }

    // The first search after the model changed builds the group's search
    // indexes: one plain search here, so that the timed ones find them.
    TDoSearch first(SearchPoint(), TRealPoint{kTolerance, kTolerance});
    first.Check(*group_);
    first.ClearResult();
  }

  std::string Error;

  bool Ready(benchmark::State& State) const {
    if (!Error.empty()) State.SkipWithError(Error.c_str());
    return Error.empty();
  }

  // The window of Which: the whole model with a margin of 2 %, or 1 % of
  // its area at its middle; both with one scale on both axes (world X up,
  // over the image's height).
  void Show(TShown Which) {
    const double h = extent_.Right - extent_.Left;
    const double w = extent_.Bottom - extent_.Top;
    double perMetre;
    if (Which == TShown::Whole) {
      perMetre = std::min(kHeight / (h * 1.02), kWidth / (w * 1.02));
    } else {
      perMetre = std::sqrt(static_cast<double>(kWidth) * kHeight / (kWindowShare * h * w));
    }
    const double cx = (extent_.Left + extent_.Right) / 2;
    const double cy = (extent_.Top + extent_.Bottom) / 2;
    dim_.X1 = cx - kHeight / 2.0 / perMetre;
    dim_.X2 = cx + kHeight / 2.0 / perMetre;
    dim_.Y1 = cy - kWidth / 2.0 / perMetre;
    dim_.Y2 = cy + kWidth / 2.0 / perMetre;
    dim_.SetDeviceSize(kWidth, kHeight);
  }

  // Parcels whose every corner lies in the window shown.
  int ParcelsShown() const {
    const cadbench::TBaseData& d = cadbench::BaseData(kLots);
    int n = 0;
    for (int i = 0; i < d.Lots; ++i) {
      bool inside = true;
      for (int k = 0; inside && k < cadbench::kPointsPerLot; ++k) {
        const int j = cadbench::kPointsPerLot * i + k;
        inside = dim_.PointInWindow(TRealPoint{d.PointX(j), d.PointY(j)});
      }
      n += inside;
    }
    return n;
  }

  // The image filled and the canvas's buffer emptied (outside the timing).
  void Clear() {
    {
      platform::TCanvasLock lock(image_.Canvas());
      platform::TBrush brush;
      brush.Color = kBackground;
      image_.Canvas().FillRect(platform::TGdiRect{0, 0, kWidth, kHeight}, brush);
    }
    canvas_->ApplyPen();
    canvas_->ClearLines();
  }

  // What is timed: the group drawn and the buffer flushed.
  void Draw() {
    group_->Draw(*canvas_);
    canvas_->FlushLines();
  }

  std::int64_t DrawnPixels() const { return benchcheck::DrawnPixels(image_, kBackground); }
  // Whether the image differs from the window drawn without the numbers.
  bool NumbersDrawn(TShown Which) const {
    return !image_.SameAs(*withoutNumbers_[Which == TShown::Whole ? 0 : 1]);
  }

  // The corner searched near (the bottom left of the parcel at the
  // model's middle), its neighbour along the parcel's side, and the search
  // point.
  int SearchedCorner() const {
    const int rows = kLots / 1000;
    return cadbench::kPointsPerLot * ((rows / 2) * 1000 + 500);
  }
  TRealPoint Corner(int J) const {
    const cadbench::TBaseData& d = cadbench::BaseData(kLots);
    return TRealPoint{d.PointX(J), d.PointY(J)};
  }
  TRealPoint SearchPoint() const {
    const TRealPoint c = Corner(SearchedCorner());
    return TRealPoint{c.X + kSearchDX, c.Y + kSearchDY};
  }

  // The search run as the view runs it: the canvas's draw parameters, the
  // group checked; what the hit should be, or what it was instead.
  std::string CheckPointHit(const TSearchHit& Hit) const {
    const TRealPoint c = Corner(SearchedCorner());
    const auto* point = dynamic_cast<const TPunkt*>(Hit.Object);
    if (Hit.Sublayer != subs_[kSubPoints]->HitSublayer()) return "the hit is not in the points sublayer";
    if (point == nullptr || point->Position.X != c.X || point->Position.Y != c.Y) return "the hit is not the corner";
    if (std::fabs(Hit.Distance - std::hypot(kSearchDX, kSearchDY)) > 1e-9) return "the hit's distance is wrong";
    return "";
  }
  std::string CheckNearestHit(const TSearchHit& Hit) const {
    const TRealPoint a = Corner(SearchedCorner());
    const TRealPoint b = Corner(SearchedCorner() + 1);
    const auto* line = dynamic_cast<const TLiniaSpecjalna*>(Hit.Object);
    if (Hit.Sublayer != subs_[kSubConnections]->HitSublayer()) return "the hit is not in the connections sublayer";
    if (line == nullptr) return "the hit is not a connection";
    const bool ends = (line->P1 == a && line->P2 == b) || (line->P1 == b && line->P2 == a);
    if (!ends) return "the hit is not the parcel's side through the corner";
    if (std::fabs(Hit.Distance - std::fabs(kSearchDY)) > 1e-9) return "the hit's distance is wrong";
    return "";
  }

  TLotsDB& Group() { return *group_; }
  TDefRealCanvas& Canvas() { return *canvas_; }
  TRealRect Extent() const { return extent_; }

 private:
  TExampleSetFolder folder_{"tolvika-cadastre-draw-bench-"};
  TConfig config_;
  TNullLotsView view_{kScale};
  std::unique_ptr<TLotsDB> group_;
  TLotSubLayer* subs_[6] = {};
  TRealRect extent_{};
  TKonfiguracja konf_;
  platform::TBitmap image_{kWidth, kHeight};
  std::unique_ptr<platform::TBitmap> withoutNumbers_[2];
  TWindowDim dim_;
  std::unique_ptr<TDefRealCanvas> canvas_;
};

void DrawCase(benchmark::State& State, TShown Which) {
  TScene& s = benchmain::Fixture<TScene>();
  if (!s.Ready(State)) return;
  s.Show(Which);
  for (auto _ : State) {
    State.PauseTiming();
    s.Clear();
    State.ResumeTiming();
    s.Draw();
  }
  const std::int64_t pixels = s.DrawnPixels();
  if (pixels == 0) {
    State.SkipWithError("nothing drawn");
  } else if (!s.NumbersDrawn(Which)) {
    State.SkipWithError("the numbers were not drawn");
  }
  State.counters["pixels"] = static_cast<double>(pixels);
  State.counters["parcels_shown"] = s.ParcelsShown();
}

void SearchCase(benchmark::State& State, bool PointsOnly) {
  TScene& s = benchmain::Fixture<TScene>();
  if (!s.Ready(State)) return;
  s.Show(TShown::Window);
  const TRealPoint at = s.SearchPoint();
  const TRealPoint tolerance{kTolerance, kTolerance};
  std::string why;
  for (auto _ : State) {
    std::unique_ptr<TDoSearch> search;
    if (PointsOnly)
      search = std::make_unique<TSubSetSearch>(at, tolerance, (256u << kSubPoints) | (256u << kSubStabilised));
    else
      search = std::make_unique<TDoSearch>(at, tolerance);
    search->DrawParams = s.Canvas().CreateDrawParams();
    search->Check(s.Group());
    State.PauseTiming();
    why = PointsOnly ? s.CheckPointHit(search->Hit) : s.CheckNearestHit(search->Hit);
    search->ClearResult();
    State.ResumeTiming();
    if (!why.empty()) break;
  }
  if (!why.empty()) State.SkipWithError(why.c_str());
}

// The lookups' places: 1,000 of each kind, drawn once with a fixed seed,
// with the answers they should give.
constexpr int kPlaces = 1000;
constexpr double kClickTolerance = 0.5;

struct TLotPlace {
  TRealPoint At;
  int Lot = -1;  // the parcel's index in the base data (-1: none)
};
struct TPointPlace {
  TRealPoint At;
  int Point = 0;
};

const std::vector<TLotPlace>& LotPlaces() {
  static const std::vector<TLotPlace> places = [] {
    const cadbench::TBaseData& d = cadbench::BaseData(kLots);
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<int> lot(0, d.Lots - 1000 - 1);
    std::uniform_real_distribution<double> inside(1.0, 89.0);
    std::uniform_real_distribution<double> gap(96.0, 99.0);
    std::vector<TLotPlace> made;
    for (int k = 0; k < kPlaces; ++k) {
      const int i = lot(rng);
      const double cellX = d.PointX(cadbench::kPointsPerLot * i);
      const double cellY = d.PointY(cadbench::kPointsPerLot * i);
      if (k % 10 == 9)
        made.push_back(TLotPlace{TRealPoint{cellX + inside(rng), cellY + gap(rng)}, -1});
      else
        made.push_back(TLotPlace{TRealPoint{cellX + inside(rng), cellY + inside(rng)}, i});
    }
    return made;
  }();
  return places;
}

const std::vector<TPointPlace>& PointPlaces() {
  static const std::vector<TPointPlace> places = [] {
    const cadbench::TBaseData& d = cadbench::BaseData(kLots);
    std::mt19937_64 rng(20261216);
    std::uniform_int_distribution<int> point(0, d.Points - 1);
    std::vector<TPointPlace> made;
    for (int k = 0; k < kPlaces; ++k) {
      const int j = point(rng);
      made.push_back(TPointPlace{TRealPoint{d.PointX(j) + 0.3, d.PointY(j) - 0.2}, j});
    }
    return made;
  }();
  return places;
}

void LotAtPositionCase(benchmark::State& State) {
  TScene& s = benchmain::Fixture<TScene>();
  if (!s.Ready(State)) return;
  s.Show(TShown::Window);
  s.Group().SetLabelCanvas(&s.Canvas());
  const std::vector<TLotPlace>& places = LotPlaces();
  std::vector<TMLot*> found(places.size(), nullptr);
  std::vector<char> read(places.size(), 0);
  std::size_t k = 0;
  TLotRecord record;
  for (auto _ : State) {
    const std::size_t at = k++ % places.size();
    TMLot* loaded = nullptr;
    read[at] = s.Group().LotAtPosition(places[at].At, TRealPoint{kClickTolerance, kClickTolerance}, record, loaded);
    found[at] = loaded;
  }
  s.Group().SetLabelCanvas(nullptr);
  const cadbench::TBaseData& d = cadbench::BaseData(kLots);
  for (std::size_t i = 0; i < places.size() && i < k; ++i) {
    const int want = places[i].Lot;
    const bool right = want < 0 ? found[i] == nullptr && !read[i]
                                : found[i] != nullptr && read[i] &&
                                      found[i]->Number == d.LotNumbers[static_cast<std::size_t>(want)];
    if (!right) {
      State.SkipWithError(("a wrong parcel at place " + std::to_string(i)).c_str());
      return;
    }
  }
}

void PickPointCase(benchmark::State& State) {
  TScene& s = benchmain::Fixture<TScene>();
  if (!s.Ready(State)) return;
  const std::vector<TPointPlace>& places = PointPlaces();
  std::vector<TMPointG*> found(places.size(), nullptr);
  std::vector<char> read(places.size(), 0);
  std::size_t k = 0;
  TPointRecord record;
  for (auto _ : State) {
    const std::size_t at = k++ % places.size();
    const TRealPoint p = places[at].At;
    TMPointG* loaded = nullptr;
    const TRealRect box{p.X - kClickTolerance, p.Y - kClickTolerance, p.X + kClickTolerance, p.Y + kClickTolerance};
    read[at] = s.Group().PickPoint(box, record, p.X, p.Y, loaded);
    found[at] = loaded;
  }
  const cadbench::TBaseData& d = cadbench::BaseData(kLots);
  for (std::size_t i = 0; i < places.size() && i < k; ++i) {
    if (found[i] == nullptr || !read[i] ||
        found[i]->Number != d.PointNumbers[static_cast<std::size_t>(places[i].Point)]) {
      State.SkipWithError(("a wrong point at place " + std::to_string(i)).c_str());
      return;
    }
  }
}

void PointsInAreaCase(benchmark::State& State) {
  TScene& s = benchmain::Fixture<TScene>();
  if (!s.Ready(State)) return;
  const cadbench::TBaseData& d = cadbench::BaseData(kLots);
  // 100 x 10 cells at the middle of the 1,000 x 100 cells: 1 % of the area.
  const TRectClip area(d.PointX(0) + 450 * 100.0 - 1, d.PointY(0) + 45 * 100.0 - 1, d.PointX(0) + 550 * 100.0 - 1,
                       d.PointY(0) + 55 * 100.0 - 1);
  // The points it holds, counted from the data.
  std::vector<std::string> want;
  for (int j = 0; j < d.Points; ++j)
    if (area.ContainsPoint(TRealPoint{d.PointX(j), d.PointY(j)}))
      want.push_back(d.PointNumbers[static_cast<std::size_t>(j)]);
  std::vector<TMPointG*> found;
  for (auto _ : State) found = s.Group().PointsInArea(area);
  std::vector<std::string> got;
  for (const TMPointG* p : found) got.push_back(p->Number);
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  if (got != want || want.size() != 5000u)
    State.SkipWithError(
        ("points in the area: " + std::to_string(got.size()) + " of " + std::to_string(want.size())).c_str());
  State.counters["points"] = static_cast<double>(found.size());
}

double Statistic(const std::vector<double>& V, bool Largest) {
  if (V.empty()) return 0;
  return Largest ? *std::max_element(V.begin(), V.end()) : *std::min_element(V.begin(), V.end());
}

void Register(const char* Name, int Iterations, std::function<void(benchmark::State&)> Case,
              benchmark::TimeUnit Unit = benchmark::kMillisecond) {
  benchmark::RegisterBenchmark(Name, std::move(Case))
      ->Iterations(Iterations)
      ->Repetitions(Reps())
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return Statistic(v, false); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return Statistic(v, true); })
      ->Unit(Unit)
      ->UseRealTime();
}

void RegisterAll() {
  Register("draw-whole/100000", 1, [](benchmark::State& s) { DrawCase(s, TShown::Whole); });
  Register("draw-window/100000", 10, [](benchmark::State& s) { DrawCase(s, TShown::Window); });
  Register("search-point/100000", 20, [](benchmark::State& s) { SearchCase(s, true); });
  Register("search-nearest/100000", 20, [](benchmark::State& s) { SearchCase(s, false); });
  Register("lot-at-position/100000", kPlaces, LotAtPositionCase, benchmark::kMicrosecond);
  Register("pick-point/100000", kPlaces, PickPointCase, benchmark::kMicrosecond);
  Register("points-in-area/100000", 20, PointsInAreaCase, benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Our option first, taken out before Google Benchmark reads the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--reps=", 7) == 0) {
      Reps() = std::max(1, std::atoi(argv[i] + 7));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmain::TRunOptions run;
  run.Register = RegisterAll;
  return benchmain::RunBenchmarks(argc, argv, run);
}
