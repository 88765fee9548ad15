#include "fills/windows/fillopenwnd.h"

#include "fills/layers/filledobjects.h"

std::string& FillOpenFolder() {
  static std::string folder;
  return folder;
}

TFillOpenWnd::TFillOpenWnd(TFilledObjects& Group) {
  (void)Group;
  SetCaption(kFillOpenCaption);
}
TFillOpenWnd::~TFillOpenWnd() = default;
void TFillOpenWnd::FilledListClick() {}
void TFillOpenWnd::FilledListDblClick() {}
