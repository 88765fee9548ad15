#include "parcels/install.h"

#include "cadastre/group/lotsdb.h"
#include "parcels/tools/lottools.h"
// Parcel editor
#include "parcels/editor/etobject.h"
// Lock window
#include "parcels/windows/lockwnd.h"

void InstallParcelOperations() {
  TLotsDB::TCommandMakers makers;
  makers.Points = MakePointTools;
  makers.Lots = MakeLotTools;
  // Parcel editor
  makers.Editor = MakeEditor;
  TLotsDB::SetCommandMakers(std::move(makers));
  // Lock window: the holders of refused names, for every lock report.
  TLotsDB::SetLockReport([](const std::string& Message, const std::vector<std::string>&, const TObjList& Conflicts) {
    ShowLockWindow(Message, Conflicts);
  });
}
