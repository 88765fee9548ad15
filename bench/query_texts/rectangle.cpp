// A rectangle pick of many layer texts into the texts' query builder,
// against collecting the same texts in a plain vector and sorting them and
// removing the duplicates once, with the same comparison.
//
// The tree, built once per process before anything is timed: one catalogue
// with 10 text layers of 10,000 texts each, 100,000 texts in all, in a
// shuffled order: 90,000 different texts (street names with Polish letters
// and numbers, parcel numbers) and 10,000 more, each equal to one of them
// but for letter case. The builder keeps 90,000 items.
//
// Timed, like for like in pairs:
//   - BM_RectangleBuilder: the builder's pick of a rectangle over the whole
//     map (the view's search of the texts in the rectangle, every text
//     added to the builder's ordered items, each once);
//   - BM_RectanglePlain: the yardstick, the same search into a vector, then
//     every text's key made, the vector sorted stably by the same
//     comparison and the duplicates removed;
//   - BM_ItemsAdd and BM_ItemsPlain: the same two without the view's search,
//     from the texts already collected.
// Each checks the count kept against the one counted while the tree was
// built, and the builder's order against the plain way's, and fails
// otherwise. Target: the builder under twice the plain way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/fixture.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/geometry/clip.h"
#include "common/texttree.h"
#include "common/viewenv.h"
#include "foundation/settings/settings.h"
#include "interfaces/builders.h"
#include "interfaces/processes.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

constexpr int kLayers = 10;
constexpr int kPerSublayer = 10'000;
constexpr int kTexts = kLayers * kPerSublayer;
constexpr int kCaseCopies = kTexts / 10;
constexpr double kExtent = 10000;

// The builder's host: the view and two buttons; no bases, no interfaces.
class BenchHost : public TInterfaceAskHostI {
 public:
  explicit BenchHost(TTvView& View) : view_(View) {
    owner_ = platform::MakeForm<platform::TForm>();
    inter_ = owner_->Create<TToolbarButton>(owner_.get(), "Inter");
    finish_ = owner_->Create<TToolbarButton>(owner_.get(), "InterFinish");
  }
  TTvView& View() override { return view_; }
  std::string InterfaceDataDir() override { return {}; }
  std::string InterfaceId() override { return {}; }
  TInterfaceLotsBaseI* MainLots() override { return nullptr; }
  std::vector<TInterfaceLotsBaseI*> ExtraLots() override { return {}; }
  std::vector<TInterfaceLotsBaseI*> ContourLots() override { return {}; }
  TToolbarButton& InterButton() override { return *inter_; }
  TToolbarButton& InterFinishButton() override { return *finish_; }
  const TInterfaceQDescr* ChosenQuery() override { return nullptr; }
  const TInterfInDescr* ChosenLibrary() override { return nullptr; }
  int ChosenIndex() override { return -1; }
  TProcesses& Processes() override { return processes_; }
  platform::TComponent& RunWindowOwner() override { return *owner_; }

 private:
  TTvView& view_;
  std::unique_ptr<platform::TForm> owner_;
  TToolbarButton* inter_ = nullptr;
  TToolbarButton* finish_ = nullptr;
  TProcesses processes_;
};

// The texts' builder collecting, as while Inter is down, without a sound.
class CollectingLayerAsk : public TInterfaceQLayerAsk {
 public:
  explicit CollectingLayerAsk(TInterfaceAskHostI& Host) : TInterfaceQLayerAsk(Host) { collecting_ = true; }

 protected:
  void Signal(bool) const override {}
};

class TextTree {
  BenchViewEnvironment environment_;

 public:
  TextTree() : environment_("tolvika_bench_query_texts") {
    view = std::make_unique<TTvView>();
    Build();
    host = std::make_unique<BenchHost>(*view);
  }
  ~TextTree() {
    host.reset();
    view.reset();
  }

  std::unique_ptr<TTvView> view;
  std::unique_ptr<BenchHost> host;
  std::vector<std::string> texts;  // in the order of the tree
  std::size_t distinct = 0;        // counted while building

 private:
  void Build() {
    static const char* const kStreets[] = {"ul. Łódzka", "ul. Źródlana", "Aleja Śląska", "ul. Ćwiczebna",
                                           "plac Żeromskiego", "ul. Ogrodowa", "ul. Ąkowa", "ul. Mała",
                                           "ul. Długa", "ul. Ęta"};
    std::mt19937_64 rng(20261213);
    std::vector<std::string> all;
    all.reserve(kTexts);
    for (int i = 0; all.size() < kTexts - kCaseCopies; ++i) {
      if (i % 3 == 0)
        all.push_back(std::string(kStreets[i % 10]) + " " + std::to_string(i));
      else
        all.push_back(std::to_string(i) + "/" + std::to_string(i % 17 + 1));
    }
    std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
    for (int i = 0; i < kCaseCopies; ++i) {
      const std::string& source = all[pick(rng)];
      all.push_back(i % 2 == 0 ? platform::UpperCase(source) : platform::LowerCase(source));
    }
    std::shuffle(all.begin(), all.end(), rng);
    std::set<std::string> folded;
    for (const std::string& text : all) folded.insert(platform::UpperCase(text));
    distinct = folded.size();

    texts.reserve(kTexts);
    std::size_t next = 0;
    BuildTextLayers(
        *view, "KATALOG", kLayers, kPerSublayer, kExtent, true, rng, [&](int, int) { return all[next++]; },
        [&](const TEGraphObj*, const std::string& Text) { texts.push_back(Text); });
  }
};

TextTree& Tree() {
  return benchmain::Fixture<TextTree>();
}

const TRectClip& WholeMap() {
  static const TRectClip clip(-1, -1, kExtent + 1, kExtent + 1);
  return clip;
}

// The plain way: keys made, sorted stably, duplicates (equal but for
// letter case) removed, the first kept.
std::vector<std::string> SortedOnce(const std::vector<std::string>& Texts) {
  std::vector<std::pair<TQueryItemKey, const std::string*>> keyed;
  keyed.reserve(Texts.size());
  for (const std::string& text : Texts) keyed.emplace_back(TQueryItemKey(text), &text);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& A, const auto& B) { return CompareQueryItemKeys(A.first, B.first) < 0; });
  auto end = std::unique(keyed.begin(), keyed.end(),
                         [](const auto& A, const auto& B) { return CompareQueryItemKeys(A.first, B.first) == 0; });
  std::vector<std::string> sorted;
  sorted.reserve(static_cast<std::size_t>(end - keyed.begin()));
  for (auto it = keyed.begin(); it != end; ++it) sorted.push_back(*it->second);
  return sorted;
}

double Seconds(benchmark::State& State, std::chrono::steady_clock::time_point T0) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  State.SetIterationTime(s);
  return s;
}

// The order both ways give, made once, untimed.
const std::vector<std::string>& Expected() {
  static const std::vector<std::string> expected = SortedOnce(Tree().texts);
  return expected;
}

bool Check(benchmark::State& State, const std::vector<std::string>& Kept) {
  TextTree& tree = Tree();
  if (Kept.size() != tree.distinct) {
    State.SkipWithError("another count of items was kept");
    return false;
  }
  if (Kept != Expected()) {
    State.SkipWithError("the items are in another order");
    return false;
  }
  State.counters["texts"] = kTexts;
  State.counters["items"] = static_cast<double>(Kept.size());
  return true;
}

void BM_RectangleBuilder(benchmark::State& State) {
  TextTree& tree = Tree();
  Expected();
  std::vector<std::string> kept;
  for (auto _ : State) {
    CollectingLayerAsk builder(*tree.host);
    const auto t0 = std::chrono::steady_clock::now();
    builder.AddItemsAt(TRealPoint{0, 0}, TRealPoint{0, 0}, &WholeMap());
    Seconds(State, t0);
    kept = builder.Items().Items();
  }
  Check(State, kept);
}
BENCHMARK(BM_RectangleBuilder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RectanglePlain(benchmark::State& State) {
  TextTree& tree = Tree();
  Expected();
  std::vector<std::string> kept;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> texts;
    tree.view->Search().CollectTextsInClip(WholeMap(), "", -1, texts);
    kept = SortedOnce(texts);
    Seconds(State, t0);
  }
  Check(State, kept);
}
BENCHMARK(BM_RectanglePlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ItemsAdd(benchmark::State& State) {
  TextTree& tree = Tree();
  Expected();
  std::vector<std::string> kept;
  for (auto _ : State) {
    TQueryItems items;
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& text : tree.texts) items.Add(text);
    Seconds(State, t0);
    kept = items.Items();
  }
  Check(State, kept);
}
BENCHMARK(BM_ItemsAdd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ItemsPlain(benchmark::State& State) {
  TextTree& tree = Tree();
  Expected();
  std::vector<std::string> kept;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    kept = SortedOnce(tree.texts);
    Seconds(State, t0);
  }
  Check(State, kept);
}
BENCHMARK(BM_ItemsPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
