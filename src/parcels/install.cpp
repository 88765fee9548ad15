#include "parcels/install.h"

#include "cadastre/group/lotsdb.h"
#include "parcels/tools/lottools.h"

void InstallParcelOperations() {
  TLotsDB::TCommandMakers makers;
  makers.Points = MakePointTools;
  makers.Lots = MakeLotTools;
  TLotsDB::SetCommandMakers(std::move(makers));
}
