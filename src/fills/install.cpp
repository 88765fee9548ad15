#include "fills/install.h"

#include <memory>

#include "cadastre/view/ntvview.h"
#include "cadastre/view/viewparts.h"
#include "drawing/windowdim.h"
#include "fills/layers/filledobjects.h"
#include "platform/gui/app/messages.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillsinstall {

// The hatched-areas part of one attach: the group layer it added to the
// view's tree (the tree owns it and frees it after the part).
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
  ~TFillsPart() override { *alive_ = false; }

  void CanClose(bool& CanClose) override { group_->CanClose(CanClose); }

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

  TNTvView& view_;
  TFilledObjects* group_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fillsinstall

void InstallFills() {
  ViewPartFactories().Fills = [](TNTvView& View, const TViewPartContext& Context) -> std::unique_ptr<TViewPart> {
    return std::make_unique<fillsinstall::TFillsPart>(View, Context);
  };
}
