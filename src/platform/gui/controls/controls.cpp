/*
 * Binds the program's controls to Qt widgets: it keeps ownership, placement, layout and focus, and
 * turns Qt events into handler calls. AttachWidget ties a control to its widget, installs an event
 * filter and enters the pair in a process-wide map; events then run through TControlEvents::Filter
 * to the control's methods, which fire its On... events. Owned components and placed controls are
 * separate lists, and the destructors undo both in a fixed order. The simulated mouse and key
 * methods send Qt events to the widget, so they run the same handlers as real input.
 */
#include "platform/gui/controls/controls.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QRadioButton>

#include "platform/gui/app/application.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/controls/controls_input.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/help.h"

namespace platform {

namespace {

// Because the map is not destroyed, a control that dies during process exit can still remove its
// entry.
std::unordered_map<QWidget*, TControl*>& WidgetMap() {
  static auto* map = new std::unordered_map<QWidget*, TControl*>;  // lives to process end
  return *map;
}

// A hint has two parts, split at the first bar: "Open|Opens a file" gives "Open" for the tooltip
// here and "Opens a file" for the status line in LongHint. Without a bar both return the whole
// text.
std::string ShortHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string LongHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return TMouseButton::Right;
  if (b == Qt::MiddleButton) return TMouseButton::Middle;
  return TMouseButton::Left;
}

// Qt's buttons() is the state after the event, so a press includes its own button and a release
// does not.
TShiftState MouseShift(const QMouseEvent* e) {
  TShiftState s = ShiftFromQt(e->modifiers());
  if (e->buttons() & Qt::LeftButton) s |= ssLeft;
  if (e->buttons() & Qt::RightButton) s |= ssRight;
  if (e->buttons() & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// The focus goes to an open popup (a menu, the list of a combo box) or comes
// back from it as the popup closes.
bool PopupFocusChange(const QFocusEvent& e) {
  // The reason covers focus moving because of a popup; the test below covers focus that already
  // sits inside the open one.
  if (e.reason() == Qt::PopupFocusReason) return true;
  QWidget* popup = QApplication::activePopupWidget();
  QWidget* focus = QApplication::focusWidget();
  return popup != nullptr && focus != nullptr && focus->window() == popup;
}

}  // namespace

// Calls the protected handlers of controls from the event filter.
struct TControlEvents {
  static bool Filter(TControl& c, QObject* obj, QEvent* e);
};

// The event filter on every control's widget.
class TControlFilter : public QObject {
 public:
  explicit TControlFilter(TControl* control) : control_(control) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    bool handled = false;
    GuardCall([&] { handled = TControlEvents::Filter(*control_, obj, e); });
    return handled;
  }

 private:
  // Not owned. The control outlives its filter, which ~TControl deletes.
  TControl* control_;
};

// Returning true ends the event here; false lets Qt's own handling follow the control's handler.
// One filter serves the widget, its client area, a scroll area's viewport and inner widgets, so
// obj tells which of them got the event. Cases meant for one of them, such as focus and resize,
// compare obj with it.
bool TControlEvents::Filter(TControl& c, QObject* obj, QEvent* e) {
  auto* win = dynamic_cast<TWinControl*>(&c);
  TControlImpl& impl = c.Impl();
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint p = me->position().toPoint();
      c.MouseDown(ButtonOf(me->button()), MouseShift(me), p.x(), p.y());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint p = me->position().toPoint();
      c.MouseUp(ButtonOf(me->button()), MouseShift(me), p.x(), p.y());
      if (impl.clickOnRelease && me->button() == Qt::LeftButton && c.Enabled()) {
        auto* w = static_cast<QWidget*>(obj);
        // Qt keeps sending the mouse to the pressed widget until release. Dragging off before
        // letting go therefore gives a point outside rect, and no click.
        if (w->rect().contains(p)) c.Click();
      }
      return false;
    }
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint p = me->position().toPoint();
      // Qt sends this event in place of the second press, so MouseDown is called here, marked with
      // ssDouble. The second release arrives as an ordinary one.
      c.MouseDown(ButtonOf(me->button()), MouseShift(me) | ssDouble, p.x(), p.y());
      if (me->button() == Qt::LeftButton) c.DblClick();
      return false;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint p = me->position().toPoint();
      c.MouseMove(MouseShift(me), p.x(), p.y());
      return false;
    }
    case QEvent::ContextMenu:
      if (c.PopupMenu() != nullptr) {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        c.PopupMenu()->Popup(ce->globalPos().x(), ce->globalPos().y());
        return true;
      }
      // Without a menu of its own, the control says whether the request stops here or goes on to
      // Qt.
      return c.OwnsRightButton();
    case QEvent::Enter:
      if (!c.Hint().empty()) Application().SetHint(LongHint(c.Hint()));
      if (obj == impl.widget.data()) c.MouseEnter();
      return false;
    case QEvent::Leave:
      if (!c.Hint().empty()) Application().SetHint("");
      if (obj == impl.widget.data()) c.MouseLeave();
      return false;
    case QEvent::Resize:
      // The client area is what aligned children share, so its resize, not that of the outer
      // widget, lays them out again.
      if (win != nullptr && obj == impl.client.data()) win->Realign();
      return false;
    // A popup (a menu, the list of a combo box) takes the keyboard while it
    // is open and gives it back when it closes: the control is neither left
    // nor entered, so a history edit does not file its text as its own list
    // opens.
    case QEvent::FocusIn:
      if (win != nullptr && obj == impl.widget.data() && !PopupFocusChange(*static_cast<QFocusEvent*>(e)))
        win->DoEnter();
      return false;
    case QEvent::FocusOut:
      // The program's window lost the keyboard: a key held now is let go
      // where this program does not see it.
      if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason) ForgetRightAlt();
      if (win != nullptr && obj == impl.widget.data() && !PopupFocusChange(*static_cast<QFocusEvent*>(e)))
        win->DoExit();
      return false;
    case QEvent::KeyPress: {
      if (win == nullptr) return false;
      auto* ke = static_cast<QKeyEvent*>(e);
      // A key sent by ReplayKey below has been through the handlers once; a second round could
      // change it again.
      if (IsReplayedKey(ke)) return false;
      TrackRightAlt(ke);
      TShiftState shift = KeyShiftFromQt(ke);
      std::uint16_t vk = VkFromQtKeyEvent(ke->key(), ke->modifiers());
      TForm* form = c.ParentForm();
      // When the form itself is the control, the preview is left out, or its handlers would run
      // twice for one key.
      bool preview = form != nullptr && form != &c && form->KeyPreview();
      // The dialog keys of a control go to the form's handler before anyone
      // sees them as keys; it may take them. (A key the control leaves goes
      // on to the form's own window: that is not a second dialog key.)
      const bool dialogKey = vk == VK_TAB || (!impl.wantsReturn && (vk == VK_RETURN || vk == VK_ESCAPE));
      if (dialogKey && form != nullptr && form != &c && form->OnDialogKey) {
        std::uint16_t key = vk;
        form->OnDialogKey(*form, key, shift);
        if (key == 0) return true;
      }
      if (vk != 0) {
        std::uint16_t key = vk;
        // The form looks first. If it sets key to 0, the control's KeyDown is not called and the
        // event ends here.
        if (preview) form->KeyDown(key, shift);
        if (key != 0) win->KeyDown(key, shift);
        if (key == 0) return true;
      }
      // F1 left by the handlers asks for the topic of the control or of
      // the first of its parents that has one.
      if (vk == VK_F1 && shift == 0 && HelpForControl(c)) return true;
      // Tab, and Enter and Esc outside controls that keep them, move the
      // focus or press the dialog's buttons: they never reach a key-press
      // filter, which could only drop them and trap the user in the field.
      const bool navigation = vk == VK_TAB || (!impl.wantsReturn && (vk == VK_RETURN || vk == VK_ESCAPE));
      QString text = ke->text();
      if (!navigation && !text.isEmpty() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // toUcs4 joins surrogate pairs, so a character beyond 16 bits is still one key. Just the
        // first character of the event's text is offered.
        char32_t typed = text.toUcs4().value(0);
        char32_t key = typed;
        if (preview) form->KeyPress(key);
        if (key != 0) win->KeyPress(key);
        if (key == 0) return true;
        // A handler put another character in place of the typed one, say a point for a comma. The
        // Qt event still holds the comma, so it is stopped and a new key is sent to the widget
        // that had it.
        if (key != typed) {
          ReplayKey(static_cast<QWidget*>(obj), key);
          return true;
        }
      }
      // A letter on a focused button or check box is the accelerator of
      // the form's control that names it, with or without Alt.
      if (form != nullptr && !navigation && !text.isEmpty() &&
          !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && text.at(0).isLetterOrNumber() &&
          (dynamic_cast<TButton*>(&c) != nullptr || dynamic_cast<TCheckBox*>(&c) != nullptr ||
           dynamic_cast<TRadioButton*>(&c) != nullptr) &&
          form->PressAccelerator(static_cast<char32_t>(text.toUpper().toUcs4().value(0))))
        return true;
      // Enter on a focused button presses that button, elsewhere the default
      // one; Esc the cancel one.
      if (vk == VK_RETURN && dynamic_cast<TButton*>(&c) != nullptr) {
        c.Click();
        return true;
      }
      if (form != nullptr && !impl.wantsReturn && (vk == VK_RETURN || vk == VK_ESCAPE))
        return form->DialogKey(vk);
      return false;
    }
    case QEvent::KeyRelease: {
      if (win == nullptr) return false;
      auto* ke = static_cast<QKeyEvent*>(e);
      TShiftState shift = KeyShiftFromQt(ke);
      TrackRightAlt(ke);
      std::uint16_t key = VkFromQtKeyEvent(ke->key(), ke->modifiers());
      if (key == 0) return false;
      TForm* form = c.ParentForm();
      if (form != nullptr && form != &c && form->KeyPreview()) form->KeyUp(key, shift);
      if (key != 0) win->KeyUp(key, shift);
      // A handler that sets key to 0 keeps the release from the widget, as with key presses.
      return key == 0;
    }
    default:
      return false;
  }
}

// Call once for a control, since impl.filter holds the one filter that ~TControl frees. With a
// null client the widget is its own client area. The address is kept in impl.attached as well,
// because impl.widget turns null when Qt deletes the widget, and the map entry must still be found
// then.
void AttachWidget(TControl& control, QWidget* widget, QWidget* client) {
  TControlImpl& impl = control.Impl();
  impl.widget = widget;
  impl.client = client != nullptr ? client : widget;
  auto* filter = new TControlFilter(&control);  // freed by ~TControl
  impl.filter = filter;
  widget->installEventFilter(filter);
  if (impl.client != widget) impl.client->installEventFilter(filter);
  // The mouse events of a scroll area arrive at its viewport, so a filter on the area alone would
  // miss them.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->installEventFilter(filter);
  impl.attached = widget;
  WidgetMap()[widget] = &control;
}

// For a widget inside the control that takes events itself. Before AttachWidget there is no
// filter, and the call does nothing.
void InstallControlFilter(TControl& control, QWidget* inner) {
  if (control.Impl().filter != nullptr) inner->installEventFilter(control.Impl().filter);
}

// Climbs to the nearest registered widget, so an inner part such as a viewport yields the control
// around it.
TControl* ControlOfWidget(QWidget* widget) {
  auto& map = WidgetMap();
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    auto it = map.find(w);
    if (it != map.end()) return it->second;
  }
  return nullptr;
}

// Watchers are told first, then owned components are freed, then this object leaves the lists of
// those it still watches, so that none of them notifies a dead object. Each list is emptied by
// exchange before its loop, so a Notification that edits the links does not disturb the iteration.
// Derived parts are gone by now: a watcher should use the reference to recognise the object and no
// more.
TComponent::~TComponent() {
  for (TComponent* w : std::exchange(watchers_, {})) {
    std::erase(w->watching_, this);
    w->Notification(*this);
  }
  DestroyComponents();
  for (TComponent* c : std::exchange(watching_, {})) std::erase(c->watchers_, this);
}

void TComponent::FreeNotification(TComponent* watcher) {
  if (watcher == nullptr || watcher == this) return;
  if (std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end()) return;
  // Both sides are recorded together, because whichever object dies first has to remove itself
  // from the other.
  watchers_.push_back(watcher);
  watcher->watching_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* watcher) {
  if (watcher == nullptr) return;
  std::erase(watchers_, watcher);
  std::erase(watcher->watching_, this);
}

// Frees the newest component first. Each leaves the list before its destructor runs, so a
// destructor that removes or frees further components finds the list in order; the loop looks at
// it afresh each time.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    last.reset();
  }
}

void TComponent::Adopt(std::unique_ptr<TComponent> component) {
  // Two owners would each free the component, so one that is still owned is refused.
  if (component->owner_ != nullptr) throw std::logic_error("Komponent ma już właściciela");
  component->owner_ = this;
  components_.push_back(std::move(component));
}

// Hands the component to the caller. Dropping the result destroys it, which ~TWinControl relies
// on; a component not owned here gives nullptr.
std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return nullptr;
  std::unique_ptr<TComponent> out = std::move(*it);
  components_.erase(it);
  out->owner_ = nullptr;
  return out;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Unnamed components have an empty name too, so searching for one would return an arbitrary
  // match.
  if (name.empty()) return nullptr;
  for (const auto& c : components_)
    if (SameText(c->Name(), name)) return c.get();
  return nullptr;
}

void TComponent::ThrowMissing(std::string_view name) const {
  throw std::out_of_range("Brak komponentu \"" + std::string(name) + "\" w \"" + name_ + "\"");
}

TControl::TControl() : impl_(std::make_unique<TControlImpl>()) { EnsureApplication(); }

TControl::~TControl() {
  // Owned components go while this control's widget still exists; then the control leaves its
  // parent, its map entry and its widget.
  DestroyComponents();
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_->ChildRemoved(*this);
    parent_ = nullptr;
  }
  // The entry goes even when the widget went first (with a parent widget),
  // so that a new widget at the same address is not taken for this control.
  auto entry = WidgetMap().find(impl_->attached);
  // The entry is erased only if it is still this control's, as a newer widget at the same address
  // may have been registered by another control.
  if (entry != WidgetMap().end() && entry->second == this) WidgetMap().erase(entry);
  QWidget* w = impl_->widget.data();
  if (w != nullptr) {
    // Deleting widgets can emit signals, for instance as a page or selection goes. Blocked, they
    // cannot reach a control whose derived parts are already destroyed.
    w->blockSignals(true);
    for (QWidget* child : w->findChildren<QWidget*>()) child->blockSignals(true);
    w->removeEventFilter(impl_->filter);
    delete w;
  }
  delete impl_->filter;
}

// Changes the placement, not the owner. The old parent forgets the control and closes the gap it
// leaves before the new one takes it in.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw std::logic_error("Kontrolka nie może być swoim rodzicem");
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_->ChildRemoved(*this);
    if (align_ != TAlign::None) parent_->Realign();
  }
  parent_ = parent;
  QWidget* w = impl_->widget.data();
  if (w != nullptr) {
    // QWidget::setParent hides the widget and can move it, so its geometry and wanted visibility
    // are put back. Without a parent it stays hidden.
    QRect geometry = w->geometry();
    w->setParent(parent != nullptr ? parent->Impl().client.data() : nullptr);
    w->setGeometry(geometry);
    if (parent != nullptr) w->setVisible(visible_);
  }
  if (parent != nullptr) {
    // Listed before ChildAdded and Realign, which would otherwise not find the control among the
    // children.
    parent->controls_.push_back(this);
    parent->ChildAdded(*this);
    if (align_ != TAlign::None) parent->Realign();
  }
}

// The search starts at the control itself, so a form returns itself; the event filter therefore
// tests form against &c.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c != nullptr) {
    if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
    c = c->parent_;
  }
  return nullptr;
}

int TControl::Left() const { return impl_->widget ? impl_->widget->x() : 0; }
int TControl::Top() const { return impl_->widget ? impl_->widget->y() : 0; }
int TControl::Width() const { return impl_->widget ? impl_->widget->width() : 0; }
int TControl::Height() const { return impl_->widget ? impl_->widget->height() : 0; }

int TControl::ClientWidth() const { return impl_->client ? impl_->client->width() : 0; }
int TControl::ClientHeight() const { return impl_->client ? impl_->client->height() : 0; }

// Keeps the frame's share: an outer width of 200 with a client width of 190 and w = 300 gives 310.
void TControl::SetClientWidth(int w) { SetWidth(Width() - ClientWidth() + w); }
void TControl::SetClientHeight(int h) { SetHeight(Height() - ClientHeight() + h); }

void TControl::SetBounds(int left, int top, int width, int height) {
  QWidget* w = impl_->widget.data();
  if (w == nullptr) return;
  // Negative sizes become 0. The control's own children are laid out first; then an aligned
  // control's parent may overrule the bounds just set, and ChildBoundsChanged comes last, after
  // that layout.
  w->setGeometry(left, top, std::max(0, width), std::max(0, height));
  if (auto* win = dynamic_cast<TWinControl*>(this)) win->Realign();
  if (parent_ != nullptr && align_ != TAlign::None) parent_->Realign();
  if (parent_ != nullptr) parent_->ChildBoundsChanged(*this);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  QWidget* w = impl_->widget.data();
  // Without a parent the wish is just stored, as showing the widget would open it as a window of
  // its own; SetParent applies it later.
  if (w != nullptr && parent_ != nullptr) w->setVisible(visible);
  if (parent_ != nullptr && align_ != TAlign::None) parent_->Realign();
  if (parent_ != nullptr) parent_->ChildBoundsChanged(*this);
}

bool TControl::Showing() const { return impl_->widget && impl_->widget->isVisible(); }

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (impl_->widget) impl_->widget->setEnabled(enabled);
}

void TControl::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  CaptionChanged();
}

void TControl::SetHint(std::string hint) {
  // Compared before the text is moved in. SetShowHint passes the same text to refresh the tooltip,
  // and that must not touch the status line.
  const bool changed = hint != hint_;
  hint_ = std::move(hint);
  if (!impl_->widget) return;
  impl_->widget->setToolTip(showHint_ ? ToQ(ShortHint(hint_)) : QString());
  // The status line shows the hint of the control under the pointer or
  // with the keyboard: a hint that changes there (a map tool started from
  // a key, or ended) shows at once, not only when the pointer comes back.
  QWidget* w = impl_->widget.data();
  if (changed && w->isVisible() && (w->underMouse() || w->hasFocus())) Application().SetHint(LongHint(hint_));
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  SetHint(hint_);
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetCursor(int cursor) {
  cursor_ = cursor;
  if (!impl_->widget) return;
  if (cursor == crDefault) impl_->widget->unsetCursor();
  else impl_->widget->setCursor(ToQCursor(cursor));
}

void TControl::SetColor(std::uint32_t color) {
  color_ = color;
  QWidget* w = impl_->widget.data();
  if (w == nullptr) return;
  // An empty palette lets the widget inherit its parent's colours again. For a real colour both
  // roles are set, since widgets differ in the one they paint with, and the background fill is
  // switched on so that plain widgets show it.
  if (color == clDefault) {
    w->setAutoFillBackground(false);
    w->setPalette(QPalette());
    return;
  }
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  palette.setColor(QPalette::Button, ToQColor(color));
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

void TControl::Click() {
  if (OnClick) OnClick(*this);
}

void TControl::Invalidate() {
  if (impl_->widget) impl_->widget->update();
}

// Draws before it returns, whereas Invalidate queues a paint and several calls are joined into
// one.
void TControl::Repaint() {
  if (impl_->widget) impl_->widget->repaint();
}

void TControl::BringToFront() {
  if (impl_->widget) impl_->widget->raise();
}

void TControl::SendToBack() {
  if (impl_->widget) impl_->widget->lower();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(*this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(*this, shift, x, y);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(*this);
}

namespace {

// Simulated events go where Qt delivers real ones, so for a scroll area x and y count from its
// viewport.
QWidget* MouseTarget(TControl& c) {
  QWidget* w = c.Impl().widget.data();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
  return w;
}

void SendMouse(TControl& c, QEvent::Type type, TMouseButton button, int x, int y, TShiftState shift) {
  QWidget* w = MouseTarget(c);
  if (w == nullptr) return;
  Qt::MouseButton b = button == TMouseButton::Right    ? Qt::RightButton
                      : button == TMouseButton::Middle ? Qt::MiddleButton
                                                       : Qt::LeftButton;
  // The state after the event: a press holds its button, a release none. A move has no button of
  // its own and takes the held ones from shift.
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
  if (type == QEvent::MouseMove) {
    b = Qt::NoButton;
    held = Qt::NoButton;
    if (shift & ssLeft) held |= Qt::LeftButton;
    if (shift & ssRight) held |= Qt::RightButton;
    if (shift & ssMiddle) held |= Qt::MiddleButton;
  }
  QPointF local(x, y);
  QMouseEvent event(type, local, w->mapToGlobal(local), b, held, QtModifiers(shift));
  // Delivered at once, so the handlers have run when this returns; that is why the event can live
  // on the stack.
  QApplication::sendEvent(w, &event);
}

}  // namespace

void TControl::MouseDownAt(TMouseButton button, int x, int y, TShiftState shift) {
  SendMouse(*this, QEvent::MouseButtonPress, button, x, y, shift);
}

void TControl::MouseUpAt(TMouseButton button, int x, int y, TShiftState shift) {
  SendMouse(*this, QEvent::MouseButtonRelease, button, x, y, shift);
}

void TControl::MouseMoveTo(int x, int y, TShiftState shift) {
  SendMouse(*this, QEvent::MouseMove, TMouseButton::Left, x, y, shift);
}

void TControl::MouseEnterNow() {
  QEnterEvent enter(QPointF(0, 0), QPointF(0, 0), QPointF(0, 0));
  QApplication::sendEvent(Impl().widget.data(), &enter);
}

void TControl::MouseLeaveNow() {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Impl().widget.data(), &leave);
}

void TControl::ClickAt(int x, int y) {
  MouseDownAt(TMouseButton::Left, x, y);
  MouseUpAt(TMouseButton::Left, x, y);
}

void TControl::DblClickAt(int x, int y) {
  // Qt's own sequence for a double click: press, release, double click, release. MouseDown runs
  // twice, the second time with ssDouble.
  ClickAt(x, y);
  SendMouse(*this, QEvent::MouseButtonDblClick, TMouseButton::Left, x, y, 0);
  MouseUpAt(TMouseButton::Left, x, y);
}

TWinControl::~TWinControl() {
  // What derived from this control has gone already: the signals its window
  // connected to it (a page control's page change, fired when a page's
  // window goes with its control below) must not reach it any more.
  if (QWidget* own = Impl().widget.data()) own->blockSignals(true);
  // Done here and not left to ~TControl, so that owned controls placed on this one can still take
  // themselves out of controls_ and call ChildRemoved on a live TWinControl.
  DestroyComponents();
  // The controls still placed here go with it, freed through their owners;
  // one without an owner keeps its window, taken off this one.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    if (child->Owner() != nullptr) {
      // The returned pointer is dropped, which destroys the child; its destructor removes it from
      // controls_, so the loop moves on without a pop_back.
      child->Owner()->RemoveComponent(child);
      continue;
    }
    controls_.pop_back();
    child->parent_ = nullptr;
    if (QWidget* w = child->Impl().widget.data()) {
      w->hide();
      // Taken off this window first, because Qt deletes child widgets together with their parent.
      w->setParent(nullptr);
    }
  }
  // The registered callback captures this, so it must not outlive the control.
  if (handle_ != 0) UnregisterWindow(handle_);
}

HWND TWinControl::Handle() {
  // Registered on first request; a control nobody asks for a handle has none to unregister.
  if (handle_ == 0) {
    handle_ = RegisterWindow([this](std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
      return HandleMessage(msg, w, l);
    });
  }
  return handle_;
}

std::intptr_t TWinControl::HandleMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  return OnMessage ? OnMessage(msg, wParam, lParam) : 0;
}

bool TWinControl::Focused() const {
  QWidget* w = Impl().widget.data();
  if (w == nullptr) return false;
  // Asks the control's window, not the application, so the answer stays true while another window
  // is active. An inner widget with the focus, such as the editor inside a compound control,
  // counts as well.
  QWidget* focus = w->window()->focusWidget();
  return focus != nullptr && (focus == w || focus->focusProxy() == w || w->isAncestorOf(focus));
}

bool TWinControl::CanFocus() const {
  // A hidden or disabled parent keeps its children from the focus, so the whole chain is checked.
  for (const TControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  QWidget* w = Impl().widget.data();
  if (w == nullptr) return;
  w->setFocus(Qt::OtherFocusReason);
  SetLastFocused(w);
}

bool TWinControl::TabStop() const {
  QWidget* w = Impl().widget.data();
  return w != nullptr && (w->focusPolicy() & Qt::TabFocus) != 0;
}

void TWinControl::SetTabStop(bool tabStop) {
  QWidget* w = Impl().widget.data();
  if (w == nullptr) return;
  // Switching the tab stop off keeps focus by click where the widget had it: StrongFocus becomes
  // ClickFocus, plain TabFocus becomes NoFocus.
  w->setFocusPolicy(tabStop ? Qt::StrongFocus : (w->focusPolicy() & Qt::ClickFocus ? Qt::ClickFocus : Qt::NoFocus));
}

namespace {

// A radio button that Tab passes over: unchecked while another button of
// its group (the auto-exclusive buttons of the same parent) is checked.
bool PassedRadio(QWidget* w) {
  auto* radio = qobject_cast<QRadioButton*>(w);
  if (radio == nullptr || radio->isChecked() || !radio->autoExclusive() || radio->parentWidget() == nullptr)
    return false;
  // With no button of the group checked the loop finds nothing and none is passed over, so Tab can
  // still enter the group.
  for (QRadioButton* other : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    if (other != radio && other->autoExclusive() && other->isChecked() && other->isVisible() && other->isEnabled())
      return true;
  return false;
}

// The controls of parent that can hold the focus or controls, in reading
// order: rows from the top, each row from the left. A control whose top lies
// in the upper half of the row's first (topmost) control belongs to that
// row, so that an edit and the button beside it, a few pixels higher, read
// as one line.
std::vector<TWinControl*> ReadingOrder(const TWinControl& parent) {
  std::vector<TWinControl*> children;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    auto* win = dynamic_cast<TWinControl*>(parent.Controls(i));
    if (win != nullptr && dynamic_cast<TForm*>(win) == nullptr) children.push_back(win);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const TControl* a, const TControl* b) { return a->Top() < b->Top(); });
  auto row = children.begin();
  while (row != children.end()) {
    // A first control at 8 with height 25 gives a limit of 8 + 12 = 20, so an edit at 10 joins its
    // row and one at 22 starts the next. The minimum of 1 puts the limit above the first control's
    // own top even at height 0, so each turn takes at least one control and the loop ends.
    const int limit = (*row)->Top() + std::max(1, (*row)->Height() / 2);
    auto end = std::find_if(row, children.end(), [&](const TControl* c) { return c->Top() >= limit; });
    std::stable_sort(row, end, [](const TControl* a, const TControl* b) { return a->Left() < b->Left(); });
    row = end;
  }
  return children;
}

// Depth first: a control comes before what it contains. Inner buttons are taken when the nearest
// registered control is this one; those of nested controls are left to the recursion, which would
// otherwise list them twice.
void CollectTabOrder(const TWinControl& parent, std::vector<QWidget*>& out) {
  for (TWinControl* win : ReadingOrder(parent)) {
    QWidget* w = win->Impl().widget.data();
    if (w == nullptr) continue;
    if (w->focusPolicy() & Qt::TabFocus) out.push_back(w);
    // Buttons a control makes itself (the items of a radio group).
    for (QAbstractButton* inner : w->findChildren<QAbstractButton*>())
      if (ControlOfWidget(inner) == win && (inner->focusPolicy() & Qt::TabFocus)) out.push_back(inner);
    CollectTabOrder(*win, out);
  }
}

}  // namespace

// Holds for the moment of the call: widgets in a window not shown are not visible and drop out,
// and checking another radio button changes the result.
std::vector<QWidget*> TabOrder(const TWinControl& parent) {
  std::vector<QWidget*> all;
  CollectTabOrder(parent, all);
  std::vector<QWidget*> out;
  for (QWidget* w : all)
    if (w->isVisible() && w->isEnabled() && !PassedRadio(w)) out.push_back(w);
  return out;
}

// Each pass cuts strips off r, so top and bottom bars span the full width and side panels fit
// between them. In a client area of 200 x 100, a top bar 20 high and a left panel 50 wide leave
// 150 x 80 at (50, 20) for the Client child. Within a pass the children go in the order of
// controls_.
void TWinControl::Realign() {
  QWidget* client = Impl().client.data();
  if (client == nullptr) return;
  QRect r(0, 0, client->width(), client->height());
  static const TAlign order[] = {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right,
                                 TAlign::Client};
  for (TAlign pass : order) {
    for (TControl* child : controls_) {
      if (child->Align() != pass || !child->Visible()) continue;
      QWidget* w = child->Impl().widget.data();
      if (w == nullptr) continue;
      QRect g;
      switch (pass) {
        case TAlign::Top:
          g = QRect(r.left(), r.top(), r.width(), w->height());
          r.setTop(r.top() + w->height());
          break;
        case TAlign::Bottom:
          // QRect::bottom() is the last row inside, hence the + 1: in an area 100 high a bar of 20
          // starts at 99 + 1 - 20 = 80, and the rest ends at row 79. Right works the same way.
          g = QRect(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
          r.setBottom(r.bottom() - w->height());
          break;
        case TAlign::Left:
          g = QRect(r.left(), r.top(), w->width(), r.height());
          r.setLeft(r.left() + w->width());
          break;
        case TAlign::Right:
          g = QRect(r.right() + 1 - w->width(), r.top(), w->width(), r.height());
          r.setRight(r.right() - w->width());
          break;
        default:
          // Client does not shrink r, so several such children all get the same area, as pages
          // that take turns need.
          g = r;
          break;
      }
      // Strips larger than the area leave r with a negative size, which becomes 0 here.
      g.setWidth(std::max(0, g.width()));
      g.setHeight(std::max(0, g.height()));
      // A child already in place is left alone, so a repeated Realign moves nothing and does not
      // go deeper through it.
      if (w->geometry() != g) {
        w->setGeometry(g);
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->Realign();
      }
    }
  }
}

// Calls nest: after two suspends the first resume changes nothing and the second draws again. A
// resume without a suspend is ignored, so the count does not fall below 0.
void TWinControl::SuspendDrawing() {
  if (drawingSuspended_++ == 0 && Impl().widget) Impl().widget->setUpdatesEnabled(false);
}

void TWinControl::ResumeDrawing() {
  if (drawingSuspended_ == 0) return;
  // Enabling updates again repaints the whole widget.
  if (--drawingSuspended_ == 0 && Impl().widget) Impl().widget->setUpdatesEnabled(true);
}

// key is passed by reference: a handler sets it to 0 to take the key, and the event filter then
// keeps it from the widget.
void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(*this, key, shift);
}

void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(*this, key, shift);
}

void TWinControl::KeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(*this, key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(*this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(*this);
}

void TWinControl::SendChar(char32_t ch) {
  QWidget* w = Impl().widget.data();
  if (w == nullptr) return;
  SendCharTo(w, ch);
}

void TWinControl::SendText(std::string_view utf8) {
  // Decoded before it is split, so a letter of two UTF-8 bytes is sent as one character.
  for (char32_t ch : ToQ(utf8).toUcs4()) SendChar(ch);
}

void TWinControl::SendKey(std::uint16_t vk, TShiftState shift) {
  QWidget* w = Impl().widget.data();
  if (w == nullptr) return;
  // A whole stroke, press and then release, both delivered to the control's widget; SendKeyDown
  // and SendKeyUp send the halves for tests of a held key.
  SendVkTo(w, vk, shift, true);
  SendVkTo(w, vk, shift, false);
}

void TWinControl::SendKeyDown(std::uint16_t vk, TShiftState shift) {
  if (QWidget* w = Impl().widget.data()) SendVkTo(w, vk, shift, true);
}

void TWinControl::SendKeyUp(std::uint16_t vk, TShiftState shift) {
  if (QWidget* w = Impl().widget.data()) SendVkTo(w, vk, shift, false);
}

}  // namespace platform
