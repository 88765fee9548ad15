/*
 * Places, shows, paints and handles the mouse for the window around a floating toolbar. The free
 * functions convert and shift screen rectangles, find a form's MDI frame and park float windows
 * along with their form. In the window, three independent flags decide whether it is shown, and
 * painting and mouse handling read the same two rectangle methods, so what is drawn and what is
 * hit agree. Presses on the border or caption are handed to the toolbar, which does the sizing and
 * dragging; only the close button is tracked here, from press to release.
 */
#include "controls/toolbars/floatwnd.h"

#include <vector>

#include "controls/toolbars/toolbar.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiimage.h"

using platform::TCanvas;
using platform::TForm;
using platform::TFormStyle;
using platform::TWindowState;
using platform::TGdiRect;
using platform::TMouseButton;
using platform::TShiftState;
using platform::TSurfaceCanvas;
using platform::TToolWindow;

namespace {

constexpr platform::TColor kCaptionColor = 0x800000;  // navy: an active caption
constexpr platform::TColor kCaptionText = 0xFFFFFF;

// Right and bottom are exclusive, so rectangles that share an edge never both claim a pixel.
bool Inside(const TGdiRect& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

// Only the sides and the bottom move; Top stays. With border 3 and caption height 16, (50,
// 60)-(150, 80) becomes (47, 60)-(153, 102). RemoveFloatingNCArea is the exact inverse, so the two
// must change together.
TGdiRect AddFloatingNCArea(const TGdiRect& r) {
  int b = TToolWindow::FrameBorder();
  return {r.Left - b, r.Top, r.Right + b, r.Bottom + 2 * b + TToolWindow::CaptionHeight()};
}

TGdiRect RemoveFloatingNCArea(const TGdiRect& r) {
  int b = TToolWindow::FrameBorder();
  return {r.Left + b, r.Top, r.Right - b, r.Bottom - 2 * b - TToolWindow::CaptionHeight()};
}

TGdiRect MoveOnScreen(const TGdiRect& r) {
  TGdiRect area = platform::ScreenWorkArea();
  int dx = 0;
  int dy = 0;
  if (r.Right > area.Right) dx = area.Right - r.Right;
  // Tested after the right edge, and on the shifted position, so the left edge wins. In an area
  // from 0 to 1000, a rectangle from 0 to 1200 first gets dx = -200, then dx = 0 here. The
  // vertical pair works the same way.
  if (r.Left + dx < area.Left) dx = area.Left - r.Left;
  if (r.Bottom > area.Bottom) dy = area.Bottom - r.Bottom;
  if (r.Top + dy < area.Top) dy = area.Top - r.Top;
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

TGdiRect MoveOnScreenIfOff(const TGdiRect& r) {
  TGdiRect area = platform::ScreenWorkArea();
  // A rectangle that merely touches the area's edge shows no pixel and counts as off; one that is
  // partly visible is left where it is.
  bool off = r.Right <= area.Left || r.Left >= area.Right || r.Bottom <= area.Top ||
             r.Top >= area.Bottom;
  return off ? MoveOnScreen(r) : r;
}

// A null form comes back as null, which GetActiveTopForm relies on. The main form is searched
// first, ahead of the visible forms.
TForm* GetMDIParentOrSelf(TForm* form) {
  if (form == nullptr || form->FormStyle() != TFormStyle::MDIChild) return form;
  TForm* main = platform::Application().MainForm();
  std::vector<TForm*> frames = platform::VisibleForms();
  if (main != nullptr) frames.insert(frames.begin(), main);
  for (TForm* frame : frames) {
    if (frame->FormStyle() != TFormStyle::MDIForm) continue;
    for (int i = 0; i < frame->MDIChildCount(); ++i) {
      if (frame->MDIChildren(i) == form) return frame;
    }
  }
  // Not shown yet: MDI children are shown in the main form.
  if (main != nullptr && main->FormStyle() == TFormStyle::MDIForm) return main;
  return form;
}

TForm* GetActiveTopForm() {
  platform::TControl* control = platform::ActiveWindowControl();
  TForm* form = control != nullptr ? control->ParentForm() : nullptr;
  return GetMDIParentOrSelf(form);
}

void UpdateFloatingToolbarsVisibility(TForm& form, bool show) {
  for (int i = 0; i < form.MDIChildCount(); ++i) {
    // Each child gets the caller's show value and then checks its own state, so a minimised child
    // parks its toolbars even while the frame is shown. The test against the form itself prevents
    // endless recursion.
    if (TForm* child = form.MDIChildren(i); child != nullptr && child != &form) {
      UpdateFloatingToolbarsVisibility(*child, show);
    }
  }
  TForm* main = platform::Application().MainForm();
  bool hide = !show || (main != nullptr && main->WindowState() == TWindowState::Minimized) ||
              !form.Showing() || form.WindowState() == TWindowState::Minimized;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* bar = dynamic_cast<TToolbar*>(form.Components(i));
    if (bar == nullptr || bar->FloatWindow() == nullptr) continue;
    // Only a floating toolbar is hidden; a docked one is never held back.
    bool floating = bar->Parent() == bar->FloatWindow();
    // Written for docked toolbars too, with false, which clears a parked state left from when the
    // toolbar floated.
    bar->FloatWindow()->SetParked(floating && hide);
  }
}

TFloatWindow::TFloatWindow(TToolbar& toolbar) : toolbar_(toolbar) {
  SetColor(clBtnFace);
  // Read at creation, so a window made while the application is inactive stays hidden until
  // ApplicationActivated reports the change.
  appActive_ = platform::ApplicationActive();
}

// With true the rectangle includes the close button's square. For width 100, border 3 and caption
// height 16 it is (3, 3)-(97, 18), and with false it ends at 82, where the button starts.
TGdiRect TFloatWindow::GetCaptionRect(bool withCloseButton) const {
  int b = FrameBorder();
  int c = CaptionHeight();
  TGdiRect r{b, b, Width() - b, b + c - 1};
  if (!withCloseButton) r.Right -= c - 1;
  return r;
}

TGdiRect TFloatWindow::GetCloseButtonRect() const {
  TGdiRect r = GetCaptionRect(true);
  int side = CaptionHeight() - 1;
  return {r.Right - side, r.Top, r.Right, r.Top + side};
}

// The flags are kept apart so that they may change in any order: clearing one reason to hide does
// not show a window that another still holds back.
void TFloatWindow::UpdateShown() { SetVisible(wanted_ && appActive_ && !parked_); }

void TFloatWindow::SetWanted(bool wanted) {
  wanted_ = wanted;
  UpdateShown();
}

void TFloatWindow::ApplicationActivated(bool active) {
  appActive_ = active;
  UpdateShown();
}

void TFloatWindow::SetParked(bool parked) {
  parked_ = parked;
  UpdateShown();
}

std::string FitCaption(const TCanvas& canvas, const std::string& caption, int width) {
  if (canvas.TextExtent(caption).X <= width) return caption;
  // Characters are cut whole (UTF-8 sequences), the one before "..." first.
  std::vector<size_t> starts;
  for (size_t i = 0; i < caption.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character; any other byte starts one.
    if ((static_cast<unsigned char>(caption[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  std::string kept = caption;
  while (!starts.empty()) {
    // "Tools" is tried as "Tools...", "Tool..." and so on down to "T...", which is returned even
    // when too wide.
    std::string s = kept + "...";
    // "..." and at least one character before it: four characters.
    if (starts.size() + 3 <= 4 || canvas.TextExtent(s).X <= width) return s;
    kept.erase(starts.back());
    starts.pop_back();
  }
  // Reached only when no character start was found, such as an empty caption with a negative
  // width.
  return "...";
}

void TFloatWindow::Paint() {
  TSurfaceCanvas surface(Surface());
  TCanvas& canvas = surface.Canvas();
  DrawEdge(canvas, {0, 0, Width(), Height()}, TEdgeKind::Raised);
  bool close = toolbar_.CloseButton();
  // The caption bar: without the close button's square when there is one.
  TGdiRect caption = GetCaptionRect(!close);
  platform::TBrush brush;
  brush.Color = kCaptionColor;
  canvas.FillRect(caption, brush);
  platform::TFont font;
  font.Name = "MS Sans Serif";
  font.Height = -11;
  font.Weight = 400;
  font.Color = kCaptionText;
  canvas.SetFont(font);
  canvas.SetTextColor(kCaptionText);
  canvas.SetBkMode(platform::TBkMode::Transparent);
  canvas.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  TGdiRect text{caption.Left + 1, caption.Top, caption.Right - 1, caption.Bottom};
  std::string shown = FitCaption(canvas, toolbar_.Caption(), text.Width());
  int textHeight = canvas.GetTextMetrics().tmHeight;
  canvas.IntersectClipRect(text);
  canvas.TextOut(text.Left, text.Top + (text.Height() - textHeight) / 2, shown);
  // Lifts the text's clipping; otherwise the line below and the close button would be cut off.
  canvas.SelectClipRegion(nullptr);
  // A line of the button face under the whole caption.
  TGdiRect full = GetCaptionRect(true);
  // The caption rectangle is one pixel shorter than the caption height, and this line fills that
  // last row above the toolbar.
  DrawLine(canvas, clBtnFace, full.Left, full.Bottom, full.Right, full.Bottom);
  if (close) {
    // The button inside a frame of the caption's colour.
    TGdiRect frame = GetCloseButtonRect();
    TGdiRect button{frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
    brush.Color = clBtnFace;
    canvas.FillRect(button, brush);
    DrawEdge(canvas, button, closePressed_ ? TEdgeKind::Sunken : TEdgeKind::Raised);
    int off = closePressed_ ? 1 : 0;
    int x0 = button.Left + 3 + off;
    int y0 = button.Top + 2 + off;
    int n = button.Height() - 5;
    // Draws both diagonals of the cross, two pixels wide. A caption height of 16 gives a button 13
    // high and so 8 rows; the first sets x0, x0 + 1, x0 + 7 and x0 + 8.
    for (int i = 0; i < n; ++i) {
      canvas.SetPixel(x0 + i, y0 + i, clBtnText);
      canvas.SetPixel(x0 + i + 1, y0 + i, clBtnText);
      canvas.SetPixel(x0 + n - 1 - i, y0 + i, clBtnText);
      canvas.SetPixel(x0 + n - i, y0 + i, clBtnText);
    }
    DrawLine(canvas, kCaptionColor, frame.Left, frame.Top, frame.Right, frame.Top);
    DrawLine(canvas, kCaptionColor, frame.Left, frame.Bottom - 1, frame.Right, frame.Bottom - 1);
    DrawLine(canvas, kCaptionColor, frame.Left, frame.Top, frame.Left, frame.Bottom);
    DrawLine(canvas, kCaptionColor, frame.Right - 1, frame.Top, frame.Right - 1, frame.Bottom);
  }
}

void TFloatWindow::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TToolWindow::MouseDown(button, shift, x, y);
  // Tested before the caption, which contains the button's square, so that a left press here does
  // not start a drag.
  if (button == TMouseButton::Left && toolbar_.CloseButton() && Inside(GetCloseButtonRect(), x, y)) {
    closeTracking_ = true;
    closePressed_ = true;
    Invalidate();
    return;
  }
  int b = FrameBorder();
  if (button == TMouseButton::Left && (x < b || y < b || x >= Width() - b || y >= Height() - b)) {
    // The sides are tested first, so a corner sizes to the left or right.
    TToolbar::TSizeEdge edge = x < b               ? TToolbar::TSizeEdge::Left
                               : x >= Width() - b  ? TToolbar::TSizeEdge::Right
                               : y < b             ? TToolbar::TSizeEdge::Top
                                                   : TToolbar::TSizeEdge::Bottom;
    toolbar_.BeginSizing(edge);
    return;
  }
  if (Inside(GetCaptionRect(true), x, y)) {
    // The caption is part of the toolbar's drag surface.
    toolbar_.ToolbarMouseDown(button, shift, x - toolbar_.Left(), y - toolbar_.Top());
  }
}

void TFloatWindow::MouseMove(TShiftState shift, int x, int y) {
  TToolWindow::MouseMove(shift, x, y);
  if (!closeTracking_) return;
  // Sliding off the button releases its look but keeps the tracking, so sliding back presses it
  // again.
  bool over = Inside(GetCloseButtonRect(), x, y);
  if (over != closePressed_) {
    closePressed_ = over;
    Invalidate();
  }
}

void TFloatWindow::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TToolWindow::MouseUp(button, shift, x, y);
  if (!closeTracking_ || button != TMouseButton::Left) return;
  closeTracking_ = false;
  bool over = Inside(GetCloseButtonRect(), x, y);
  closePressed_ = false;
  Invalidate();
  // Called last, after the tracking state is reset, and only when the release is over the button;
  // letting go elsewhere cancels the close.
  if (over) toolbar_.CloseFromWindow();
}
