// The view's rotation, its zoom-rectangle tools, the pointer driven from
// outside, and its undo and redo steps. GUI thread only.
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/geometry/realgeom.h"
#include "layers/tree/layertree.h"
#include "layers/tree/undo.h"
#include "view/tools/hinttools.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"

namespace {

// Half the side of the square the outside pointer's picture takes.
constexpr std::int32_t kExternalIconHalf = 16;
// Button 1 of an outside pointer event.
constexpr std::uint16_t kButton1 = 0x0001;

TRealRect CurrentWindow(const TWindowDim& Dims) { return RealRect(Dims.X1, Dims.Y1, Dims.X2, Dims.Y2); }

}  // namespace

double TTvView::GetRotation() const { return dims_->Angle(); }

void TTvView::SetRotation(double Angle) {
  if (!std::isfinite(Angle)) return;
  // The figures go before the map turns under them, and no redraw thread
  // may map points while the angle changes.
  PrepareWindowChange();
  const TRealRect before = CurrentWindow(*dims_);
  dims_->SetAngle(Angle);
  if (Angle == 0.0) {
    // North up again: the window keeps its centre and takes the control's
    // size at the present scale.
    const TRealPoint size = dims_->DeviceToWorldSize(TPoint{ClientWidth(), ClientHeight()});
    const double x1 = (before.Left + before.Right - size.X) / 2.0;
    const double y1 = (before.Top + before.Bottom - size.Y) / 2.0;
    dims_->FitWindow(RealRect(x1, y1, x1 + size.X, y1 + size.Y));
  }
  // The map is drawn anew in any case: a window that came out the same
  // still shows the map turned until it is.
  root_->UpdateShownFlag();
  StartRedraw();
  AfterWindowChange();
  PreviousWindow = CurrentWindow(*dims_);
}

void TTvView::CmdRotate() {
  SetKrzyz(std::make_unique<TLWskLineKrzyz>(
      status_,
      [this](TKrzyz* Sender) {
        TRealPoint p1;
        TRealPoint p2;
        static_cast<TLatchKrzyz*>(Sender)->GetFirstSegment(p1, p2);
        // A line without length has no direction: the tool waits for
        // another one.
        if (SameRealPoint(p1, p2)) return false;
        // The clockwise angle of the line as the screen shows it (east,
        // then north): west to east turns by 3/2 pi, north to south by pi.
        SetRotation(static_cast<double>(ClockwiseAngle(p2.Y - p1.Y, p2.X - p1.X)));
        Document().SetRotationCaption();
        // One rotation ends the tool.
        return true;
      },
      kRotateHint));
}

void TTvView::CmdZoomRect() {
  SetKrzyz(std::make_unique<TZoomRect>(
      status_,
      [this](TKrzyz* Sender) {
        auto* tool = static_cast<TZoomKrzyz*>(Sender);
        PreviousWindow = CurrentWindow(*dims_);
        // The whole map is drawn anew, also when the window stays.
        if (!SetWindow(tool->Rect())) StartRedraw();
        CenterScrollBars();
        return true;
      },
      "POWIĘKSZENIE OKNA"));
}

void TTvView::StartZoomRectTool(TKrzyzPointEvent OnPoint, TKrzyzFinishEvent OnFinish) {
  auto tool = std::make_unique<TZoomRect>(status_, std::move(OnPoint));
  tool->OnFinish = std::move(OnFinish);
  SetKrzyz(std::move(tool));
  Document().FocusMainForm();
  if (CanFocus()) SetFocus();
}

std::intptr_t TTvView::HandleExternalPointer(TExternalPointerEvent Event) {
  const TPoint half{kExternalIconHalf, kExternalIconHalf};
  InvalidateAround(ExternalPoint, half);
  ExternalPoint = Event.Point;
  if (Event.Code == TExternalPointerEvent::kMoved || Event.Code == TExternalPointerEvent::kButton) {
    // A move the program asked for first reaches the tool before the
    // pointer's own.
    if ((State & kStoredPoint) != 0) {
      State &= static_cast<std::uint8_t>(~kStoredPoint);
      PointerMove(storedPoint_);
    }
    if (Event.Code == TExternalPointerEvent::kMoved)
      PointerMove(ExternalPoint);
    else if ((Event.Buttons & kButton1) != 0)
      PointerClick(ExternalPoint);
  }
  InvalidateAround(ExternalPoint, half);
  return 0;
}

void TTvView::Undo(std::int32_t Count) {
  // The step removes and puts back objects a redraw thread may be drawing.
  WaitForRedraw(true);
  GetUndoManager()->Undo(Count);
  ViewServices().RefreshActiveBlock(*this);
  StartRedraw();
}

void TTvView::Redo(std::int32_t Count) {
  WaitForRedraw(true);
  GetUndoManager()->Redo(Count);
  ViewServices().RefreshActiveBlock(*this);
  StartRedraw();
}
