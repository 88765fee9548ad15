// The marker text search over a large tree, against a plain loop that
// upper-cases and compares the same texts.
//
// The tree, built once per process before anything is timed: one catalogue
// with 20 text layers of one sublayer of 50,000 texts each, 1,000,000 texts
// in all: parcel numbers ("734", "1288/5") and, one text in ten, a street
// name in lower case with Polish letters ("ul. Łódzka 17"). Searched is
// "12" with "Jako fragment", as the marker's command runs it (a cancel
// window waiting to appear after 2 s, every text upper-cased and tested,
// every match a point in the marker).
//
// Timed:
//   - BM_TextSearchMarker: the search (TTextSearchS over the view's tree);
//   - BM_TextSearchPlain: the yardstick, the same texts in a vector of
//     pointers, each text upper-cased with the same conversion and tested
//     the same way, each match's start point kept in a vector.
// Both check the count of matches against the one counted while the tree
// was built and fail otherwise. Target: the search under twice the plain
// loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/fixture.h"
#include "common/texttree.h"
#include "common/viewenv.h"
#include "foundation/settings/settings.h"
#include "foundation/threads/cancel.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/messages.h"
#include "view/markers/textsearch.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

namespace {

constexpr int kLayers = 20;
constexpr int kPerSublayer = 50'000;
constexpr int kTexts = kLayers * kPerSublayer;
constexpr char kPattern[] = "12";

// Keeps the marker's points as the view markers do.
class PointList : public TViewMarkerI {
 public:
  void Clear() override { points.clear(); }
  void AddPoint(double X, double Y) override { points.push_back(TRealPoint{X, Y}); }
  std::vector<TRealPoint> points;
};

class TextTree {
  BenchViewEnvironment environment_;

 public:
  TextTree() : environment_("tolvika_bench_textsearch") {
    view = std::make_unique<TTvView>();
    Build();
  }
  ~TextTree() {
    view.reset();
  }

  std::unique_ptr<TTvView> view;
  std::vector<const TEGraphObj*> texts;  // in the order of the tree
  std::size_t matches = 0;               // counted while building

 private:
  void Build() {
    std::mt19937_64 rng(20261213);
    std::uniform_int_distribution<int> number(1, 2000), part(0, 12);
    const std::string pattern = platform::UpperCase(kPattern);
    texts.reserve(kTexts);
    BuildTextLayers(
        *view, "Katalog", kLayers, kPerSublayer, 10000, false, rng,
        [&](int, int I) {
          const int p = part(rng);
          std::string text;
          if (I % 10 == 0) {
            text = "ul. Łódzka ";
            text += std::to_string(number(rng) % 200);
          } else {
            text = std::to_string(number(rng));
            if (p > 6) {
              text += '/';
              text += std::to_string(p);
            }
          }
          return text;
        },
        [&](const TEGraphObj* Obj, const std::string& Text) {
          texts.push_back(Obj);
          if (platform::UpperCase(Text).find(pattern) != std::string::npos) ++matches;
        });
  }
};

TextTree& Tree() {
  return benchmain::Fixture<TextTree>();
}

double Seconds(benchmark::State& State, std::chrono::steady_clock::time_point T0) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  State.SetIterationTime(s);
  return s;
}

void BM_TextSearchMarker(benchmark::State& State) {
  TextTree& tree = Tree();
  PointList marker;
  marker.points.reserve(tree.matches);
  for (auto _ : State) {
    marker.Clear();
    const auto t0 = std::chrono::steady_clock::now();
    {
      TTextSearchS search(kPattern, true, &marker);
      TCancel cancel(2000, "Wyszukiwanie tekstu");
      search.Cancel = &cancel;
      RunTextSearch(*tree.view, nullptr, search);
      search.Cancel = nullptr;
    }
    Seconds(State, t0);
    if (marker.points.size() != tree.matches) {
      State.SkipWithError("the search found another count of texts");
      break;
    }
  }
  State.counters["matches"] = static_cast<double>(marker.points.size());
  State.counters["texts"] = kTexts;
}
BENCHMARK(BM_TextSearchMarker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextSearchPlain(benchmark::State& State) {
  TextTree& tree = Tree();
  std::vector<TRealPoint> points;
  points.reserve(tree.matches);
  for (auto _ : State) {
    points.clear();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string pattern = platform::UpperCase(kPattern);
    for (const TEGraphObj* obj : tree.texts) {
      const std::string text = platform::UpperCase(obj->GetText());
      if (!text.empty() && (text == pattern || text.find(pattern) != std::string::npos))
        points.push_back(obj->GetStartPoint());
    }
    benchmark::DoNotOptimize(points.data());
    Seconds(State, t0);
    if (points.size() != tree.matches) {
      State.SkipWithError("the loop found another count of texts");
      break;
    }
  }
  State.counters["matches"] = static_cast<double>(points.size());
  State.counters["texts"] = kTexts;
}
BENCHMARK(BM_TextSearchPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
