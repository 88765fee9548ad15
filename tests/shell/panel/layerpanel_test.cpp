#include "shell/panel/layerpanel.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/layer_view.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layers/dialogs/sublayerdlg.h"
#include "layers/tree/externallayer.h"
#include "layers/tree/walkers.h"
#include "layerui/treeform.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/app/application.h"
#include "platform/paint/imagelist.h"

using platform::TTreeNode;

namespace {

class LayerPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    responder_ = std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
    TvViewCfg().KolorTla = 0x123456;
    LayerTreeHost().Background = &background_;
    LayerPanelCarry() = TLayerPanelCarry{};
    v_ = std::make_unique<TestLayerView>();
    panel_ = std::make_unique<TWarstwyControl>();
    LayerTreeHost().Panel = panel_.get();
    panel_->SetView(v_->view.get());
  }
  void TearDown() override {
    panel_.reset();
    v_.reset();
    LayerTreeHost().Panel = nullptr;
    LayerTreeHost().Background = nullptr;
    responder_.reset();
  }

  TTreeNode* Item(TWarstwaOgolna* Node) { return Node->GetTreeNode(); }
  void Select(TWarstwaOgolna* Node) { panel_->WarstwyTree->SetSelected(Item(Node)); }
  void Settle() { v_->view->WaitForRedraw(false); }

  LayerViewEnvironment env_;
  TViewBackground background_;
  std::unique_ptr<platform::TScriptedResponder> responder_;
  std::unique_ptr<TestLayerView> v_;
  std::unique_ptr<TWarstwyControl> panel_;
};

TEST(LayerPanelPages, PagesFollowTheKindMask) {
  using P = TPanelPage;
  struct Case {
    std::uint32_t mask;
    std::vector<P> shown;
  };
  const std::vector<Case> cases = {
      {0x1, {P::Text}},
      {0x2 | 0x8, {P::Linie, P::Info}},
      {0x2 | 0x8 | kTickedBit, {P::Linie}},  // no "Info" while ticked
      {0x1000, {P::Connections}},
      {0x200, {P::Points}},
      {0x2000, {P::Texts}},
      {0x10, {P::Info}},
      {0x8000, {P::Grid}},
      {0x10000, {P::Names}},
      {0x20000, {P::Raster}},
      {0x40000, {P::FilledArea}},
      {0x80000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<P> shown;
    for (int p = 0; p < static_cast<int>(P::Count); ++p)
      if (PanelPageShown(static_cast<P>(p), c.mask)) shown.push_back(static_cast<P>(p));
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(LayerPanelTest, StateImageIsTheStateWordPlusOne) {
  TTreeNode* item = Item(v_->line0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->StateIndex(), 1);
  panel_->TickItem(item);
  EXPECT_EQ(item->StateIndex(), 2);
  EXPECT_TRUE(v_->line0->GetStateBit0());
  v_->view->SetActivePodwarstwa(v_->line0);
  EXPECT_EQ(item->StateIndex(), 4);
  v_->line0->NodeState.SetModified(true);
  EXPECT_EQ(item->StateIndex(), 8);
  panel_->TickItem(item);
  EXPECT_EQ(item->StateIndex(), 7);
  v_->view->ReleaseActiveWarstwa(v_->line0);
  EXPECT_EQ(item->StateIndex(), 5);
  // The state outlives the tree: the next tree shows it again.
  panel_->SetView(nullptr);
  panel_->SetView(v_->view.get());
  EXPECT_EQ(Item(v_->line0)->StateIndex(), 5);
}

TEST_F(LayerPanelTest, TickingByRightButtonAndInsertUnitesThePages) {
  EXPECT_FALSE(panel_->DelSelections->Enabled());

  // Insert ticks the selected node and moves to the next visible one.
  Select(v_->line1);
  TTreeNode* before = panel_->WarstwyTree->Selected();
  std::uint16_t key = platform::VK_INSERT;
  panel_->WarstwyTree->OnKeyDown(*panel_->WarstwyTree, key, 0);
  EXPECT_TRUE(v_->line1->GetStateBit0());
  EXPECT_NE(panel_->WarstwyTree->Selected(), before);
  EXPECT_EQ(panel_->WarstwyTree->Selected(), Item(v_->texts));

  // The right button on a node selects and ticks it.
  Item(v_->texts)->Expand(false);
  const platform::TGdiRect r = panel_->WarstwyTree->NodeRect(Item(v_->text0));
  TTreeNode* at = panel_->WarstwyTree->GetNodeAt(r.Left + 2, r.Top + 2);
  if (at == Item(v_->text0)) {
    panel_->WarstwyTree->OnMouseDown(*panel_->WarstwyTree, platform::TMouseButton::Right, 0, r.Left + 2, r.Top + 2);
  } else {
    // A tree that is not laid out (no screen) has no rows: tick as the
    // right button does.
    panel_->WarstwyTree->SetSelected(Item(v_->text0));
    panel_->TickItem(Item(v_->text0));
  }
  EXPECT_TRUE(v_->text0->GetStateBit0());
  EXPECT_EQ(panel_->WarstwyTree->Selected(), Item(v_->text0));

  // Two kinds ticked: both pages, never "Info".
  EXPECT_TRUE(panel_->Ticked());
  EXPECT_TRUE(panel_->PageShown(TPanelPage::Linie));
  EXPECT_TRUE(panel_->PageShown(TPanelPage::Text));
  EXPECT_FALSE(panel_->PageShown(TPanelPage::Info));
  EXPECT_TRUE(panel_->DelSelections->Enabled());

  // Unticking the last ticked node leaves ticked mode.
  panel_->TickItem(Item(v_->line1));
  panel_->TickItem(Item(v_->text0));
  EXPECT_FALSE(panel_->Ticked());
  EXPECT_FALSE(panel_->DelSelections->Enabled());
}

TEST_F(LayerPanelTest, AVisibleGroupIsGrayedAndClickingShowsEveryChild) {
  v_->line1->SetVisible(false);
  Select(v_->lines);
  EXPECT_EQ(panel_->WWidoczna->State(), platform::TCheckBoxState::Grayed);
  panel_->WWidoczna->Click();  // grayed -> checked
  EXPECT_EQ(panel_->WWidoczna->State(), platform::TCheckBoxState::Checked);
  EXPECT_TRUE(v_->line0->IsVisible());
  EXPECT_TRUE(v_->line1->IsVisible());
  Settle();
}

// A group that shows everything it holds is checked, as a sublayer is;
// hiding all of it unchecks it.
TEST_F(LayerPanelTest, AVisibleLayerIsCheckedNotGrayed) {
  using platform::TCheckBoxState;
  for (TWarstwaOgolna* node : {static_cast<TWarstwaOgolna*>(v_->lines), static_cast<TWarstwaOgolna*>(v_->texts),
                               static_cast<TWarstwaOgolna*>(v_->line0)}) {
    Select(node);
    EXPECT_EQ(panel_->WWidoczna->State(), TCheckBoxState::Checked) << node->Name;
  }
  v_->line0->SetVisible(false);
  v_->line1->SetVisible(false);
  Select(v_->texts);
  Select(v_->lines);
  EXPECT_EQ(panel_->WWidoczna->State(), TCheckBoxState::Unchecked);
}

// Every button of the panel and its tree's expand button shows a picture
// of its own in place of its caption, which stays the button's text.
TEST_F(LayerPanelTest, EveryButtonShowsAPictureOfItsOwn) {
  std::vector<std::pair<std::string, const platform::TBitmap*>> seen;
  auto take = [&seen](const std::string& Name, const platform::TBitmap* Glyph) {
    ASSERT_NE(Glyph, nullptr) << Name;
    EXPECT_EQ(Glyph->Width(), 16) << Name;
    for (const auto& [name, other] : seen) EXPECT_FALSE(Glyph->SameAs(*other)) << Name << " looks like " << name;
    seen.emplace_back(Name, Glyph);
  };
  for (int i = 0; i < panel_->ButtonPanel->ControlCount(); ++i) {
    platform::TControl* control = panel_->ButtonPanel->Controls(i);
    if (auto* speed = dynamic_cast<platform::TSpeedButton*>(control)) take(speed->Name(), speed->Glyph());
    else if (auto* button = dynamic_cast<TToolbarButton*>(control)) take(button->Name(), button->Glyph());
  }
  take(panel_->ExpandAll->Name(), panel_->ExpandAll->Glyph());
  EXPECT_EQ(seen.size(), 23u);
  EXPECT_EQ(panel_->SpeedButton2->Caption(), "C");
  EXPECT_EQ(panel_->FindWarstwa->Caption(), "?W");
}

// The tree's items show their nodes' images, and follow a node hidden or
// shown from the panel.
TEST_F(LayerPanelTest, TreeItemsShowTheirNodesImages) {
  EXPECT_EQ(panel_->WarstwyTree->Images(), &TTreeForm::NodeImages());
  for (TWarstwaOgolna* node : {static_cast<TWarstwaOgolna*>(v_->lines), static_cast<TWarstwaOgolna*>(v_->line0),
                               static_cast<TWarstwaOgolna*>(v_->texts), static_cast<TWarstwaOgolna*>(v_->text0)})
    EXPECT_EQ(Item(node)->ImageIndex(), node->GetImageIndex()) << node->Name;
  const int shown = Item(v_->line0)->ImageIndex();
  Select(v_->line0);
  panel_->WWidoczna->Click();
  ASSERT_FALSE(v_->line0->IsVisible());
  EXPECT_EQ(Item(v_->line0)->ImageIndex(), shown - 1);
  panel_->WWidoczna->Click();
  EXPECT_EQ(Item(v_->line0)->ImageIndex(), shown);
  Settle();
}

// Each image index the layer nodes answer has an image, and no two look
// alike: kind, visibility and loading each change the picture.
TEST(LayerTreeImages, EveryIndexHasAPictureOfItsOwn) {
  platform::EnsureApplication();
  const platform::TImageList& images = TTreeForm::NodeImages();
  ASSERT_EQ(images.Count(), TTreeForm::kNodeImageCount);
  auto differ = [&images](int A, int B) {
    for (int y = 0; y < images.Height(); ++y)
      for (int x = 0; x < images.Width(); ++x)
        if (images.Alpha(A, x, y) != images.Alpha(B, x, y) || images.Pixel(A, x, y) != images.Pixel(B, x, y))
          return true;
    return false;
  };
  for (int i = 0; i < images.Count(); ++i) {
    int opaque = 0;
    for (int y = 0; y < images.Height(); ++y)
      for (int x = 0; x < images.Width(); ++x) opaque += images.Alpha(i, x, y) > 128 ? 1 : 0;
    EXPECT_GT(opaque, 20) << i;
    for (int j = 0; j < i; ++j) EXPECT_TRUE(differ(i, j)) << i << " and " << j;
  }
}

TEST_F(LayerPanelTest, HidingTheActiveLayerAnsweredNoLeavesItAndDoesNotRedraw) {
  v_->view->SetActivePodwarstwa(v_->line0);
  Select(v_->line0);
  Settle();
  const int full = v_->view->FullRedraws();
  const int queued = v_->view->QueuedRedraws();
  responder_->AnswerMessageBox(platform::IDNO);
  panel_->WWidoczna->SetChecked(false);  // fires the click
  ASSERT_EQ(responder_->Shown().size(), 1u);
  EXPECT_EQ(responder_->Shown()[0].text, "Ukryć aktywną warstwę?");
  EXPECT_TRUE(v_->line0->IsVisible());
  EXPECT_TRUE(v_->line0->IsActive());
  EXPECT_EQ(v_->view->FullRedraws(), full);
  EXPECT_EQ(v_->view->QueuedRedraws(), queued);
  EXPECT_FALSE(panel_->RedrawPending());
}

TEST_F(LayerPanelTest, WithoutImmediateRedrawChangesWaitForTheBox) {
  panel_->ImmRedraw->SetChecked(false);
  Select(v_->line0);
  Settle();
  const int full = v_->view->FullRedraws();
  const int queued = v_->view->QueuedRedraws();
  // A property change, hiding and showing again.
  panel_->ApplyColour(0x00FF00, 2);
  EXPECT_EQ(v_->line0->GetColor(), 0x00FF00u);
  panel_->WWidoczna->SetChecked(false);
  panel_->WWidoczna->SetChecked(true);
  EXPECT_EQ(v_->view->FullRedraws(), full);
  EXPECT_EQ(v_->view->QueuedRedraws(), queued);
  EXPECT_TRUE(panel_->RedrawPending());
  // Ticking the box later: one full redraw.
  panel_->ImmRedraw->SetChecked(true);
  EXPECT_EQ(v_->view->FullRedraws(), full + 1);
  EXPECT_FALSE(panel_->RedrawPending());
  Settle();
}

TEST_F(LayerPanelTest, WithImmediateRedrawAShownNodeIsQueued) {
  Select(v_->line0);
  const int full = v_->view->FullRedraws();
  // Hiding asks for a full redraw, started at once.
  panel_->WWidoczna->SetChecked(false);
  EXPECT_FALSE(v_->line0->IsVisible());
  EXPECT_EQ(v_->view->FullRedraws(), full + 1);
  Settle();
  const int queued = v_->view->QueuedRedraws();
  panel_->WWidoczna->SetChecked(true);
  EXPECT_EQ(v_->view->QueuedRedraws(), queued + 1);
  EXPECT_EQ(v_->view->FullRedraws(), full + 1);
  EXPECT_FALSE(panel_->RedrawPending());
  Settle();
}

TEST_F(LayerPanelTest, DraggingStaysAmongSiblings) {
  TTreeNode* l = Item(v_->lines);
  TTreeNode* t = Item(v_->texts);
  TTreeNode* k = Item(v_->catalogue);
  TTreeNode* s0 = Item(v_->line0);
  struct Case {
    const char* name;
    TTreeNode* dragged;
    TTreeNode* target;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"sibling", t, l, true},       // T before L
      {"parent", t, k, true},        // T to the end again
      {"other parent", s0, t, false},
      {"root", Item(v_->view->Root()), k, false},
      {"itself", l, l, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panel_->WarstwyTree->UserDrop(c.dragged, c.target), c.accepted);
    if (std::string(c.name) == "sibling") {
      EXPECT_EQ(v_->catalogue->GetItem(0), v_->texts);
      EXPECT_EQ(k->Item(0), t);
    }
    if (std::string(c.name) == "parent") {
      EXPECT_EQ(v_->catalogue->GetItem(1), v_->texts);
      EXPECT_EQ(k->Item(1), t);
    }
  }
  EXPECT_EQ(v_->lines->GetItem(0), v_->line0);
}

TEST_F(LayerPanelTest, TheRootCannotBeCollapsedAGroupCan) {
  TTreeNode* root = Item(v_->view->Root());
  root->Expand(false);
  root->Collapse(false);
  EXPECT_TRUE(root->Expanded());
  TTreeNode* k = Item(v_->catalogue);
  k->Expand(false);
  k->Collapse(false);
  EXPECT_FALSE(k->Expanded());
}

TEST_F(LayerPanelTest, SwitchingDocumentsSelectsEachDocumentsNodeAgain) {
  TestLayerView other("R2");
  Select(v_->line1);
  panel_->SetView(other.view.get());
  EXPECT_EQ(panel_->SelectedNode(), other.view->Root());
  panel_->WarstwyTree->SetSelected(Item(other.text0));
  panel_->SetView(v_->view.get());
  EXPECT_EQ(panel_->SelectedNode(), v_->line1);
  panel_->SetView(other.view.get());
  EXPECT_EQ(panel_->SelectedNode(), other.text0);
  panel_->SetView(nullptr);
}

TEST_F(LayerPanelTest, WhileThePickToolWaitsThePanelOnlyHides) {
  panel_->SetVisible(true);
  panel_->SetPickToolRunning(true);
  EXPECT_FALSE(panel_->CloseQuery());
  panel_->BitBtn1->Click();
  EXPECT_FALSE(panel_->Visible());
  EXPECT_NE(LayerTreeHost().Panel, nullptr);
  // A layer found: the panel shows again with the layer's sublayer.
  panel_->SelectNodeItem(v_->line1);
  EXPECT_TRUE(panel_->Visible());
  EXPECT_EQ(panel_->SelectedNode(), v_->line1);
  panel_->SetPickToolRunning(false);
  EXPECT_TRUE(panel_->CloseQuery());
}

// A plug-in layer whose one object, the line from (0, 100) to (100, 100),
// answers every search.
struct PluginLine {
  static std::int32_t QueryInterface(IExternalWarstwa*, const void*, void** Object) {
    if (Object != nullptr) *Object = nullptr;
    return TV_E_NOINTERFACE;
  }
  static std::uint32_t Count(IExternalWarstwa*) { return 1; }
  static void Extent(IExternalWarstwa*, TvRealRect* E) { *E = TvRealRect{0, 0, 100, 200}; }
  static void Paint(IExternalWarstwa*, const TvCanvasOutput*) {}
  static std::int32_t Answer(IExternalWarstwa*, TvRealPoint, double, const TvSearchData*, unsigned char* Record) {
    std::memset(Record, 0, TV_SAVE_RECORD_BUFFER);
    Record[2] = 2;  // a line layer's object, kind 0: a plain line
    const double ends[4] = {0, 100, 100, 100};
    std::memcpy(Record + 12, ends, sizeof ends);
    return 1;
  }
  static std::uint32_t Colour(IExternalWarstwa*) { return 0x0000FF; }
  static constexpr IExternalWarstwaVtbl kTable{&QueryInterface, &Count, &Count, &Extent, &Paint,
                                               &Paint,          &Answer, &Answer, &Colour};
};

// "Ustal warstwę" on a plug-in's object selects the plug-in's layer (its
// search hit names a sublayer that stands for the layer and has no item).
TEST_F(LayerPanelTest, PickingAPluginsObjectSelectsThePluginsLayer) {
  // Outlives the view, which releases it when it goes.
  static IExternalWarstwa layer{&PluginLine::kTable};
  auto node = std::make_unique<TExternalWarstwa>(&layer, "Wtyczka");
  TExternalWarstwa* plugin = node.get();
  v_->view->AddWarstwa(std::move(node));
  panel_->RefreshTree();
  Settle();
  ASSERT_NE(Item(plugin), nullptr);
  v_->view->SetExternalPointer(true);
  panel_->FindWarstwaClick(nullptr);
  using E = TTvView::TExternalPointerEvent;
  v_->view->HandleExternalPointer({0, E::kMoved, TRealPoint{50, 100}});
  v_->view->HandleExternalPointer({1, E::kButton, TRealPoint{50, 100}});
  EXPECT_EQ(panel_->SelectedNode(), plugin);
}

// "Ustal warstwę" tells on the status line what to point at, whether its
// button was clicked (the layer found is selected) or pressed with the right
// button (the layer found is ticked too); the hint goes with the tool.
TEST_F(LayerPanelTest, ThePickToolTellsWhatToPointAtFromEitherButton) {
  const std::string idle = v_->view->Hint();
  const struct {
    const char* how;
    std::function<void()> start;
  } cases[] = {
      {"click", [this] { panel_->FindWarstwa->Click(); }},
      {"right button",
       [this] { panel_->FindWarstwa->OnMouseDown(*panel_->FindWarstwa, platform::TMouseButton::Right, 0, 0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.start();
    ASSERT_NE(v_->view->Krzyz(), nullptr);
    EXPECT_TRUE(panel_->PickToolRunning());
    EXPECT_EQ(v_->view->Hint(), "Wskaż element, którego warstwa ma zostać pokazana w eksploratorze");
    v_->view->ResetKrzyz();
    EXPECT_FALSE(panel_->PickToolRunning());
    EXPECT_EQ(v_->view->Hint(), idle);
  }
}

// A line sublayer whose header is edited in the landed dialog without a
// layer file behind it; it asks for a full redraw.
class HeaderLines : public TPodwarstwaLiniowa {
 public:
  using TPodwarstwaLiniowa::TPodwarstwaLiniowa;
  void ShowInfo(TLayerInfo& Info) override {
    TPodwarstwaLiniowa::ShowInfo(Info);
    Info.EditEnabled = true;
  }
  int EditHeader(int) override {
    TChangeLiniowaPodwarstwaHeader dialog(LayerTreeHost().Background);
    dialog.ShowModal();
    return 3;
  }
};

TEST_F(LayerPanelTest, EditOpensTheHeaderDialogOnTheViewsBackground) {
  auto own = std::make_unique<HeaderLines>(nullptr, nullptr, 2, v_->view->GetCanvas());
  HeaderLines* lines = own.get();
  v_->lines->AddChild(std::move(own));
  panel_->RefreshTree();
  Select(lines);
  ASSERT_TRUE(panel_->WEditL->Enabled());
  panel_->ImmRedraw->SetChecked(false);
  const int full = v_->view->FullRedraws();
  std::uint32_t sample = 0;
  responder_->AnswerForm([&](platform::TForm& Form) {
    auto* dialog = dynamic_cast<TChangePodwarstwaHeader*>(&Form);
    ASSERT_NE(dialog, nullptr);
    sample = dialog->Preview->Color();
    Form.SetModalResult(platform::mrCancel);
  });
  panel_->WEditL->Click();
  EXPECT_EQ(sample, 0x123456u);
  // Answer 3: a full redraw, also without "Przerysuj natychmiast".
  EXPECT_EQ(v_->view->FullRedraws(), full + 1);
  Settle();
}

TEST_F(LayerPanelTest, TheSamplesTakeTheViewBackgroundAndFollowIt) {
  EXPECT_EQ(panel_->WTypLiniP->Color(), 0x123456u);
  TvViewCfg().KolorTla = 0x654321;
  TvViewCfg().NotifyChanged();
  EXPECT_EQ(panel_->WTypLiniP->Color(), 0x654321u);
  EXPECT_EQ(panel_->Panel2->Color(), 0x654321u);
}

}  // namespace

namespace {

TEST_F(LayerPanelTest, ItalicBoxSlantsTheSampleAndTheSublayer) {
  Select(v_->text0);
  ASSERT_FALSE(v_->text0->IsItalic());
  panel_->WTextItalic->SetChecked(true);
  EXPECT_TRUE(panel_->WTypTextu->Font().Italic);
  EXPECT_TRUE(v_->text0->IsItalic());
  panel_->WTextItalic->SetChecked(false);
  EXPECT_FALSE(panel_->WTypTextu->Font().Italic);
  EXPECT_FALSE(v_->text0->IsItalic());
  Settle();
}

// A node of the raster kind (0x20000) as the rasters' layer base answers
// the panel: its information record names the raster page and its colour.
class TRasterKindNode : public TWarstwaImp {
 public:
  TRasterKindNode() { Name = "arkusz"; }
  void Draw(TRealCanvas&) override {}
  void SetVisibleAll(bool) override {}
  void AddObject(TEGraphObj*) override {}
  std::uint32_t GetTypeMask() override { return 0x20000; }
  void ShowInfo(TLayerInfo& Panel) override {
    Panel.Page = TLayerInfo::TPage::Raster;
    Panel.SampleColour = 0x00A0B0C0;
  }
};

TEST_F(LayerPanelTest, ARasterShowsItsPageWithItsColour) {
  auto node = std::make_unique<TRasterKindNode>();
  TRasterKindNode* raster = node.get();
  v_->view->AddWarstwa(std::move(node));
  panel_->SetView(nullptr);
  panel_->SetView(v_->view.get());
  Select(v_->line0);
  Select(raster);
  EXPECT_EQ(panel_->Pages->ActivePage(), panel_->Raster);
  EXPECT_EQ(panel_->RasterColor->Color(), 0x00A0B0C0u);
  Select(v_->line0);
  EXPECT_NE(panel_->Pages->ActivePage(), panel_->Raster);
}

}  // namespace
