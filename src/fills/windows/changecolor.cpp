#include "fills/windows/changecolor.h"

#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"

TChangeColor::TChangeColor(TNTvView* View, bool LegendMode, TFilledArea& Set)
    : view_(View), set_(Set), legendMode_(LegendMode) {}

TChangeColor::~TChangeColor() { *alive_ = false; }

void TChangeColor::FillRows() {}
void TChangeColor::FillInterfaceList() {}
int TChangeColor::SlotOfRow(int Row) const {
  return Row >= 1 && Row <= RowCount() ? rowSlots_[static_cast<std::size_t>(Row - 1)] : -1;
}
int TChangeColor::SelectedRow() const { return rememberedRow_; }
void TChangeColor::SelectRow(int Row) { rememberedRow_ = Row; }
void TChangeColor::ColorClick() {}
void TChangeColor::DescrClick() {}
void TChangeColor::OKClick() {}
void TChangeColor::RefreshClick() { (void)view_; }
void TChangeColor::HelpBtnClick() {}
void TChangeColor::FindClick() {}
bool TChangeColor::PointPicked(TKrzyz*) { return true; }
void TChangeColor::CanRunInterfaceClick() {}
void TChangeColor::ConfigureInterfClick() {}
void TChangeColor::RunInterfaceFor(bool, const std::string&, const std::string&) {}
void TChangeColor::FormActivate() {}
void TChangeColor::DoClose(platform::TCloseAction& Action) { platform::TForm::DoClose(Action); }
const TFilledInterface* TChangeColor::ChosenInterface() const { return nullptr; }
void TChangeColor::RunAnswerInterface(const TFilledInterface&, bool, const std::string&, const std::string&) {}
void TChangeColor::RunObjectInterface(const TFilledInterface&, const std::string&, const std::string&) {}
void TChangeColor::FindFinished() { findActive_ = false; }
void TChangeColor::NotifyChanged() {}

void ShowColorWindow(TNTvView* View, TFilledArea& Set) {
  auto w = platform::MakeForm<TChangeColor>(View, false, Set);
  w->ShowModal();
}

TChangeColor* OpenLegend(TNTvView*, TFilledArea&) { return nullptr; }
