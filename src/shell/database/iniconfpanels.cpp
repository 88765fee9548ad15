// The node data's panels of the database-configuration window: what each
// kind of node shows on its panel and reads back from it. A node's panel is
// one of the window's (its owner); a node without one shows nothing.
#include "controls/edits/numedit.h"
#include "foundation/errors.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/database/baseconfig.h"
#include "shell/database/iniconfwnd.h"

namespace {

TIniConfigurationWnd* WindowOf(platform::TPanel* Panel) {
  return Panel != nullptr ? dynamic_cast<TIniConfigurationWnd*>(Panel->Owner()) : nullptr;
}

}  // namespace

void TLotsData::DataToPanel() {
  TIniConfigurationWnd* w = WindowOf(Panel);
  if (w == nullptr) return;
  w->LotsDir->SetText(Dir);
  w->LotsNet->SetChecked(Special);
  w->LotsId->SetText(InterfId);
  w->LotsInterfDir->SetText(InterfDir);
  w->LotsSubstLayer->SetText(SubstLayer);
}

void TLotsData::PanelToData() {
  TIniConfigurationWnd* w = WindowOf(Panel);
  if (w == nullptr) return;
  Dir = w->LotsDir->Text();
  Special = w->LotsNet->Checked();
  InterfId = w->LotsId->Text();
  InterfDir = w->LotsInterfDir->Text();
  SubstLayer = w->LotsSubstLayer->Text();
}

void TLayersData::DataToPanel() {
  TIniConfigurationWnd* w = WindowOf(Panel);
  if (w == nullptr) return;
  w->LayerDir->SetText(Dir);
  w->LayerNet->SetChecked(Special);
  w->LayerId->SetText(BaseId);
  w->LayerList->Items().Assign(Templates);
  w->LayerObjInterfCfg->SetText(ObjInterfDir);
}

void TLayersData::PanelToData() {
  TIniConfigurationWnd* w = WindowOf(Panel);
  if (w == nullptr) return;
  Dir = w->LayerDir->Text();
  Special = w->LayerNet->Checked();
  BaseId = w->LayerId->Text();
  Templates = w->LayerList->Items().ToVector();
  ObjInterfDir = w->LayerObjInterfCfg->Text();
}

void TRemoteData::DataToPanel() {
  if (TIniConfigurationWnd* w = WindowOf(Panel)) w->OtherId->SetText(Value);
}

void TRemoteData::PanelToData() {
  if (TIniConfigurationWnd* w = WindowOf(Panel)) Value = w->OtherId->Text();
}

void TOperatData::DataToPanel() {
  if (TIniConfigurationWnd* w = WindowOf(Panel)) w->OtherDir->SetText(Value);
}

void TOperatData::PanelToData() {
  if (TIniConfigurationWnd* w = WindowOf(Panel)) Value = w->OtherDir->Text();
}

void TLocalData::DataToPanel() {
  if (TIniConfigurationWnd* w = WindowOf(Panel)) w->ConfigFileName->SetText(Value);
}

void TLocalData::PanelToData() {
  if (TIniConfigurationWnd* w = WindowOf(Panel)) Value = w->ConfigFileName->Text();
}

void TZoneData::DataToPanel() {
  if (TIniConfigurationWnd* w = WindowOf(Panel)) w->ZoneZone->SetValue(Zone);
}

void TZoneData::PanelToData() {
  TIniConfigurationWnd* w = WindowOf(Panel);
  if (w == nullptr) return;
  // The edit refuses what is no number from 0 to 5 as it is typed and an
  // empty edit reads as 0, so a text that still does not convert keeps the
  // node's zone.
  try {
    Zone = w->ZoneZone->Value();
  } catch (const EConvertError&) {
  }
}
