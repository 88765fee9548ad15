// The three reports of a main parcels group, as the view's commands run them:
// the coordinates of the chosen points, the areas of the chosen parcels (or
// their transfer to a file) and the chosen parcels with their ring points and
// side lengths. Each reads the base under read locks only and writes either a
// printed document or a text file, by the active document's settings.
//
// GUI thread only. The group and the view are the caller's.
#pragma once

class TLotsDB;
class TNTvView;

// "Wydruk współrzędnych" (coordreport.cpp).
void PrintPointCoordsCommand(TNTvView& View, TLotsDB& Group);
// "Wydruk pól działek" (Print) or "Przenoszenie pól" (areareport.cpp).
void PrintLotAreasCommand(TNTvView& View, TLotsDB& Group, bool Print);
// "Wydruk działek, punktów i czołówek" (lpreport.cpp).
void PrintLotsPointsCommand(TNTvView& View, TLotsDB& Group);
