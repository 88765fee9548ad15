#include "exchange/windows/areachoice.h"

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/geometry/clip.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/document/cadastral.h"
#include "shell/document/coordinatewnd.h"

using namespace platform;

TExportAreaChoice::TExportAreaChoice(TTvView* View) : view_(View) {}

TExportAreaChoice::~TExportAreaChoice() = default;

std::unique_ptr<TCoordinateWnd> TExportAreaChoice::NewDialog() const {
  if (MakeDialog) return MakeDialog();
  // Point numbers can be typed when the view has a parcels base.
  TPointsService* points = nullptr;
  if (TLotsDBI* base = CadastralOf(view_).LotsDB()) points = base->CoordinatePoints();
  return MakeForm<TCoordinateWnd>(MakeCoordinatePoints(points), "0", "0", "0", "0");
}

void TExportAreaChoice::BoxClicked(TCheckBox& Box) {
  // Unchecking keeps the area for the next time; unchecking in code below
  // comes back here too.
  if (!Box.Checked()) return;
  std::unique_ptr<TCoordinateWnd> dialog = NewDialog();
  if (area_ != nullptr) {
    const TRealRect bounds = area_->GetBounds();
    dialog->SetCoordinates(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
    // A polygon is taken from the polygon marker again, when it has one.
    if (dynamic_cast<const TPolygonClip*>(area_.get()) != nullptr && dialog->PolygonMark->Enabled()) {
      dialog->PolygonMark->SetDown(true);
      dialog->PolygonMarkClick();
    }
  }
  if (dialog->ShowModal() == mrOk && dialog->Clip() != nullptr) {
    area_ = dialog->TakeClip();
    return;
  }
  Box.SetChecked(false);
}

const TClip* TExportAreaChoice::AreaFor(const TCheckBox& Box) const { return Box.Checked() ? area_.get() : nullptr; }
