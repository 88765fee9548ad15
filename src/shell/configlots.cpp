/*
 * Collects the eight parcel and point panels from the kit while the object is constructed, then
 * holds them as public pointers. The load and save operations change neither the record nor the
 * panels, so a record passed through them keeps its values.
 */
#include "shell/configlots.h"

#include "shell/configdialog.h"

// The text given to the kit matches the member that receives the panel; keep the two in step when
// renaming, since the compiler cannot check the string.
TConfigLotsPages::TConfigLotsPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  LotsGeneral = kit_.Page("LotsGeneral");
  LotsLot = kit_.Page("LotsLot");
  LotsPoint = kit_.Page("LotsPoint");
  LotsOsnowa = kit_.Page("LotsOsnowa");
  LotsEdit = kit_.Page("LotsEdit");
  LotsLandL = kit_.Page("LotsLandL");
  LotsLandP = kit_.Page("LotsLandP");
  LotsExtra = kit_.Page("LotsExtra");
}

void TConfigLotsPages::LoadLotsGeneral(const TConfig&) {}
void TConfigLotsPages::SaveLotsGeneral(TConfig&) {}
void TConfigLotsPages::LoadLotsEdit(const TConfig&) {}
void TConfigLotsPages::SaveLotsEdit(TConfig&) {}
void TConfigLotsPages::LoadLotsLot(const TConfig&) {}
void TConfigLotsPages::SaveLotsLot(TConfig&) {}
void TConfigLotsPages::LoadLotsPoint(const TConfig&) {}
void TConfigLotsPages::SaveLotsPoint(TConfig&) {}
void TConfigLotsPages::LoadLotsOsnowa(const TConfig&) {}
void TConfigLotsPages::SaveLotsOsnowa(TConfig&) {}
void TConfigLotsPages::LoadLotsLandL(const TConfig&) {}
void TConfigLotsPages::SaveLotsLandL(TConfig&) {}
void TConfigLotsPages::LoadLotsLandP(const TConfig&) {}
void TConfigLotsPages::SaveLotsLandP(TConfig&) {}
void TConfigLotsPages::LoadLotsExtra(const TConfig&) {}
void TConfigLotsPages::SaveLotsExtra(TConfig&) {}
