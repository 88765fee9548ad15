// The node data's panels of the database-configuration window: what each
// kind of node shows on its panel and reads back from it.
#include "shell/baseconfig.h"

void TLotsData::DataToPanel() {}
void TLotsData::PanelToData() {}
void TLayersData::DataToPanel() {}
void TLayersData::PanelToData() {}
void TRemoteData::DataToPanel() {}
void TRemoteData::PanelToData() {}
void TOperatData::DataToPanel() {}
void TOperatData::PanelToData() {}
void TLocalData::DataToPanel() {}
void TLocalData::PanelToData() {}
void TZoneData::DataToPanel() {}
void TZoneData::PanelToData() {}
