// A fixture with the example set opened in a map view and the layer panel
// over it (without immediate redraw), the line and symbol libraries loaded
// from the set, the settings in a scratch folder, and a message responder
// that fails the test on any message nobody expected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "common/example_set_folder.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/tree/treehost.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "shell/panel/layerpanel.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

class ExampleSetPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    SetLibraryErrorBox([](const std::string&) {});
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 160;
    cfg.RozmiarY = 120;
    responder_ = std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
    form_ = platform::MakeForm<platform::TForm>();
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
    LayerTreeHost().Panel = nullptr;
    if (view_) view_->WaitForRedraw(true);
    view_.reset();
    form_.reset();
    platform::PumpPostedMessages();
    store_.reset();
    responder_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    SetLibraryErrorBox(nullptr);
    exampleSet_.reset();
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  std::unique_ptr<platform::TScriptedResponder> responder_;
  std::unique_ptr<platform::TForm> form_;
  std::unique_ptr<TLayerStore> store_;
  std::unique_ptr<TTvView> view_;
  std::unique_ptr<TWarstwyControl> panel_;
};
