// The sheet sections the program answers with while a document has none of
// its own (a plain map view makes none): the state grid of the main
// settings' zone, else the program's named areas of "okno.inf".
//
// GUI thread only. The caller owns the object; it holds its own copy of the
// named areas. The configuration window's services keep nothing: they ask
// the active document's view at each call.
#pragma once

#include <memory>

#include "view/sheets/sections.h"

class TMainForm;
class TTvView;
struct TConfigFileServices;

// No local-system file: the main settings' zone and Main's named areas.
std::unique_ptr<TSections> MakeProgramSections(const TMainForm& Main);

// The sections a command asks: View's own when it has some, else a
// temporary object made into Temporary (kept by the caller while it asks).
TLocalSections& SectionsFor(const TMainForm& Main, TTvView* View, std::unique_ptr<TSections>& Temporary);

// The configuration window's two services of the sheet sections: the
// local-system file of the document's view ("" without one) and its reread
// after OK (the view's ReloadSheetSections). The other services stay.
void SetSheetSectionServices(TConfigFileServices& Services);
