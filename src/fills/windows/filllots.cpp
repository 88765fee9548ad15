#include "fills/windows/filllots.h"

#include "cadastre/view/ntvview.h"
#include "platform/gui/controls/controls_strings.h"

using namespace platform;

TFillDialogMemory& FillDialogMemory() {
  static TFillDialogMemory memory;
  return memory;
}

void AddDatabaseSources(TStrings& Items, TNTvView* View) {
  if (View == nullptr) return;
  if (View->MainGroup() != nullptr) Items.Add(kFillSourceLots, reinterpret_cast<void*>(kFillSourceLotsCode));
  if (!View->ExtraBases().empty())
    Items.Add(kFillSourceExtraLots, reinterpret_cast<void*>(kFillSourceExtraLotsCode));
  if (!View->ContourBases().empty())
    Items.Add(kFillSourceContours, reinterpret_cast<void*>(kFillSourceContoursCode));
  if (View->Objects().DatabasesOpen())
    Items.Add(kFillSourceObjects, reinterpret_cast<void*>(kFillSourceObjectsCode));
}

bool FillSetFromDatabase(std::intptr_t /*Code*/, TNTvView& /*View*/, TFilledArea& /*Set*/) { return false; }
