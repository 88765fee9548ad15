// The maintenance commands of a main parcels group, as the view's commands run
// them. GUI thread only. The group and the view are the caller's.
#pragma once

#include <memory>

#include "cadastre/group/lotsdb.h"

class TNTvView;

// "Modyfikacja dopuszczalnych oznaczeń konturów klasyfikacyjnych"
// (landcodewnd.cpp).
void ModifyLandCodesCommand(TNTvView& View, TLotsDB& Group);
// "Usuwanie działek i punktów archiwalnych" (archivecmd.cpp).
void DeleteArchiveCommand(TNTvView& View, TLotsDB& Group);
// "Przeniesienie warstw do postaci działek" (layerstolots.cpp) and whether
// the extraction it runs is installed.
void LayersToLotsCommand(TNTvView& View, TLotsDB& Group);
bool LayersToLotsOffered();
// "Kontrola danych" (lotscontrol.cpp).
void LotsControlCommand(TNTvView& View, TLotsDB& Group);
// The small-angle window of the group's check (smallanglewnd.cpp).
std::unique_ptr<TLotsDB::TSmallAngleWndI> MakeSmallAngleWnd();
// "Zmiana numerów działek i punktów" (renumbercmd.cpp).
void ChangeNumbersCommand(TNTvView& View, TLotsDB& Group);
// "Usuwanie punktów izolowanych", "Lista punktów bliskoleżących" and
// "Unifikacja punktów" (pointmaint.cpp).
void DeleteIsolatedPointsCommand(TNTvView& View, TLotsDB& Group);
void NearPointsListCommand(TNTvView& View, TLotsDB& Group);
void PointUnificationCommand(TNTvView& View, TLotsDB& Group);
