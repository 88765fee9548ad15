#include "fills/windows/polygonparamwnd.h"

TPolygonParamMemory& PolygonParamMemory() {
  static TPolygonParamMemory memory;
  return memory;
}

std::string PolygonDescription(int Origin, const std::string& Code, const std::string& Id) {
  switch (Origin) {
    case 0: return Id;
    case 1: return Code + '\x01' + Id;
    case 2: return " " + Id;
    default: return {};
  }
}

TPolygonParamWnd::TPolygonParamWnd(TFilledArea& Set, TFilledPolygon& Polygon, bool Editing)
    : set_(Set), polygon_(Polygon) {
  (void)Editing;
  SetCaption(kPolygonParamCaption);
}

void TPolygonParamWnd::FromClick() {}
bool TPolygonParamWnd::Store() { return set_.Loaded && polygon_.Count() > 0; }
int TPolygonParamWnd::SelectedSlot() const { return -1; }
int TPolygonParamWnd::SelectedStyle() const { return 1; }
