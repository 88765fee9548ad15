#include "rasters/install.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "cadastre/view/ntvview.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/viewparts.h"
#include "foundation/text/numtext.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "rasters/layers/rasterlamp.h"
#include "rasters/layers/rasters.h"
#include "rasters/paint/rasterdrawwnd.h"
#include "rasters/tiled/rasterforms.h"
#include "rasters/tiled/tiledkinds.h"
#include "rasters/windows/rasdescrwnd.h"
#include "rasters/windows/rasterwindowforms.h"
#include "rasters/windows/rasterwnd.h"
#include "shell/config/config.h"
#include "shell/config/configwnd.h"
#include "shell/document/cadastral.h"
#include "shell/document/coordinatewnd.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainformimp.h"
#include "view/snap/latch.h"
#include "view/tools/hinttools.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace rastersinstall {

// The main window's status lamp, set on the GUI thread whichever thread
// draws.
void SetLamp(std::uint8_t State) {
  platform::QueueCall([State] {
    if (auto* main = dynamic_cast<TMainFormImp*>(platform::Application().MainForm())) main->SetStatusFlag(State);
  });
}

// The callbacks of a picking tool of the raster window: OnPoint hands the
// tool to Picked and ends the command; OnFinish tells End when the tool
// ends without having taken its input.
struct TPickCallbacks {
  TKrzyzPointEvent OnPoint;
  TKrzyzFinishEvent OnFinish;
};
TPickCallbacks PickCallbacks(std::function<void(TKrzyz*)> Picked, std::function<void()> End) {
  auto taken = std::make_shared<bool>(false);
  return {[Picked = std::move(Picked), taken](TKrzyz* Sender) {
            *taken = true;
            Picked(Sender);
            return true;
          },
          [End = std::move(End), taken](TKrzyz*, std::int32_t) {
            if (!*taken) End();
          }};
}
// Tool (null: none was started) takes its end callback; whether it runs.
bool Adopt(TKrzyz* Tool, TPickCallbacks& Callbacks) {
  if (Tool == nullptr) return false;
  Tool->OnFinish = std::move(Callbacks.OnFinish);
  return true;
}

// The end of a map tool of the raster window, run once however the tool
// ends: by its finish callback (the view resets or replaces it) or, when it
// is freed without being finished (its point callback ended it, a right
// click or its snapping window ended it), when it goes. It rides in the
// tool's Data, which goes with the tool.
class TMapToolEnd final : public TObject {
public:
  explicit TMapToolEnd(std::function<void()> End) : end_(std::move(End)) {}
  ~TMapToolEnd() override { Run(); }
  void Run() {
    if (!end_) return;
    const std::function<void()> end = std::move(end_);
    end_ = nullptr;
    end();
  }

private:
  std::function<void()> end_;
};

// What Tool picked for the raster window.
TMapPick PickOf(TKrzyz* Tool) {
  TMapPick pick;
  if (auto* rect = dynamic_cast<TRectKrzyz*>(Tool)) {
    pick.Rect = rect->Rect();
  } else if (auto* latch = dynamic_cast<TLatchKrzyz*>(Tool)) {
    latch->GetPrevPoint(pick.Point);
  } else if (auto* point = dynamic_cast<TWskPunktKrzyz*>(Tool)) {
    pick.Point = TRealPoint{point->X, point->Y};
  }
  return pick;
}

// The raster part of one cadastral view: the view's raster group, owned by
// the view's layer tree, which outlives the part, and the raster window,
// made on first use and kept until it closes (the part frees it before the
// tree frees the group; the group's calls back reach the window only while
// the part lives).
class TRasterViewPart final : public TViewPart {
public:
  TRasterViewPart(TNTvView& View, const TViewPartContext& Context) : view_(View) {
    TRasterGroupHooks hooks;
    hooks.ForgetActive = [&View](TWarstwaOgolna& Node) { View.ForgetActiveWarstwa(&Node); };
    hooks.Lamp = SetLamp;
    hooks.RefillWindow = [this, alive = alive_] {
      if (*alive && window_ != nullptr) window_->FillGrid();
    };
    hooks.ForgetRaster = [this, alive = alive_](TRasterBase& Raster) {
      return !*alive || window_ == nullptr || window_->ForgetRaster(Raster);
    };
    auto group = std::make_unique<TRasters>(Context.RasterDir, &View.Settings(), std::move(hooks));
    group_ = group.get();
    View.AddWarstwa(std::move(group));
  }

  ~TRasterViewPart() override {
    *alive_ = false;
    // The part goes with its set (the view closes or attaches another):
    // the map is not drawn again for the window.
    if (window_ != nullptr) window_->MapChanged = false;
    window_.reset();
    closed_.reset();
  }

  TRasters& Group() { return *group_; }
  // The open raster window (null: none).
  TRasterWnd* Window() const { return window_.get(); }

  void ShowWindow() override {
    if (window_ == nullptr) window_ = platform::MakeForm<TRasterWnd>(*group_, group_->RasterFolder(), WindowHooks());
    window_->Show();
  }

  void CanClose(bool& CanClose) override { group_->CanClose(CanClose); }
  void ApplySettings() override {
    // The coder's settings change what the drawing decodes: the redraw
    // stops first.
    view_.WaitForRedraw(true);
    group_->ApplySettings();
  }
  bool Picking() const override { return window_ != nullptr && window_->Fitting; }
  void ShowValueAt(const TRealPoint& Point) override {
    TCadastralToolsI* tools = view_.Window() != nullptr ? view_.Window()->Tools() : nullptr;
    if (tools == nullptr) return;
    std::string value, difference;
    group_->DescriptiveValueAt(Point, StrToRealDef(tools->DscrRasterReferenceText(), 0), view_.Settings().Decimals,
                               value, difference);
    tools->ShowDscrRasterValues(value, difference);
  }

private:
  // What the raster window asks of this view.
  TRasterWndHooks WindowHooks() {
    TRasterWndHooks hooks;
    hooks.Redraw = [this] {
      if (!view_.Destroying()) view_.StartRedraw();
    };
    hooks.StopRedraw = [this] { view_.WaitForRedraw(true); };
    hooks.QueueGroupDraw = [this] { view_.QueueRedraw(group_); };
    hooks.UpdateLayersControl = [] {
      if (auto* main = dynamic_cast<TMainFormImp*>(platform::Application().MainForm())) main->UpdateLayersControl();
    };
    hooks.ZoomTo = [this](const TRealRect& Rect) { view_.SetWindowLocked(Rect); };
    hooks.PickPoint = [this](const std::string& Prompt, std::function<void(const TRealPoint&)> OnPoint,
                             std::function<void()> OnEnd) {
      TPickCallbacks callbacks = PickCallbacks(
          [OnPoint = std::move(OnPoint)](TKrzyz* Sender) {
            if (auto* tool = dynamic_cast<TWskPunktKrzyz*>(Sender)) OnPoint(TRealPoint{tool->X, tool->Y});
          },
          std::move(OnEnd));
      return Adopt(view_.StartWskPunktKrzyz(0, std::move(callbacks.OnPoint), Prompt), callbacks);
    };
    hooks.PickRect = [this](const std::string& Prompt, std::function<void(const TRealRect&)> OnRect,
                            std::function<void()> OnEnd) {
      TPickCallbacks callbacks = PickCallbacks(
          [OnRect = std::move(OnRect)](TKrzyz* Sender) {
            if (auto* tool = dynamic_cast<TRectKrzyz*>(Sender)) OnRect(tool->Rect());
          },
          std::move(OnEnd));
      return Adopt(view_.StartRectKrzyz(0, std::move(callbacks.OnPoint), Prompt), callbacks);
    };
    hooks.ResetTool = [this] {
      if (!view_.Destroying()) view_.ResetKrzyz();
    };
    hooks.StartMapTool = [this](TMapTool Kind, const std::string& Prompt,
                                std::function<bool(const TMapPick&)> OnPick, std::function<void()> OnEnd) {
      return StartMapTool(Kind, Prompt, std::move(OnPick), std::move(OnEnd));
    };
    hooks.SetToolHint = [this](const std::string& Hint) {
      if (auto* tool = dynamic_cast<THintKrzyz*>(view_.Krzyz()))
        if (dynamic_cast<TMapToolEnd*>(tool->Data.get()) != nullptr) tool->SetHint(Hint);
    };
    hooks.SetRightClick = [this](std::function<void()> OnRightClick) {
      if (view_.Destroying()) return;
      if (!OnRightClick) {
        view_.OnToolPopup = nullptr;
        return;
      }
      view_.OnToolPopup = [OnRightClick = std::move(OnRightClick)](int, int, TKrzyz*) { OnRightClick(); };
    };
    hooks.Signal = [this] {
      if (view_.KrzyzConf() != nullptr) PlaySignal(*view_.KrzyzConf(), kSignalOk);
    };
    hooks.FittingChanged = [this] {
      if (view_.Destroying()) return;
      if (auto* main = dynamic_cast<TMainFormImp*>(platform::Application().MainForm())) main->UpdateControls();
    };
    hooks.AskArea = [this](TRealRect& Area) {
      TPointsService* points = view_.MainGroup() != nullptr ? &view_.MainGroup()->PointsService() : nullptr;
      auto dialog = platform::MakeForm<TCoordinateWnd>(MakeCoordinatePoints(points), "0", "0", "0", "0");
      if (dialog->ShowModal() != platform::mrOk || dialog->Clip() == nullptr) return false;
      Area = dialog->Clip()->GetBounds();
      return true;
    };
    hooks.DefaultColour = [this] { return view_.Settings().RasterColour; };
    hooks.Settings = &view_.Settings();
    hooks.Closed = [this] { WindowClosed(); };
    return hooks;
  }

  // The raster window's map tool on the view (see TRasterWndHooks).
  bool StartMapTool(TMapTool Kind, const std::string& Prompt, std::function<bool(const TMapPick&)> OnPick,
                    std::function<void()> OnEnd) {
    if (view_.Destroying()) return false;
    TKrzyzPointEvent onPoint = [OnPick = std::move(OnPick)](TKrzyz* Sender) { return OnPick(PickOf(Sender)); };
    TKrzyz* tool = nullptr;
    switch (Kind) {
      case TMapTool::Point: tool = view_.StartWskPunktKrzyz(0, std::move(onPoint), Prompt); break;
      case TMapTool::SnapPoint:
        view_.StartLWskPunktKrzyz(0, false, std::move(onPoint), Prompt);
        tool = dynamic_cast<TLWskPunktKrzyz*>(view_.Krzyz());
        break;
      case TMapTool::Rect: tool = view_.StartRectKrzyz(0, std::move(onPoint), Prompt); break;
    }
    if (tool == nullptr) return false;
    auto end = std::make_unique<TMapToolEnd>([alive = alive_, OnEnd = std::move(OnEnd)] {
      if (*alive && OnEnd) OnEnd();
    });
    TMapToolEnd* ender = end.get();
    tool->Data = std::move(end);
    tool->OnFinish = [ender](TKrzyz*, std::int32_t) { ender->Run(); };
    return true;
  }

  // The window closed: forgotten at once, freed once the events of its
  // closing have returned.
  void WindowClosed() {
    closed_ = std::move(window_);
    platform::QueueCall([this, alive = alive_] {
      if (*alive) closed_.reset();
    });
  }

  TNTvView& view_;
  TRasters* group_;
  std::unique_ptr<TRasterWnd> window_;
  // A closed window until it is freed.
  std::unique_ptr<TRasterWnd> closed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The raster group of a cadastral view (null: none).
TRasters* GroupOf(TCadastralViewI& Cadastral) {
  auto* view = dynamic_cast<TNTvView*>(&Cadastral);
  auto* part = view != nullptr ? dynamic_cast<TRasterViewPart*>(view->RasterPart()) : nullptr;
  return part != nullptr ? &part->Group() : nullptr;
}

}  // namespace rastersinstall

TRasterWnd* RasterWindowOf(TNTvView& View) {
  auto* part = dynamic_cast<rastersinstall::TRasterViewPart*>(View.RasterPart());
  return part != nullptr ? part->Window() : nullptr;
}

void InstallRasters() {
  using namespace rastersinstall;
  RegisterTiledRasterKinds();
  // The description window every raster's EditDescription shows.
  SetRasterDescriptionWindow(&RasterDescriptionWindow());
  // The windows the tiled raster kinds open.
  SetRasterForms(&RasterWindowForms());
  // The paint editor a tiled raster's fragment is painted in.
  SetRasterPaintEditor(&RasterDrawEditor());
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
