/*
 * Draws and runs the list of marker shapes and builds the dialog that sets this list beside a
 * colour grid. Keys and mouse clicks in the list both end in SetItemIndex, which stores the choice
 * and asks for a repaint; Paint then shows the chosen item inverted. The dialog itself keeps no
 * result: its caller sets the list and the grid before showing it and reads both back afterwards.
 */
#include "view/markers/markerstatedialog.h"

#include <algorithm>

#include "platform/gui/controls/colorgrid.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/controls.h"
#include "platform/paint/gdiimage.h"
#include "view/markers/pointmarkers.h"

using namespace platform;

// --- TMarkerShapeList ------------------------------------------------------------

TMarkerShapeList::TMarkerShapeList() {
  for (int i = 0; i < kItems; ++i) pictures_.push_back(LoadMarkerPicture(kFirstMarkerPicture + i));
  SetTabStop(true);
}

TMarkerShapeList::~TMarkerShapeList() = default;

void TMarkerShapeList::SetItemIndex(int Index) {
  if (Index < -1 || Index >= kItems) Index = -1;
  if (Index == index_) return;
  index_ = Index;
  Invalidate();
}

int TMarkerShapeList::ItemAt(int X, int Y) const {
  // A negative Y has to go before the division, which rounds towards zero: -5 / 22 is 0 and would
  // hit the first item.
  if (X < 0 || Y < 0 || X >= Width()) return -1;
  const int i = Y / kItemHeight;
  return i < kItems ? i : -1;
}

void TMarkerShapeList::Paint() {
  TSurfaceCanvas surface(Surface());
  TCanvas& canvas = surface.Canvas();
  canvas.FillRect(TGdiRect{0, 0, Width(), Height()}, TBrush{clWhite});
  for (int i = 0; i < kItems; ++i) {
    const bool chosen = i == index_;
    const TGdiRect r{0, i * kItemHeight, Width(), (i + 1) * kItemHeight};
    canvas.FillRect(r, TBrush{chosen ? clBlack : clWhite});
    if (!pictures_[static_cast<std::size_t>(i)]) continue;
    const int left = (Width() - kMarkerPictureSide) / 2;
    // Source column 0 takes just the left half of the picture, the fill mask. Inverting the copy
    // turns its black shape on white into a white one, which shows on the black bar of the chosen
    // item.
    canvas.BitBlt(left, r.Top, kMarkerPictureSide, kMarkerPictureSide,
                  pictures_[static_cast<std::size_t>(i)]->Canvas(), 0, 0, chosen ? NOTSRCCOPY : SRCCOPY);
  }
  if (Focused() && index_ >= 0) {
    // The chosen item framed while the list has the focus.
    canvas.SetPen(TPen{RGB(128, 128, 128), psDot, 1, pmCopy});
    canvas.SetBrush(TBrush{clWhite, bsClear});
    canvas.Rectangle(TGdiRect{0, index_ * kItemHeight, Width(), (index_ + 1) * kItemHeight});
  }
}

void TMarkerShapeList::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  int next = index_;
  switch (Key) {
    // With nothing chosen (-1), Up and Down both start at the first item; at the ends of the list
    // the choice stays put instead of wrapping round.
    case VK_UP: next = index_ <= 0 ? 0 : index_ - 1; break;
    case VK_DOWN: next = index_ < 0 ? 0 : std::min(index_ + 1, kItems - 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = kItems - 1; break;
    default: return;
  }
  // Zero marks the key as used up. Other keys have returned above with Key untouched.
  Key = 0;
  SetItemIndex(next);
}

void TMarkerShapeList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  if (Button == TMouseButton::Left) {
    const int i = ItemAt(X, Y);
    if (i >= 0) SetItemIndex(i);
  }
}

// --- TEditMarkerState ------------------------------------------------------------

namespace {
// The grid stands right of the shape list.
constexpr int kGridLeft = 64;
}  // namespace

int TEditMarkerState::CellOf(std::uint32_t Color) { return ColorGridIndexOf(Color & 0xFFFFFFu); }

TEditMarkerState::TEditMarkerState() : TRectMarkerDialog(kGridLeft, kHelpContext) {
  ShapeLabel = Create<TLabel>(this, "ShapeLabel");
  ShapeLabel->SetBounds(8, 8, 48, 16);
  ShapeLabel->SetCaption("&Kształt");
  Shape = Create<TMarkerShapeList>(this, "Shape");
  Shape->SetBounds(8, 28, 48, TMarkerShapeList::kItems * TMarkerShapeList::kItemHeight);
  // The label cannot take the focus itself, so its access key passes it on to the list.
  ShapeLabel->SetFocusControl(Shape);
  Label1->SetCaption("K&olor");
  SetActiveControl(Shape);
}
