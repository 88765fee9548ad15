#include "fills/windows/fillinterfconfig.h"

#include "fills/layers/filledarea.h"

std::string& FillInterfProgramFolder() {
  static std::string folder;
  return folder;
}

TFillInterfConfig::TFillInterfConfig(TFilledArea& Set) : set_(Set) { SetCaption(kFillInterfConfigCaption); }
TFillInterfConfig::~TFillInterfConfig() = default;
void TFillInterfConfig::InterfaceListClick() {}
void TFillInterfConfig::NewBtnClick() {}
void TFillInterfConfig::RemoveBtnClick() {}
void TFillInterfConfig::InterfaceFontClick() {}
bool TFillInterfConfig::Store() { return set_.HasFile && fontSize_ > 0 && fontCharset_ > 0; }
void TFillInterfConfig::DoClose(platform::TCloseAction& Action) { TForm::DoClose(Action); }
void TFillInterfConfig::ShowFont() {}
