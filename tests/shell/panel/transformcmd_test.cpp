// The layer panel's "Transformacja współrzędnych" over the example set: the
// dialog "Transformacja" shown, Cancel writing nothing, OK writing the
// selected layer transformed into the chosen folder and leaving its own
// file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/example_panel.h"
#include "common/file_bytes.h"
#include "common/first_layer.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/treehost.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "shell/panel/layerpanel.h"
#include "view/fit/transform.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Clears the remembered matrix and target folder around each test. Both are reached through
// functions, not panel members, so values left by one test would otherwise still be there for the
// next.
class LayerPanelTransform : public ExampleSetPanelTest {
 protected:
  void SetUp() override {
    // Reset before the base fixture's set-up, so nothing it prepares can see values from an
    // earlier test.
    LastTransform() = TAffineMatrix{};
    LastTargetDir().clear();
    ExampleSetPanelTest::SetUp();
  }
  void TearDown() override {
    ExampleSetPanelTest::TearDown();
    LastTransform() = TAffineMatrix{};
    LastTargetDir().clear();
  }
};

TEST_F(LayerPanelTransform, TheSelectedLayerIsWrittenTransformedIntoTheFolder) {
  TWarstwa* layer = FirstLayer(*view_->Root());
  ASSERT_NE(layer, nullptr);
  panel_->WarstwyTree->SetSelected(layer->GetTreeNode());
  const std::string source = ResolvePath(layer->FileHandle->Path());
  const Bytes original = ReadBytes(source);
  // An empty file would make the size and difference checks at the end meaningless.
  ASSERT_FALSE(original.empty());
  const std::string target = scratch_ / "wynik";
  // The folder must exist before the first run, because fs::is_empty throws on a missing path.
  fs::create_directories(target);

  // The answer is queued first, since the dialog is answered while TransformClick runs.
  responder_->AnswerForm(
      [&](TForm& F) {
        auto& d = dynamic_cast<TTransformD&>(F);
        // Valid input is entered before Cancel, so an empty folder shows that Cancel dropped it,
        // not that input was lacking.
        d.GE->SetText("100");
        d.DirE->SetText(target);
        d.CancelBtn->Click();
      },
      "Transformacja");
  panel_->TransformClick();
  EXPECT_TRUE(fs::is_empty(target));

  responder_->AnswerForm([&](TForm& F) {
    auto& d = dynamic_cast<TTransformD&>(F);
    d.GE->SetText("100");
    d.HE->SetText("-50");
    d.DirE->SetText(target);
    d.OKBtn->Click();
  });
  panel_->TransformClick();
  EXPECT_EQ(responder_->Pending(), 0);
  // The folder was typed without a final slash and is remembered with one.
  EXPECT_EQ(LastTargetDir(), target + "/");
  // The "100" typed into GE comes back as the matrix's c.
  EXPECT_EQ(LastTransform().c, 100);
  const std::string copy = target + "/" + layer->FileHandle->FileName();
  ASSERT_TRUE(fs::exists(copy));
  const Bytes transformed = ReadBytes(copy);
  // Equal size with different bytes: values change, but the file's length does not.
  EXPECT_EQ(transformed.size(), original.size());
  EXPECT_NE(transformed, original);
  EXPECT_EQ(ReadBytes(source), original);
}

}  // namespace
