// The layer pickers of the menu editor: the start path walk, the results and
// the keyboard.
#include "layerui/menupickers.h"

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/layer_view.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/responder.h"

namespace {

using namespace platform;

// A group of its own kind mask, for trees of any shape.
class MaskGroup : public TGrupaWarstw {
 public:
  MaskGroup(const std::string& Name, std::uint32_t Mask) : TGrupaWarstw(Name), mask_(Mask) {}
  // The mask decides whether a filtered walk may enter the node, so a test can give a group any
  // kind it needs.
  std::uint32_t GetTypeMask() override { return mask_; }

 private:
  std::uint32_t mask_;
};

// Lets a test take the map view away by clearing `view`. The field is read on each call, so the
// owner need not be registered again.
class PickerViewOwner : public TLayerPanelOwnerI {
 public:
  void FreeLayersControl() override {}
  TTvView* ActiveMapView() override { return view; }
  TTvView* view = nullptr;
};

// The small view with a third sublayer, 3, on the line layer L.
class MenuPickers : public ::testing::Test {
 protected:
  void SetUp() override {
    auto third = std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, 3, v.view->GetCanvas());
    // The plain pointer is taken before ownership moves to the layer L and stays valid as long as
    // the view's tree does.
    line3 = third.get();
    v.lines->AddChild(std::move(third));
    owner.view = v.view.get();
    SetLayerPanelOwner(&owner);
  }
  // Withdraws the pointer to `owner` before that member is destroyed.
  void TearDown() override { SetLayerPanelOwner(nullptr); }

  LayerViewEnvironment env;
  TestLayerView v;
  PickerViewOwner owner;
  TPodwarstwaLiniowa* line3 = nullptr;
};

TEST_F(MenuPickers, StartPathsSelectTheirNodeInAnyLetterCaseAndWithEitherSlash) {
  TWarstwaOgolna* const k = v.catalogue;
  TWarstwaOgolna* const l = v.lines;
  TWarstwaOgolna* const t = v.texts;
  // In these cases mask 2 lets line layers through and mask 1 text layers, while the catalogue K
  // passes with both. A failed step ends the walk where it stands: "K\Z\3" gives K. If the first
  // name already fails, the result is null. One leading separator is skipped, but in "\\K" the
  // second leaves an empty first name, which matches nothing.
  const struct {
    const char* path;
    std::uint32_t mask;
    TWarstwaOgolna* node;
  } cases[] = {
      {"K/L/3", 2, line3},
      {"k/l/3", 2, line3},
      {"K\\L\\3", 2, line3},
      {"\\k\\L\\3", 2, line3},
      {"/K/l/3", 0xFFFFFFFF, line3},
      // Sublayers by number: "03" is 3 as well; the walk ends at a sublayer.
      {"K\\L\\03\\X", 2, line3},
      // A name that matches nothing leaves the last match.
      {"K\\L\\9", 2, l},
      {"K\\Z\\3", 2, k},
      // Nodes of other kinds are passed over.
      {"K\\T", 2, k},
      {"K\\T", 1, t},
      {"K\\T\\0", 1, v.text0},
      {"K\\L", 1, k},
      {"", 2, nullptr},
      {"X\\L\\3", 2, nullptr},
      {"\\\\K", 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WalkMenuPickerPath(*v.view->Root(), c.path, c.mask), c.node);
    // The window opens on the same node, its way there expanded.
    TLayerExplorerSelectWnd wnd(nullptr, c.mask, c.path);
    // For the cases without a match the expected node is null, so the window must open with
    // nothing selected.
    EXPECT_EQ(TTreeForm::NodeOf(wnd.WarstwyTree->Selected()), c.node);
    if (c.node == line3) {
      EXPECT_TRUE(v.catalogue->GetTreeNode()->Expanded());
      EXPECT_TRUE(v.lines->GetTreeNode()->Expanded());
    }
  }
}

TEST_F(MenuPickers, TheWalkIsBoundedWhateverThePathOrTree) {
  // A chain of groups deeper than any layer tree, and a path naming all of it.
  TGrupaWarstw* group = v.view->Root();
  std::string path;
  for (int i = 0; i < 3 * kMenuPickerMaxDepth; ++i) {
    // AddChild() returns the index of the new child, and GetItem() fetches it by that index. The
    // cast holds because the child was just made as a group. In the end `group` is the deepest
    // one.
    group = static_cast<TGrupaWarstw*>(group->GetItem(group->AddChild(std::make_unique<MaskGroup>("g", 2))));
    path += "\\g";
  }
  TWarstwaOgolna* reached = WalkMenuPickerPath(*v.view->Root(), path, 2);
  ASSERT_NE(reached, nullptr);
  int depth = 0;
  // Counts the steps up to the root through the owners. The path names three times as many groups
  // as the limit, so the walk must have stopped exactly at the limit.
  for (const TWarstwaOgolna* n = reached; n != v.view->Root(); n = n->Owner) ++depth;
  EXPECT_EQ(depth, kMenuPickerMaxDepth);
  // Its path is too deep to give back: empty rather than a cut one.
  EXPECT_EQ(MenuPickerPathOf(*group, *v.view->Root()), "");

  // A very long path of separators and names ends at once.
  const std::string hostile = "K\\L" + std::string(1 << 20, '\\') + std::string(1 << 20, '/');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WalkMenuPickerPath(*v.view->Root(), hostile, 2), v.lines);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(MenuPickers, ResultsFollowTheChosenNode) {
  struct Case {
    TWarstwaOgolna* node;
    const char* path;
    const char* catalogue;
    const char* layer;
    int sublayer;
  };
  // A sublayer of -1 means that none was chosen. 0 cannot serve for that, because it is a real
  // sublayer number, as the last case shows.
  const Case cases[] = {
      {v.catalogue, "\\K", "K", "", -1},
      {v.lines, "\\K\\L", "K", "L", -1},
      {line3, "\\K\\L\\3", "K", "L", 3},
      {v.text0, "\\K\\T\\0", "K", "T", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& form) {
      auto& wnd = dynamic_cast<TLayerExplorerSelectWnd&>(form);
      wnd.WarstwyTree->SetSelected(c.node->GetTreeNode());
      wnd.OKBtn->Click();
    });
    // The full mask lets line and text nodes into the same tree, and the empty path opens it with
    // nothing selected, so each result comes from the node picked in the answer.
    TLayerExplorerSelectWnd wnd(nullptr, 0xFFFFFFFF, "");
    ASSERT_EQ(wnd.ShowModal(), mrOk);
    EXPECT_EQ(wnd.SelectedPath, c.path);
    EXPECT_EQ(wnd.SelectedCatalogue, c.catalogue);
    EXPECT_EQ(wnd.SelectedLayer, c.layer);
    EXPECT_EQ(wnd.SelectedSubLayer, c.sublayer);
  }
}

TEST_F(MenuPickers, NothingIsChosenWithoutOkOrWithoutASelection) {
  struct Case {
    const char* name;
    bool select;
    bool ok;
  };
  for (const Case& c : {Case{"Anuluj", true, false}, Case{"OK bez wyboru", false, true}}) {
    SCOPED_TRACE(c.name);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& form) {
      auto& wnd = dynamic_cast<TLayerExplorerSelectWnd&>(form);
      // The start path already selects L, so the case without a selection has to clear it. The
      // other case picks a sublayer and cancels, which must leave the results at their empty
      // values.
      wnd.WarstwyTree->SetSelected(c.select ? line3->GetTreeNode() : nullptr);
      (c.ok ? wnd.OKBtn : wnd.CancelBtn)->Click();
    });
    TLayerExplorerSelectWnd wnd(nullptr, 2, "K\\L");
    wnd.ShowModal();
    EXPECT_EQ(wnd.SelectedPath, "");
    EXPECT_EQ(wnd.SelectedCatalogue, "");
    EXPECT_EQ(wnd.SelectedLayer, "");
    EXPECT_EQ(wnd.SelectedSubLayer, -1);
  }
}

TEST_F(MenuPickers, AllKindsShowsEveryTopNodeAndReachesIt) {
  // This bit is neither the 1 nor the 2 of the text and line layers, so a window limited to those
  // kinds would pass the group over.
  v.view->Root()->AddChild(std::make_unique<MaskGroup>("Rastry", 0x20000));
  TExplorerSelectWnd all(nullptr, "rastry", 0xFFFFFFFF, true);
  ASSERT_NE(all.WarstwyTree->Selected(), nullptr);
  EXPECT_EQ(all.WarstwyTree->Selected()->Text(), "Rastry");
}

TEST_F(MenuPickers, TheWindowIsDrivenFromTheKeyboard) {
  // This window takes the path before the mask, the other way round from TLayerExplorerSelectWnd.
  TExplorerSelectWnd wnd(nullptr, "K\\L", 2, false);
  EXPECT_EQ(wnd.Caption(), "Wybór warstwy");
  EXPECT_EQ(wnd.FormStyle(), TFormStyle::StayOnTop);
  EXPECT_EQ(wnd.Position(), TPosition::ScreenCenter);
  EXPECT_TRUE(ControlAcceleratorClashes(wnd).empty());
  EXPECT_EQ(wnd.ActiveControl(), wnd.WarstwyTree);
  struct Case {
    std::uint16_t key;
    TModalResult result;
    const char* path;
  };
  // Enter accepts the node the window opened on and gives its path with a leading backslash,
  // although the start path had none. Escape leaves the path empty.
  for (const Case& c : {Case{VK_RETURN, mrOk, "\\K\\L"}, Case{VK_ESCAPE, mrCancel, ""}}) {
    SCOPED_TRACE(c.key);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    // The keys as typed in the tree, where the window opens.
    responder.AnswerForm([&](TForm& form) { dynamic_cast<TExplorerSelectWnd&>(form).WarstwyTree->SendKey(c.key); });
    TExplorerSelectWnd keyed(nullptr, "K\\L", 2, false);
    EXPECT_EQ(keyed.ShowModal(), c.result);
    EXPECT_EQ(keyed.SelectedPath, c.path);
  }
}

TEST_F(MenuPickers, WithoutAMapDocumentTheTreeIsEmpty) {
  // SetUp() registered this owner with a view; clearing the field is enough to close the map
  // document for the window made below.
  owner.view = nullptr;
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm(mrOk);
  TLayerExplorerSelectWnd wnd(nullptr, 2, "K\\L\\3");
  EXPECT_EQ(wnd.WarstwyTree->Count(), 0);
  EXPECT_EQ(wnd.ShowModal(), mrOk);
  // Even with OK as the answer, the start path must not come back as a result, since there is no
  // node behind it.
  EXPECT_EQ(wnd.SelectedPath, "");
  EXPECT_EQ(wnd.SelectedSubLayer, -1);
}

}  // namespace
