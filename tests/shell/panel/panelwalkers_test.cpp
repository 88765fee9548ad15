#include "shell/panel/panelwalkers.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerfile.h"
#include "layers/store/layerquery.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"

// The layer panel's walkers over ticked layers: which nodes they load,
// unload or describe, which redraws they report and when, and the ticks
// they leave.

namespace {

using Log = std::vector<std::string>;

// A sublayer without a file that records what is asked of it.
class WalkerSublayer : public TPodwarstwaLiniowa {
 public:
  WalkerSublayer(int Number, Log& L) : TPodwarstwaLiniowa(nullptr, nullptr, Number, nullptr), log_(L) {}
  void Load(TWarQuery* Filter, TCancel*) override {
    auto* date = dynamic_cast<TStanNaDzienQuery*>(Filter);
    log_.push_back("load " + std::to_string(Number) + (date != nullptr ? " @" + std::to_string(date->Date) : ""));
  }
  void LoadInWindow(const TRealRect& R, TCancel*) override {
    log_.push_back("window " + std::to_string(Number) + " " + std::to_string(static_cast<int>(R.Right)));
  }
  void Unload() override { log_.push_back("unload " + std::to_string(Number)); }
  void Describe(std::string& Out, std::uint8_t) override { Out += "podwarstwa " + std::to_string(Number) + "\n"; }

 private:
  Log& log_;
};

class FakePanel : public TLayerPanelI {
 public:
  Log& log;
  explicit FakePanel(Log& L) : log(L) {}
  void NodeChanged(TWarstwaOgolna* Node, bool ThisNodeOnly) override {
    log.push_back(std::string(ThisNodeOnly ? "redraw " : "redraw all ") + Node->Name);
  }
};

// Mapa { L { 0, 1, 2, 3 (fakes 1 to 3) }, M { 0, 1 (fake) } }
class PanelWalkers : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsMessageBox([](const std::string&, const std::string&) {});
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    root = std::make_unique<TBazaWarstw>("Mapa");
    L = AddLayer("L", 3);
    M = AddLayer("M", 1);
  }
  void TearDown() override {
    root.reset();
    FreeGlobalnaKonfiguracja();
    SetSettingsMessageBox(nullptr);
  }
  TWarstwa* AddLayer(const std::string& Name, int Fakes) {
    TMainWarstwaHeader header;
    header.Kind = 1;
    auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, header, Name, nullptr);
    for (int n = 1; n <= Fakes; ++n) {
      auto sub = std::make_unique<WalkerSublayer>(n, log);
      sub->Name = std::to_string(n);
      layer->AddChild(std::move(sub));
    }
    TWarstwa* raw = layer.get();
    root->AddChild(std::move(layer));
    return raw;
  }
  TWarstwaOgolna* Sub(TWarstwa* Layer, int N) { return Layer->GetItem(N); }
  bool AnyTicked() {
    for (TWarstwa* layer : {L, M})
      for (int i = 0; i < layer->GetCount(); ++i)
        if (layer->GetItem(i)->GetStateBit0()) return true;
    return false;
  }

  ScratchFolder scratch_;
  Log log;
  FakePanel panel{log};
  std::unique_ptr<TBazaWarstw> root;
  TWarstwa* L = nullptr;
  TWarstwa* M = nullptr;
};

// Three ticked sublayers of one layer: the first is redrawn through its
// layer after the layer's walk, each further one at once; a ticked sublayer
// of another layer is again put off to its own layer.
TEST_F(PanelWalkers, LoadingQueuesTheFirstSublayerThroughItsLayer) {
  const struct {
    const char* what;
    std::function<std::unique_ptr<TLoadSelectedAll>(TLayerPanelI*)> make;
    Log expected;
  } cases[] = {
      {"all", [](TLayerPanelI* p) { return std::make_unique<TLoadSelectedAll>(p); },
       {"load 1", "load 2", "redraw 2", "load 3", "redraw 3", "redraw L", "load 1", "redraw M"}},
      {"rectangle",
       [](TLayerPanelI* p) { return std::make_unique<TLoadSelectedRect>(p, TRealRect{0, 0, 50, 50}); },
       {"window 1 50", "window 2 50", "redraw 2", "window 3 50", "redraw 3", "redraw L", "window 1 50",
        "redraw M"}},
      {"state on a date",
       [](TLayerPanelI* p) {
         return std::make_unique<TLoadSelectedQuery>(p, std::make_unique<TStanNaDzienQuery>(77u));
       },
       {"load 1 @77", "load 2 @77", "redraw 2", "load 3 @77", "redraw 3", "redraw L", "load 1 @77",
        "redraw M"}},
  };
  for (bool untick : {false, true}) {
    for (const auto& c : cases) {
      WarContCfg().UsuwajSelekcje = untick;
      log.clear();
      for (int n = 1; n <= 3; ++n) Sub(L, n)->NodeState.SetTicked(true);
      Sub(M, 1)->NodeState.SetTicked(true);
      auto walk = c.make(&panel);
      walk->Execute(*root);
      EXPECT_EQ(log, c.expected) << c.what;
      EXPECT_EQ(AnyTicked(), !untick) << c.what;
      for (TWarstwa* layer : {L, M})
        for (int i = 0; i < layer->GetCount(); ++i) layer->GetItem(i)->NodeState.SetTicked(false);
    }
  }
}

// A ticked group is loaded whole and reported at once; nothing below it is
// walked.
TEST_F(PanelWalkers, TickedGroupLoadedWhole) {
  class FakeGroup : public TGrupaWarstw {
   public:
    FakeGroup(Log& L) : TGrupaWarstw("G"), log_(L) {}
    void Load(TWarQuery*, TCancel*) override { log_.push_back("load G"); }

   private:
    Log& log_;
  };
  auto group = std::make_unique<FakeGroup>(log);
  auto sub = std::make_unique<WalkerSublayer>(9, log);
  TWarstwaOgolna* inner = sub.get();
  group->AddChild(std::move(sub));
  TWarstwaOgolna* g = group.get();
  root->AddChild(std::move(group));
  WarContCfg().UsuwajSelekcje = true;
  g->NodeState.SetTicked(true);
  inner->NodeState.SetTicked(true);
  TLoadSelectedAll walk(&panel);
  walk.Execute(*root);
  EXPECT_EQ(log, (Log{"load G", "redraw G"}));
  EXPECT_FALSE(g->GetStateBit0());
  EXPECT_TRUE(inner->GetStateBit0());  // not reached
}

// Unloading reports each ticked node for a full redraw.
TEST_F(PanelWalkers, UnloadReportsEachTickedNode) {
  WarContCfg().UsuwajSelekcje = true;
  Sub(L, 2)->NodeState.SetTicked(true);
  Sub(M, 1)->NodeState.SetTicked(true);
  TUsunSelected walk(&panel);
  walk.Execute(*root);
  EXPECT_EQ(log, (Log{"unload 2", "redraw all 2", "unload 1", "redraw all 1"}));
  EXPECT_FALSE(AnyTicked());
}

// The descriptions of the ticked nodes land in the file; a file that
// cannot be made is an error before anything is walked.
TEST_F(PanelWalkers, ListOfLayersInItsFile) {
  WarContCfg().UsuwajSelekcje = false;
  Sub(L, 3)->NodeState.SetTicked(true);
  Sub(M, 1)->NodeState.SetTicked(true);
  const std::string file = scratch_ / "lista.txt";
  {
    std::ofstream old(file);
    old << "stara treść, dłuższa niż nowa ................................................\n";
  }
  {
    TPrintParams walk(file);
    walk.Execute(*root);
    walk.Close();
  }
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "podwarstwa 3\npodwarstwa 1\n");
  EXPECT_TRUE(log.empty());
  EXPECT_THROW(TPrintParams(scratch_ / "brak/lista.txt"), EInOutError);
}

}  // namespace
