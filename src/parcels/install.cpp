#include "parcels/install.h"

#include "cadastre/group/lotsdb.h"
#include "parcels/tools/lottools.h"
// Parcel-number tool of the view
#include "cadastre/view/ntvview.h"
#include "parcels/tools/lotnames.h"
// Parcel editor
#include "parcels/editor/etobject.h"
// Lock window
#include "parcels/windows/lockwnd.h"
// Information windows of the browsers
#include "cadastre/windows/lotbrowser.h"
#include "cadastre/windows/pointbrowser.h"
#include "parcels/windows/infownd.h"
// Element information with its survey document
#include "parcels/tools/grobjinfooperat.h"
#include "view/tools/eleminfo.h"
// Point-number reservations
#include "parcels/reservations/reswnd.h"
// Text exchange: point export and import, parcel export and import
#include "parcels/text_exchange/lotexport.h"
#include "parcels/text_exchange/lotsimportcmd.h"
#include "parcels/text_exchange/pointexport.h"
#include "parcels/text_exchange/pointimportwnd.h"
// The base intersection
#include "parcels/intersection/crosswnd.h"
// Reports and maintenance
#include "parcels/maintenance/maintcmds.h"
#include "parcels/reports/reportcmds.h"

void InstallParcelOperations() {
  TLotsDB::TCommandMakers makers;
  makers.Points = MakePointTools;
  makers.Lots = MakeLotTools;
  // Parcel editor
  makers.Editor = MakeEditor;
  TLotsDB::SetCommandMakers(std::move(makers));
  // Point tools: their buttons work.
  AddWorkingLotTools({108, 109, 110, 112});
  // Parcel-number tool of the view, and the parcel toolbar's cursor tools.
  TNTvView::SetLotNumbersMaker(MakeLotNumberTools);
  AddWorkingLotTools({111, 206, 207, 258});
  // Lock window: the holders of refused names, for every lock report.
  TLotsDB::SetLockReport([](const std::string& Message, const std::vector<std::string>&, const TObjList& Conflicts) {
    ShowLockWindow(Message, Conflicts);
  });
  // The browsers' information button: the short windows of the main base,
  // with the survey documents of the group's view.
  TPointGBrowserManager::SetInfoWindow([](const TPointRecord& Point, TPointsService& Points, TLotsDB& Group) {
    TInfoWindowContext context = InfoContextOf(Group);
    context.BaseName = kMainBaseName;
    ShowPointShortInfo(Point, Points, context);
  });
  TLotBrowserManager::SetInfoWindow([](const TLotRecord& Lot, TLotsDB& Group) {
    TInfoWindowContext context = InfoContextOf(Group);
    context.BaseName = kMainBaseName;
    ShowLotShortInfo(Lot, Group, context);
  });
  // Element information with its survey document: a cadastral view's window.
  SetElementInfoMaker(MakeCadastralElementInfo);
  // Point-number reservations: their dialogs and the view's reservation
  // window.
  InstallReservationWindows();
  // Text exchange of the main group: point export and import, parcel export
  // and import.
  TNTvView::SetExchangeCommands({ExportPointsCommand, ImportPointsCommand, ExportLotsCommand, ImportLotsCommand});
  // The base intersection of the main group: its windows, and the view's
  // objects databases through the objects provider.
  TLotsDB::SetCrossWindows(CrossWindowHooks());
  // Reports and maintenance commands of the main group, and the small-angle
  // window of the group's check.
  TNTvView::TParcelCommands commands;
  commands.PrintPointCoords = PrintPointCoordsCommand;
  commands.PrintLotAreas = PrintLotAreasCommand;
  commands.PrintLotsPoints = PrintLotsPointsCommand;
  commands.LayersToLots = LayersToLotsCommand;
  commands.LayersToLotsOffered = LayersToLotsOffered;
  commands.ModifyLandCodes = ModifyLandCodesCommand;
  commands.DeleteIsolatedPoints = DeleteIsolatedPointsCommand;
  commands.ChangeNumbers = ChangeNumbersCommand;
  commands.DeleteArchive = DeleteArchiveCommand;
  commands.NearPointsList = NearPointsListCommand;
  commands.PointUnification = PointUnificationCommand;
  commands.LotsControl = LotsControlCommand;
  TNTvView::SetParcelCommands(std::move(commands));
  TLotsDB::SetSmallAngleWindow(MakeSmallAngleWnd);
}
