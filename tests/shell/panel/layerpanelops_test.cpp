#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/example_set_folder.h"
#include "common/layer_classes.h"
#include "common/example_panel.h"
#include "common/scratch_folder.h"
#include "controls/edits/kbedit.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfile.h"
#include "layers/store/layerquery.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "layers/tree/walkers.h"
#include "objects/infownd.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/files/registry.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "shell/panel/dateswnd.h"
#include "shell/panel/layerpanel.h"
#include "shell/panel/warclrq.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"
#include "view/core/viewwalkers.h"

// The layer panel's operations on whole layers, driven through the panel's
// handlers on a view whose sublayers record what is asked of them: the save
// question before loading and unloading, the state on a date, the default
// order in the registry, emptying layers, the statistics windows.

namespace {

using namespace platform;
using Log = std::vector<std::string>;

std::vector<std::string> InfoLines(TGrObjInfo& Info) {
  std::vector<std::string> lines;
  for (int i = 0; i < Info.Info().LineCount(); ++i) lines.push_back(Info.Info().Line(i));
  return lines;
}

class TestDocument : public TViewDocumentI {
 public:
  void SetDocumentCaption(const std::string&) override {}
};

// A sublayer without a file that records loads, unloads and saves.
class FakeSublayer : public TPodwarstwaLiniowa {
 public:
  FakeSublayer(int Number, Log& L, TRealCanvas* Canvas) : TPodwarstwaLiniowa(nullptr, nullptr, Number, Canvas), log_(L) {
    Name = "s" + std::to_string(Number);
  }
  void Load(TWarQuery* Filter, TCancel*) override {
    auto* date = dynamic_cast<TStanNaDzienQuery*>(Filter);
    log_.push_back("load " + Name + (date != nullptr ? " @" + std::to_string(date->Date) : ""));
  }
  void LoadInWindow(const TRealRect&, TCancel*) override { log_.push_back("window " + Name); }
  void Unload() override { log_.push_back("unload " + Name); }
  void Save() override {
    log_.push_back("save " + Name);
    ClearFlag(kNodeChanged);
  }

 private:
  Log& log_;
};

class LayerPanelOps : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetLibraryErrorBox([](const std::string&) {});  // no line-style library here
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 200;
    cfg.RozmiarY = 100;
    WarContCfg().UsuwajSelekcje = true;
    LayerPanelCarry() = TLayerPanelCarry{};
    responder_ = std::make_unique<TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });

    view_ = std::make_unique<TTvView>(&document_);
    TWindowDim& d = *view_->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = 100;
    d.Y2 = 200;
    d.SetDeviceSize(200, 100);
    view_->Root()->Name = "R";
    view_->LayerOrderRegistry = scratch_ / "rejestr";
    TDefRealCanvas* canvas = view_->GetCanvas();
    auto k = std::make_unique<TKatalogWarstw>(nullptr, "K", nullptr, "", "", canvas);
    TKatalogWarstw* catalogue = k.get();
    view_->Root()->AddChild(std::move(k));
    TMainWarstwaHeader header;
    header.Kind = 1;
    auto l = std::make_unique<TWarstwa>(nullptr, nullptr, header, "L", canvas);
    layer_ = l.get();
    catalogue->AddChild(std::move(l));
    for (int n = 1; n <= 2; ++n) {
      auto s = std::make_unique<FakeSublayer>(n, log_, canvas);
      sub_[n] = s.get();
      layer_->AddChild(std::move(s));
    }
    panel_ = std::make_unique<TWarstwyControl>();
    LayerTreeHost().Panel = panel_.get();
    panel_->SetView(view_.get());
    panel_->ImmRedraw->SetChecked(false);  // no redraw threads in these tests
  }
  void TearDown() override {
    panel_.reset();
    view_->WaitForRedraw(true);
    view_.reset();
    PumpPostedMessages();
    LayerTreeHost().Panel = nullptr;
    responder_.reset();
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
    FreeGlobalnaKonfiguracja();
  }

  void Select(TWarstwaOgolna* Node) { panel_->WarstwyTree->SetSelected(Node->GetTreeNode()); }
  void Tick(TWarstwaOgolna* Node) {
    Node->NodeState.SetTicked(true);
    panel_->RecomputeTickedMask();
  }
  bool Ticked(TWarstwaOgolna* Node) const { return Node->GetStateBit0(); }

  ScratchFolder scratch_;
  TestDocument document_;
  std::unique_ptr<TScriptedResponder> responder_;
  std::unique_ptr<TTvView> view_;
  std::unique_ptr<TWarstwyControl> panel_;
  TWarstwa* layer_ = nullptr;
  FakeSublayer* sub_[3] = {};
  Log log_;
};

// Before loading and unloading, a changed layer among the chosen ones is
// saved on OK or Yes (the same ticked layers, whose ticks go only after
// the load or unload), left on No, and Cancel ends the operation.
TEST_F(LayerPanelOps, SaveQuestionBeforeLoadAndUnload) {
  const struct {
    bool loading;
    int answer;
    Log expected;
  } cases[] = {
      {true, IDOK, {"save s1", "save s2", "load s1", "load s2"}},
      {true, IDCANCEL, {}},
      {false, IDYES, {"save s1", "save s2", "unload s1", "unload s2"}},
      {false, IDNO, {"unload s1", "unload s2"}},
      {false, IDCANCEL, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.loading) + " " + std::to_string(c.answer));
    log_.clear();
    sub_[1]->SetFlag(kNodeChanged);
    Tick(sub_[1]);
    Tick(sub_[2]);
    ASSERT_TRUE(panel_->Ticked());
    responder_->AnswerMessageBox(c.answer);
    if (c.loading) panel_->LoadAllClick();
    else panel_->UnloadClick();
    ASSERT_FALSE(responder_->Shown().empty());
    EXPECT_EQ(responder_->Shown().back().caption, "Potwierdz");
    EXPECT_EQ(responder_->Shown().back().text,
              c.loading ? "Warstwy, które zostaną doczytane, zostały zmienione. Zapisać przed doczytaniem?"
                        : "Warstwy, które zostaną usunięte z pamięci zostały zmienione. Zapisać?");
    EXPECT_EQ(log_, c.expected);
    const bool ran = !c.expected.empty();
    EXPECT_EQ(Ticked(sub_[1]), !ran);
    EXPECT_EQ(panel_->Ticked(), !ran);
    sub_[1]->ClearFlag(kNodeChanged);
    for (int n = 1; n <= 2; ++n) sub_[n]->NodeState.SetTicked(false);
    panel_->RecomputeTickedMask();
  }
  // Nothing changed: no question.
  log_.clear();
  Select(sub_[2]);
  panel_->LoadAllClick();
  EXPECT_EQ(log_, (Log{"load s2"}));
  EXPECT_EQ(responder_->Pending(), 0);
}

// In the state-on-a-date mode with an empty data extent, loading by the
// data extent loads the whole state at the date, not a rectangle; the date
// is chosen in the date dialog by "Stan na dzień", whose hint then shows it.
TEST_F(LayerPanelOps, StateOnADateWithAnEmptyExtent) {
  TDateTimeRec r;
  r.Year = 2003;
  r.Month = 12;
  r.Day = 31;
  TPackedDateTime date = 0;
  PackDateTime(date, r);
  responder_->AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TDatesWindow&>(form);
        d.SetDateTime(date);
        d.BitBtn1->Click();
      },
      "Podaj datę");
  panel_->ArchiwumClick();
  ASSERT_TRUE(panel_->StateOnDate());
  EXPECT_EQ(panel_->Date(), date);
  EXPECT_EQ(panel_->ArchiwumSB->Hint(), "Stan na dzień: 2003.12.31");

  TRealRect extent{1, 1, 1, 1};
  view_->GetDataExtent(extent);
  ASSERT_EQ(extent, TRealRect{});
  Select(sub_[1]);
  panel_->LoadExtentClick();
  Tick(sub_[2]);
  panel_->LoadExtentClick();
  EXPECT_EQ(log_, (Log{"load s1 @" + std::to_string(date), "load s2 @" + std::to_string(date)}));

  panel_->ArchiwumClick();
  EXPECT_FALSE(panel_->StateOnDate());
  EXPECT_EQ(panel_->ArchiwumSB->Hint(), "Stan na dzień");
  EXPECT_EQ(responder_->Pending(), 0);
}

// Restoring the default order deletes the stored order of this base, with
// its subkeys, and leaves another base's alone.
TEST_F(LayerPanelOps, DefaultOrderForgetsThisBaseOnly) {
  const std::string base = std::string(kLayerOrderKey) + "\\R";
  const std::string other = std::string(kLayerOrderKey) + "\\Inna";
  {
    TRegistry reg(view_->LayerOrderRegistry);
    ASSERT_TRUE(reg.OpenKey(base + "\\K", true));
    reg.WriteInteger(kLayerOrderValue, 3);
    ASSERT_TRUE(reg.OpenKey(other + "\\K", true));
    reg.WriteInteger(kLayerOrderValue, 4);
  }
  Select(sub_[2]);
  panel_->DefaultOrderClick();
  TRegistry reg(view_->LayerOrderRegistry);
  EXPECT_FALSE(reg.KeyExists(base));
  EXPECT_TRUE(reg.KeyExists(other + "\\K"));
  EXPECT_EQ(panel_->SelectedNode(), sub_[2]);
}

// "Usuń zawartość warstw": the question first; the window lists the
// chosen layers while the ticks stay; without "Tworzyć kopię" one more
// question comes before anything is emptied.
TEST_F(LayerPanelOps, ClearLayersAsksTwiceWithoutACopy) {
  Tick(layer_);
  responder_->AnswerMessageBox(IDNO);
  panel_->ClearLayersClick();
  EXPECT_EQ(responder_->Shown().back().text, "Usunąć zawartość zaznaczonych warstw?");
  EXPECT_EQ(responder_->Shown().back().caption, "Potwierdź");

  std::vector<std::string> listed;
  bool tickedWhileListed = false;
  responder_->AnswerMessageBox(IDYES);
  responder_->AnswerForm(
      [&](TForm& form) {
        auto& w = dynamic_cast<TClearWarstwaQ&>(form);
        listed = w.WarstwyList->Items().ToVector();
        tickedWhileListed = Ticked(layer_);
        w.BitBtn1->Click();
      },
      "Zerowanie warstw");
  responder_->AnswerMessageBox(IDNO);
  panel_->ClearLayersClick();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].find("L"), std::string::npos);
  EXPECT_TRUE(tickedWhileListed);
  EXPECT_EQ(responder_->Shown().back().text, "Kopia nie zostanie utworzona. Kontynuować?");
  EXPECT_TRUE(Ticked(layer_));
  EXPECT_EQ(responder_->Pending(), 0);
}

// With "Tworzyć kopię" the folder of the name chosen in the save dialog
// becomes the backup folder; cancelling that dialog keeps the window open.
TEST_F(LayerPanelOps, ClearWindowAsksForTheBackupFolder) {
  auto window = MakeForm<TClearWarstwaQ>();
  bool stayed = false;
  responder_->AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TClearWarstwaQ&>(form);
    w.Backup->SetChecked(true);
    w.BitBtn1->Click();
    stayed = w.ModalResult() == mrNone;
  });
  responder_->AnswerCancel();
  responder_->AnswerForm([](TForm& form) { dynamic_cast<TClearWarstwaQ&>(form).BitBtn1->Click(); });
  responder_->AnswerFileName(scratch_ / "kopie/*.*");
  EXPECT_EQ(window->ShowModal(), mrOk);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(window->BackupDir(), scratch_ / "kopie");
}

// The statistics of loaded objects show in the object-information window,
// titled with the node's name.
TEST_F(LayerPanelOps, StatisticsOfLoadedObjects) {
  sub_[1]->AddObject(new TLinia({0, 0}, {3, 4}));
  Select(sub_[1]);
  std::vector<std::string> lines;
  responder_->AnswerForm(
      [&](TForm& form) {
        lines = InfoLines(dynamic_cast<TGrObjInfo&>(form));
        form.SetModalResult(mrOk);
      },
      "Informacja");
  panel_->StatLoadedClick();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("s1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Linia"), std::string::npos) << lines[1];

  EXPECT_EQ(responder_->Pending(), 0);
}

}  // namespace

namespace {

// "Usuń zaznaczenie na warstwach" leaves the ticks even with
// "UsuwajSelekcje"; saving, like the other operations, removes them.
TEST_F(LayerPanelOps, TicksAfterUnmarkingAndSaving) {
  Tick(sub_[2]);
  panel_->UnmarkElementsClick();
  EXPECT_TRUE(Ticked(sub_[2]));
  EXPECT_TRUE(panel_->Ticked());
  panel_->SaveClick();
  EXPECT_EQ(log_, (Log{"save s2"}));
  EXPECT_FALSE(Ticked(sub_[2]));
  EXPECT_FALSE(panel_->Ticked());
}

// Unloading while the map is being redrawn stops that redraw and starts
// one full redraw afterwards.
TEST_F(LayerPanelOps, UnloadDuringARedrawRedrawsFully) {
  panel_->ImmRedraw->SetChecked(true);
  view_->WaitForRedraw(false);
  Select(sub_[1]);
  view_->StartRedraw();
  const int before = view_->FullRedraws();
  panel_->UnloadClick();
  EXPECT_EQ(view_->FullRedraws(), before + 1);
  EXPECT_FALSE(panel_->RedrawPending());
  view_->WaitForRedraw(false);
  EXPECT_EQ(log_, (Log{"unload s1"}));
}

}  // namespace

namespace {

// "Statystyka wszystkich elementów" over the example set: the statistics of
// the layers' files, not of what is loaded, show in "Informacja" titled
// with the node's name, with a "Linia" row, whether or not anything is
// loaded.
class LayerPanelFileStatistics : public ExampleSetPanelTest {
 protected:
  std::vector<std::string> Statistics() {
    std::vector<std::string> lines;
    responder_->AnswerForm(
        [&](TForm& form) {
          lines = InfoLines(dynamic_cast<TGrObjInfo&>(form));
          form.SetModalResult(mrOk);
        },
        "Informacja");
    panel_->StatAllClick();
    EXPECT_EQ(responder_->Pending(), 0);
    return lines;
  }
  static bool HasRow(const std::vector<std::string>& Lines, const std::string& Name) {
    for (const std::string& line : Lines)
      if (line.find(Name) != std::string::npos) return true;
    return false;
  }
};

TEST_F(LayerPanelFileStatistics, RootOfTheSetWithAndWithoutLoadedLayers) {
  panel_->WarstwyTree->SetSelected(view_->Root()->GetTreeNode());
  view_->Root()->Unload();
  const std::vector<std::string> unloaded = Statistics();
  ASSERT_GE(unloaded.size(), 2u);
  EXPECT_NE(unloaded[0].find(view_->Root()->Name), std::string::npos) << unloaded[0];
  EXPECT_TRUE(HasRow(unloaded, "Linia"));

  view_->Root()->Load(nullptr, nullptr);
  EXPECT_EQ(Statistics(), unloaded);
}

}  // namespace

namespace {

// "Lista warstw": the chosen node's description goes into the file the
// save dialog names, which then opens in the text editor.
TEST_F(LayerPanelOps, ListOfLayersOpensInTheTextEditor) {
  const std::string file = scratch_ / "warstwy.txt";
  Select(layer_);
  responder_->AnswerDialog([&](TCommonDialog& Dialog) {
    dynamic_cast<TSaveDialog&>(Dialog).SetFileName(file);
    return true;
  });
  bool shown = false;
  responder_->AnswerForm([&](TForm& Form) {
    auto& editor = dynamic_cast<TkbeditForm&>(Form);
    EXPECT_EQ(editor.Caption(), "warstwy.txt");
    EXPECT_NE(editor.Edit1->Text().find('L'), std::string::npos);
    shown = true;
    editor.Cancel();
  });
  panel_->ListLayersClick();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
