/*
 * Runs a control's handler when Alt and its caption's letter are pressed. A single event filter on
 * the application holds the list of accelerators; each joins it on construction, provided the
 * application object exists, and leaves it on destruction. A key press is offered to them in order
 * of creation until one takes it, which stops the key there; otherwise it travels on to its
 * receiver. Captions are read at each press, so a changed caption needs no new registration.
 */
#include "platform/gui/app/accelerator.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/controls/controls_impl.h"

namespace platform {

char32_t AcceleratorOf(const std::string& caption) {
  QString text = ToQ(caption);
  // Stops one short of the end, as a final "&" has no letter after it. In "A && B &C" the pair is
  // skipped whole and the answer is 'C'.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return static_cast<char32_t>(text.mid(i + 1, 1).toUpper().toUcs4().value(0));
  }
  return 0;
}

namespace {

// The one application filter that hands Alt+letter to the accelerators.
class TAcceleratorFilter : public QObject {
 public:
  std::vector<TAccelerator*> accelerators;
  std::function<bool(TAccelerator*, QKeyEvent*, QWidget*)> offer;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::AltModifier) == 0 || (key->modifiers() & Qt::ControlModifier)) {
      return false;
    }
    // Key events also reach objects that are not widgets, such as native windows; these are passed
    // over, since the offer needs a widget whose window it can compare.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // A handler may create or destroy accelerators, so the loop walks a copy and looks each
    // pointer up in the live list before using it.
    std::vector<TAccelerator*> copy = accelerators;
    for (TAccelerator* a : copy) {
      if (std::find(accelerators.begin(), accelerators.end(), a) == accelerators.end()) continue;
      if (offer(a, key, widget)) return true;
    }
    return false;
  }
};

// The destructor passes false, so that it never creates a filter merely to leave it.
TAcceleratorFilter* Filter(bool make) {
  static TAcceleratorFilter* filter = nullptr;
  if (filter == nullptr && make && QCoreApplication::instance() != nullptr) {
    filter = new TAcceleratorFilter;  // lives with the application
    QCoreApplication::instance()->installEventFilter(filter);
  }
  return filter;
}

}  // namespace

struct TAccelerator::Impl {
  TControl* control;
  std::function<void()> fire;
};

TAccelerator::TAccelerator(TControl& control, std::function<void()> fire)
    : impl_(std::make_unique<Impl>(Impl{&control, std::move(fire)})) {
  TAcceleratorFilter* filter = Filter(true);
  if (filter == nullptr) return;
  // Set once, by the first accelerator, and shared by all. The lambda is written inside a member
  // of TAccelerator because it needs the private impl_.
  if (!filter->offer) {
    filter->offer = [](TAccelerator* a, QKeyEvent* key, QWidget* receiver) {
      TControl& c = *a->impl_->control;
      QWidget* w = c.Impl().widget.data();
      if (w == nullptr || !c.Enabled() || !w->isVisible()) return false;
      char32_t letter = AcceleratorOf(c.Caption());
      if (letter == 0) return false;
      QString typed = key->text().toUpper();
      // With Alt held the event may carry no text; the key code then serves, which for Latin
      // letters equals the capital, as Qt::Key_O is 'O'.
      char32_t got = typed.isEmpty() ? static_cast<char32_t>(key->key())
                                     : static_cast<char32_t>(typed.toUcs4().value(0));
      if (got != letter) return false;
      if (receiver->window() != w->window()) return false;
      // GuardCall catches what the handler throws, and the key counts as taken even then.
      GuardCall(a->impl_->fire);
      return true;
    };
  }
  filter->accelerators.push_back(this);
}

TAccelerator::~TAccelerator() {
  if (TAcceleratorFilter* filter = Filter(false)) {
    auto& list = filter->accelerators;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

}  // namespace platform
