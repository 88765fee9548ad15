#include "fills/windows/savefilledarea.h"

#include "fills/layers/filledobjects.h"

std::string& FillSaveFolder() {
  static std::string folder;
  return folder;
}

TSaveFilledArea::TSaveFilledArea(TFilledObjects& Group) : group_(Group) { SetCaption(kSaveFilledAreaCaption); }
bool TSaveFilledArea::Save() { return group_.Legends.empty(); }
void TSaveFilledArea::DoClose(platform::TCloseAction& Action) { TForm::DoClose(Action); }
