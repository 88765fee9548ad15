#include "rasters/install.h"

#include <memory>
#include <string>

#include "cadastre/view/ntvview.h"
#include "cadastre/view/viewparts.h"
#include "foundation/text/numtext.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "rasters/layers/rasterlamp.h"
#include "rasters/layers/rasters.h"
#include "rasters/tiled/tiledkinds.h"
#include "rasters/windows/rasdescrwnd.h"
#include "shell/config/config.h"
#include "shell/config/configwnd.h"
#include "shell/document/cadastral.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainformimp.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace rastersinstall {

// The main window's status lamp, set on the GUI thread whichever thread
// draws.
void SetLamp(std::uint8_t State) {
  platform::QueueCall([State] {
    if (auto* main = dynamic_cast<TMainFormImp*>(platform::Application().MainForm())) main->SetStatusFlag(State);
  });
}

// The raster part of one cadastral view: the view's raster group, owned by
// the view's layer tree, which outlives the part.
class TRasterViewPart final : public TViewPart {
public:
  TRasterViewPart(TNTvView& View, const TViewPartContext& Context) : view_(View) {
    TRasterGroupHooks hooks;
    hooks.ForgetActive = [&View](TWarstwaOgolna& Node) { View.ForgetActiveWarstwa(&Node); };
    hooks.Lamp = SetLamp;
    auto group = std::make_unique<TRasters>(Context.RasterDir, &View.Settings(), std::move(hooks));
    group_ = group.get();
    View.AddWarstwa(std::move(group));
  }

  TRasters& Group() { return *group_; }

  void CanClose(bool& CanClose) override { group_->CanClose(CanClose); }
  void ApplySettings() override {
    // The coder's settings change what the drawing decodes: the redraw
    // stops first.
    view_.WaitForRedraw(true);
    group_->ApplySettings();
  }
  bool Picking() const override { return false; }
  void ShowValueAt(const TRealPoint& Point) override {
    TCadastralToolsI* tools = view_.Window() != nullptr ? view_.Window()->Tools() : nullptr;
    if (tools == nullptr) return;
    std::string value, difference;
    group_->DescriptiveValueAt(Point, StrToRealDef(tools->DscrRasterReferenceText(), 0), view_.Settings().Decimals,
                               value, difference);
    tools->ShowDscrRasterValues(value, difference);
  }

private:
  TNTvView& view_;
  TRasters* group_;
};

// The raster group of a cadastral view (null: none).
TRasters* GroupOf(TCadastralViewI& Cadastral) {
  auto* view = dynamic_cast<TNTvView*>(&Cadastral);
  auto* part = view != nullptr ? dynamic_cast<TRasterViewPart*>(view->RasterPart()) : nullptr;
  return part != nullptr ? &part->Group() : nullptr;
}

}  // namespace rastersinstall

void InstallRasters() {
  using namespace rastersinstall;
  RegisterTiledRasterKinds();
  // The description window every raster's EditDescription shows.
  SetRasterDescriptionWindow(&RasterDescriptionWindow());
  ViewPartFactories().Rasters = [](TNTvView& View, const TViewPartContext& Context) -> std::unique_ptr<TViewPart> {
    return std::make_unique<TRasterViewPart>(View, Context);
  };
  // The active document's JPEG settings reach the coders of the groups.
  SetJpegDefaultsSink(SetJpegDefaultsOfGroups);
  // An old raster drawn magnified on screen turns the lamp green.
  SetRasterLampSink([] { SetLamp(1); });
  // Filled in place: the cadastral view's own services stay.
  TConfigFileServices& services = ConfigFileServices();
  services.RasterDirectory = [](TCadastralViewI& Cadastral) {
    TRasters* group = GroupOf(Cadastral);
    return group != nullptr ? group->RasterFolder() : std::string();
  };
  services.CreateRasterCatalogue = [](TCadastralViewI& Cadastral) {
    TRasters* group = GroupOf(Cadastral);
    return group != nullptr && group->CreateCatalogue();
  };
  services.ReloadRasterCatalogue = [](TCadastralViewI& Cadastral) {
    if (TRasters* group = GroupOf(Cadastral)) group->LoadCatalogue();
  };
}
