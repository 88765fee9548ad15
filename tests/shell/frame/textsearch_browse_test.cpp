// The layer picker the main frame gives the views' text search
// ("Przeglądaj"): the node and path chosen in it, or nothing when cancelled.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/layer_view.h"
#include "layerui/treeform.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/responder.h"
#include "shell/frame/mainformimp.h"
#include "view/core/viewhost.h"

namespace {

// Drives the frame's layer picker through the view services, with a scripted responder playing the
// user: first a choice, then a cancel. Both calls use the same node and path variables, which the
// picker fills on success and leaves alone on cancel.
TEST(FrameTextSearchBrowse, ThePickerHandsBackTheChosenNodeAndItsPath) {
  LayerViewEnvironment env;
  TestLayerView v;
  auto frame = platform::MakeForm<TMainFormImp>();
  frame->FormCreate();
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });

  // Set inside the scripted answer, so it also proves that the form was shown, and for this view.
  bool filled = false;
  responder.AnswerForm(
      [&](platform::TForm& Form) {
        auto& browse = dynamic_cast<TWarstwyBrowse&>(Form);
        filled = browse.View() == v.view.get();
        browse.WarstwyTree->SetSelected(v.texts->GetTreeNode());
        browse.BitBtn1->Click();
      },
      "Przeglądaj");
  TWarstwaOgolna* node = nullptr;
  std::string path;
  EXPECT_TRUE(ViewServices().BrowseLayerNode(*v.view, node, path));
  EXPECT_TRUE(filled);
  EXPECT_EQ(node, v.texts);
  EXPECT_EQ(path, "/R/K/T");

  responder.AnswerCancel();
  // Both are set to another layer than the one chosen before, so any write by the cancelled call
  // would show.
  node = v.line0;
  path = "/R/K/L";
  EXPECT_FALSE(ViewServices().BrowseLayerNode(*v.view, node, path));
  EXPECT_EQ(node, v.line0);
  EXPECT_EQ(path, "/R/K/L");
  frame.reset();
}

}  // namespace
