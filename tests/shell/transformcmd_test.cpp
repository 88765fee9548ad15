// The layer panel's "Transformacja współrzędnych" over the example set: the
// dialog "Transformacja" shown, Cancel writing nothing, OK writing the
// selected layer transformed into the chosen folder and leaving its own
// file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/example_set_folder.h"
#include "common/file_bytes.h"
#include "common/first_layer.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/treehost.h"
#include "objects/linestylelib.h"
#include "objects/symbollib.h"
#include "platform/files/paths.h"
#include "platform/gui/application.h"
#include "platform/gui/controls_grids.h"
#include "platform/gui/controls_std.h"
#include "platform/gui/messages.h"
#include "platform/gui/responder.h"
#include "shell/layerpanel.h"
#include "view/transform.h"
#include "view/tvview.h"
#include "view/viewcfg.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Sets up a layer panel over a view of the example set "Przyklad" on a plain form, with a script
// answering the dialogs. Each object in SetUp is handed pointers to earlier ones: the view gets
// the form and the store, the panel gets the view. TearDown therefore releases panel, view, form
// and store in that order, and puts the program-wide settings back so that nothing reaches the
// next test.
class LayerPanelTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    SetLibraryErrorBox([](const std::string&) {});
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 160;
    cfg.RozmiarY = 120;
    // The last transform and folder outlive a dialog, so values left by an earlier test would
    // otherwise still be there.
    LastTransform() = TAffineMatrix{};
    LastTargetDir().clear();
    // ADD_FAILURE marks the test failed but lets it run on, so TearDown still follows in order.
    responder_ = std::make_unique<TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
    form_ = MakeForm<TForm>();
    form_->SetBounds(10, 10, 320, 240);
    store_ = std::make_unique<TLayerStore>("baza.ini");
    view_ = std::make_unique<TTvView>();
    view_->LayerOrderRegistry = scratch_ / "rejestr";
    view_->Start(form_.get());
    view_->AttachBaza(store_.get(), DBInt::OpenBase(*store_, 0, "Przyklad"));
    panel_ = std::make_unique<TWarstwyControl>();
    LayerTreeHost().Panel = panel_.get();
    panel_->SetView(view_.get());
    panel_->ImmRedraw->SetChecked(false);
  }
  void TearDown() override {
    panel_.reset();
    // The host holds a plain pointer to the panel just destroyed.
    LayerTreeHost().Panel = nullptr;
    // TearDown runs even when SetUp stopped early, so the view may be null here.
    if (view_) view_->WaitForRedraw(true);
    view_.reset();
    form_.reset();
    PumpPostedMessages();
    store_.reset();
    responder_.reset();
    LastTransform() = TAffineMatrix{};
    LastTargetDir().clear();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    SetLibraryErrorBox(nullptr);
    exampleSet_.reset();
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  std::unique_ptr<TScriptedResponder> responder_;
  std::unique_ptr<TForm> form_;
  std::unique_ptr<TLayerStore> store_;
  std::unique_ptr<TTvView> view_;
  std::unique_ptr<TWarstwyControl> panel_;
};

TEST_F(LayerPanelTransform, TheSelectedLayerIsWrittenTransformedIntoTheFolder) {
  TWarstwa* layer = FirstLayer(*view_->Root());
  ASSERT_NE(layer, nullptr);
  panel_->WarstwyTree->SetSelected(layer->GetTreeNode());
  const std::string source = ResolvePath(layer->FileHandle->Path());
  // Read before either dialog runs, as the reference for both the copy and the untouched source.
  const Bytes original = ReadBytes(source);
  ASSERT_FALSE(original.empty());
  const std::string target = scratch_ / "wynik";
  fs::create_directories(target);

  // Values are typed before Cancel, so the empty folder shows that the input was discarded, not
  // that there was nothing to write.
  responder_->AnswerForm(
      [&](TForm& F) {
        auto& d = dynamic_cast<TTransformD&>(F);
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
  // The folder is typed without a final slash and remembered with one: ".../wynik" becomes
  // ".../wynik/".
  EXPECT_EQ(LastTargetDir(), target + "/");
  EXPECT_EQ(LastTransform().c, 100);
  const std::string copy = target + "/" + layer->FileHandle->FileName();
  ASSERT_TRUE(fs::exists(copy));
  const Bytes transformed = ReadBytes(copy);
  // A plain copy would pass the size check and fail the next one; only changed bytes of the same
  // total length pass both.
  EXPECT_EQ(transformed.size(), original.size());
  EXPECT_NE(transformed, original);
  // Read again from disk, which catches a transform written over the layer's own file.
  EXPECT_EQ(ReadBytes(source), original);
}

}  // namespace
