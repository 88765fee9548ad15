/*
 * Lays out a set of controls in one line along a dock or in wrapped lines in a floating window,
 * and moves the toolbar between the two. Whether it is docked or floating is read from its parent.
 * SetParent and SetDockedTo both change that parent through ReparentTo, which keeps the dock's
 * list and the float window in step. Changes to the children or their order end in LayoutControls,
 * whose wrap list Paint then draws from. The counters arrangeLock_ and redockCount_ hold back
 * layout and list updates while a move is half done, so each increment needs its decrement on
 * exception paths too.
 */
#include "controls/toolbars/toolbar.h"

#include <algorithm>
#include <climits>

#include "controls/toolbars/dock.h"
#include "controls/toolbars/floatwnd.h"
#include "controls/toolbars/toolbardrag.h"
#include "controls/toolbars/toolbarsep.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiimage.h"

using platform::TCanvas;
using platform::TControl;
using platform::TGdiPoint;
using platform::TGdiRect;
using platform::TMouseButton;
using platform::TShiftState;
using platform::TSurfaceCanvas;
using platform::TToolWindow;
using platform::TWinControl;

namespace {

// Least extent of the content, and the length given to an empty toolbar: floating and empty it
// comes to 4 + 8 + 4 = 16 wide and 2 + 8 + 1 = 11 high.
constexpr int kMinContent = 8;
constexpr int kLineGap = 6;  // between lines that begin after a group

// Margins named by direction of flow, so one layout loop serves both orientations: lead and trail
// lie along the line, crossStart and crossEnd across it. In a vertical dock, lead is therefore the
// top margin.
struct TLayoutMetrics {
  int crossStart;
  int crossEnd;
  int lead;
  int trail;
};

TLayoutMetrics MetricsFor(TToolbarOrientation o, bool draggable) {
  if (o == TToolbarOrientation::Floating) return {2, 1, 4, 4};
  // The lead of 11 leaves room for the grip: Paint draws its two bars at 4 and 7, each 3 pixels
  // wide, so they end before 10. A change to either place needs the other changed too.
  return {2, 2, draggable ? 11 : 2, 2};
}

}  // namespace

TToolbarOrientation GetToolbarOrientation(const TDock* dock) {
  if (dock == nullptr) return TToolbarOrientation::Floating;
  return dock->Horizontal() ? TToolbarOrientation::Horizontal : TToolbarOrientation::Vertical;
}

TToolbar::TToolbar() {
  BeginArrange();
  SetColor(clBtnFace);
  EndArrange();
  // The float window follows the application's activation; the watch goes
  // with the toolbar, so nothing calls a toolbar that no longer exists.
  activation_ = std::make_unique<platform::TActivationWatch>([this](bool active) {
    if (floatWindow_) floatWindow_->ApplicationActivated(active);
  });
}

TToolbar::~TToolbar() {
  // Set before anything is torn down: the calls below can come back into ChildRemoved or the
  // layout, which then do nothing more than drop pointers.
  destroying_ = true;
  drag_.reset();
  // The watches go before the parent changes, so none of their callbacks runs on a half-destroyed
  // toolbar.
  activation_.reset();
  ownerWatch_.reset();
  topWatch_.reset();
  // The dock is told while it is still the parent, since DockedTo() finds it only through
  // Parent().
  if (TDock* dock = DockedTo()) dock->ChangeDockList(false, *this, false);
  // The base method is called directly, which leaves out the parent checks and the recreate
  // events. It comes before the float window is freed, so that window no longer has the toolbar as
  // its child.
  TCustomControl::SetParent(nullptr);
  floatWindow_.reset();
}

// Also nullptr for a toolbar with no parent at all. Code that must tell this from floating
// compares Parent() with the float window.
TDock* TToolbar::DockedTo() const { return dynamic_cast<TDock*>(Parent()); }

bool TToolbar::Draggable() const {
  TDock* dock = DockedTo();
  return dock == nullptr || dock->AllowDrag();
}

platform::TForm* TToolbar::TopForm() const {
  auto* form = dynamic_cast<platform::TForm*>(Owner());
  return form != nullptr ? GetMDIParentOrSelf(form) : nullptr;
}

// Runs at each placing, but makes each watch only once. When no top form is found yet, the next
// placing tries again.
void TToolbar::WatchOwner() {
  if (destroying_) return;
  // The top form's moves, showing, hiding and minimising show or hide the
  // floating toolbars with it. The watch goes with the toolbar and finds the
  // top form when it fires, so it never reaches a toolbar or a form that no
  // longer exists.
  if (!topWatch_) {
    if (platform::TForm* top = TopForm()) {
      topWatch_ = std::make_unique<platform::TWindowPosWatch>(*top, [this] {
        if (destroying_) return;
        // Parked by the forms' state alone: the application's activation is
        // the float window's own flag. Parking on an inactive application
        // here kept a toolbar hidden after a restore whose move came before
        // the activation, since the activation does not unpark it.
        if (platform::TForm* form = TopForm()) UpdateFloatingToolbarsVisibility(*form, true);
      });
    }
  }
  if (ownerWatch_) return;
  auto* form = dynamic_cast<platform::TForm*>(Owner());
  if (form == nullptr || form->FormStyle() != platform::TFormStyle::MDIChild) return;
  // The watch goes with the toolbar, so the child's later changes never
  // reach a toolbar that no longer exists.
  ownerWatch_ = std::make_unique<platform::TWindowPosWatch>(
      *form, [form] { UpdateFloatingToolbarsVisibility(*form, true); });
}

// While the toolbar floats, the row is only stored and takes effect at the next docking.
void TToolbar::SetDockRow(int row) {
  dockRow_ = row;
  if (TDock* dock = DockedTo()) dock->ArrangeToolbars();
}

void TToolbar::SetDockPos(int pos) {
  dockPos_ = pos;
  if (TDock* dock = DockedTo()) dock->ArrangeToolbars();
}

void TToolbar::SetDefaultDock(TDock* dock) {
  if (dock == defaultDock_) return;
  // The registration with the old dock is withdrawn first; the new one is what lets Notification
  // clear the pointer when the dock is freed.
  if (defaultDock_ != nullptr) defaultDock_->RemoveFreeNotification(this);
  defaultDock_ = dock;
  if (dock != nullptr) dock->FreeNotification(this);
}

void TToolbar::Notification(platform::TComponent& freed) {
  TCustomControl::Notification(freed);
  if (&freed == defaultDock_) defaultDock_ = nullptr;
}

void TToolbar::SetCloseButton(bool show) {
  if (show == closeButton_) return;
  closeButton_ = show;
  if (floatWindow_) floatWindow_->Invalidate();
}

// The window is made on first need and kept when the toolbar docks again. A non-null floatWindow_
// therefore does not mean floating; the test is whether it is the parent.
void TToolbar::EnsureFloatWindow() {
  if (!floatWindow_) floatWindow_ = std::make_unique<TFloatWindow>(*this);
}

// Checks the new parent before anything is moved, so a refused parent leaves the toolbar where it
// was. nullptr skips the checks and takes the toolbar out of its parent.
void TToolbar::SetParent(TWinControl* parent) {
  if (parent != nullptr) {
    auto* form = dynamic_cast<platform::TForm*>(Owner());
    if (form == nullptr) throw EInvalidOperation("TToolbar must be owned by a form");
    // The form itself never becomes the parent: it stands for floating and is replaced here by the
    // float window.
    if (parent == form) {
      EnsureFloatWindow();
      parent = floatWindow_.get();
    }
    bool allowed = dynamic_cast<TDock*>(parent) != nullptr ||
                   (floatWindow_ && parent == floatWindow_.get());
    if (!allowed) {
      throw EInvalidOperation("TToolbar can only be placed on a TDock or directly on the form");
    }
  }
  ReparentTo(parent);
}

void TToolbar::ReparentTo(TWinControl* parent) {
  if (parent != nullptr) WatchOwner();
  // A call with the present parent fires no events and leaves the lists alone, though the watches
  // have been made by then.
  if (parent == Parent()) return;
  if (!destroying_ && OnRecreating) OnRecreating(*this);
  TDock* oldDock = DockedTo();
  // During SetDockedTo the toolbar is hidden for the move, so Visible() is false; redockCount_
  // then tells the docks that it still counts as shown.
  bool listed = Visible() || redockCount_ > 0;
  // Taken before the parent changes, since afterwards the old state can no longer be read.
  bool wasFloating = floatWindow_ && Parent() == floatWindow_.get();
  if (oldDock != nullptr) oldDock->ChangeDockList(false, *this, listed);
  if (wasFloating) floatWindow_->SetWanted(false);
  TCustomControl::SetParent(parent);
  if (auto* dock = dynamic_cast<TDock*>(parent)) dock->ChangeDockList(true, *this, listed);
  if (floatWindow_ && parent == floatWindow_.get()) {
    // The toolbar lies inside the frame the window draws: below the border and caption, and right
    // of the border.
    TCustomControl::SetBounds(TToolWindow::FrameBorder(),
                              TToolWindow::FrameBorder() + TToolWindow::CaptionHeight(), Width(),
                              Height());
    // In a move by SetDockedTo this is false, so the window stays away until the final bounds are
    // set.
    floatWindow_->SetWanted(Visible());
  }
  if (!destroying_ && OnRecreated) OnRecreated(*this);
  // Floating over an MDI child that is hidden or minimised: hidden with it.
  if (ownerWatch_ && !destroying_) {
    if (auto* form = dynamic_cast<platform::TForm*>(Owner())) {
      UpdateFloatingToolbarsVisibility(*form, true);
    }
  }
}

void TToolbar::SetVisible(bool visible) {
  bool was = Visible();
  TCustomControl::SetVisible(visible);
  // Setting the same value again must not enter or remove the toolbar in the dock's list a second
  // time.
  if (was == visible) return;
  if (TDock* dock = DockedTo()) {
    // During a redock the list is kept by ReparentTo, so a change of visibility in between leaves
    // it alone.
    if (redockCount_ == 0) dock->ChangeDockList(visible, *this, visible);
  } else if (floatWindow_ && Parent() == floatWindow_.get()) {
    floatWindow_->SetWanted(visible && redockCount_ == 0);
  }
}

void TToolbar::CloseFromWindow() {
  // Hidden first, so an OnClose handler already sees Visible() as false.
  SetVisible(false);
  if (OnClose) OnClose(*this);
}

TGdiRect TToolbar::GetTrueBoundsRect() const {
  if (floatWindow_ && Parent() == floatWindow_.get()) {
    return {floatWindow_->Left(), floatWindow_->Top(),
            floatWindow_->Left() + floatWindow_->Width(),
            floatWindow_->Top() + floatWindow_->Height()};
  }
  return {Left(), Top(), Left() + Width(), Top() + Height()};
}

// While floating, the size given is that of the whole window. With a border of 3 and a caption of
// 17, a window of 100 by 60 gives a toolbar at (3, 20) of 94 by 37; a window smaller than its
// frame gives 0, not a negative size.
void TToolbar::SetTrueBounds(int left, int top, int width, int height) {
  if (floatWindow_ && Parent() == floatWindow_.get()) {
    int b = TToolWindow::FrameBorder();
    int c = TToolWindow::CaptionHeight();
    floatWindow_->SetBounds(left, top, width, height);
    TCustomControl::SetBounds(b, b + c, std::max(0, width - 2 * b), std::max(0, height - 2 * b - c));
    floatWindow_->Invalidate();
    return;
  }
  TCustomControl::SetBounds(left, top, width, height);
}

// Hides the toolbar, measures it for its new place, moves it, lays it out there and shows it
// again. Calling it with the present dock is allowed: no dock events fire, but the layout is done
// anew.
void TToolbar::SetDockedTo(TDock* dock) {
  TDock* old = DockedTo();
  bool floating = floatWindow_ && Parent() == floatWindow_.get();
  // The second part covers a toolbar without a parent: both docks are nullptr then, yet it still
  // has to move into its float window.
  bool change = dock != old || (dock == nullptr && !floating);
  if (dock != old && OnDockChanging) OnDockChanging(*this);
  if (dock != nullptr) dock->BeginArrange();
  bool hidden = false;
  if (change && Visible()) {
    // Raised before the toolbar is hidden, so whatever runs during the move can tell this hiding
    // from a real one.
    ++redockCount_;
    hidden = true;
    if (old != nullptr) old->BeginArrange();
    // The base method is used so that the toolbar's own SetVisible does not take it off the dock's
    // list.
    TCustomControl::SetVisible(false);
    if (floating) floatWindow_->SetWanted(false);
    if (old != nullptr) old->EndArrange();
  }
  try {
    if (dock != nullptr) {
      // Measures without moving controls but does resize, so the toolbar enters the dock with a
      // fitting size. Without a parent this is left to the layout after the move.
      if (Parent() != nullptr) LayoutControls(true, false, dock, floatRightX_);
      if (Parent() != dock) {
        // Locks the toolbar's layout while its parent changes; ArrangeControls below does it once,
        // when the new parent is in place. The lock must be released before that call, which would
        // otherwise do nothing.
        BeginArrange();
        try {
          ReparentTo(dock);
        } catch (...) {
          EndArrange();
          throw;
        }
        EndArrange();
      }
      ArrangeControls();
    } else {
      // Floated for the first time with no place stored: the window gets the toolbar's present
      // size plus the frame, at the screen's origin.
      if (floatRect_.Width() <= 0 || floatRect_.Height() <= 0) {
        TGdiRect own{0, 0, Width(), Height()};
        TGdiRect r = AddFloatingNCArea(own);
        floatRect_ = {0, 0, r.Width(), r.Height()};
      }
      if (Parent() != nullptr) LayoutControls(true, false, nullptr, floatRightX_);
      EnsureFloatWindow();
      BeginArrange();
      if (Parent() != floatWindow_.get()) ReparentTo(floatWindow_.get());
      SetTrueBounds(floatRect_.Left, floatRect_.Top, floatRect_.Width(), floatRect_.Height());
      EndArrange();
      ArrangeControls();
      // ArrangeControls may have resized the window to fit the controls, so the rectangle really
      // taken is stored for the next floating.
      floatRect_ = GetTrueBoundsRect();
    }
  } catch (...) {
    if (hidden) --redockCount_;
    if (dock != nullptr) dock->EndArrange();
    throw;
  }
  if (hidden) {
    --redockCount_;
    TCustomControl::SetVisible(true);
    // A docked toolbar stayed in the dock's list while hidden for the move.
    if (DockedTo() == nullptr && floatWindow_) floatWindow_->SetWanted(true);
  }
  if (dock != nullptr) {
    dock->EndArrange();
    dock->ArrangeToolbars();
  }
  if (dock != old && OnDockChanged) OnDockChanged(*this);
}

void TToolbar::ChildAdded(TControl& child) {
  TCustomControl::ChildAdded(child);
  // Removing the control first keeps it from being listed twice; one added again moves to the end.
  orderList_.erase(std::remove(orderList_.begin(), orderList_.end(), &child), orderList_.end());
  orderList_.push_back(&child);
  ArrangeControls();
}

void TToolbar::ChildRemoved(TControl& child) {
  orderList_.erase(std::remove(orderList_.begin(), orderList_.end(), &child), orderList_.end());
  // The groups of the last layout hold plain pointers too, so the control must leave them before
  // it can be freed.
  for (TControlGroup& group : groups_) {
    auto& c = group.Controls;
    c.erase(std::remove(c.begin(), c.end(), &child), c.end());
  }
  TCustomControl::ChildRemoved(child);
  if (!destroying_) ArrangeControls();
}

int TToolbar::GetOrderIndex(const TControl& control) const {
  auto found = std::find(orderList_.begin(), orderList_.end(), &control);
  if (found == orderList_.end()) throw EInvalidOperation("Control is not a child of the toolbar");
  return static_cast<int>(found - orderList_.begin());
}

// The index counts positions after the control is taken out: in A, B, C, moving A to 2 gives B, C,
// A. Indexes out of range go to the nearest end, and a control that is not a child throws in
// GetOrderIndex.
void TToolbar::SetOrderIndex(TControl& control, int index) {
  int current = GetOrderIndex(control);
  int count = static_cast<int>(orderList_.size());
  index = std::clamp(index, 0, count - 1);
  if (index == current) return;
  orderList_.erase(orderList_.begin() + current);
  orderList_.insert(orderList_.begin() + index, &control);
  ArrangeControls();
}

// Controls of 20 and 30, a separator and a control of 25 give two groups with width sums 50 and
// 25. A separator at the end opens no empty group, and one right after another separator forms a
// group by itself.
std::vector<TControlGroup> TToolbar::BuildGroupList() const {
  std::vector<TControlGroup> groups;
  bool open = false;
  for (TControl* c : orderList_) {
    if (!c->Visible()) continue;
    if (!open) {
      groups.emplace_back();
      open = true;
    }
    TControlGroup& g = groups.back();
    g.Controls.push_back(c);
    if (dynamic_cast<TToolbarSep*>(c) != nullptr) {
      open = false;
    } else {
      g.WidthSum += c->Width();
      g.HeightSum += c->Height();
    }
  }
  return groups;
}

void TToolbar::ArrangeControls() { LayoutControls(true, true, DockedTo(), floatRightX_); }

// Walks the groups with pos along the line and cross across it, and swaps the two for a vertical
// dock. A measuring call takes the same path, so its result matches a later placing, but it leaves
// the controls and stored results as they were.
TGdiPoint TToolbar::LayoutControls(bool place, bool resize, const TDock* dock, int wrapWidth) {
  TGdiPoint client{ClientWidth(), ClientHeight()};
  // Under a lock, the present client size comes back instead of a measurement.
  if (arrangeLock_ > 0 || destroying_) return client;
  TToolbarOrientation o = GetToolbarOrientation(dock);
  bool vertical = o == TToolbarOrientation::Vertical;
  // Only a floating toolbar with a wrap width has a limit; a docked one stays on one line however
  // long it gets. The 64-bit type keeps the sums below from overflowing near INT_MAX.
  long long W = (o == TToolbarOrientation::Floating && wrapWidth != 0) ? wrapWidth : INT_MAX;
  // Moving controls and resizing the toolbar can lead back here; the lock turns such calls away.
  ++arrangeLock_;
  TToolbarSizes saved = sizes_;
  TLayoutMetrics m = MetricsFor(o, Draggable());

  sizes_.ContentHeight = kMinContent;
  sizes_.ContentWidth = kMinContent;
  for (TControl* c : orderList_) {
    if (!c->Visible() || dynamic_cast<TToolbarSep*>(c) != nullptr) continue;
    sizes_.ContentHeight = std::max(sizes_.ContentHeight, c->Height());
    sizes_.ContentWidth = std::max(sizes_.ContentWidth, c->Width());
  }
  sizes_.DockedHeight = sizes_.ContentHeight + 4;
  sizes_.DockedWidth = sizes_.ContentWidth + 4;

  int h1 = sizes_.ContentHeight;
  int w1 = sizes_.ContentWidth;
  int h2 = sizes_.DockedHeight;
  int w2 = sizes_.DockedWidth;
  TDock* current = DockedTo();
  // In its own dock the toolbar fills its row, which a neighbour may have made thicker.
  // Measurements and other docks use the toolbar's own sizes.
  if (place && dock != nullptr && dock == current) {
    current->BuildRowSizes();
    TRowSize row = current->GetRowSize(dockRow_, this);
    h1 = row.ContentHeight;
    w1 = row.ContentWidth;
    h2 = row.HorzThickness;
    w2 = row.VertThickness;
  }
  std::vector<TControlGroup> groups = BuildGroupList();
  if (place) wrapList_.clear();

  long long maxpos = 0;
  long long cross = m.crossStart;
  int t = 0;
  if (!groups.empty()) {
    t = vertical ? sizes_.ContentWidth : sizes_.ContentHeight;
    long long pos = 0;
    long long savedmax = 0;
    bool first = true;
    bool lineOpen = true;
    TToolbarSep* lastSep = nullptr;
    // Begins a line at a group boundary. The separator ending the previous line is shrunk to no
    // width, its length is taken out of maxpos, and an entry for the etched line is kept. With
    // controls 22 high, the second line starts at 2 + 22 + 6 = 30.
    auto newLine = [&](bool firstGroup) {
      pos = m.lead;
      maxpos = std::max(maxpos, pos);
      if (!firstGroup) cross += t + kLineGap;
      if (lastSep != nullptr) {
        maxpos = savedmax;
        if (place) {
          lastSep->SetBounds(lastSep->Left(), lastSep->Top(), 0, lastSep->Height());
          wrapList_.push_back({static_cast<std::int32_t>(cross), lastSep->Blank()});
        }
      }
    };
    for (const TControlGroup& g : groups) {
      long long len = vertical ? g.HeightSum : g.WidthSum;
      bool wrapped = false;
      // The group before was broken over several lines, so this one starts afresh even if it would
      // fit beside the remainder.
      if (o == TToolbarOrientation::Floating && !lineOpen) {
        newLine(first);
        wrapped = true;
      }
      if (first) pos += m.lead;
      if (!wrapped) {
        // A group is kept whole if possible. With a limit of 100 and pos at 60, a group of 40
        // needs 60 + 40 + 4 = 104 and moves to a new line.
        if (pos + len + m.trail > W) {
          newLine(first);
        } else {
          maxpos = std::max(maxpos, pos);
        }
      }
      lineOpen = true;
      for (TControl* c : g.Controls) {
        auto* sep = dynamic_cast<TToolbarSep*>(c);
        long long s = sep != nullptr ? (vertical ? sep->SizeVert() : sep->SizeHorz())
                                     : (vertical ? c->Height() : c->Width());
        // A group too long for a line is broken between controls, with no gap between its lines. A
        // separator is never wrapped: it may run past the limit, as its length is dropped if a new
        // line follows.
        if (sep == nullptr && pos + s + m.trail > W) {
          pos = m.lead;
          maxpos = std::max(maxpos, pos);
          cross += sizes_.ContentHeight;
          lineOpen = false;
        }
        if (place) {
          int p = static_cast<int>(pos);
          int q = static_cast<int>(cross);
          if (!vertical) {
            if (sep != nullptr) {
              c->SetBounds(p, q, sep->SizeHorz(), h1);
            } else {
              // Centred in the row: a control 22 high in a row of 26 lies 2 pixels lower. A
              // separator takes the row's full height instead.
              c->SetBounds(p, q + (h1 - c->Height()) / 2, c->Width(), c->Height());
            }
          } else if (sep != nullptr) {
            c->SetBounds(q, p, w1, sep->SizeVert());
          } else {
            c->SetBounds(q + (w1 - c->Width()) / 2, p, c->Width(), c->Height());
          }
        }
        pos += s;
        // Stored before this control is counted, so newLine can go back to the extent without the
        // separator.
        savedmax = maxpos;
        lastSep = sep;
        maxpos = std::max(maxpos, pos);
      }
      first = false;
    }
  } else {
    maxpos = m.lead + kMinContent;
    cross = m.crossStart;
    if (o == TToolbarOrientation::Floating) {
      t = kMinContent;
    } else {
      TRowSize row = current != nullptr ? current->GetRowSize(dockRow_, this)
                                        : TRowSize{kMinContent, kMinContent, 0, 0};
      t = vertical ? row.ContentWidth : row.ContentHeight;
    }
  }
  long long along = maxpos + m.trail;
  long long across = cross + t + m.crossEnd;
  // A docked toolbar is at least as thick as its row, even when its own controls are smaller.
  if (o != TToolbarOrientation::Floating) across = std::max<long long>(across, vertical ? w2 : h2);
  // Capped before narrowing to int; half the range leaves room for the frame added to a floating
  // window.
  along = std::min<long long>(along, INT_MAX / 2);
  across = std::min<long long>(across, INT_MAX / 2);
  TGdiPoint result = vertical ? TGdiPoint{static_cast<int>(across), static_cast<int>(along)}
                              : TGdiPoint{static_cast<int>(along), static_cast<int>(across)};
  if (place) groups_ = std::move(groups);
  if (resize && (result.X != client.X || result.Y != client.Y)) {
    TGdiRect bounds = GetTrueBoundsRect();
    if (floatWindow_ && Parent() == floatWindow_.get()) {
      TGdiRect window = AddFloatingNCArea({0, 0, result.X, result.Y});
      SetTrueBounds(bounds.Left, bounds.Top, window.Width(), window.Height());
    } else {
      SetTrueBounds(bounds.Left, bounds.Top, result.X, result.Y);
    }
  }
  // A measurement must not change the sizes of the last placed layout.
  if (!place) sizes_ = saved;
  // Released before the dock arranges its rows, so a layout it asks of this toolbar is not turned
  // away.
  --arrangeLock_;
  // The dock's rows follow the toolbar's new size.
  if (place && resize && current != nullptr && dock == current) current->ArrangeToolbars();
  if (place) Invalidate();
  return result;
}

// Tries wrap widths from the one-line width downwards and keeps those that the layout fills
// exactly.
std::vector<TToolbar::TFloatSize> TToolbar::FloatingSizes() {
  std::vector<TFloatSize> sizes;
  TGdiPoint one = LayoutControls(false, false, nullptr, 0);
  sizes.push_back({0, one});
  int lastHeight = one.Y;
  long long limit = INT_MAX;
  // The widest control plus the floating margins of 4 on each side; below this it would not fit on
  // a line.
  int least = sizes_.ContentWidth + 8;
  for (int w = one.X - 1; w >= least; --w) {
    if (w > limit) continue;
    TGdiPoint s = LayoutControls(false, false, nullptr, w);
    if (s.X == w) {
      // Same number of lines but narrower, so it takes the place of the entry before it.
      if (s.Y == lastHeight) sizes.pop_back();
      bool present = std::any_of(sizes.begin(), sizes.end(), [&](const TFloatSize& f) {
        return f.Client.X == s.X && f.Client.Y == s.Y;
      });
      if (!present) sizes.push_back({w, s});
      lastHeight = s.Y;
    } else if (s.X < w) {
      // Widths between the result and w would wrap the same way, so they are skipped: if 119 gives
      // a layout 80 wide, the next width tried is 80.
      limit = s.X;
    }
  }
  return sizes;
}

void TToolbar::Paint() {
  TSurfaceCanvas surface(Surface());
  TCanvas& canvas = surface.Canvas();
  int w = ClientWidth();
  int h = ClientHeight();
  TDock* dock = DockedTo();
  if (dock != nullptr) {
    DrawEdge(canvas, {0, 0, w, h}, TEdgeKind::RaisedInner);
    // The negative offsets give the origin of the dock's parent in the toolbar's coordinates, so
    // the background is placed relative to that and not to the toolbar.
    dock->DrawBackground(canvas, {1, 1, w - 1, h - 1},
                         {-(Left() + dock->Left()), -(Top() + dock->Top()), w, h});
    if (dock->AllowDrag()) {
      platform::TBrush face;
      face.Color = clBtnFace;
      if (dock->Horizontal()) {
        int hh = h - 2;
        for (int x : {4, 7}) {
          DrawEdge(canvas, {x, 2, x + 3, hh}, TEdgeKind::RaisedInner);
          canvas.FillRect({x + 1, 3, x + 2, hh - 1}, face);
          canvas.SetPixel(x, hh - 1, clBtnHighlight);
        }
      } else {
        int ww = w - 2;
        for (int y : {4, 7}) {
          DrawEdge(canvas, {2, y, ww, y + 3}, TEdgeKind::RaisedInner);
          canvas.FillRect({3, y + 1, ww - 1, y + 2}, face);
          canvas.SetPixel(ww - 1, y, clBtnHighlight);
        }
      }
    }
    return;
  }
  for (const TWrapEntry& wrap : wrapList_) {
    if (wrap.Blank) continue;
    // The two lines lie in the middle of the 6-pixel gap above the wrapped line: with Top at 30
    // the gap is 24 to 29, and they are drawn at 26 and 27.
    DrawLine(canvas, clBtnShadow, 1, wrap.Top - 4, w - 1, wrap.Top - 4);
    DrawLine(canvas, clBtnHighlight, 1, wrap.Top - 3, w - 1, wrap.Top - 3);
  }
}

void TToolbar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  ToolbarMouseDown(button, shift, x, y);
}

void TToolbar::ToolbarMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Handled before the drag test, so a right click is reported even where the dock forbids
  // dragging.
  if (button == TMouseButton::Right) {
    if (OnRClick) OnRClick(*this);
    return;
  }
  if (button != TMouseButton::Left) return;
  if (!Draggable()) return;
  // A press within a visible control does not start a drag; separators are passed over and count
  // as free space.
  for (TControl* c : orderList_) {
    if (!c->Visible() || dynamic_cast<TToolbarSep*>(c) != nullptr) continue;
    if (x >= c->Left() && x < c->Left() + c->Width() && y >= c->Top() &&
        y < c->Top() + c->Height()) {
      return;
    }
  }
  // A double press switches between floating and the default dock and never starts a drag.
  // Floating with no default dock, it does nothing.
  if (shift & platform::ssDouble) {
    if (DockedTo() != nullptr) {
      SetDockedTo(nullptr);
    } else if (defaultDock_ != nullptr) {
      // Set before docking, so the dock arranges the toolbar by these values and not by the place
      // it had earlier.
      dockRow_ = 0;
      dockPos_ = -8;
      SetDockedTo(defaultDock_);
    }
    return;
  }
  BeginMoving(x, y);
}
