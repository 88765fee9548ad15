/*
 * Fetches three panels from the kit and passes the angle-unit question on to the dialog. The load
 * and save operations leave the record alone.
 */
#include "shell/configshow.h"

#include "shell/configdialog.h"

TConfigShowPages::TConfigShowPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  ShowGeneral = kit_.Page("ShowGeneral");
  ShowRaster = kit_.Page("ShowRaster");
  Grid = kit_.Page("Grid");
}

void TConfigShowPages::LoadRaster(const TConfig&) {}
void TConfigShowPages::SaveRaster(TConfig&) {}
void TConfigShowPages::LoadObjects(const TConfig&) {}
void TConfigShowPages::SaveObjects(TConfig&) {}
void TConfigShowPages::LoadShowGeneral(const TConfig&) {}
void TConfigShowPages::SaveShowGeneral(TConfig&) {}
void TConfigShowPages::LoadGrid(const TConfig&) {}
void TConfigShowPages::SaveGrid(TConfig&) {}
void TConfigShowPages::LoadMisc(const TConfig&) {}
void TConfigShowPages::SaveMisc(TConfig&) {}
// Asks the dialog on every call and caches nothing, so the answer follows the dialog's current
// state, not the record.
bool TConfigShowPages::DegreesChosen() const { return dialog_.DegreesChecked(); }
