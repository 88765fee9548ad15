/*
 * Turns mouse input, the caption's accelerator and calls from the program into one button state,
 * which Paint then draws. A press records what it may become, moves update its look or start a
 * drag, and the release chooses between drag, menu and click. Click runs the handler or the menu
 * and afterwards settles the state and the tracking. Hot tracking is shared by the buttons through
 * one pointer and one timer, so a button that becomes hot first makes the former one leave.
 * MouseLeft does nothing while a press is held, so a release clears mouseIsDown_ before the
 * tracking is brought up to date.
 */
#include "controls/toolbars/toolbarbutton.h"

#include <algorithm>
#include <cstdlib>

#include "controls/toolbars/dock.h"
#include "controls/toolbars/floatwnd.h"
#include "controls/toolbars/toolbar.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/paint/gdiimage.h"

using platform::TBitmap;
using platform::TCanvas;
using platform::TGdiPoint;
using platform::TGdiRect;
using platform::TMouseButton;
using platform::TShiftState;
using platform::TSurfaceCanvas;

namespace {

constexpr std::uint32_t kHotTrackInterval = 125;
// How far the mouse moves with the button held before a drag starts.
constexpr int kDragThreshold = 4;

// Shared by all buttons: how many exist, the hot one, its timer and the
// checker pattern of a down button in a group.
int gButtonCount = 0;
// Not owned. The destructor, SetEnabled(false) and MouseLeft clear it, so it does not outlast its
// button.
TToolbarButton* gHotButton = nullptr;
std::unique_ptr<platform::TTimer> gHotTimer;
std::unique_ptr<platform::TActivationWatch> gDeactivation;
std::unique_ptr<TBitmap> gButtonPattern;

// Built on first use and kept until the last button goes. Pixels whose x and y are both even or
// both odd are highlighted, so the 8 by 8 tile repeats without a seam.
TBitmap& ButtonPattern() {
  if (!gButtonPattern) {
    gButtonPattern = std::make_unique<TBitmap>(8, 8, clBtnFace);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (x % 2 == y % 2) gButtonPattern->Canvas().SetPixel(x, y, clBtnHighlight);
      }
    }
  }
  return *gButtonPattern;
}

platform::TFont ButtonFont() {
  platform::TFont font;
  font.Name = "Arial";
  font.Height = -11;
  font.Color = clBtnText;
  return font;
}

}  // namespace

TToolbarButton::TToolbarButton() {
  SetColor(clBtnFace);
  // The base version is called directly, which sets the first size without asking a toolbar for a
  // relayout.
  TCustomControl::SetBounds(0, 0, 23, 22);
  glyph_.OnChange = [this] { Redraw(); };
  // The accelerator goes straight to Click, past the mouse handlers, so it has to check for itself
  // that the button is enabled and visible.
  accelerator_ = std::make_unique<platform::TAccelerator>(*this, [this] {
    if (Enabled() && Visible()) Click();
  });
  // The first button makes the shared timer and the activation watch; the last one to go frees
  // them. The timer starts switched off and runs only while some button is hot.
  if (gButtonCount++ == 0) {
    gHotTimer = std::make_unique<platform::TTimer>();
    gHotTimer->SetEnabled(false);
    gHotTimer->SetInterval(kHotTrackInterval);
    gHotTimer->OnTimer = [] { HotTrackTick(); };
    gDeactivation = std::make_unique<platform::TActivationWatch>([](bool active) {
      if (!active) ApplicationDeactivated();
    });
  }
}

TToolbarButton::~TToolbarButton() {
  // Tells a Click still running on this button that its members are gone.
  if (destroyedFlag_ != nullptr) *destroyedFlag_ = true;
  if (dropdownMenu_ != nullptr) dropdownMenu_->RemoveFreeNotification(this);
  accelerator_.reset();
  // Cleared by hand instead of through MouseLeft, so no OnMouseExit runs for a button that is
  // being destroyed.
  if (gHotButton == this) {
    gHotTimer->SetEnabled(false);
    gHotButton = nullptr;
  }
  // The handler captures this, so it is taken away before the members are destroyed.
  glyph_.OnChange = nullptr;
  if (--gButtonCount == 0) {
    gHotTimer.reset();
    gDeactivation.reset();
    gButtonPattern.reset();
  }
}

TToolbarButton* TToolbarButton::HotButton() { return gHotButton; }

void TToolbarButton::HotTrackTick() {
  if (gHotButton == nullptr) return;
  TGdiPoint p = platform::CursorPos();
  // MouseLeft refuses while a press is held. The button then stays hot and the timer running, and
  // a later tick tries again.
  if (platform::ControlAtScreen(p.X, p.Y) != gHotButton) gHotButton->MouseLeft();
}

void TToolbarButton::ApplicationDeactivated() {
  if (gHotButton != nullptr) gHotButton->MouseLeft();
}

bool TToolbarButton::HotAllowed() const {
  if (!platform::ApplicationActive()) return false;
  // The button's form: a floating toolbar's buttons are on its top form.
  platform::TForm* own = nullptr;
  // Walks up from the button and stops at the first match. The floating toolbar is tested before
  // the form, because its float window lies further up the same chain and would otherwise be taken
  // for the button's form.
  for (const platform::TControl* c = this; c != nullptr; c = c->Parent()) {
    if (auto* bar = dynamic_cast<const TToolbar*>(c);
        bar != nullptr && bar->FloatWindow() != nullptr && bar->Parent() == bar->FloatWindow()) {
      own = bar->TopForm();
      break;
    }
    if (auto* form = dynamic_cast<const platform::TForm*>(c)) {
      own = GetMDIParentOrSelf(const_cast<platform::TForm*>(form));
      break;
    }
  }
  platform::TForm* active = GetActiveTopForm();
  return own == nullptr || active == nullptr || own == active;
}

void TToolbarButton::ParentRelayout() {
  if (auto* bar = dynamic_cast<TToolbar*>(Parent())) bar->ArrangeControls();
}

void TToolbarButton::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call changes the size. A move alone asks for no relayout, so a
  // toolbar can place its buttons without setting off another arrangement.
  bool resized = width != Width() || height != Height();
  TCustomControl::SetBounds(left, top, width, height);
  if (resized) ParentRelayout();
}

void TToolbarButton::SetVisible(bool visible) {
  // Read before the base call, since afterwards the old value is lost.
  bool changed = visible != Visible();
  TCustomControl::SetVisible(visible);
  if (changed) ParentRelayout();
}

void TToolbarButton::SetAllowAllUp(bool allow) {
  if (allow == allowAllUp_) return;
  allowAllUp_ = allow;
  UpdateExclusive();
}

void TToolbarButton::SetGroupIndex(int index) {
  if (index == groupIndex_) return;
  groupIndex_ = index;
  UpdateExclusive();
}

// SetDown(false) is refused while allowAllUp_ is off, so the flag is raised around the call.
// SetAllowAllUp also passes each value on to the rest of the group, and the second call puts the
// old rule back for all of them. Forcing down a button of group 0 has no effect, as SetDown turns
// the request into up.
void TToolbarButton::ForceDown(bool down) {
  if (down_ == down) return;
  if (down) {
    SetDown(true);
    return;
  }
  const bool allowAllUp = allowAllUp_;
  SetAllowAllUp(true);
  SetDown(false);
  SetAllowAllUp(allowAllUp);
}

// A button outside a group (index 0) cannot be down, and the chosen one of a group without
// allowAllUp_ cannot be raised from here. It goes up through ButtonPressed when another member is
// chosen.
void TToolbarButton::SetDown(bool down) {
  if (groupIndex_ == 0) down = false;
  if (down == down_) return;
  if (down_ && !allowAllUp_) return;
  down_ = down;
  state_ = down ? TButtonState::bsExclusive : TButtonState::bsUp;
  Redraw();
  // Comes after down_ is set, because the others read it from the sender. With A down in group 1,
  // B.SetDown(true) first marks B, then A receives ButtonPressed(1, B) and goes up.
  if (down) UpdateExclusive();
}

// Reaches the direct children of the same parent only, so equal group indexes on two toolbars are
// separate groups. Without a parent there is nobody to tell.
void TToolbarButton::UpdateExclusive() {
  if (groupIndex_ == 0 || Parent() == nullptr) return;
  platform::TWinControl* parent = Parent();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* other = dynamic_cast<TToolbarButton*>(parent->Controls(i))) {
      other->ButtonPressed(groupIndex_, *this);
    }
  }
}

void TToolbarButton::ButtonPressed(int groupIndex, TToolbarButton& sender) {
  if (groupIndex != groupIndex_ || &sender == this) return;
  // Only a sender that is down raises this button; a call made for a changed rule or group by a
  // button that is up leaves it as it is. The fields are set directly, since SetDown would refuse
  // in a group that does not allow all up.
  if (sender.down_ && down_) {
    down_ = false;
    state_ = TButtonState::bsUp;
    Redraw();
  }
  // Copied even when neither button is down, so the group shares one rule: that of the last
  // sender.
  allowAllUp_ = sender.allowAllUp_;
}

void TToolbarButton::SetDisplayMode(TButtonDisplayMode mode) {
  if (mode == displayMode_) return;
  displayMode_ = mode;
  Redraw();
}

void TToolbarButton::SetDropdownArrow(bool arrow) {
  if (arrow == dropdownArrow_) return;
  dropdownArrow_ = arrow;
  Redraw();
}

void TToolbarButton::SetForceDropdownArrow(bool force) {
  if (force == forceDropdownArrow_) return;
  forceDropdownArrow_ = force;
  Redraw();
}

void TToolbarButton::SetDropdownCombo(bool combo) {
  if (combo == dropdownCombo_) return;
  dropdownCombo_ = combo;
  // The width changes whether or not a menu is set: 23 becomes 34, and switching off gives 23
  // again. At least 1 pixel stays. SetBounds also makes the toolbar arrange its controls anew.
  SetBounds(Left(), Top(), combo ? Width() + kDropdownComboWidth
                                 : std::max(1, Width() - kDropdownComboWidth),
            Height());
  Redraw();
}

void TToolbarButton::SetDropdownMenu(platform::TPopupMenu* menu) {
  if (menu == dropdownMenu_) return;
  // The notice of the old menu is given up before the new one is asked for, so Notification
  // concerns the current menu only.
  if (dropdownMenu_ != nullptr) dropdownMenu_->RemoveFreeNotification(this);
  dropdownMenu_ = menu;
  if (menu != nullptr) menu->FreeNotification(this);
  if (dropdownArrow_) Redraw();
}

void TToolbarButton::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  Redraw();
}

void TToolbarButton::SetOpaque(bool opaque) {
  if (opaque == opaque_) return;
  opaque_ = opaque;
  Redraw();
}

void TToolbarButton::SetGlyph(const TBitmap* bitmap) {
  glyph_.SetGlyph(bitmap);
  Redraw();
}

void TToolbarButton::SetGlyphSource(std::function<std::unique_ptr<TBitmap>()> make) {
  glyph_.SetGlyphSource(std::move(make));
  Redraw();
}

void TToolbarButton::SetNumGlyphs(int n) {
  // Capped before the comparison, so asking for 7 when there are 5 already changes nothing.
  n = std::min(n, 5);
  if (n == glyph_.NumGlyphs()) return;
  glyph_.SetNumGlyphs(n);
  Redraw();
}

void TToolbarButton::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Redraw();
}

void TToolbarButton::SetMargin(int margin) {
  // A margin below -1 is ignored, not clamped; the former one stays.
  if (margin == margin_ || margin < -1) return;
  margin_ = margin;
  Redraw();
}

void TToolbarButton::SetSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Redraw();
}

void TToolbarButton::SetOldDisabledStyle(bool old) {
  if (old == glyph_.OldDisabledStyle()) return;
  glyph_.SetOldDisabledStyle(old);
  Redraw();
}

void TToolbarButton::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  Redraw();
}

void TToolbarButton::SetEnabled(bool enabled) {
  bool changed = enabled != Enabled();
  TCustomControl::SetEnabled(enabled);
  if (!changed) return;
  // The state's image made ahead of the paint; a glyph not made yet waits
  // for its first paint too.
  if (!glyph_.Pending()) glyph_.CreateButtonGlyph(enabled ? TButtonState::bsUp : TButtonState::bsDisabled);
  // MouseLeft returns at once for a disabled button, so the hot state is ended here. OnMouseExit
  // does not run in this case.
  if (!enabled && gHotButton == this) {
    gHotTimer->SetEnabled(false);
    gHotButton = nullptr;
  }
  if (!enabled) {
    mouseInControl_ = false;
    mouseIsDown_ = false;
  }
  // Matters when enabling: a mouse already resting on the button makes it hot without having to
  // move. For a disabled button it returns at once.
  UpdateTracking();
  Redraw();
}

int TToolbarButton::CaptionWidth() {
  // One pixel is enough, as the bitmap only supplies a canvas for measuring text.
  TBitmap scratch(1, 1);
  scratch.Canvas().SetFont(ButtonFont());
  std::vector<std::string> lines = WrapCaption(scratch.Canvas(), Caption(), 0, false);
  return scratch.Canvas().TextExtent(lines.front()).X;
}

bool TToolbarButton::InMainPart(int x, int y) const {
  // For a split button 34 pixels wide the main part is x 0 to 22; the arrow part starts at 23.
  int w = ClientWidth() - (SplitButton() ? kDropdownComboWidth : 0);
  return x >= 0 && x < w && y >= 0 && y < ClientHeight();
}

void TToolbarButton::Paint() {
  TSurfaceCanvas surface(Surface());
  TCanvas& canvas = surface.Canvas();
  // Enabled() decides over the stored state here. When the button is enabled again, a chosen group
  // member returns to bsExclusive and other buttons to bsUp.
  if (!Enabled()) {
    state_ = TButtonState::bsDisabled;
    mouseIsDown_ = false;
  } else if (state_ == TButtonState::bsDisabled) {
    state_ = down_ && groupIndex_ != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
  }
  canvas.SetFont(ButtonFont());
  int w = Width();
  int h = Height();
  if (!opaque_ && flat_ && Parent() != nullptr) {
    // What lies behind: the parent's colour and, on a docked toolbar, the
    // dock's tiles, which start at the dock's parent's corner.
    platform::TBrush back;
    back.Color = Parent()->Color();
    canvas.FillRect({0, 0, w, h}, back);
    auto* bar = dynamic_cast<TToolbar*>(Parent());
    if (TDock* dock = bar != nullptr ? bar->DockedTo() : nullptr) {
      // The button's corner measured from the corner of the dock's parent. With the button at 30,
      // the toolbar at 10 and the dock at 0, x is 40, so the tiles are laid from -40 in the
      // button's own coordinates and join those around it.
      int x = Left() + bar->Left() + dock->Left();
      int y = Top() + bar->Top() + dock->Top();
      dock->DrawBackground(canvas, {0, 0, w, h}, {-x, -y, w, h});
    }
  }
  TGdiRect face{0, 0, w, h};
  bool pressed = state_ == TButtonState::bsDown || state_ == TButtonState::bsExclusive;
  bool split = SplitButton();
  // A flat button has edges only when pressed, or when the mouse is in it and it is not disabled.
  bool edges = !flat_ || pressed || (mouseInControl_ && state_ != TButtonState::bsDisabled);
  TEdgeKind raised = flat_ ? TEdgeKind::RaisedInner : TEdgeKind::Raised;
  TEdgeKind sunken = flat_ ? TEdgeKind::SunkenOuter : TEdgeKind::Sunken;
  if (edges) {
    if (split) {
      TGdiRect arrowPart{w - kDropdownComboWidth, 0, w, h};
      // The two parts have separate edges, and only the one that was pressed is sunk: the arrow
      // part while menuIsDown_ is set, otherwise the main part.
      DrawEdge(canvas, arrowPart, pressed && menuIsDown_ ? sunken : raised);
      face.Right -= kDropdownComboWidth;
    }
    DrawEdge(canvas, face, pressed && !(split && menuIsDown_) ? sunken : raised);
  } else if (split) {
    // The face narrows without edges too, so the glyph and caption do not jump when the button
    // becomes hot.
    face.Right -= kDropdownComboWidth;
  }
  // The thickness of the edge drawn: one ring for a flat button, two for others.
  int inset = flat_ ? 1 : 2;
  face = {face.Left + inset, face.Top + inset, face.Right - inset, face.Bottom - inset};
  TGdiPoint offset{0, 0};
  if (pressed && !(split && menuIsDown_)) {
    // The checker marks a chosen button at rest. A flat one loses it while the mouse is in it.
    if (state_ == TButtonState::bsExclusive && (!flat_ || !mouseInControl_)) {
      TBitmap& pattern = ButtonPattern();
      for (int y = face.Top; y < face.Bottom; y += 8) {
        for (int x = face.Left; x < face.Right; x += 8) {
          // The last tile of a row or column is cut to the face: 21 pixels take tiles of 8, 8 and
          // 5.
          canvas.BitBlt(x, y, std::min(8, face.Right - x), std::min(8, face.Bottom - y),
                        pattern.Canvas(), 0, 0);
        }
      }
    }
    offset = {1, 1};
  }
  // The small arrow beside the caption needs a menu, unless it is forced. A split button has its
  // arrow drawn separately below, in its own part.
  bool arrow = (dropdownArrow_ && !dropdownCombo_ && dropdownMenu_ != nullptr) ||
               forceDropdownArrow_;
  glyph_.Draw(canvas, face, offset, displayMode_ != TButtonDisplayMode::dmTextOnly,
              displayMode_ != TButtonDisplayMode::dmGlyphOnly, Caption(), wordWrap_, layout_,
              margin_, spacing_, arrow, state_);
  if (split) TButtonGlyph::DrawButtonDropArrow(canvas, w - 13, h / 2 - 1, state_);
}

void TToolbarButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (!Enabled()) return;
  if (button != TMouseButton::Left) {
    MouseEntered();
    return;
  }
  // MouseEntered is not used here: the press sets the state itself, so passing through bsMouseIn
  // would serve nothing.
  if (!mouseInControl_) {
    mouseInControl_ = true;
    if (OnMouseEnter) OnMouseEnter(*this);
  }
  // Without a split the whole button opens the menu. With one, only a press in the last 11 pixels
  // does, x 23 and up at a width of 34.
  menuIsDown_ = dropdownMenu_ != nullptr && (!SplitButton() || x >= Width() - kDropdownComboWidth);
  if (dragAuto_) {
    // Wait: a move drags the button, a release clicks it (or opens its menu).
    dragPending_ = true;
    dragging_ = false;
    pressX_ = x;
    pressY_ = y;
    if (!down_) {
      state_ = TButtonState::bsDown;
      Redraw();
    }
    mouseIsDown_ = true;
    // The choice between menu and click is put off to MouseUp, which works it out again from
    // pressX_.
    menuIsDown_ = false;
    return;
  }
  if (!down_) {
    state_ = TButtonState::bsDown;
    Redraw();
  } else if (allowAllUp_) {
    Redraw();
  }
  // The menu opens on the press. mouseIsDown_ stays false in this case, so the later release is
  // not taken for a click.
  if (menuIsDown_) {
    Click();
  } else {
    mouseIsDown_ = true;
  }
  menuIsDown_ = false;
}

void TToolbarButton::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (gHotButton != this && x >= 0 && y >= 0 && x < Width() && y < Height()) {
    // The former hot button leaves first, so that its OnMouseExit runs before this button's
    // OnMouseEnter.
    if (gHotButton != nullptr) gHotButton->MouseLeft();
    // Hot only in the active application, on the form that has the activation.
    if (HotAllowed()) {
      gHotButton = this;
      if (gHotTimer) gHotTimer->SetEnabled(true);
      MouseEntered();
    }
  }
  // Either direction alone must reach the threshold: from (10, 10), a move to (13, 13) is still a
  // press, one to (14, 10) is a drag.
  if (dragPending_ && !dragging_ && (shift & platform::ssLeft) != 0 &&
      (std::abs(x - pressX_) >= kDragThreshold || std::abs(y - pressY_) >= kDragThreshold)) {
    dragging_ = true;
    savedCursor_ = Cursor();
    SetCursor(platform::crDrag);
    // A drag is no longer a press, so the pressed look goes; a chosen group button keeps its look.
    if (!down_ && state_ == TButtonState::bsDown) {
      state_ = TButtonState::bsUp;
      Redraw();
    }
  }
  if (mouseIsDown_ && !dragging_) {
    // While held, the button looks pressed only with the mouse over its main part. A chosen group
    // button stays bsExclusive wherever the mouse is.
    TButtonState next = down_ ? TButtonState::bsExclusive
                          : InMainPart(x, y) ? TButtonState::bsDown
                                             : TButtonState::bsUp;
    if (next != state_) {
      state_ = next;
      Redraw();
    }
  }
}

void TToolbarButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::Right && Enabled()) {
    // Cleared first, since MouseLeft does nothing while a press is held.
    mouseIsDown_ = false;
    MouseLeft();
  }
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::Left || !mouseIsDown_) return;
  // Cleared before all that follows, because Click and UpdateTracking both rely on MouseLeft
  // taking effect.
  mouseIsDown_ = false;
  if (dragPending_) {
    dragPending_ = false;
    if (dragging_) {
      dragging_ = false;
      SetCursor(savedCursor_);
      if (state_ == TButtonState::bsDown) state_ = TButtonState::bsUp;
      Redraw();
      UpdateTracking();
      // Runs last, so the drop handlers find the button out of its drag, with its own cursor back.
      EndDrag(x, y);
      return;
    }
    // A press and release without a drag: what a press does without the
    // drag mode (the menu), or the click below.
    const bool menu = dropdownMenu_ != nullptr && (!SplitButton() || pressX_ >= Width() - kDropdownComboWidth);
    // The point of the press counts here, not that of the release. menuIsDown_ is set around Click
    // because a split button would otherwise run its click handler.
    if (menu) {
      menuIsDown_ = true;
      Click();
      menuIsDown_ = false;
      return;
    }
  }
  bool click = InMainPart(x, y);
  // The group changes before Click, so a click handler already sees the new Down(). In a group
  // that does not allow all up, pressing the chosen button leaves it down, and Click still runs.
  if (groupIndex_ != 0) {
    if (click) {
      SetDown(!down_);
    } else if (down_) {
      state_ = TButtonState::bsExclusive;
    }
  }
  if (click) {
    Click();
  } else {
    // Not released over the main part: no longer pressed; hot only while
    // the mouse is still over the button.
    if (state_ == TButtonState::bsDown) state_ = TButtonState::bsUp;
    Redraw();
    UpdateTracking();
  }
}

void TToolbarButton::SetDragAuto(bool on) {
  // Switching off in mid-drag restores the cursor but leaves the press standing; its release is
  // then handled like one without drag mode.
  dragAuto_ = on;
  if (!on) {
    if (dragging_) SetCursor(savedCursor_);
    dragPending_ = false;
    dragging_ = false;
  }
}

void TToolbarButton::EndDrag(int x, int y) {
  const TGdiPoint screen = platform::ClientToScreen(*this, x, y);
  auto* target = dynamic_cast<TToolbarButton*>(platform::ControlAtScreen(screen.X, screen.Y));
  if (target == nullptr || target == this) return;
  bool accept = false;
  if (target->OnButtonDragOver) target->OnButtonDragOver(*target, *this, accept);
  if (accept && target->OnButtonDragDrop) target->OnButtonDragDrop(*target, *this);
}

void TToolbarButton::DblClick() {
  if (down_) TCustomControl::DblClick();
}

// Runs the click handler or the menu with the button shown pressed, then brings state and tracking
// back, also when an exception passes through. The destructor reports through destroyedFlag_,
// which points at a local variable and so can still be read after the button is gone.
void TToolbarButton::Click() {
  // Set when the button is freed while its menu runs.
  bool destroyed = false;
  bool* previousFlag = destroyedFlag_;
  destroyedFlag_ = &destroyed;
  // When the button was destroyed, no member may be touched. The news is passed to an outer Click
  // on the same button, whose own flag was replaced by this call's.
  auto finish = [&] {
    if (destroyed) {
      if (previousFlag != nullptr) *previousFlag = true;
      return;
    }
    destroyedFlag_ = previousFlag;
    inClick_ = false;
    if (state_ == TButtonState::bsDown) state_ = TButtonState::bsUp;
    Redraw();
    UpdateTracking();
  };
  // Must be set before MouseLeft below, which otherwise would turn bsDown back into bsUp and lose
  // the pressed look during the handler or menu.
  inClick_ = true;
  try {
    if (state_ == TButtonState::bsUp || state_ == TButtonState::bsMouseIn) {
      state_ = TButtonState::bsDown;
      Redraw();
    }
    MouseLeft();
    // When the menu opens, the base Click does not run. An accelerator on a split button comes
    // here with menuIsDown_ off and so clicks.
    if (dropdownMenu_ == nullptr || (SplitButton() && !menuIsDown_)) {
      TCustomControl::Click();
    } else {
      OpenDropdownMenu();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Called from Click only: it needs a menu and a destroyedFlag_ that is set, as both are used
// without a check.
void TToolbarButton::OpenDropdownMenu() {
  // Below the button; beside it in a left dock; in a right dock to its
  // left, the menu's right edge at the button's left edge.
  TGdiPoint at{0, Height()};
  auto alignment = platform::TPopupAlignment::paLeft;
  auto* bar = dynamic_cast<TToolbar*>(Parent());
  if (bar != nullptr && bar->DockedTo() != nullptr) {
    if (bar->DockedTo()->Position() == TDockPosition::dpLeft) at = {Width(), 0};
    if (bar->DockedTo()->Position() == TDockPosition::dpRight) {
      at = {0, 0};
      alignment = platform::TPopupAlignment::paRight;
    }
  }
  const TGdiPoint screen = platform::ClientToScreen(*this, at.X, at.Y);
  const TGdiPoint corner = platform::ClientToScreen(*this, 0, 0);
  // A press on the button while the menu is open closes the menu and goes
  // no further, so it does not open the menu again.
  const TGdiRect self{corner.X, corner.Y, corner.X + Width(), corner.Y + Height()};
  platform::TPopupMenu* menu = dropdownMenu_;
  // Its destructor also runs when PopupModal throws. The destroyed flag is tested first, since
  // reading the button's dropdownMenu_ is allowed only while the button exists; Notification
  // clears that field if the menu is freed.
  struct Restore {
    platform::TPopupMenu* menu;
    platform::TPopupAlignment alignment;
    TToolbarButton* button;
    bool& destroyed;
    // The menu's own alignment comes back, unless the menu went meanwhile.
    ~Restore() {
      if (!destroyed && button->dropdownMenu_ == menu) menu->SetAlignment(alignment);
    }
  } restore{menu, menu->Alignment(), this, *destroyedFlag_};
  menu->SetAlignment(alignment);
  menu->PopupModal(screen.X, screen.Y, &self);
}

void TToolbarButton::Notification(platform::TComponent& freed) {
  TCustomControl::Notification(freed);
  if (&freed == dropdownMenu_) dropdownMenu_ = nullptr;
}

// Does nothing if the mouse already counts as inside, so OnMouseEnter is not repeated. A pressed
// or chosen button keeps its state. Making the button hot is left to the callers.
void TToolbarButton::MouseEntered() {
  if (!Enabled() || mouseInControl_) return;
  mouseInControl_ = true;
  if (state_ == TButtonState::bsUp) state_ = TButtonState::bsMouseIn;
  Redraw();
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TToolbarButton::UpdateTracking() {
  if (!Enabled()) return;
  const TGdiPoint p = platform::CursorPos();
  const bool over = platform::ControlAtScreen(p.X, p.Y) == this;
  // Set to the opposite first, so that the transition below always runs.
  mouseInControl_ = !over;
  if (over) {
    // Hot from here on as after a move over it, so the hot timer sees the
    // mouse leave (a click's end or a release over the button would else
    // leave it hot until another button is entered).
    if (gHotButton != this && HotAllowed()) {
      if (gHotButton != nullptr) gHotButton->MouseLeft();
      gHotButton = this;
      if (gHotTimer) gHotTimer->SetEnabled(true);
    }
    MouseEntered();
  } else {
    MouseLeft();
  }
}

void TToolbarButton::MouseLeft() {
  // A held press keeps the button hot even with the mouse outside; the transition then follows
  // after the release.
  if (!Enabled() || !mouseInControl_ || mouseIsDown_) return;
  // bsExclusive is left alone, so a chosen button stays down, and bsDown survives while Click is
  // running.
  if (state_ == TButtonState::bsMouseIn || (state_ == TButtonState::bsDown && !inClick_)) {
    state_ = TButtonState::bsUp;
  }
  mouseInControl_ = false;
  Redraw();
  if (gHotButton == this) {
    if (gHotTimer) gHotTimer->SetEnabled(false);
    gHotButton = nullptr;
  }
  if (OnMouseExit) OnMouseExit(*this);
}
