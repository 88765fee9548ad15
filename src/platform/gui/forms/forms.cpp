#include "platform/gui/forms/forms.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "platform/gui/app/accelerator.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"

namespace platform {

// The top-level window of a form: the menu bar (when the form has a menu)
// above the client area; the close box goes through the form's Close.
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {}
  std::function<void()> onResize;
  std::function<void()> onMove;
  std::function<void()> onDeactivate;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    GuardCall([this] { form_->Close(); });
  }
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
  // Told once per new place: the toolkit also sends a move with a resize
  // that left the window where it was.
  void moveEvent(QMoveEvent* e) override {
    if (told_ && *told_ == e->pos()) return;
    told_ = e->pos();
    if (onMove) onMove();
  }
  // The window lost the activation to another window (of this program or
  // another): OnDeactivate.
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && onDeactivate) onDeactivate();
  }
  // Tab and Shift+Tab follow the screen order of the form's controls.
  bool focusNextPrevChild(bool next) override {
    std::vector<QWidget*> order = TabOrder(*form_);
    QWidget* focus = focusWidget();
    auto current = order.end();
    for (auto it = order.begin(); it != order.end(); ++it) {
      QWidget* w = *it;
      if (focus != nullptr && (focus == w || focus == w->focusProxy() || w->isAncestorOf(focus))) current = it;
    }
    if (order.empty() || current == order.end()) return QWidget::focusNextPrevChild(next);
    auto size = static_cast<std::ptrdiff_t>(order.size());
    auto index = (current - order.begin() + (next ? 1 : size - 1)) % size;
    order[static_cast<size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }

 public:
  void MoveFocus(bool next) { focusNextPrevChild(next); }

 private:
  TForm* form_;
  std::optional<QPoint> told_;
};

// The client area of an MDI frame: a control so that it takes the place the
// aligned controls leave.
class TMdiClient : public TWinControl {
 public:
  TMdiClient() {
    area_ = new QMdiArea;
    AttachWidget(*this, area_);
    SetAlign(TAlign::Client);
  }
  QMdiArea* Area() const { return area_; }

 private:
  QMdiArea* area_;
};

struct TFormImpl {
  TFormWindow* window = nullptr;  // owned through the control's widget
  QWidget* client = nullptr;
  QPointer<QMenuBar> menuBar;
  TMdiClient* mdiClient = nullptr;  // owned as a component of the form
  QPointer<QMdiSubWindow> subWindow;
  // The MDI child active last (the toolkit names only the new one).
  QPointer<QMdiSubWindow> lastActiveChild;
  QEventLoop* loop = nullptr;
  int loopModalLevel = 0;  // the application's modal level while loop runs
  std::unique_ptr<QObject> capture;  // the mouse capture's filter, while on
};

// Named, not anonymous: a member of a class with linkage has this type.
namespace form_capture {

TMouseButton ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton ? TMouseButton::Right : b == Qt::MiddleButton ? TMouseButton::Middle : TMouseButton::Left;
}

TShiftState ShiftOf(const QMouseEvent& e) {
  TShiftState s = 0;
  const Qt::KeyboardModifiers m = e.modifiers();
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  const Qt::MouseButtons b = e.buttons();
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Takes the pointer grab for a capturing form's shown window, or renews the
// one it holds (the grab stays where it is meanwhile). The window system
// refuses, without a word, the grab of a window that is not on the screen
// yet: show only asks for it to be mapped, and a window manager maps it a
// moment later. So the grab is taken again once the window is exposed or
// activated. Not on a platform without a screen: nothing else can take the
// mouse there.
void TakeGrab(QWidget& window) {
  if (IsHeadless() || !window.isVisible()) return;
  if (QWidget::mouseGrabber() != &window) {
    window.grabMouse();
    return;
  }
  if (QWindow* handle = window.windowHandle()) handle->setMouseGrabEnabled(true);
}

// Installed on the application while a form captures the mouse. The form's
// window holds the pointer grab, so the toolkit hands it every mouse event;
// a left press inside goes on to the control under it (with its release and
// moves), every other press is the form's own.
class CaptureFilter : public QObject {
 public:
  using TPress = std::function<void(TMouseButton, TShiftState, int, int)>;
  CaptureFilter(QWidget* window, QWidget* client, TPress press)
      : window_(window), client_(client), press_(std::move(press)) {}

  bool eventFilter(QObject* obj, QEvent* e) override {
    const QEvent::Type type = e->type();
    // The window on the screen now: the grab asked for when it was shown
    // may have been refused.
    if (type == QEvent::Expose || type == QEvent::WindowActivate) {
      if (window_ && (obj == window_ || obj == window_->windowHandle())) {
        QWindow* handle = window_->windowHandle();
        if (handle != nullptr && handle->isExposed()) TakeGrab(*window_);
      }
      return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
      return false;
    auto* w = qobject_cast<QWidget*>(obj);
    // An event handed on below, passed up to the window by a control that
    // did not take it, goes its usual way.
    if (forwarding_ || w == nullptr || !window_ || !client_ || !window_->isVisible()) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint global = me->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      const bool inside = window_->rect().contains(window_->mapFromGlobal(global));
      if (me->button() != Qt::LeftButton || !inside) {
        const QPoint p = client_->mapFromGlobal(global);
        press_(ButtonOf(me->button()), ShiftOf(*me) | (type == QEvent::MouseButtonDblClick ? ssDouble : 0),
               p.x(), p.y());
        return true;
      }
      if (w != window_) return false;  // already at its control
      QWidget* target = window_->childAt(window_->mapFromGlobal(global));
      if (target == nullptr || target == client_) return false;
      target_ = target;
      return Forward(*me);
    }
    // A release or move the grab brought to the window: to the control that
    // took the press.
    if (w != window_ || !target_) return false;
    const bool handled = Forward(*me);
    if (type == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton) target_ = nullptr;
    return handled;
  }

 private:
  bool Forward(const QMouseEvent& e) {
    QWidget* target = target_.data();
    if (target == nullptr) return false;
    const QPointF local = target->mapFromGlobal(e.globalPosition());
    QMouseEvent copy(e.type(), local, e.globalPosition(), e.button(), e.buttons(), e.modifiers());
    forwarding_ = true;
    QApplication::sendEvent(target, &copy);
    forwarding_ = false;
    return true;
  }

  QPointer<QWidget> window_;
  QPointer<QWidget> client_;
  QPointer<QWidget> target_;
  TPress press_;
  bool forwarding_ = false;
};

}  // namespace form_capture

namespace {

TForm* FormOf(QWidget* w) { return dynamic_cast<TForm*>(ControlOfWidget(w)); }

// The widget that carries a form's window state: its MDI sub-window when it
// has one, else its own window.
QWidget* StateWidget(const TFormImpl& form) {
  return form.subWindow ? static_cast<QWidget*>(form.subWindow.data()) : form.window;
}

QMdiArea* MdiAreaOf(const TForm* frame) {
  if (frame == nullptr || frame->FormStyle() != TFormStyle::MDIForm) return nullptr;
  for (int i = 0; i < frame->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TMdiClient*>(frame->Components(i))) return c->Area();
  return nullptr;
}

// Finds a visible, enabled button marked default (or cancel) on the form.
TButton* FindDialogButton(const TWinControl& parent, bool wantDefault) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (wantDefault ? b->Default() : b->Cancel()) return b;
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (dynamic_cast<TForm*>(w) != nullptr) continue;
      if (TButton* b = FindDialogButton(*w, wantDefault)) return b;
    }
  }
  return nullptr;
}

}  // namespace

TForm::TForm() : form_(std::make_unique<TFormImpl>()) {
  form_->window = new TFormWindow(this);
  form_->client = new QWidget(form_->window);
  AttachWidget(*this, form_->window, form_->client);
  form_->window->onResize = [this] {
    LayoutWindow();
    if (OnResize) OnResize(*this);
  };
  form_->window->onMove = [this] {
    if (OnMove && !destroying_) GuardCall([this] { OnMove(*this); });
  };
  form_->window->onDeactivate = [this] {
    if (OnDeactivate && !destroying_) GuardCall([this] { OnDeactivate(*this); });
  };
  form_->window->resize(400, 300);
  LayoutWindow();
  TControl::SetVisible(false);
}

TForm::~TForm() {
  if (OnDestroy) GuardCall([this] { OnDestroy(*this); });
  destroying_ = true;
  SetMouseCapture(false);
  if (form_->loop != nullptr) form_->loop->quit();
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
  TForm* frame = MdiFrame();
  DestroyComponents();
  if (form_->subWindow) {
    // The sub-window holds the form's window; take it out before freeing it.
    form_->subWindow->setWidget(nullptr);
    delete form_->subWindow.data();
  }
  if (frame != nullptr) GuardCall([frame] { RefreshMdiFrame(*frame); });
  NoteActiveFormChange();
}

TForm* TForm::MdiFrame() const {
  if (!form_->subWindow) return nullptr;
  QMdiArea* area = form_->subWindow->mdiArea();
  if (area == nullptr) return nullptr;
  TControl* client = ControlOfWidget(area);
  auto* frame = client != nullptr ? dynamic_cast<TForm*>(client->Owner()) : nullptr;
  return frame != nullptr && !frame->destroying_ ? frame : nullptr;
}

void TForm::Notification(TComponent& freed) {
  TWinControl::Notification(freed);
  if (&freed == windowMenu_) {
    // Its items, the window list among them, go with it.
    windowMenu_ = nullptr;
    windowList_.clear();
  }
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(*this);
}

void TForm::CaptionChanged() {
  form_->window->setWindowTitle(ToQ(Caption()));
  if (form_->subWindow) form_->subWindow->setWindowTitle(ToQ(Caption()));
  if (TForm* frame = MdiFrame()) RefreshMdiFrame(*frame);
}

void TForm::LayoutWindow() {
  int w = form_->window->width();
  int h = form_->window->height();
  int top = 0;
  // An MDI child's menu stands on its frame's bar, merged.
  if (form_->menuBar) form_->menuBar->setVisible(formStyle_ != TFormStyle::MDIChild);
  if (form_->menuBar && formStyle_ != TFormStyle::MDIChild) {
    int mh = form_->menuBar->sizeHint().height();
    form_->menuBar->setGeometry(0, 0, w, mh);
    top = mh;
  }
  QRect client(0, top, w, std::max(0, h - top));
  if (form_->client->geometry() != client) {
    form_->client->setGeometry(client);
    Realign();
  }
}

namespace {

// A form with a single, dialog or tool-window border keeps the size it was
// designed with: the user cannot resize it (and so cannot hide its buttons).
bool FixedBorder(TFormBorderStyle style) {
  return style == TFormBorderStyle::Single || style == TFormBorderStyle::Dialog ||
         style == TFormBorderStyle::ToolWindow;
}

void FitSizeLimits(QWidget* window, TFormBorderStyle style, QSize size) {
  if (FixedBorder(style)) {
    window->setFixedSize(size);
  } else {
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

}  // namespace

namespace {

// The frame the window manager put around the last window it framed (none
// until one is): what a window about to be shown will get, in all
// likelihood, before its own frame is known.
QMargins& KnownFrameMargins() {
  static QMargins margins;
  return margins;
}

QRect WorkAreaOf(const QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The window, with Margins as its frame, inside the work area: no larger
// than the area, moved in where its frame reaches past an edge. A window
// placed by its frame's corner (move) keeps that corner where the window
// manager frames it.
void FitIntoWorkArea(QWidget* window, const QMargins& Margins, bool Fixed) {
  const QRect area = WorkAreaOf(window);
  const QSize room(std::max(1, area.width() - Margins.left() - Margins.right()),
                   std::max(1, area.height() - Margins.top() - Margins.bottom()));
  const QSize size = window->size().boundedTo(room);
  if (size != window->size()) {
    if (Fixed) window->setFixedSize(size);
    window->resize(size);
  }
  const QRect frame(window->geometry().topLeft() - QPoint(Margins.left(), Margins.top()),
                    size.grownBy(Margins));
  QPoint corner = frame.topLeft();
  corner.setX(std::clamp(corner.x(), area.left(), area.left() + area.width() - frame.width()));
  corner.setY(std::clamp(corner.y(), area.top(), area.top() + area.height() - frame.height()));
  if (corner != frame.topLeft()) window->move(corner);
}

}  // namespace

void TForm::SetBounds(int left, int top, int width, int height) {
  if (formStyle_ != TFormStyle::MDIChild)
    FitSizeLimits(form_->window, borderStyle_, QSize(std::max(0, width), std::max(0, height)));
  form_->window->setGeometry(left, top, std::max(0, width), std::max(0, height));
  LayoutWindow();
  Realign();
}

TGdiRect TForm::FrameBounds() const {
  const QRect frame = form_->window->frameGeometry();
  return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

int TForm::ClientWidth() const { return form_->client->width(); }
int TForm::ClientHeight() const { return form_->client->height(); }

void TForm::ApplyWindowFlags() {
  if (formStyle_ == TFormStyle::MDIChild) return;
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
    case TFormBorderStyle::None: flags |= Qt::FramelessWindowHint; break;
    case TFormBorderStyle::Dialog: flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case TFormBorderStyle::ToolWindow:
    case TFormBorderStyle::SizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  if (borderStyle_ != TFormBorderStyle::None) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((borderIcons_ & biMinimize) && borderStyle_ != TFormBorderStyle::Dialog)
      flags |= Qt::WindowMinimizeButtonHint;
    if ((borderIcons_ & biMaximize) && borderStyle_ != TFormBorderStyle::Dialog)
      flags |= Qt::WindowMaximizeButtonHint;
    if (borderIcons_ & biHelp) flags |= Qt::WindowContextHelpButtonHint;
  }
  if (topMost_) flags |= Qt::WindowStaysOnTopHint;
  bool wasVisible = form_->window->isVisible();
  QRect geometry = form_->window->geometry();
  form_->window->setWindowFlags(flags);
  FitSizeLimits(form_->window, borderStyle_, geometry.size());
  form_->window->setGeometry(geometry);
  if (wasVisible) form_->window->show();
}

void TForm::PlaceBeside(int x, int y) {
  const int width = Width();
  const int height = Height();
  const int screenWidth = SystemMetric(TSystemMetric::ScreenWidth);
  const int screenHeight = SystemMetric(TSystemMetric::ScreenHeight);
  int left = x + 10;
  if (left + width > screenWidth) left = x - 10 - width;
  int top = y;
  if (top + height > screenHeight) top = screenHeight - height;
  SetBounds(std::max(left, 0), std::max(top, 0), width, height);
}

void TForm::SetTopMost(bool topMost) {
  if (topMost == topMost_ || formStyle_ == TFormStyle::MDIChild) return;
  topMost_ = topMost;
  // The widget's flags are changed without re-creating its window (which
  // would hide it); the window itself only changes its layer.
  QWidget* w = form_->window;
  Qt::WindowFlags flags = w->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
  w->overrideWindowFlags(flags);
  if (QWindow* native = w->windowHandle()) native->setFlags(flags);
}

void TForm::SetPopupParent(TForm* parent) {
  form_->window->winId();  // the native window is made now
  QWindow* native = form_->window->windowHandle();
  if (native == nullptr) return;
  QWindow* owner = nullptr;
  if (parent != nullptr) {
    parent->form_->window->winId();
    owner = parent->form_->window->windowHandle();
  }
  native->setTransientParent(owner);
}

bool TForm::Resizable() const {
  const QWidget* w = form_->window;
  return w->minimumSize() != w->maximumSize();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  ApplyWindowFlags();
}

void TForm::SetBorderIcons(unsigned icons) {
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  formStyle_ = style;
  topMost_ = style == TFormStyle::StayOnTop;
  if (style == TFormStyle::MDIForm && form_->mdiClient == nullptr) {
    form_->mdiClient = Create<TMdiClient>(this, "");
    QObject::connect(form_->mdiClient->Area(), &QMdiArea::subWindowActivated, form_->mdiClient->Area(),
                     [this](QMdiSubWindow* sub) {
                       // Also called with none when the frame itself loses activation:
                       // the child stays the active one then.
                       if (sub == nullptr || sub == form_->lastActiveChild) return;
                       TForm* previous = form_->lastActiveChild ? FormOf(form_->lastActiveChild->widget()) : nullptr;
                       form_->lastActiveChild = sub;
                       if (OnMDIActivate) OnMDIActivate(previous, FormOf(sub->widget()));
                       RefreshMdiFrame(*this);
                     });
  }
  ApplyWindowFlags();
}

TWindowState TForm::WindowState() const {
  QWidget* w = StateWidget(*form_);
  if (w->windowState() & Qt::WindowMinimized) return TWindowState::Minimized;
  if (w->windowState() & Qt::WindowMaximized) return TWindowState::Maximized;
  return TWindowState::Normal;
}

void TForm::SetWindowState(TWindowState state) {
  QWidget* w = StateWidget(*form_);
  Qt::WindowStates s = state == TWindowState::Minimized   ? Qt::WindowMinimized
                       : state == TWindowState::Maximized ? Qt::WindowMaximized
                                                          : Qt::WindowNoState;
  w->setWindowState(s);
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  if (form_->menuBar) {
    form_->menuBar->setParent(nullptr);
    form_->menuBar = nullptr;
  }
  if (menu != nullptr) {
    form_->menuBar = static_cast<QMenuBar*>(menu->NativeMenuBar());
    form_->menuBar->setParent(form_->window);
    form_->menuBar->show();
  }
  LayoutWindow();
  if (TForm* frame = MdiFrame()) RefreshMdiFrame(*frame);
}

TWinControl* TForm::ActiveControl() const {
  QWidget* focus = form_->window->focusWidget();
  if (focus == nullptr) return nullptr;
  return dynamic_cast<TWinControl*>(ControlOfWidget(focus));
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control != nullptr) control->SetFocus();
}

void TForm::PlaceOnFirstShow() {
  if (shownOnce_) return;
  shownOnce_ = true;
  QWidget* w = form_->window;
  QRect area = QApplication::primaryScreen() != nullptr
                   ? QApplication::primaryScreen()->geometry()
                   : QRect(0, 0, 1024, 768);
  QRect over;
  if (position_ == TPosition::ScreenCenter) over = area;
  if (position_ == TPosition::MainFormCenter || position_ == TPosition::OwnerFormCenter) {
    TForm* main = Application().MainForm();
    over = main != nullptr && main != this ? main->Impl().widget->geometry() : area;
  }
  if (!over.isNull()) w->move(over.center() - QPoint(w->width() / 2, w->height() / 2));
}

void TForm::FitFramedWindow() {
  // The window manager frames a window after it is shown, and only then are
  // the frame's sides known: the fit is made again with them, once.
  QPointer<QWidget> window = form_->window;
  const bool fixed = FixedBorder(borderStyle_);
  if (QWindow* native = window->windowHandle(); native != nullptr && !native->frameMargins().isNull()) {
    FitIntoWorkArea(window, native->frameMargins(), fixed);
    return;
  }
  auto* timer = new QTimer(window);
  timer->setInterval(20);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [window, fixed, timer, tries] {
    QWindow* native = window ? window->windowHandle() : nullptr;
    const bool framed = native != nullptr && !native->frameMargins().isNull();
    if (framed) {
      KnownFrameMargins() = native->frameMargins();
      FitIntoWorkArea(window, KnownFrameMargins(), fixed);
    }
    if (framed || ++*tries >= 50 || !window || !window->isVisible()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

void TForm::ShowMdiChild() {
  QMdiArea* area = MdiAreaOf(Application().MainForm());
  if (area == nullptr) throw std::logic_error("Brak okna głównego MDI dla okna podrzędnego");
  if (!form_->subWindow) {
    QSize size = form_->window->size();
    form_->subWindow = area->addSubWindow(form_->window);
    form_->subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->subWindow->setWindowTitle(ToQ(Caption()));
    form_->subWindow->resize(size);
  }
  form_->window->show();
  form_->subWindow->show();
  area->setActiveSubWindow(form_->subWindow);
  if (TForm* frame = MdiFrame()) RefreshMdiFrame(*frame);
}

void TForm::SetVisible(bool visible) {
  bool was = Visible();
  TControl::SetVisible(visible);
  if (visible) {
    if (formStyle_ == TFormStyle::MDIChild) {
      ShowMdiChild();
    } else {
      PlaceOnFirstShow();
      FitIntoWorkArea(form_->window, KnownFrameMargins(), FixedBorder(borderStyle_));
      form_->window->show();
      FitFramedWindow();
      if (!IsHeadless()) form_->window->raise();
      form_->window->activateWindow();
      if (form_->capture != nullptr) form_capture::TakeGrab(*form_->window);
      // A form shown without a focused control starts at the first one in
      // its Tab order, as Tab would reach it.
      if (form_->window->focusWidget() == nullptr) {
        std::vector<QWidget*> order = TabOrder(*this);
        if (!order.empty()) order.front()->setFocus(Qt::TabFocusReason);
      }
    }
    LayoutWindow();
    if (!was) DoShow();
  } else {
    if (form_->subWindow) form_->subWindow->hide();
    if (QWidget::mouseGrabber() == form_->window) form_->window->releaseMouse();
    form_->window->hide();
    if (was) DoHide();
    if (TForm* frame = MdiFrame()) RefreshMdiFrame(*frame);
  }
}

bool TForm::MouseCapture() const { return form_->capture != nullptr; }

void TForm::SetMouseCapture(bool capture) {
  if (capture == MouseCapture()) return;
  if (!capture) {
    form_->capture.reset();
    if (QWidget::mouseGrabber() == form_->window) form_->window->releaseMouse();
    return;
  }
  auto press = [this](TMouseButton button, TShiftState shift, int x, int y) {
    GuardCall([&] { MouseDown(button, shift, x, y); });
  };
  form_->capture = std::make_unique<form_capture::CaptureFilter>(form_->window, form_->client, press);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(form_->capture.get());
  form_capture::TakeGrab(*form_->window);
}

void TForm::DoShow() {
  if (OnShow) OnShow(*this);
}

void TForm::DoHide() {
  if (OnHide) OnHide(*this);
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(*this, action);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(*this, canClose);
  return canClose;
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (!modal_ || result == mrNone || form_->loop == nullptr) return;
  CheckModalResultLater();
}

void TForm::CheckModalResultLater() {
  // Checked once the handler that set it has returned: it may clear it. A
  // handler that opens a window of its own (the message box of a failed
  // check) runs that window's loop before it returns; while such a window is
  // open the check waits, so that it sees the result the handler leaves.
  const bool nested = Application().ModalLevel() > form_->loopModalLevel;
  QTimer::singleShot(nested ? 20 : 0, form_->window, [this] {
    if (!modal_ || modalResult_ == mrNone || form_->loop == nullptr) return;
    if (Application().ModalLevel() > form_->loopModalLevel) {
      CheckModalResultLater();
      return;
    }
    if (CloseModal()) form_->loop->quit();
  });
}

bool TForm::CloseModal() {
  TCloseAction action = TCloseAction::None;
  if (CloseQuery()) {
    action = TCloseAction::Hide;
    DoClose(action);
  }
  if (action == TCloseAction::None) {
    modalResult_ = mrNone;
    return false;
  }
  if (action == TCloseAction::Free) Release();
  return true;
}

TModalResult TForm::ShowModal() {
  if (modal_ || Visible()) throw std::logic_error("Nie można pokazać modalnie widocznego okna");
  modalResult_ = mrNone;
  modal_ = true;
  Application().EnterModal();
  struct Leave {
    TForm* form;
    ~Leave() {
      form->modal_ = false;
      Application().LeaveModal();
    }
  } leave{this};

  const TModalAnswer how = HowToAnswer();
  if (how == TModalAnswer::Default) {
    // No screen: the default button's result, as Enter would give, or
    // Cancel; the form's close handlers still have their say.
    TButton* button = FindDialogButton(*this, true);
    modalResult_ = button != nullptr && button->ModalResult() != mrNone ? button->ModalResult() : mrCancel;
    TellWithoutScreen(TModalKind::Form, Caption(), {},
                      button != nullptr && modalResult_ != mrCancel ? FromQ(StripAccelerator(button->Caption())) : "Anuluj");
    if (!CloseModal()) modalResult_ = mrCancel;
    return modalResult_;
  }
  if (how == TModalAnswer::Responder) {
    TModalResponder* responder = TModalResponder::Current();
    // Shown modally as for a user; an answer that raises leaves the form
    // closed, as a modal form ends.
    ShownModally shown(*this);
    responder->Record(TShownModal{TModalKind::Form, Caption(), {}, 0});
    for (;;) {
      auto answer = responder->Take(TModalKind::Form, Caption());
      if (!answer || answer->kind == TModalResponder::TAnswer::Kind::Cancel) {
        modalResult_ = mrCancel;
        break;
      }
      if (answer->kind == TModalResponder::TAnswer::Kind::FormLoop) {
        RunModalLoop(static_cast<std::uint32_t>(answer->result));
        if (modalResult_ == mrNone) {
          responder->Report("Okno modalne \"" + Caption() + "\" nie zamknęło się w czasie");
          modalResult_ = mrCancel;
        }
        break;
      }
      if (answer->fill) answer->fill(*this);
      else modalResult_ = answer->result;
      if (modalResult_ != mrNone && CloseModal()) break;
      if (responder->Pending() == 0) {
        responder->Report("Okno modalne \"" + Caption() + "\" zostało otwarte po ostatniej odpowiedzi");
        modalResult_ = mrCancel;
        break;
      }
    }
    return modalResult_;
  }

  {
    ShownModally shown(*this);
    RunModalLoop(0);
  }
  return modalResult_;
}

// The toolkit takes a window's modality into account only when the window
// is shown or hidden: set on a visible window it has no effect, and a
// window hidden after it was made plain again stays in the toolkit's list
// of modal windows, blocking the mouse and keys of every other window for
// good. So the modality is set before the window shows and taken back only
// after it has been hidden.
TForm::ShownModally::ShownModally(TForm& form) : form_(form) {
  form_.form_->window->setWindowModality(Qt::ApplicationModal);
  form_.SetVisible(true);
}

TForm::ShownModally::~ShownModally() {
  GuardCall([this] { form_.SetVisible(false); });
  form_.form_->window->setWindowModality(Qt::NonModal);
}

void TForm::RunModalLoop(std::uint32_t timeoutMs) {
  QEventLoop loop;
  form_->loop = &loop;
  form_->loopModalLevel = Application().ModalLevel();
  QTimer timeout;
  if (timeoutMs > 0) {
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(static_cast<int>(timeoutMs));
  }
  // A result set before the loop started (by OnShow) ends it at once.
  if (modalResult_ != mrNone) SetModalResult(modalResult_);
  loop.exec();
  form_->loop = nullptr;
}

void TForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action =
      formStyle_ == TFormStyle::MDIChild ? TCloseAction::Minimize : TCloseAction::Hide;
  DoClose(action);
  if (action == TCloseAction::None) return;
  if (Application().MainForm() == this) {
    Application().Terminate();
    return;
  }
  switch (action) {
    case TCloseAction::Hide: SetVisible(false); break;
    case TCloseAction::Minimize: SetWindowState(TWindowState::Minimized); break;
    case TCloseAction::Free: Release(); break;
    default: break;
  }
}

void TForm::Release() {
  SetVisible(false);
  TComponent* owner = Owner();
  if (owner == nullptr) return;
  QueueCall([owner, this] { owner->RemoveComponent(this); });
}

int TForm::MDIChildCount() const {
  QMdiArea* area = MdiAreaOf(this);
  return area != nullptr ? static_cast<int>(area->subWindowList().size()) : 0;
}

TForm* TForm::MDIChildren(int i) const {
  QMdiArea* area = MdiAreaOf(this);
  if (area == nullptr) return nullptr;
  auto list = area->subWindowList(QMdiArea::StackingOrder);
  if (i < 0 || i >= list.size()) return nullptr;
  return FormOf(list[i]->widget());
}

TForm* TForm::ActiveMDIChild() const {
  QMdiArea* area = MdiAreaOf(this);
  if (area == nullptr) return nullptr;
  QMdiSubWindow* sub = area->activeSubWindow();
  if (sub == nullptr) sub = area->currentSubWindow();
  return sub != nullptr ? FormOf(sub->widget()) : nullptr;
}

namespace {

// The children shown in the frame's area (hidden ones left out), in the
// order they were made.
std::vector<QMdiSubWindow*> ShownSubWindows(QMdiArea* area) {
  std::vector<QMdiSubWindow*> shown;
  if (area == nullptr) return shown;
  for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
    if (!sub->isHidden()) shown.push_back(sub);
  return shown;
}

}  // namespace

void TForm::Cascade() {
  QMdiArea* area = MdiAreaOf(this);
  if (area == nullptr) return;
  // The toolkit's own cascade gives each child its size hint, which for a
  // map is next to nothing: every child gets two thirds of the area instead,
  // each one a title bar lower and further right than the one before, the
  // active one on top.
  std::vector<QMdiSubWindow*> stack;
  for (QMdiSubWindow* sub : ShownSubWindows(area))
    if (!(sub->windowState() & Qt::WindowMinimized)) stack.push_back(sub);
  if (stack.empty()) return;
  QMdiSubWindow* active = area->activeSubWindow();
  const QRect room = area->viewport()->rect();
  const int step = std::max(1, stack.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, stack.front()));
  const int w = std::max(room.width() * 2 / 3, 1);
  const int h = std::max(room.height() * 2 / 3, 1);
  int offset = 0;
  for (QMdiSubWindow* sub : stack) {
    if (sub->windowState() & Qt::WindowMaximized) sub->showNormal();
    if (offset + w > room.width() || offset + h > room.height()) offset = 0;
    sub->setGeometry(room.left() + offset, room.top() + offset, w, h);
    sub->raise();
    offset += step;
  }
  if (active != nullptr) {
    active->raise();
    area->setActiveSubWindow(active);
  }
}

void TForm::Tile() {
  if (QMdiArea* area = MdiAreaOf(this)) area->tileSubWindows();
}

void TForm::TileSideBySide() {
  QMdiArea* area = MdiAreaOf(this);
  if (area == nullptr) return;
  std::vector<QMdiSubWindow*> columns;
  for (QMdiSubWindow* sub : ShownSubWindows(area))
    if (!(sub->windowState() & Qt::WindowMinimized)) columns.push_back(sub);
  if (columns.size() >= 4) {
    area->tileSubWindows();
    return;
  }
  if (columns.empty()) return;
  const QRect room = area->viewport()->rect();
  const int n = static_cast<int>(columns.size());
  const int width = room.width() / n;
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = columns[static_cast<std::size_t>(i)];
    if (sub->windowState() & Qt::WindowMaximized) sub->showNormal();
    const int w = i == n - 1 ? room.width() - i * width : width;
    sub->setGeometry(room.left() + i * width, room.top(), w, room.height());
  }
}

void TForm::MinimizeMDIChildren() {
  for (QMdiSubWindow* sub : ShownSubWindows(MdiAreaOf(this))) sub->showMinimized();
}

TGdiRect TForm::MDIClientRect() const {
  if (MdiAreaOf(this) == nullptr || form_->mdiClient == nullptr) return {};
  const TMdiClient& c = *form_->mdiClient;
  return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}

TGdiRect TForm::MDIChildBounds() const {
  if (!form_->subWindow || form_->subWindow->isHidden()) return {};
  const QRect g = form_->subWindow->geometry();
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void TForm::SetWindowMenu(TMenuItem* item) {
  if (item == windowMenu_) return;
  if (windowMenu_ != nullptr) {
    for (TMenuItem* listed : windowList_)
      if (int i = windowMenu_->IndexOf(listed); i >= 0) windowMenu_->Delete(i);
    windowList_.clear();
    windowMenu_->RemoveFreeNotification(this);
  }
  windowMenu_ = item;
  if (item != nullptr) item->FreeNotification(this);
  RefreshMdiFrame(*this);
}

void RefreshMdiFrame(TForm& frame) {
  if (frame.destroying_) return;
  QMdiArea* area = MdiAreaOf(&frame);
  TForm* active = frame.ActiveMDIChild();
  if (active != nullptr && active->form_->subWindow && active->form_->subWindow->isHidden()) active = nullptr;
  // The window list: the old one taken off, the shown children listed.
  if (TMenuItem* menu = frame.windowMenu_) {
    for (TMenuItem* listed : frame.windowList_)
      if (int i = menu->IndexOf(listed); i >= 0) menu->Delete(i);
    frame.windowList_.clear();
    const std::vector<QMdiSubWindow*> shown = ShownSubWindows(area);
    if (!shown.empty() && menu->Count() > 0) frame.windowList_.push_back(menu->Add("-"));
    int n = 0;
    for (QMdiSubWindow* sub : shown) {
      TForm* child = FormOf(sub->widget());
      if (child == nullptr) continue;
      ++n;
      const std::string number = n <= 9 ? "&" + std::to_string(n) : std::to_string(n);
      TMenuItem* item = menu->Add(number + " " + child->Caption());
      item->SetChecked(child == active);
      // Activating rebuilds this list, this item included: done once the
      // choice has returned.
      QPointer<QMdiSubWindow> target = sub;
      item->OnClick = [target](TComponent&) {
        QueueCall([target] {
          if (!target || target->mdiArea() == nullptr) return;
          if (target->windowState() & Qt::WindowMinimized) target->showNormal();
          target->mdiArea()->setActiveSubWindow(target);
        });
      };
      frame.windowList_.push_back(item);
    }
  }
  // The active child's menu on the frame's bar.
  if (frame.menu_ != nullptr) frame.menu_->Merge(active != nullptr ? active->menu_ : nullptr);
  NoteActiveFormChange();
}

void TForm::Next() {
  if (QMdiArea* area = MdiAreaOf(this)) area->activateNextSubWindow();
}

void TForm::Previous() {
  if (QMdiArea* area = MdiAreaOf(this)) area->activatePreviousSubWindow();
}

bool TForm::DialogKey(std::uint16_t vk) {
  TButton* button = nullptr;
  if (vk == VK_RETURN) button = FindDialogButton(*this, true);
  if (vk == VK_ESCAPE) button = FindDialogButton(*this, false);
  if (button == nullptr) return false;
  button->Click();
  return true;
}

namespace {

// The first visible, enabled button, check box or radio button in Parent
// (forms inside it left out) whose accelerator is Letter.
TWinControl* FindAcceleratedControl(const TWinControl& Parent, char32_t Letter) {
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    TControl* c = Parent.Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    auto* w = dynamic_cast<TWinControl*>(c);
    if (w == nullptr || dynamic_cast<TForm*>(w) != nullptr) continue;
    const bool pressable =
        dynamic_cast<TButton*>(w) != nullptr || dynamic_cast<TCheckBox*>(w) != nullptr || dynamic_cast<TRadioButton*>(w) != nullptr;
    if (pressable && AcceleratorOf(w->Caption()) == Letter) return w;
    if (TWinControl* inner = FindAcceleratedControl(*w, Letter)) return inner;
  }
  return nullptr;
}

}  // namespace

bool TForm::PressAccelerator(char32_t Letter) {
  TWinControl* control = FindAcceleratedControl(*this, Letter);
  if (control == nullptr) return false;
  if (auto* button = dynamic_cast<TButton*>(control)) {
    button->Click();
    return true;
  }
  if (control->CanFocus()) control->SetFocus();
  if (auto* radio = dynamic_cast<TRadioButton*>(control))
    radio->SetChecked(true);
  else
    control->Click();
  return true;
}

void TForm::FocusNextControl(bool forward) { form_->window->MoveFocus(forward); }

TComponent& ApplicationForms() {
  static auto* owner = new TComponent;  // freed by FreeApplicationForms or with the process
  return *owner;
}

void FreeApplicationForms() {
  TComponent& owner = ApplicationForms();
  while (owner.ComponentCount() > 0) owner.RemoveComponent(owner.Components(owner.ComponentCount() - 1));
}

TForm* ActiveForm() {
  QWidget* w = QApplication::activeWindow();
  return w != nullptr ? FormOf(w) : nullptr;
}

TForm* ActiveModalForm() {
  QWidget* w = QApplication::activeModalWidget();
  return w != nullptr ? FormOf(w) : nullptr;
}

TForm* ScreenActiveForm() {
  TForm* top = ActiveForm();
  if (top != nullptr && top->FormStyle() == TFormStyle::MDIForm) {
    if (TForm* child = top->ActiveMDIChild(); child != nullptr && child->Visible()) return child;
  }
  return top;
}

namespace {

struct TActiveFormWatch {
  std::function<void()> handler;
  QMetaObject::Connection connection;
  QPointer<QWidget> last;  // the window of the form told last
  bool hadOne = false;     // last was a form (it may be gone since)
};

TActiveFormWatch& ActiveFormWatch() {
  static TActiveFormWatch watch;
  return watch;
}

}  // namespace

void SetActiveFormChangeHandler(std::function<void()> handler) {
  TActiveFormWatch& watch = ActiveFormWatch();
  watch.handler = std::move(handler);
  if (!watch.handler) {
    QObject::disconnect(watch.connection);
    watch.connection = {};
    return;
  }
  if (!watch.connection) {
    EnsureApplication();
    // The toolkit names the active window once the focus window has
    // changed: looked at after the change has been delivered.
    watch.connection = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                                        [] { QueueCall([] { NoteActiveFormChange(); }); });
  }
  TForm* now = ScreenActiveForm();
  watch.last = now != nullptr ? now->Impl().widget : nullptr;
  watch.hadOne = now != nullptr;
}

void NoteActiveFormChange() {
  TActiveFormWatch& watch = ActiveFormWatch();
  if (!watch.handler) return;
  TForm* now = ScreenActiveForm();
  QWidget* window = now != nullptr ? now->Impl().widget : nullptr;
  const bool changed = window != watch.last.data() || (window == nullptr && watch.hadOne);
  if (!changed) return;
  watch.last = window;
  watch.hadOne = window != nullptr;
  // A copy: the handler may unbind itself.
  std::function<void()> handler = watch.handler;
  GuardCall(handler);
}

std::vector<TForm*> VisibleForms() {
  std::vector<TForm*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (TForm* f = FormOf(w)) out.push_back(f);
  }
  return out;
}

void CloseOnEscape(TForm& Form) {
  Form.OnDialogKey = [&Form, before = std::move(Form.OnDialogKey)](TComponent& Sender, std::uint16_t& Key,
                                                                  TShiftState Shift) {
    if (before) before(Sender, Key, Shift);
    if (Key != VK_ESCAPE) return;
    Key = 0;
    Form.Close();
  };
}

}  // namespace platform
