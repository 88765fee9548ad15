#include "parcels/editor/editview.h"

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "view/core/tvview.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace editview {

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
