/*
 * Keeps frameless windows from taking the focus and passes activation and window changes on to
 * handlers. An activation watch connects to Qt's state signal and also enters a shared list, which
 * Simulate walks to call the same handlers without Qt. A shared optional holds the simulated state
 * and takes precedence in ApplicationActive until a real change reaches a watch or EndSimulation
 * clears it. Position watches work apart from this, as event filters on a widget and its parent.
 */
#include "platform/gui/forms/toolwindow.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include "platform/gui/controls/controls_impl.h"

namespace platform {

TToolWindow::TToolWindow() {
  QWidget* w = Impl().widget.data();
  // Detaching comes before the flags because setParent without flags clears the window type, so
  // Qt::Tool set earlier would be lost.
  w->setParent(nullptr);
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->hide();
}

TToolWindow::~TToolWindow() = default;

void TToolWindow::SetVisible(bool visible) {
  TCustomControl::SetVisible(visible);
  if (QWidget* w = Impl().widget.data()) {
    if (visible) {
      w->show();
    } else {
      w->hide();
    }
  }
}

void TToolWindow::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
}

TGdiRect ScreenWorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen, callers still get a non-empty rectangle to place windows in.
  if (screen == nullptr) return {0, 0, 1024, 768};
  QRect r = screen->availableGeometry();
  // Right and bottom are exclusive. A 1920x1080 screen with a 40 pixel panel at the bottom gives
  // {0, 0, 1920, 1040}, while QRect::bottom() would say 1039.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

namespace {

// On the heap and never freed: watches held by objects that live to the
// process's end are ended after static objects are gone.
std::vector<TActivationWatch*>& Watches() {
  static auto* watches = new std::vector<TActivationWatch*>;
  return *watches;
}

// The state told by TActivationWatch::Simulate, while a simulation runs.
std::optional<bool>& SimulatedActive() {
  static std::optional<bool> state;
  return state;
}

int gWindowPosWatches = 0;

}  // namespace

struct TActivationWatch::Impl {
  std::function<void(bool)> onChange;
  QMetaObject::Connection connection;
};

bool ApplicationActive() {
  // Tests whether a state is held, not its value: a simulated false is returned as false and does
  // not fall through to Qt.
  if (SimulatedActive()) return *SimulatedActive();
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

TControl* ActiveWindowControl() {
  QWidget* w = QApplication::activeWindow();
  return w != nullptr ? ControlOfWidget(w) : nullptr;
}

TActivationWatch::TActivationWatch(std::function<void(bool active)> onChange)
    : impl_(std::make_unique<Impl>()) {
  impl_->onChange = std::move(onChange);
  // Without a GUI application there is no signal to connect to; the watch is still listed and
  // hears Simulate.
  if (auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance())) {
    // The lambda holds the Impl's address, which stays the same until the destructor has
    // disconnected it.
    Impl* impl = impl_.get();
    impl_->connection = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                         [impl](Qt::ApplicationState state) {
                                           // Cleared before the handler runs, so that a handler
                                           // asking ApplicationActive gets Qt's state and not a
                                           // leftover simulated one.
                                           SimulatedActive().reset();
                                           if (impl->onChange) {
                                             GuardCall([&] {
                                               impl->onChange(state == Qt::ApplicationActive);
                                             });
                                           }
                                         });
  }
  Watches().push_back(this);
}

TActivationWatch::~TActivationWatch() {
  // Must precede the release of impl_, whose raw pointer the lambda holds. A connection that was
  // never made is simply not disconnected.
  QObject::disconnect(impl_->connection);
  auto& watches = Watches();
  watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
}

void TActivationWatch::Simulate(bool active) {
  // Set before any handler is called, so that ApplicationActive already agrees with the argument
  // they receive.
  SimulatedActive() = active;
  // A copy: a handler may end watches.
  std::vector<TActivationWatch*> watches = Watches();
  for (TActivationWatch* watch : watches) {
    auto& live = Watches();
    // If the first handler destroys the second watch, the copy still holds its old pointer; it is
    // only compared here, not dereferenced, and then skipped.
    if (std::find(live.begin(), live.end(), watch) == live.end()) continue;
    if (watch->impl_->onChange) watch->impl_->onChange(active);
  }
}

int TActivationWatch::Count() { return static_cast<int>(Watches().size()); }

void TActivationWatch::EndSimulation() { SimulatedActive().reset(); }

// Filters the control's widget and the widget that holds it; a change of
// that holder (the form put into an MDI sub-window) moves the filter along.
struct TWindowPosWatch::Impl : QObject {
  std::function<void()> onChange;
  QPointer<QWidget> widget;
  QPointer<QWidget> holder;

  void Follow() {
    QWidget* next = widget ? widget->parentWidget() : nullptr;
    if (next == holder.data()) return;
    if (holder) holder->removeEventFilter(this);
    holder = next;
    if (holder) holder->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ParentChange:
        // The holder passes its own ParentChange through this filter too, but only a new parent of
        // the widget changes which holder to follow.
        if (watched == widget.data()) Follow();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        if (onChange) GuardCall([this] { onChange(); });
        break;
      default:
        break;
    }
    // False lets the event go on to its receiver; the filter only observes.
    return false;
  }
};

TWindowPosWatch::TWindowPosWatch(TControl& control, std::function<void()> onChange)
    : impl_(std::make_unique<Impl>()) {
  impl_->onChange = std::move(onChange);
  impl_->widget = control.Impl().widget;
  if (impl_->widget) impl_->widget->installEventFilter(impl_.get());
  // The holder is still null here, so this first call puts the filter on the present parent, if
  // there is one.
  impl_->Follow();
  ++gWindowPosWatches;
}

TWindowPosWatch::~TWindowPosWatch() {
  impl_->onChange = nullptr;
  if (impl_->holder) impl_->holder->removeEventFilter(impl_.get());
  if (impl_->widget) impl_->widget->removeEventFilter(impl_.get());
  --gWindowPosWatches;
}

int TWindowPosWatch::Count() { return gWindowPosWatches; }

}  // namespace platform
