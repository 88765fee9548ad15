/*
 * Backs the drag outline with a Qt overlay widget and the drag capture with an event filter on the
 * application object. Show stores the rectangle and thickness and passes them to the overlay;
 * painting and FramePixel both go through FrameRegion, so drawing and hit test use one shape. The
 * capture's filter turns Qt events into screen points, button codes and shift bits, calls the
 * matching handler through GuardCall and consumes the event. It works from construction until
 * Stop, which the destructor also calls.
 */
#include "platform/gui/forms/dragframe.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/controls/controls_input.h"

namespace platform {

TGdiPoint ClientToScreen(const TControl& control, int x, int y) {
  QWidget* w = control.Impl().widget.data();
  // A control without a widget has no screen position, so the point comes back unchanged.
  if (w == nullptr) return {x, y};
  QPoint p = w->mapToGlobal(QPoint(x, y));
  return {p.x(), p.y()};
}

TGdiPoint ScreenToClient(const TControl& control, int x, int y) {
  QWidget* w = control.Impl().widget.data();
  if (w == nullptr) return {x, y};
  QPoint p = w->mapFromGlobal(QPoint(x, y));
  return {p.x(), p.y()};
}

namespace {

// Cuts the inner rectangle out of the outer one. At 10 by 6 with thickness 2 the hole is 6 by 2;
// with thickness 3 it would be 4 by 0, which is not valid, so the whole rectangle counts as frame.
QRegion FrameRegion(const QRect& r, int thickness) {
  QRegion outer(r);
  QRect inner = r.adjusted(thickness, thickness, -thickness, -thickness);
  if (inner.isValid()) return outer.subtracted(QRegion(inner));
  return outer;
}

}  // namespace

// Named, not anonymous: a member of a class with linkage has this type.
namespace drag_overlay {

// The overlay: a frameless window above all others that takes no input and
// shows only its frame pixels.
class TOverlay : public QWidget {
 public:
  TOverlay()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Showing the outline must not take the activation from the window where the drag began.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  int thickness = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Source mode replaces pixels instead of blending, so the transparent fill really clears what
    // was painted before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    QRegion frame = FrameRegion(rect(), thickness);
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        if (!frame.contains(QPoint(x, y))) continue;
        // The halftone: even rows 0x55, odd rows 0xAA, bit 7 leftmost.
        bool set = ((x + y) & 1) != 0;
        // Coordinates are the overlay's own, so the pattern travels with the frame: row 0 starts
        // white, black, and row 1 starts black, white.
        painter.setPen(set ? Qt::black : Qt::white);
        painter.drawPoint(x, y);
      }
    }
  }
};

}  // namespace drag_overlay

using drag_overlay::TOverlay;

struct TDragFrame::Impl {
  TOverlay overlay;
};

TDragFrame::TDragFrame() : impl_(std::make_unique<Impl>()) {}

TDragFrame::~TDragFrame() = default;

void TDragFrame::Show(const TGdiRect& r, int thickness) {
  thickness_ = std::max(1, thickness);
  rect_ = r;
  visible_ = true;
  TOverlay& o = impl_->overlay;
  // The overlay gets at least one pixel each way, while rect_ keeps the rectangle as it was given.
  QRect q(r.Left, r.Top, std::max(1, r.Width()), std::max(1, r.Height()));
  o.setGeometry(q);
  o.thickness = thickness_;
  o.show();
  // A call that changes only the thickness leaves the geometry alone, so the repaint has to be
  // asked for.
  o.update();
}

void TDragFrame::Hide() {
  visible_ = false;
  impl_->overlay.hide();
}

// Computed from the stored rectangle, without reading the screen; a hidden frame has no pixels.
bool TDragFrame::FramePixel(int x, int y) const {
  if (!visible_) return false;
  QRect q(rect_.Left, rect_.Top, rect_.Width(), rect_.Height());
  return FrameRegion(q, thickness_).contains(QPoint(x, y));
}

namespace {

// Buttons other than right and middle, extra ones included, are reported as Left.
TMouseButton ButtonOfEvent(Qt::MouseButton b) {
  if (b == Qt::RightButton) return TMouseButton::Right;
  if (b == Qt::MiddleButton) return TMouseButton::Middle;
  return TMouseButton::Left;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

}  // namespace

struct TDragCapture::Impl : public QObject {
  TDragCapture* owner = nullptr;
  bool active = true;
  // The press that started the capture may still be on its way up through
  // the parents; presses count only after the first move or release.
  bool seenOther = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (!active) return false;
    TDragCapture& c = *owner;
    switch (event->type()) {
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = me->globalPosition().toPoint();
        seenOther = true;
        if (c.OnMove) GuardCall([&] { c.OnMove(ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y()); });
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Swallowed without setting seenOther, so the same press is also stopped at each further
        // parent it reaches.
        if (!seenOther) return true;
        QPoint p = me->globalPosition().toPoint();
        TShiftState s = ShiftOf(me->modifiers(), me->buttons());
        // Qt sends a double click in place of the second press, so it goes to OnPress marked with
        // ssDouble.
        if (event->type() == QEvent::MouseButtonDblClick) s |= ssDouble;
        if (c.OnPress) GuardCall([&] { c.OnPress(ButtonOfEvent(me->button()), s, p.x(), p.y()); });
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = me->globalPosition().toPoint();
        seenOther = true;
        // In a release, Qt's buttons() no longer includes the button let go; the handler learns it
        // from the button argument, not from the shift bits.
        if (c.OnRelease) {
          GuardCall([&] {
            c.OnRelease(ButtonOfEvent(me->button()), ShiftOf(me->modifiers(), me->buttons()), p.x(),
                        p.y());
          });
        }
        return true;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // A held key makes Qt send repeated release and press pairs. Dropping the repeated
        // releases gives the handler down, down, down and one final up.
        if (ke->isAutoRepeat() && event->type() == QEvent::KeyRelease) return true;
        std::uint16_t vk = VkFromQtKey(ke->key());
        bool down = event->type() == QEvent::KeyPress;
        if (c.OnKey) GuardCall([&] { c.OnKey(vk, down, ShiftOf(ke->modifiers(), Qt::NoButton)); });
        return true;
      }
      // Qt asks with this event, ahead of the key press, whether a widget wants the key for
      // itself; consuming it keeps the question from the focused widget.
      case QEvent::ShortcutOverride:
        return true;
      case QEvent::ApplicationDeactivate:
        // Reporting the loss leaves active set; the capture goes on until Stop or destruction. The
        // event is passed on, since the application needs it too.
        if (c.OnLost) GuardCall([&] { c.OnLost(); });
        return false;
      default:
        return false;
    }
  }
};

TDragCapture::TDragCapture() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(impl_.get());
}

TDragCapture::~TDragCapture() { Stop(); }

// Repeated calls do nothing, so the destructor can follow an explicit Stop. Clearing active first
// makes the filter pass events through from then on.
void TDragCapture::Stop() {
  if (!impl_->active) return;
  impl_->active = false;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(impl_.get());
}

bool TDragCapture::Active() const { return impl_->active; }

TGdiPoint CursorPos() {
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void SetCursorPos(int x, int y) { QCursor::setPos(x, y); }

TControl* ControlAtScreen(int x, int y) {
  QWidget* w = QApplication::widgetAt(QPoint(x, y));
  return w != nullptr ? ControlOfWidget(w) : nullptr;
}

bool ControlKeyDown() {
  // Queries the keyboard's present state; keyboardModifiers() would give the state as of the last
  // event received.
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

}  // namespace platform
