/*
 * Lets the user move a toolbar between docks and floating, and size a floating one by its edges.
 * BeginMoving and BeginSizing fill a drag state with the sizes the toolbar can take and hang
 * handlers on its mouse capture. Each mouse move then recomputes an outline, and EndDrag either
 * applies the last outline or drops it. The toolbar itself is not changed until then, so
 * cancelling needs no undoing. The drag state stays in drag_ after the end, which is why an active
 * capture, not the pointer, tells whether a drag is running.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/toolbars/dock.h"
#include "controls/toolbars/floatwnd.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbardrag.h"
#include "platform/gui/forms/forms.h"

using platform::TGdiPoint;
using platform::TGdiRect;
using platform::TMouseButton;
using platform::TShiftState;
using platform::TToolWindow;

namespace {

// How many pixels the mouse may lie outside a dock, 32 in x and 20 in y, shared out between the
// two sides by where the toolbar was gripped.
constexpr int kAlongTolerance = 32;
constexpr int kAcrossTolerance = 20;
// Upper limit of the zone around the starting size in which a sizing drag changes nothing.
constexpr int kDeadZone = 12;

// a * b / c rounded to the nearest; c of 0 gives 0.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Rectangles that only touch do not overlap: with one ending at x 10 and the other starting there,
// 10 < 10 fails.
bool Overlap(const TGdiRect& a, const TGdiRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// The order is that of the form's components, and it counts: of several docks that would do, the
// first is taken.
std::vector<TDock*> DocksOf(const platform::TComponent* form) {
  std::vector<TDock*> docks;
  if (form == nullptr) return docks;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    if (auto* dock = dynamic_cast<TDock*>(form->Components(i))) docks.push_back(dock);
  }
  return docks;
}

// The dock's inner area on the screen.
TGdiRect DockScreenRect(const TDock& dock) {
  TGdiPoint o = platform::ClientToScreen(dock, dock.InnerLeft(), dock.InnerTop());
  return {o.X, o.Y, o.X + dock.InnerWidth(), o.Y + dock.InnerHeight()};
}

}  // namespace

const platform::TDragFrame* TToolbar::DragOutline() const {
  return drag_ && drag_->capture.Active() ? &drag_->frame : nullptr;
}

void TToolbar::BeginMoving(int x, int y) {
  drag_.reset();
  auto state = std::make_unique<TDragState>();
  TDragState& d = *state;
  bool floating = DockedTo() == nullptr;
  TGdiRect bounds = GetTrueBoundsRect();
  // The grip point is kept relative to the bounds; in a float window the toolbar's own position is
  // added.
  if (floating && floatWindow_) {
    d.ox = x + Left();
    d.oy = y + Top();
  } else {
    d.ox = x;
    d.oy = y;
  }
  // One less than the size, so a grip on the last pixel gives the full ratio of 1. At least 1, as
  // it is a divisor.
  d.ow = std::max(1, bounds.Width() - 1);
  d.oh = std::max(1, bounds.Height() - 1);
  d.noDock = platform::ControlKeyDown();
  TGdiPoint fl = LayoutControls(false, false, nullptr, floatRightX_);
  TGdiRect fw = AddFloatingNCArea({0, 0, fl.X, fl.Y});
  // The floating size, with no dock, has to come first: sizeOf falls back on the front entry.
  d.sizes.push_back({nullptr, fw.Width(), fw.Height()});
  for (TDock* dock : DocksOf(Owner())) {
    if (dock == DockedTo()) {
      d.sizes.push_back({dock, Width(), Height()});
    } else {
      TGdiPoint s = LayoutControls(false, false, dock, floatRightX_);
      d.sizes.push_back({dock, s.X, s.Y});
    }
  }
  d.capture.OnMove = [this](TShiftState, int px, int py) { UpdateDragOutline(px, py); };
  d.capture.OnRelease = [this](TMouseButton button, TShiftState, int, int) {
    if (button == TMouseButton::Left) EndDrag(true);
  };
  // A second left press during the drag cancels it, as do Escape and the loss of the capture.
  d.capture.OnPress = [this](TMouseButton button, TShiftState, int, int) {
    if (button == TMouseButton::Left) EndDrag(false);
  };
  d.capture.OnKey = [this](std::uint16_t vk, bool down, TShiftState) {
    if (vk == platform::VK_ESCAPE && down) {
      // Ctrl switches docking off while held. Repeats of the same key state are passed over, and
      // the outline is worked out again at the last point, without a mouse move.
      EndDrag(false);
    } else if (vk == platform::VK_CONTROL && down != drag_->noDock) {
      drag_->noDock = down;
      TGdiPoint p = drag_->lastPoint;
      UpdateDragOutline(p.X, p.Y);
    }
  };
  d.capture.OnLost = [this] { EndDrag(false); };
  // UpdateDragOutline and the handlers read drag_, so the state is stored before the first outline
  // is drawn.
  drag_ = std::move(state);
  TGdiPoint p = platform::ClientToScreen(*this, x, y);
  UpdateDragOutline(p.X, p.Y);
}

bool TToolbar::CanDockTo(TDock& dock, int px, int py, const TGdiRect& r) const {
  TGdiRect d = DockScreenRect(dock);
  if (d.Width() <= 0 || d.Height() <= 0) {
    // An empty dock still takes a toolbar: it counts as 2 pixels thick.
    if (dock.Horizontal()) {
      d.Top -= 1;
      d.Bottom += 1;
    } else {
      d.Left -= 1;
      d.Right += 1;
    }
  }
  const TDragState& s = *drag_;
  // A toolbar gripped at a quarter of its width (ox 25, ow 100) gives tx 8: the mouse may be 24
  // pixels left of the dock or 8 right of it.
  int tx = MulDiv(kAlongTolerance, s.ox, s.ow);
  if (px < d.Left - (kAlongTolerance - tx) || px > d.Right - 1 + tx) return false;
  // In a left or right dock the mouse must be between top and bottom, with no tolerance.
  if (!dock.Horizontal() && (py < d.Top || py > d.Bottom - 1)) return false;
  int ty = MulDiv(kAcrossTolerance, s.oy, s.oh);
  if (py < d.Top - (kAcrossTolerance - ty) || py > d.Bottom - 1 + ty) return false;
  return Overlap(r, d);
}

void TToolbar::UpdateDragOutline(int px, int py) {
  TDragState& s = *drag_;
  s.lastPoint = {px, py};
  s.target = nullptr;
  // Keeps the grip in proportion when the size changes: gripped at 25 of 100, a toolbar 41 pixels
  // wide starts MulDiv(40, 25, 100) = 10 pixels left of the mouse.
  auto placed = [&](int w, int h) {
    int left = px - MulDiv(w - 1, s.ox, s.ow);
    int top = py - MulDiv(h - 1, s.oy, s.oh);
    return TGdiRect{left, top, left + w, top + h};
  };
  auto sizeOf = [&](TDock* dock) {
    for (const auto& e : s.sizes) {
      if (e.dock == dock) return e;
    }
    return s.sizes.front();
  };
  if (!s.noDock) {
    // Horizontal docks are tried first; vertical ones only if none of those took it and
    // canDockLeftRight_ is set.
    for (int pass = 0; pass < 2 && s.target == nullptr; ++pass) {
      if (pass == 1 && !canDockLeftRight_) break;
      for (const auto& e : s.sizes) {
        if (e.dock == nullptr || !e.dock->AllowDrag()) continue;
        if (e.dock->Horizontal() != (pass == 0)) continue;
        if (CanDockTo(*e.dock, px, py, placed(e.width, e.height))) {
          s.target = e.dock;
          break;
        }
      }
    }
  }
  TGdiRect area = platform::ScreenWorkArea();
  if (s.target == nullptr) {
    // Clamped only after the docks were tested with the true position, and only for floating.
    px = std::clamp(px, area.Left, area.Right);
    py = std::clamp(py, area.Top, area.Bottom);
  }
  auto e = sizeOf(s.target);
  TGdiRect r = placed(e.width, e.height);
  if (s.target == nullptr) {
    int inset = TToolWindow::FrameBorder() + 4;
    TGdiRect a{area.Left + inset, area.Top + inset, area.Right - inset, area.Bottom - inset};
    auto shift = [&](int dx, int dy) {
      r.Left += dx;
      r.Right += dx;
      r.Top += dy;
      r.Bottom += dy;
    };
    // An outline wholly outside the area is brought back until it touches the border: with a.Left
    // at 8 and r.Right at -5 it moves 13 to the right.
    if (r.Bottom < a.Top) shift(0, a.Top - r.Bottom);
    if (r.Top > a.Bottom) shift(0, a.Bottom - r.Top);
    if (r.Right < a.Left) shift(a.Left - r.Right, 0);
    if (r.Left > a.Right) shift(a.Right - r.Left, 0);
  }
  s.outline = r;
  s.frame.Show(r, s.target != nullptr ? 1 : TToolWindow::FrameBorder());
}

void TToolbar::EndDrag(bool accept) {
  // Without an active capture there is nothing to end, so a drag that was already ended is not
  // applied twice.
  if (!drag_ || !drag_->capture.Active()) return;
  TDragState& s = *drag_;
  // The capture ends here; the state itself goes with the next drag or the
  // toolbar (a handler of the capture may be running now).
  s.capture.Stop();
  s.frame.Hide();
  if (!accept) return;
  if (s.sizing) {
    // The wrap width is set before ArrangeControls, which lays the controls out anew. floatRect_
    // is read again at the end, when the size and the move onto the screen are final.
    floatRightX_ = s.newWrapWidth;
    floatRect_ = s.rect;
    SetTrueBounds(s.rect.Left, s.rect.Top, s.rect.Width(), s.rect.Height());
    ArrangeControls();
    TGdiRect on = MoveOnScreenIfOff(GetTrueBoundsRect());
    SetTrueBounds(on.Left, on.Top, on.Width(), on.Height());
    floatRect_ = GetTrueBoundsRect();
    return;
  }
  TDock* target = s.target;
  TGdiRect outline = s.outline;
  if (target != nullptr) {
    TGdiPoint o = platform::ScreenToClient(*target, outline.Left, outline.Top);
    int left = o.X - target->InnerLeft();
    int top = o.Y - target->InnerTop();
    TGdiRect r{left, top, left + outline.Width(), top + outline.Height()};
    // The middle of the outline across the dock chooses the row: top 10 and bottom 36 give 23.
    int c = target->Horizontal() ? (r.Top + r.Bottom) / 2 : (r.Left + r.Right) / 2;
    bool newRow = false;
    int row = target->GetDesiredRow(c, newRow);
    // A new row is inserted, and row and position are stored, before the toolbar joins the dock.
    if (newRow) target->InsertRowBefore(row);
    dockRow_ = row;
    dockPos_ = target->Horizontal() ? r.Left : r.Top;
    SetDockedTo(target);
  } else {
    floatRect_ = outline;
    SetDockedTo(nullptr);
    TGdiRect on = MoveOnScreenIfOff(GetTrueBoundsRect());
    SetTrueBounds(on.Left, on.Top, on.Width(), on.Height());
    floatRect_ = GetTrueBoundsRect();
  }
}

void TToolbar::BeginSizing(TSizeEdge edge) {
  // Only a floating toolbar can be sized.
  if (DockedTo() != nullptr || !floatWindow_) return;
  drag_.reset();
  auto state = std::make_unique<TDragState>();
  TDragState& d = *state;
  d.sizing = true;
  d.edge = edge;
  d.newWrapWidth = floatRightX_;
  bool vertical = edge == TSizeEdge::Top || edge == TSizeEdge::Bottom;
  for (const TFloatSize& f : FloatingSizes()) {
    TGdiRect w = AddFloatingNCArea({0, 0, f.Client.X, f.Client.Y});
    d.windowSizes.push_back({w.Width(), w.Height()});
  }
  std::sort(d.windowSizes.begin(), d.windowSizes.end(), [vertical](const auto& a, const auto& b) {
    return vertical ? a.height > b.height : a.width > b.width;
  });
  d.rect = d.start = GetTrueBoundsRect();
  int current = vertical ? d.rect.Height() : d.rect.Width();
  // Kept smaller than the gap to the neighbouring sizes, so that each can still be reached. With
  // 100 now, 108 above and 95 below, it becomes min(12, 7, 4) = 4.
  d.deadZone = kDeadZone;
  for (size_t i = 0; i < d.windowSizes.size(); ++i) {
    const auto& e = d.windowSizes[i];
    if (e.width != d.rect.Width() || e.height != d.rect.Height()) continue;
    // Entries run from the largest extent to the smallest.
    if (i > 0) {
      int larger = vertical ? d.windowSizes[i - 1].height : d.windowSizes[i - 1].width;
      d.deadZone = std::min(d.deadZone, larger - current - 1);
    }
    if (i + 1 < d.windowSizes.size()) {
      int smaller = vertical ? d.windowSizes[i + 1].height : d.windowSizes[i + 1].width;
      d.deadZone = std::min(d.deadZone, current - smaller - 1);
    }
  }
  // Two layouts of equal extent give -1 above; the zone is then empty.
  d.deadZone = std::max(0, d.deadZone);
  d.capture.OnMove = [this](TShiftState, int px, int py) { UpdateSizeOutline(px, py); };
  d.capture.OnRelease = [this](TMouseButton button, TShiftState, int, int) {
    if (button == TMouseButton::Left) EndDrag(true);
  };
  d.capture.OnPress = [this](TMouseButton button, TShiftState, int, int) {
    if (button == TMouseButton::Left) EndDrag(false);
  };
  d.capture.OnKey = [this](std::uint16_t vk, bool down, TShiftState) {
    if (vk == platform::VK_ESCAPE && down) EndDrag(false);
  };
  d.capture.OnLost = [this] { EndDrag(false); };
  drag_ = std::move(state);
  drag_->frame.Show(drag_->rect, TToolWindow::FrameBorder());
}

void TToolbar::UpdateSizeOutline(int px, int py) {
  TDragState& s = *drag_;
  if (s.windowSizes.empty()) return;
  bool alongX = s.edge == TSizeEdge::Left || s.edge == TSizeEdge::Right;
  int width = s.start.Width();
  int height = s.start.Height();
  int x = px - s.start.Left;
  int y = py - s.start.Top;
  int f = TToolWindow::FrameBorder();
  // Measured from the opposite edge, so that q is the wanted extent for each edge: with the window
  // at 100 to 200, the left edge pulled to 80 gives 100 - (-20) = 120.
  if (s.edge == TSizeEdge::Left) x = width - x;
  if (s.edge == TSizeEdge::Top) y = height - y;
  int e = alongX ? width : height;
  int q = alongX ? x : y;
  bool shrinking = e > q;
  // The zone is passed over while the outline is at its starting size and the mouse stays on the
  // same side of it as before. Otherwise a mouse near the starting extent counts as exactly on it.
  if (!(s.atStart && shrinking == s.lastShrinking)) {
    s.atStart = false;
    s.lastShrinking = shrinking;
    if (e - s.deadZone <= q && q < e + s.deadZone) q = e;
  }
  TGdiRect old = s.rect;
  bool growing = e < q;
  auto extent = [alongX](const TDragState::TWindowSize& w) { return alongX ? w.width : w.height; };
  std::vector<TDragState::TWindowSize> order = s.windowSizes;
  // Increasing extent when not growing, decreasing when growing.
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    return growing ? extent(a) > extent(b) : extent(a) < extent(b);
  });
  // Later matches replace earlier ones, and the first entry is the fallback. With extents 60, 100
  // and 140 and a start of 100, q = 90 ends at 60, the largest that fits, and q = 110 ends at 140,
  // the smallest above it.
  for (size_t i = 0; i < order.size(); ++i) {
    const auto& w = order[i];
    bool take = i == 0 || (growing ? extent(w) > q : extent(w) <= q);
    if (!take) continue;
    s.newWrapWidth = w.width - f;
    // The dragged edge moves and the opposite one stays. The other dimension follows the chosen
    // layout, growing or shrinking at the bottom or the right.
    switch (s.edge) {
      case TSizeEdge::Right: s.rect.Right = s.rect.Left + w.width; break;
      case TSizeEdge::Left: s.rect.Left = s.rect.Right - w.width; break;
      case TSizeEdge::Bottom: s.rect.Bottom = s.rect.Top + w.height; break;
      case TSizeEdge::Top: s.rect.Top = s.rect.Bottom - w.height; break;
    }
    if (alongX) {
      s.rect.Bottom = s.rect.Top + w.height;
    } else {
      s.rect.Right = s.rect.Left + w.width;
    }
    s.atStart = s.rect == s.start;
  }
  // The frame is drawn again only when another size was chosen, not on each mouse move.
  if (!(s.rect == old)) s.frame.Show(s.rect, TToolWindow::FrameBorder());
}
