// A map view over a small layer tree for the tests of the windows that show
// it: root R, catalogue K with the line layer L (sublayers 0 shown and 1)
// and the text layer T (sublayer 0). The view has a 200 x 100 window and no
// document window; the caller keeps an application, the settings and the
// object classes for as long as the view lives (LayerViewEnvironment).
#pragma once

#include <memory>
#include <string>

#include "common/layer_classes.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerfile.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

class TestLayerDocument : public TViewDocumentI {
 public:
  void SetDocumentCaption(const std::string&) override {}
};

struct TestLayerView {
  TestLayerDocument document;
  std::unique_ptr<TTvView> view;
  TKatalogWarstw* catalogue = nullptr;
  TWarstwa* lines = nullptr;
  TWarstwa* texts = nullptr;
  TPodwarstwaLiniowa* line0 = nullptr;
  TPodwarstwaLiniowa* line1 = nullptr;
  TPodwarstwaTextowa* text0 = nullptr;

  explicit TestLayerView(const std::string& RootName = "R") {
    view = std::make_unique<TTvView>(&document);
    TWindowDim& d = *view->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = 100;
    d.Y2 = 200;
    d.SetDeviceSize(200, 100);
    TDefRealCanvas* canvas = view->GetCanvas();
    view->Root()->Name = RootName;
    auto k = std::make_unique<TKatalogWarstw>(nullptr, "K", nullptr, "", "", canvas);
    catalogue = k.get();
    view->Root()->AddChild(std::move(k));
    TMainWarstwaHeader header;
    header.Kind = 1;
    auto l = std::make_unique<TWarstwa>(nullptr, nullptr, header, "L", canvas);
    lines = l.get();
    catalogue->AddChild(std::move(l));
    header.Kind = 0;
    auto t = std::make_unique<TWarstwa>(nullptr, nullptr, header, "T", canvas);
    texts = t.get();
    catalogue->AddChild(std::move(t));
    line0 = dynamic_cast<TPodwarstwaLiniowa*>(lines->Sublayer(0));
    text0 = dynamic_cast<TPodwarstwaTextowa*>(texts->Sublayer(0));
    auto second = std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, 1, canvas);
    line1 = second.get();
    lines->AddChild(std::move(second));
    for (TPodwarstwa* s : {static_cast<TPodwarstwa*>(line0), static_cast<TPodwarstwa*>(line1),
                           static_cast<TPodwarstwa*>(text0)}) {
      s->MarkLoaded();
      s->SetVisible(true);
    }
    line0->LineStyle = LineManager().GetLine(1);
    line1->LineStyle = LineManager().GetLine(1);
  }

  ~TestLayerView() {
    if (view) view->WaitForRedraw(true);
    view.reset();
    platform::PumpPostedMessages();
  }
};

// What the views need around them: the application, a settings file in a
// scratch folder, the object classes and the line-style library.
class LayerViewEnvironment {
 public:
  LayerViewEnvironment() {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 200;
    cfg.RozmiarY = 100;
    RegisterLayerObjectClasses();
    // No line-style or symbol file beside the tests: the libraries stay empty.
    SetLibraryErrorBox([](const std::string&) {});
  }
  ~LayerViewEnvironment() {
    platform::PumpPostedMessages();
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
    UnregisterLayerObjectClasses();
    FreeGlobalnaKonfiguracja();
  }

  ScratchFolder scratch;
};
