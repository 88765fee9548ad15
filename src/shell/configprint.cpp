/*
 * Gets the five print panels from the kit once, in the constructor, and keeps them for the
 * object's lifetime. Loading and saving alter neither the record nor the panels.
 */
#include "shell/configprint.h"

#include "shell/configdialog.h"

// The panels are not freed here, because the kit's owner owns them.
TConfigPrintPages::TConfigPrintPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  LotsPrintLot = kit_.Page("LotsPrintLot");
  LotsPrintLand = kit_.Page("LotsPrintLand");
  LotsPrintExtra = kit_.Page("LotsPrintExtra");
  PrintGrid = kit_.Page("PrintGrid");
  PrintGeneral = kit_.Page("PrintGeneral");
}

void TConfigPrintPages::LoadLotsPrintLot(const TConfig&) {}
void TConfigPrintPages::SaveLotsPrintLot(TConfig&) {}
void TConfigPrintPages::LoadLotsPrintLand(const TConfig&) {}
void TConfigPrintPages::SaveLotsPrintLand(TConfig&) {}
void TConfigPrintPages::LoadLotsPrintExtra(const TConfig&) {}
void TConfigPrintPages::SaveLotsPrintExtra(TConfig&) {}
void TConfigPrintPages::LoadPrintGeneral(const TConfig&) {}
void TConfigPrintPages::SavePrintGeneral(TConfig&) {}
// This pair is called GridPrn, while the panel and its kit name are PrintGrid.
void TConfigPrintPages::LoadGridPrn(const TConfig&) {}
void TConfigPrintPages::SaveGridPrn(TConfig&) {}
