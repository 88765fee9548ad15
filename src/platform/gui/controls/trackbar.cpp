/*
 * Drives a Qt slider from stored limits, position and tick spacing. Setters clamp their values and
 * call Update, which copies the whole state to the slider with updating_ set, so the valueChanged
 * handler ignores changes made in code. UserMove leaves the flag clear, so the handler stores the
 * position and fires OnChange.
 */
#include "platform/gui/controls/trackbar.h"

#include <algorithm>

#include <QSlider>

#include "platform/gui/controls/controls_impl.h"

namespace platform {

TTrackBar::TTrackBar() {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setFocusPolicy(Qt::StrongFocus);
  AttachWidget(*this, slider);
  QObject::connect(slider, &QSlider::valueChanged, [this](int value) {
    if (updating_ || value == position_) return;
    position_ = value;
    GuardCall([this] {
      if (OnChange) OnChange(*this);
    });
  });
  Update();
  SetBounds(0, 0, 150, 45);
}

void TTrackBar::Update() {
  auto* slider = As<QSlider>(*this);
  updating_ = true;
  slider->setRange(min_, max_);
  slider->setTickInterval(frequency_);
  // A tenth of the range, at least 1: 0..250 pages by 25, and 0..5 by 1 rather than 0.
  slider->setPageStep(std::max(1, (max_ - min_) / 10));
  slider->setValue(position_);
  updating_ = false;
}

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  Update();
}

void TTrackBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  Update();
}

void TTrackBar::SetFrequency(int frequency) {
  frequency_ = std::max(1, frequency);
  Update();
}

void TTrackBar::UserMove(int position) {
  // The slider's own notification sets the position and fires OnChange.
  As<QSlider>(*this)->setValue(std::clamp(position, min_, max_));
}

}  // namespace platform
