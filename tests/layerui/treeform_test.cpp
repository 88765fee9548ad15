/*
 * Exercises the layer tree dialogs on small layer views built in memory: filling the tree, reading
 * the path of the selection, expanding, confirming a choice and releasing the nodes. The fixture
 * installs a counting panel owner before a dialog exists and takes it away after the test. Layers
 * and tree nodes refer to each other, so the tests declare the view before the dialog; the dialog
 * then goes first and can still detach its nodes from living layers.
 */
#include "layerui/treeform.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/layer_view.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"

namespace {

// A group that reports a kind mask of its own (a raster group, hatched areas,
// parcel groups) and has no children.
class KindGroup : public TGrupaWarstw {
 public:
  KindGroup(const std::string& Name, std::uint32_t Mask) : TGrupaWarstw(Name), mask_(Mask) {}
  std::uint32_t GetTypeMask() override { return mask_; }

 private:
  std::uint32_t mask_;
};

class CountingOwner : public TLayerPanelOwnerI {
 public:
  void FreeLayersControl() override { ++frees; }
  int frees = 0;
};

class TreeFormTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLayerPanelOwner(&owner_); }
  // The owner is a member of the fixture, so the global pointer must be cleared before it dies.
  void TearDown() override { SetLayerPanelOwner(nullptr); }

  LayerViewEnvironment env_;
  CountingOwner owner_;
};

std::vector<std::string> TopTexts(const platform::TTreeView& Tree) {
  std::vector<std::string> texts;
  for (int i = 0; i < Tree.TopCount(); ++i) texts.push_back(Tree.TopItems(i)->Text());
  return texts;
}

TEST_F(TreeFormTest, SelectedPathRunsFromTheRootToTheNode) {
  TestLayerView v;
  TWarstwyBrowse browse;
  browse.FillTree(*v.view, false);
  EXPECT_EQ(browse.GetSelectedPath(), "");
  ASSERT_NE(v.line1->GetTreeNode(), nullptr);
  // Selecting from code is enough to update the path label checked below; no mouse event is
  // needed.
  browse.WarstwyTree->SetSelected(v.line1->GetTreeNode());
  EXPECT_EQ(browse.GetSelectedPath(), "/R/K/L/" + v.line1->Name);
  // The browser shows it as the selection moves.
  EXPECT_EQ(browse.PathP->Caption(), "/R/K/L/" + v.line1->Name);
}

TEST_F(TreeFormTest, FillTreeLeavesOutTheNonVectorKindsUnlessAll) {
  TestLayerDocument document;
  TTvView view(&document);
  view.Root()->Name = "R";
  view.Root()->AddChild(std::make_unique<KindGroup>("Rastry", 0x20000));
  view.Root()->AddChild(std::make_unique<KindGroup>("Szrafury", 0x40000));
  view.Root()->AddChild(std::make_unique<KindGroup>("Działki", 0x100));
  // Every child, in the root's order.
  std::vector<std::string> every;
  // The expected names are read back from the root instead of written out, so the test does not
  // depend on where AddChild puts a child.
  for (int i = 0; i < view.Root()->GetCount(); ++i) every.push_back(view.Root()->GetItem(i)->Name);
  ASSERT_EQ(every.size(), 3u);
  struct Case {
    bool all;
    std::vector<std::string> tops;
  };
  // With all false the three mask groups give no top item; with all true the three appear in the
  // root's order.
  for (const Case& c : {Case{false, {}}, Case{true, every}}) {
    SCOPED_TRACE(c.all);
    TWarstwyTreeForm form;
    form.FillTree(view, c.all);
    EXPECT_EQ(TopTexts(*form.WarstwyTree), c.tops);
  }
}

TEST_F(TreeFormTest, ATreeFormFreesThePanelAndGivesTheNodesBack) {
  TestLayerView v;
  {
    TWarstwyTreeForm form;
    EXPECT_EQ(owner_.frees, 1);
    form.FillTree(*v.view, true);
    // The root is not shown; its children are the top items.
    EXPECT_EQ(TopTexts(*form.WarstwyTree), std::vector<std::string>{"K"});
    ASSERT_NE(v.catalogue->GetTreeNode(), nullptr);
    EXPECT_EQ(&v.catalogue->GetTreeNode()->TreeView(), form.WarstwyTree);
  }
  // The form's destructor has run at the end of the block: the layers outlive their nodes, so
  // stale node pointers must be gone.
  EXPECT_EQ(v.catalogue->GetTreeNode(), nullptr);
  EXPECT_EQ(v.line0->GetTreeNode(), nullptr);
  EXPECT_EQ(v.view->ActiveNode, nullptr);
  // Another tree may show them now.
  platform::TTreeView tree;
  v.view->FillLayerTree(tree);
  EXPECT_EQ(&v.catalogue->GetTreeNode()->TreeView(), &tree);
  v.view->SetActiveWarstwa(nullptr);
}

TEST_F(TreeFormTest, TheExpandButtonPressedTwiceCollapsesEverything) {
  TestLayerView v;
  TWarstwyBrowse form;
  form.FillTree(*v.view, true);
  // Start from a mixed state: only the catalogue open.
  v.catalogue->GetTreeNode()->Expand(false);
  form.ExpandAll->Click();
  // Walks the nodes in tree order; leaves are skipped because they have nothing to expand.
  for (platform::TTreeNode* n = form.WarstwyTree->GetFirstNode(); n != nullptr; n = n->GetNext())
    if (n->Count() > 0) {
      EXPECT_TRUE(n->Expanded()) << n->Text();
    }
  form.ExpandAll->Click();
  for (platform::TTreeNode* n = form.WarstwyTree->GetFirstNode(); n != nullptr; n = n->GetNext())
    EXPECT_FALSE(n->Expanded()) << n->Text();
}

TEST_F(TreeFormTest, BrowseOkNeedsASelection) {
  TestLayerView v;
  TWarstwyBrowse form;
  form.FillTree(*v.view, false);
  // Clears the selection explicitly, so the first click tests the refusal whatever FillTree may
  // have selected: the dialog stays open with mrNone and no chosen node.
  form.WarstwyTree->SetSelected(nullptr);
  form.BitBtn1->Click();
  EXPECT_EQ(form.ModalResult(), platform::mrNone);
  EXPECT_EQ(form.ChosenNode, nullptr);
  form.WarstwyTree->SetSelected(v.texts->GetTreeNode());
  form.BitBtn1->Click();
  EXPECT_EQ(form.ModalResult(), platform::mrOk);
  EXPECT_EQ(form.ChosenNode, v.texts);
  EXPECT_EQ(form.ChosenPath, "/R/K/T");
}

}  // namespace
