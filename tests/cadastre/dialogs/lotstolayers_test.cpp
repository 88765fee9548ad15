#include "cadastre/dialogs/lotstolayers.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/dialogs/pointsymbols.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/layer_view.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/config/config.h"

// The dump of parcels to layers: the tree of the view's layers, the choose
// buttons taking only a sublayer of the right kind, "Obcinanie połączeń"
// with and without the six point symbols, the point symbol dialog from it,
// the flags, help, and the keyboard.

namespace {

using namespace platform;

class LotsToLayersTest : public ::testing::Test {
protected:
  void SetUp() override { SetAllSymbols(); }
  void TearDown() override { ReleaseSymbolManager(); }

  std::unique_ptr<TLotsToLayersWnd> Window() { return MakeForm<TLotsToLayersWnd>(*v.view, settings, &mainSettings); }
  void SetAllSymbols() {
    for (TSymbolRef TConfig::*setting : kPointSymbolSettings) settings.*setting = TSymbolRef{&symbol, "GRO"};
  }
  void Select(TLotsToLayersWnd& w, TWarstwaOgolna* Node) {
    w.WarstwyTree->SetSelected(Node != nullptr ? Node->GetTreeNode() : nullptr);
  }

  LayerViewEnvironment env;
  TestLayerView v;
  TSymbol symbol;
  TConfig settings;
  TConfig mainSettings;
};

// The tree shows the view's layers; the flags start as the caller expects
// them, "Obcinanie połączeń" disabled; the labels of the two boxes with a
// label of their own toggle them.
TEST_F(LotsToLayersTest, ItShowsTheLayersAndStartsWithTheDefaultFlags) {
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Zrzut zaznaczonych działek na warstwy");
  ASSERT_EQ(w->WarstwyTree->TopCount(), 1);
  EXPECT_EQ(w->WarstwyTree->TopItems(0)->Text(), "K");
  EXPECT_EQ(&v.text0->GetTreeNode()->TreeView(), w->WarstwyTree);
  struct Flag {
    TCheckBox* box;
    bool checked, enabled;
  } flags[] = {
      {w->CutLotNumbers, false, true},      {w->CutPointNumbers, false, true}, {w->CutLandLotNumbers, false, true},
      {w->MoveAllConnections, true, true},  {w->ChangePointsCoord, true, true}, {w->CutConnections, false, false},
      {w->DefLineType, false, true},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.box->Name());
    EXPECT_EQ(f.box->Checked(), f.checked);
    EXPECT_EQ(f.box->Enabled(), f.enabled);
  }
  EXPECT_EQ(w->MoveAllConnectionsLabel->Caption(), "Przenieś &fikcyjne połączenia dla działek wewnętrznych");
  EXPECT_EQ(w->ChangePointsCoordLabel->Caption(), "&Jako współrzędne numerów punktów traktuj współrzędne punktów");
  w->MoveAllConnectionsLabel->Click();
  EXPECT_FALSE(w->MoveAllConnections->Checked());
  w->ChangePointsCoordLabel->Click();
  EXPECT_FALSE(w->ChangePointsCoord->Checked());
  w->ChangePointsCoordLabel->Click();
  EXPECT_TRUE(w->ChangePointsCoord->Checked());
  for (TPanel* panel : {w->LotsNumberLayer, w->PointsNumberLayer, w->ConnectionsLayer, w->PointsLayer})
    EXPECT_EQ(panel->Caption(), "") << panel->Name();
  EXPECT_EQ(w->LotNumbersSub, nullptr);
  EXPECT_EQ(w->ConnectionsSub, nullptr);
}

// Each choose button takes the selected node only when it is a sublayer of
// its kind (text; lines for the connections): a line sublayer for parcel
// numbers, a text sublayer for the connections, a layer, a catalogue or no
// selection change nothing, the choice before included.
TEST_F(LotsToLayersTest, AChooseButtonIgnoresASelectionOfTheWrongKind) {
  auto w = Window();
  struct Case {
    const char* name;
    int target;
    TWarstwaOgolna* node;
    bool taken;
  } cases[] = {
      {"a line sublayer for parcel numbers", TLotsToLayersWnd::kLotNumbers, v.line0, false},
      {"a text sublayer for parcel numbers", TLotsToLayersWnd::kLotNumbers, v.text0, true},
      {"then a layer for parcel numbers", TLotsToLayersWnd::kLotNumbers, v.texts, false},
      {"then nothing for parcel numbers", TLotsToLayersWnd::kLotNumbers, nullptr, false},
      {"a line sublayer for point numbers", TLotsToLayersWnd::kPointNumbers, v.line1, false},
      {"a text sublayer for point numbers", TLotsToLayersWnd::kPointNumbers, v.text0, true},
      {"a text sublayer for connections", TLotsToLayersWnd::kConnections, v.text0, false},
      {"a catalogue for connections", TLotsToLayersWnd::kConnections, v.catalogue, false},
      {"a line sublayer for connections", TLotsToLayersWnd::kConnections, v.line1, true},
      {"a line sublayer for point symbols", TLotsToLayersWnd::kPointSymbols, v.line0, false},
      {"a text sublayer for point symbols", TLotsToLayersWnd::kPointSymbols, v.text0, true},
  };
  TButton* buttons[] = {w->LotsNumberButton, w->PointsNumberButton, w->ConnectionsButton, w->PointsButton};
  TPanel* panels[] = {w->LotsNumberLayer, w->PointsNumberLayer, w->ConnectionsLayer, w->PointsLayer};
  auto chosen = [&](int target) -> TWarstwaOgolna* {
    switch (target) {
      case TLotsToLayersWnd::kLotNumbers: return w->LotNumbersSub;
      case TLotsToLayersWnd::kPointNumbers: return w->PointNumbersSub;
      case TLotsToLayersWnd::kConnections: return w->ConnectionsSub;
      default: return w->PointSymbolsSub;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWarstwaOgolna* before = chosen(c.target);
    const std::string shown = panels[c.target]->Caption();
    Select(*w, c.node);
    buttons[c.target]->Click();
    if (c.taken) {
      EXPECT_EQ(chosen(c.target), c.node);
      EXPECT_EQ(panels[c.target]->Caption(), c.node->Owner->Name + " \\ " + c.node->Name);
    } else {
      EXPECT_EQ(chosen(c.target), before);
      EXPECT_EQ(panels[c.target]->Caption(), shown);
    }
  }
  EXPECT_EQ(w->LotsNumberLayer->Caption(), "T \\  0");
  EXPECT_EQ(w->ConnectionsLayer->Caption(), "L \\  1");
}

// "Obcinanie połączeń" can be ticked only with a point-symbol sublayer and
// all six symbols set; with one symbol missing it stays disabled and
// unticked. The point symbol dialog run from the window that sets the
// missing one enables it; cancelled, it changes nothing.
TEST_F(LotsToLayersTest, CuttingConnectionsNeedsThePointSymbolSublayerAndAllSixSymbols) {
  SetLibraryErrorBox([](const std::string&) {});
  ReleaseSymbolManager();
  SymbolManager().AddSymbol("OSN3", std::make_unique<TSymbol>());
  for (const int missing : {-1, 0, 4}) {
    SCOPED_TRACE(missing);
    SetAllSymbols();
    if (missing >= 0) settings.*kPointSymbolSettings[static_cast<std::size_t>(missing)] = TSymbolRef{};
    auto w = Window();
    // Not before the sublayer is chosen, nor for a sublayer of another kind.
    Select(*w, v.line0);
    w->PointsButton->Click();
    EXPECT_FALSE(w->CutConnections->Enabled());
    Select(*w, v.text0);
    w->PointsButton->Click();
    EXPECT_EQ(w->CutConnections->Enabled(), missing < 0);
    EXPECT_FALSE(w->CutConnections->Checked());
    if (missing < 0) {
      // Ticked, it stays so while a wrong kind of sublayer is ignored.
      w->CutConnections->Click();
      Select(*w, v.line1);
      w->PointsButton->Click();
      EXPECT_TRUE(w->CutConnections->Enabled());
      EXPECT_TRUE(w->CutConnections->Checked());
      continue;
    }

    TScriptedResponder responder(Fail);
    responder.AnswerCancel();
    w->SymbolsButton->Click();
    EXPECT_FALSE(w->CutConnections->Enabled());
    EXPECT_FALSE(w->CutConnections->Checked());
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TConfigPointsSymbolWnd&>(form);
          TComboBox* lists[] = {d.Points, d.StabPoints, d.OsnowaI, d.OsnowaII, d.OsnowaIII, d.OsnowaIV};
          lists[missing]->UserSelect(0);
          d.OkButton->Click();
        },
        "Konfiguracja symboli punktów");
    w->SymbolsButton->Click();
    EXPECT_TRUE(w->CutConnections->Enabled());
    EXPECT_FALSE(w->CutConnections->Checked());
    const TSymbolRef& set = settings.*kPointSymbolSettings[static_cast<std::size_t>(missing)];
    EXPECT_EQ(set.Name, "OSN3");
    EXPECT_EQ(set.Symbol, SymbolManager().FindByName("OSN3"));
    EXPECT_EQ((mainSettings.*kPointSymbolSettings[static_cast<std::size_t>(missing)]).Symbol, set.Symbol);
    EXPECT_EQ(responder.Pending(), 0);
  }
  SetLibraryErrorBox(nullptr);
}

// Shown modally: the tree has the focus; Tab goes through the tree, the
// right column top to bottom (the disabled "Obcinanie połączeń" passed
// over) and the buttons; "Pomoc" asks for topic 3313; space on a
// choose button takes the selection; Enter from a check box confirms,
// Escape cancels. Every "&" letter is its own.
TEST_F(LotsToLayersTest, TheKeyboardGoesDownTheColumnsAndConfirms) {
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto w = Window();
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
    TScriptedResponder responder(Fail);
    std::string start;
    std::vector<std::string> order;
    responder.AnswerForm(
        [&](TForm& form) {
          auto& d = dynamic_cast<TLotsToLayersWnd&>(form);
          start = Focused(d);
          order = TabThrough(d, 15);
          Select(d, v.text0);
          d.PointsNumberButton->SetFocus();
          d.PointsNumberButton->SendKey(VK_SPACE);
          d.HelpButton->SetFocus();
          d.HelpButton->SendKey(VK_SPACE);
          d.DefLineType->SetFocus();
          d.DefLineType->SendKey(VK_SPACE);
          d.DefLineType->SendKey(ok ? VK_RETURN : VK_ESCAPE);
        },
        "Zrzut zaznaczonych działek na warstwy");
    EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_EQ(start, "WarstwyTree");
    EXPECT_EQ(order, (std::vector<std::string>{"LotsNumberButton", "PointsNumberButton", "ConnectionsButton",
                                               "PointsButton", "CutLotNumbers", "CutPointNumbers", "CutLandLotNumbers",
                                               "MoveAllConnections", "ChangePointsCoord", "DefLineType",
                                               "SymbolsButton", "HelpButton", "OkButton", "CancelButton",
                                               "WarstwyTree"}));
    EXPECT_EQ(w->PointNumbersSub, v.text0);
    EXPECT_TRUE(w->DefLineType->Checked());
  }
  EXPECT_EQ(topics, (std::vector<int>{3313, 3313}));
  SetHelpHandler(nullptr);
}

}  // namespace
