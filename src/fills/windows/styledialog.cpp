#include "fills/windows/styledialog.h"

TStyleDialog::TStyleDialog(std::int32_t) {}
TStyleDialog::~TStyleDialog() = default;
std::int32_t TStyleDialog::ChosenStyle() const { return 0; }
void TStyleDialog::SelectStyle(std::int32_t) {}

std::optional<std::int32_t> ChooseFillStyle(std::int32_t Style) {
  auto d = platform::MakeForm<TStyleDialog>(Style);
  if (d->ShowModal() != platform::mrOk) return std::nullopt;
  return d->ChosenStyle();
}
