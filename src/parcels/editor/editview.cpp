#include "parcels/editor/editview.h"

#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace editview {

// A figure painted over the map image at every painting.
class TOverlayItem final : public TPaintItem {
 public:
  explicit TOverlayItem(std::function<void(TRealCanvas&)> Paint) : paint_(std::move(Paint)) {}
  bool Visible() const override { return true; }
  void Paint(TDefRealCanvas& Canvas) override {
    if (paint_) paint_(Canvas);
  }

 private:
  std::function<void(TRealCanvas&)> paint_;
};

// Takes its item off the view's paint items when freed.
class TOverlayHandle final : public TEditOverlay {
 public:
  TOverlayHandle(TTvView& View, TPaintItem* Item) : view_(View), item_(Item) {}
  ~TOverlayHandle() override {
    TPaintItem* mine = item_;
    std::erase_if(view_.PaintItems, [mine](const std::unique_ptr<TPaintItem>& P) { return P.get() == mine; });
    if (!view_.Destroying()) view_.InvalidateAll();
  }

 private:
  TTvView& view_;
  TPaintItem* item_;
};

// The group's map view.
class TMapEditView final : public TEditViewI {
 public:
  explicit TMapEditView(TTvView& View) : view_(View) {}

  void SetDefaultTool() override { view_.SetDefaultKrzyz(); }
  void ClearRightClickHook() override { view_.OnToolPopup = nullptr; }
  TRealCanvas* BeginDraw() override {
    // The redraw thread draws on the same canvas: it ends first.
    view_.WaitForRedraw(false);
    return view_.GetCanvas();
  }
  void EndDraw() override {
    if (TRealCanvas* canvas = view_.GetCanvas()) canvas->FlushLines();
    view_.InvalidateAll();
  }
  std::unique_ptr<TEditOverlay> ShowOverlay(std::function<void(TRealCanvas&)> Paint) override {
    auto item = std::make_unique<TOverlayItem>(std::move(Paint));
    TPaintItem* mine = item.get();
    view_.PaintItems.push_back(std::move(item));
    view_.InvalidateAll();
    return std::make_unique<TOverlayHandle>(view_, mine);
  }
  void RedrawAll() override { view_.StartRedraw(); }
  // The pen resolves it to the view's background.
  std::uint32_t BackgroundColour() const override { return kSpecialColorBits; }
  void SetBusy(bool Busy) override {
    platform::Application().SetScreenCursor(Busy ? platform::crHourGlass : platform::crDefault);
  }

 private:
  TTvView& view_;
};

// A group without a map view (a test's): nothing to draw on.
class TNoEditView final : public TEditViewI {
 public:
  void SetDefaultTool() override {}
  void ClearRightClickHook() override {}
  TRealCanvas* BeginDraw() override { return nullptr; }
  void EndDraw() override {}
  void RedrawAll() override {}
  std::uint32_t BackgroundColour() const override { return 0; }
  void SetBusy(bool) override {}
};

}  // namespace editview

std::unique_ptr<TEditViewI> MakeEditView(TLotsDB& Group) {
  if (auto* view = dynamic_cast<TTvView*>(&Group.View())) return std::make_unique<editview::TMapEditView>(*view);
  return std::make_unique<editview::TNoEditView>();
}
