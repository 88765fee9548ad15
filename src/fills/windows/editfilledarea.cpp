#include "fills/windows/editfilledarea.h"

#include "fills/layers/filledarea.h"

TEditFilledArea::TEditFilledArea(TFilledArea& Set, TTvView& View) : set_(&Set), view_(&View) {
  SetCaption(kEditFilledAreaCaption + Set.Title);
}
TEditFilledArea::~TEditFilledArea() = default;
void TEditFilledArea::FillColorRows() {}
void TEditFilledArea::AddPolygonFromPoints(const std::vector<TRealPoint>&) {}
void TEditFilledArea::AddClick() {}
void TEditFilledArea::RemoveClick() {}
void TEditFilledArea::ColorClick() {}
void TEditFilledArea::DescrClick() {}
void TEditFilledArea::FindClick() {}
void TEditFilledArea::ModifyPolygonBtnClick() {}
void TEditFilledArea::AddPolygonBtnClick() {}
void TEditFilledArea::AddPolygonBtnMouseDown(platform::TMouseButton, int, int) {}
void TEditFilledArea::PolygonMenuClick(platform::TMenuItem&) {}
void TEditFilledArea::RemovePolygonBtnClick() {}
void TEditFilledArea::UndoBtnClick() {}
void TEditFilledArea::HelpBtnClick() {}
void TEditFilledArea::FindAt(const TRealPoint&) {}
void TEditFilledArea::ModifyAt(const TRealPoint&) {}
void TEditFilledArea::RemoveAt(const TRealPoint&) {}
void TEditFilledArea::AddAt(const TRealPoint&) {}
int TEditFilledArea::SelectedSlot() const { return -1; }
void TEditFilledArea::SelectSlot(int) {}
std::vector<TRealPoint> TEditFilledArea::MarkerPoints() const { return {}; }
void TEditFilledArea::Detach() {}
void TEditFilledArea::DoClose(platform::TCloseAction& Action) { TForm::DoClose(Action); }
void TEditFilledArea::StartPicking(platform::TSpeedButton&, const char*, void (TEditFilledArea::*)(const TRealPoint&)) {}
void TEditFilledArea::ReleaseTools() { resetting_ = tool_ != nullptr; }
void TEditFilledArea::Redraw(bool) {}
void TEditFilledArea::SelectRow(int) {}

TEditFilledArea& ShowEditWindow(TFilledArea& Set, TTvView& View) {
  if (Set.EditWindow == nullptr) {
    TEditFilledArea* window =
        platform::ApplicationForms().InsertComponent(platform::MakeForm<TEditFilledArea>(Set, View));
    Set.EditWindow = window;
  }
  Set.EditWindow->Show();
  return *Set.EditWindow;
}

void CloseEditWindow(TFilledArea& Set) {
  if (Set.EditWindow != nullptr) Set.EditWindow->Detach();
}
