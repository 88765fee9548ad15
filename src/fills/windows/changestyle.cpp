#include "fills/windows/changestyle.h"

#include "fills/layers/filledarea.h"

TChangeStyle::TChangeStyle(TFilledArea& Set) : set_(Set) {}
TChangeStyle::~TChangeStyle() = default;

int TChangeStyle::SlotOfRow(int Row) const {
  return Row >= 1 && Row <= RowCount() ? rowSlots_[static_cast<std::size_t>(Row - 1)] : -1;
}
void TChangeStyle::SelectRow(int) {}
void TChangeStyle::BitBtn2Click() { (void)set_; }

bool ShowStyleWindow(TFilledArea& Set) {
  auto w = platform::MakeForm<TChangeStyle>(Set);
  w->ShowModal();
  return w->Changed();
}
