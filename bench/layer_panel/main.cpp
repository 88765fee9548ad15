// The layer panel over a large layer tree: 250 line layers of 40 sublayers
// each (10,000 sublayers) in one catalogue of an in-memory view.
//
// - SetView: the panel shows the view (its tree filled from the layer
//   nodes); the panel is pointed away between the timed calls.
// - ShowSelected: the controls filled for a selected layer.
// - ColourWalk: a colour change in ticked mode with the root ticked, walked
//   over every node, without redraws ("Przerysuj natychmiast" off).
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/benchmain.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerfile.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "layers/tree/walkers.h"
#include "objects/layerobjects.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/panel/layerpanel.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

namespace {

constexpr int kLayers = 250;
constexpr int kSublayers = 40;

class Document : public TViewDocumentI {
 public:
  void SetDocumentCaption(const std::string&) override {}
};

struct Setup {
  Setup() {
    platform::EnsureApplication();
    const auto dir = std::filesystem::temp_directory_path() / "tolvika_bench_layer_panel";
    std::filesystem::create_directories(dir);
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>((dir / "tolvika.ini").string()));
    TvViewCfgCreate();
    RegisterLayerObjectClasses();
    SetLibraryErrorBox([](const std::string&) {});
    view = std::make_unique<TTvView>(&document);
    TDefRealCanvas* canvas = view->GetCanvas();
    view->Root()->Name = "Duży";
    auto k = std::make_unique<TKatalogWarstw>(nullptr, "Katalog", nullptr, "", "", canvas);
    catalogue = k.get();
    view->Root()->AddChild(std::move(k));
    TMainWarstwaHeader header;
    header.Kind = 1;
    for (int l = 0; l < kLayers; ++l) {
      auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, header, "W" + std::to_string(1000 + l), canvas);
      for (int s = 1; s < kSublayers; ++s)
        layer->AddChild(std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, s, canvas));
      if (l == kLayers / 2) middle = layer.get();
      catalogue->AddChild(std::move(layer));
    }
    panel = std::make_unique<TWarstwyControl>();
    LayerTreeHost().Panel = panel.get();
    panel->ImmRedraw->SetChecked(false);
  }
  ~Setup() {
    LayerTreeHost().Panel = nullptr;
    panel.reset();
    view.reset();
    SetLibraryErrorBox(nullptr);
    FreeGlobalnaKonfiguracja();
  }

  Document document;
  std::unique_ptr<TTvView> view;
  TKatalogWarstw* catalogue = nullptr;
  TWarstwa* middle = nullptr;
  std::unique_ptr<TWarstwyControl> panel;
};

Setup& Shared() {
  return benchmain::Fixture<Setup>();
}

void SetView(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    s.panel->SetView(s.view.get());
    state.PauseTiming();
    s.panel->SetView(nullptr);
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(kLayers * (kSublayers + 1) + 2);
}
BENCHMARK(SetView)->Unit(benchmark::kMillisecond);

void ShowSelected(benchmark::State& state) {
  Setup& s = Shared();
  s.panel->SetView(s.view.get());
  s.panel->WarstwyTree->SetSelected(s.middle->GetTreeNode());
  for (auto _ : state) s.panel->ShowSelected();
  s.panel->SetView(nullptr);
}
BENCHMARK(ShowSelected)->Unit(benchmark::kMillisecond);

void ColourWalk(benchmark::State& state) {
  Setup& s = Shared();
  s.panel->SetView(s.view.get());
  platform::TTreeNode* root = s.view->Root()->GetTreeNode();
  std::uint32_t colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!s.view->Root()->GetStateBit0()) s.panel->TickItem(root);
    colour = (colour + 0x010203) & 0xFFFFFF;
    state.ResumeTiming();
    s.panel->RunWalker(std::make_unique<TKolorUpdate>(true, colour, s.panel.get()));
  }
  if (s.view->FullRedraws() != 0 || s.view->QueuedRedraws() != 0) state.SkipWithError("the walk redrew");
  s.panel->SetView(nullptr);
}
BENCHMARK(ColourWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }
