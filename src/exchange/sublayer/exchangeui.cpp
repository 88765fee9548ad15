/*
 * Shows the exchange's stop boxes and its progress window, which lives in progress_ from
 * ProgressStart to ProgressEnd.
 */
#include "exchange/sublayer/exchangeui.h"

#include <algorithm>
#include <cstdint>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// Limits a 64-bit count to the bar's range: -5 becomes 0, 3000000000 becomes 2147483647.
std::int32_t ToBar(std::int64_t V) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, 0, INT32_MAX));
}

}  // namespace

TExchangeWindowUi::TExchangeWindowUi() = default;
TExchangeWindowUi::~TExchangeWindowUi() = default;

void TExchangeWindowUi::Error(const std::string& Text) {
  platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR);
}

void TExchangeWindowUi::ProgressStart(const std::string& Caption, std::int64_t Maximum) {
  // The old window goes before the new one is made, so two never stand together.
  progress_.reset();
  progress_ = platform::MakeForm<TProgressWnd>(Caption, ToBar(Maximum));
  progress_->Show();
}

void TExchangeWindowUi::ProgressPosition(std::int64_t Position) {
  if (progress_) progress_->Bar->SetPosition(ToBar(Position));
}

void TExchangeWindowUi::ProgressEnd() noexcept { progress_.reset(); }
