#include "controls/toolbars/mymenu.h"

#include <algorithm>
#include <utility>

#include "controls/toolbars/dock.h"
#include "controls/toolbars/toolbar.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/forms/forms.h"

using namespace platform;

TMyMenu::TMyMenu() : self_(std::make_shared<TMyMenu*>(this)) {
  SetCaption("");
  SetVisible(false);
}

TMyMenu::~TMyMenu() {
  // A close queued before now finds nobody.
  self_.reset();
  UnhookControls();
  if (host_ != nullptr) {
    host_->OnDeactivate = nullptr;
    host_->OnClose = nullptr;
    // The panel leaves the window before the window goes.
    SetParent(oldParent_);
    host_.reset();
  }
  if (oldParent_ != nullptr) oldParent_->RemoveFreeNotification(this);
}

TGdiPoint TMyMenu::ArrangeControls(bool Row) {
  std::vector<TControl*> controls;
  controls.reserve(static_cast<std::size_t>(ControlCount()));
  for (int i = 0; i < ControlCount(); ++i) controls.push_back(Controls(i));
  if (controls.empty()) return {Width(), Height()};
  std::stable_sort(controls.begin(), controls.end(),
                   [](const TControl* a, const TControl* b) { return a->Tag() < b->Tag(); });
  // Along: the running offset in the layout's direction; across: the
  // largest extent the other way.
  int along = odstepZ_;
  int across = 0;
  for (TControl* c : controls) {
    if (Row) {
      c->SetBounds(along, odstepZ_, c->Width(), c->Height());
      along += c->Width() + odstepW_;
      across = std::max(across, c->Height());
    } else {
      c->SetBounds(odstepZ_, along, c->Width(), c->Height());
      along += c->Height() + odstepW_;
      across = std::max(across, c->Width());
    }
  }
  // The margin on both sides: the last spacing gives way to it.
  const int length = odstepZ_ + along - odstepW_;
  const int breadth = 2 * odstepZ_ + across;
  return Row ? TGdiPoint{length, breadth} : TGdiPoint{breadth, length};
}

void TMyMenu::ShowAt(TControl* Control) {
  if (Control == nullptr) return;
  CloseMenu();
  const TGdiPoint p = ClientToScreen(*Control, 0, 0);
  bool row = uklad_ != 1;
  if (uklad_ == 2) {
    // Below a button of a horizontal toolbar, right of one of a vertical or
    // floating toolbar.
    if (const auto* bar = dynamic_cast<const TToolbar*>(Control->Parent())) {
      const TDock* dock = bar->DockedTo();
      if (dock != nullptr &&
          (dock->Position() == TDockPosition::dpTop || dock->Position() == TDockPosition::dpBottom))
        row = false;
    }
  }

  host_ = MakeForm<TForm>();
  host_->SetName("MyMenuHost");
  host_->SetBorderStyle(TFormBorderStyle::None);
  host_->SetFormStyle(TFormStyle::StayOnTop);
  host_->SetPosition(TPosition::Designed);
  host_->OnDeactivate = [this](TComponent&) { CloseLater(); };
  // Escape (CloseOnEscape) and the close box of the window manager close the
  // panel as a click does.
  host_->OnClose = [this](TComponent&, TCloseAction& Action) {
    Action = TCloseAction::None;
    CloseLater();
  };
  CloseOnEscape(*host_);
  // Escape in the window itself (the speed buttons take no focus).
  host_->OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState) {
    if (Key != VK_ESCAPE) return;
    Key = 0;
    CloseLater();
  };

  const TGdiPoint size = automatycznie_ ? ArrangeControls(row) : TGdiPoint{Width(), Height()};
  host_->SetClientWidth(size.X);
  host_->SetClientHeight(size.Y);
  const int screenWidth = SystemMetric(TSystemMetric::ScreenWidth);
  const int screenHeight = SystemMetric(TSystemMetric::ScreenHeight);
  int x = p.X;
  int y = p.Y;
  if (row) {
    x += Control->Width();
    if (x + host_->Width() > screenWidth) x = p.X - host_->Width();
  } else {
    y += Control->Height();
    if (y + host_->Height() > screenHeight) y = p.Y - host_->Height();
  }
  host_->SetBounds(x, y, host_->Width(), host_->Height());

  oldParent_ = Parent();
  if (oldParent_ != nullptr) oldParent_->FreeNotification(this);
  oldAlign_ = Align();
  SetAlign(TAlign::None);
  SetParent(host_.get());
  SetBounds(0, 0, size.X, size.Y);
  SetAlign(TAlign::Client);
  SetVisible(true);
  HookControls();
  host_->Show();
}

void TMyMenu::CloseMenu() {
  if (host_ == nullptr) return;
  UnhookControls();
  SetVisible(false);
  std::unique_ptr<TForm> host = std::move(host_);
  host->OnDeactivate = nullptr;
  host->OnClose = nullptr;
  host->Hide();
  SetAlign(TAlign::None);
  SetParent(oldParent_);
  SetAlign(oldAlign_);
  if (oldParent_ != nullptr) oldParent_->RemoveFreeNotification(this);
  oldParent_ = nullptr;
  // Freed once the events in progress (of the window itself, perhaps) have
  // returned.
  QueueCall([freed = std::shared_ptr<TForm>(std::move(host))] {});
}

void TMyMenu::CloseLater() {
  QueueCall([self = std::weak_ptr<TMyMenu*>(self_)] {
    if (auto menu = self.lock()) (*menu)->CloseMenu();
  });
}

void TMyMenu::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseUp(Button, Shift, X, Y);
  if (Button == TMouseButton::Left && host_ != nullptr) CloseLater();
}

void TMyMenu::HookControls() {
  UnhookControls();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    hooked_.push_back({c, c->OnMouseUp});
    c->FreeNotification(this);
    // The control's own handler first; the panel closes after the click has
    // been handled (the close is queued).
    c->OnMouseUp = [this, own = c->OnMouseUp](TComponent& Sender, TMouseButton Button, TShiftState Shift, int X,
                                              int Y) {
      if (own) own(Sender, Button, Shift, X, Y);
      if (Button == TMouseButton::Left) CloseLater();
    };
  }
}

void TMyMenu::UnhookControls() {
  for (THooked& h : hooked_) {
    h.Control->OnMouseUp = std::move(h.Handler);
    h.Control->RemoveFreeNotification(this);
  }
  hooked_.clear();
}

void TMyMenu::Notification(TComponent& Freed) {
  TPanel::Notification(Freed);
  if (&Freed == oldParent_) oldParent_ = nullptr;
  std::erase_if(hooked_, [&Freed](const THooked& h) { return h.Control == &Freed; });
}
