#include "fills/install.h"

#include <memory>

#include "cadastre/view/ntvview.h"
#include "cadastre/view/viewparts.h"
#include "drawing/windowdim.h"
#include "fills/layers/filledobjects.h"
#include "fills/windows/fillwnd.h"
#include "fills/windows/rasterstylepicker.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "shell/config/configwnd.h"
#include "shell/frame/mainformimp.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillsinstall {

// The main form's layer panel (null: no main form).
TMainFormImp* MainFormImp() { return dynamic_cast<TMainFormImp*>(platform::Application().MainForm()); }

// The hatched-areas part of one attach: the group layer it added to the
// view's tree (the tree owns it and frees it after the part) and the
// manager window, made on first use and kept until it closes (the part
// frees it before the tree frees the group).
class TFillsPart final : public TViewPart {
 public:
  TFillsPart(TNTvView& View, const TViewPartContext& Context) : view_(View) {
    auto group = std::make_unique<TFilledObjects>();
    group_ = group.get();
    group->ForgetActive = [&View](TWarstwaOgolna& Node) { View.ForgetActiveWarstwa(&Node); };
    // Told on the redraw thread: the loading is the GUI thread's, and only
    // while this part (and with it the tree of its attach) lives.
    group->NeedLoad = [this, alive = alive_] {
      platform::QueueCall([this, alive] {
        if (*alive) LoadNeeded();
      });
    };
    group->LoadFillFiles(Context.Ini, Context.SetName);
    View.AddWarstwa(std::move(group));
  }
  ~TFillsPart() override {
    *alive_ = false;
    group_->RefillWindow = nullptr;
    window_.reset();
    closed_.reset();
  }

  void CanClose(bool& CanClose) override { group_->CanClose(CanClose); }

  void ShowWindow() override {
    if (window_ == nullptr) {
      TFillWndHooks hooks;
      hooks.Redraw = [this] { view_.StartRedraw(); };
      hooks.UpdateLayersControl = [] {
        if (TMainFormImp* main = MainFormImp()) main->UpdateLayersControl();
      };
      hooks.FreeLayersControl = [] {
        if (TMainFormImp* main = MainFormImp()) main->FreeLayersControl();
      };
      hooks.View = &view_;
      hooks.Closed = [this] { WindowClosed(); };
      window_ = platform::MakeForm<TFillWnd>(*group_, std::move(hooks));
      group_->RefillWindow = [this] {
        if (window_ != nullptr) window_->GroupChanged();
      };
    }
    window_->Show();
  }

  // The open manager window (null: none).
  TFillWnd* Window() const { return window_.get(); }

 private:
  // The visible sets the view's window shows are loaded, and the map drawn
  // again when one was.
  void LoadNeeded() {
    group_->LoadQueued = false;
    if (view_.Destroying()) return;
    const TWindowDim* d = view_.Dims();
    if (d == nullptr) return;
    // A turned view shows more than its window's rectangle.
    const TRealRect window =
        d->Rotated() ? TRealRect{-1e300, -1e300, 1e300, 1e300} : RealRect(d->X1, d->Y1, d->X2, d->Y2);
    if (group_->LoadVisibleInWindow(window, nullptr)) view_.StartRedraw();
  }

  // The window closed: forgotten at once, freed once the events of its
  // closing have returned.
  void WindowClosed() {
    group_->RefillWindow = nullptr;
    closed_ = std::move(window_);
    platform::QueueCall([this, alive = alive_] {
      if (*alive) closed_.reset();
    });
  }

  TNTvView& view_;
  TFilledObjects* group_ = nullptr;
  std::unique_ptr<TFillWnd> window_;
  // A closed window until it is freed.
  std::unique_ptr<TFillWnd> closed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fillsinstall

void InstallFills() {
  using fillsinstall::TFillsPart;
  // The descriptive rasters' palettes window picks and shows fill styles
  // through the hatched areas' style dialog and samples.
  static TRasterStylePicker stylePicker;
  SetFillStylePicker(&stylePicker);
  ViewPartFactories().Fills = [](TNTvView& View, const TViewPartContext& Context) -> std::unique_ptr<TViewPart> {
    return std::make_unique<TFillsPart>(View, Context);
  };
  // Filled in place: the cadastral view's own services stay. The
  // configuration's interfaces may have changed: the manager's sources
  // are listed again.
  ConfigFileServices().RefreshHatchedAreas = [](TCadastralViewI& Cadastral) {
    auto* view = dynamic_cast<TNTvView*>(&Cadastral);
    if (TFillWnd* window = view != nullptr ? FillWindowOf(*view) : nullptr) window->AddGroupRows();
  };
}

TFillWnd* FillWindowOf(TNTvView& View) {
  auto* part = dynamic_cast<fillsinstall::TFillsPart*>(View.FillPart());
  return part != nullptr ? part->Window() : nullptr;
}
