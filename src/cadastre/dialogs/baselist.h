// The small modal dialogs of the cadastral view (this folder): choosing a
// base, typing a number to search for, choosing point classes, the number
// formats of a new base, the target sublayers of a dump of parcels to layers
// and the point symbols of such a dump. Each is made by its caller, shown
// modally, read after OK and freed by the caller.
//
// This file: the list of bases three of the dialogs offer. The cadastral
// view knows its groups and makes the list (LotsBaseList); the dialogs show
// the captions and hand back the group of the chosen entry.
//
// GUI thread only. A list does not own its groups: they are the view's and
// outlive every dialog showing them.
#pragma once

#include <string>
#include <vector>

namespace platform {
class TStrings;
}
class TLotsDB;

// The caption of the main base in the lists.
inline constexpr char kMainBaseCaption[] = "Główna baza";

// One base as a list shows it: its caption and its parcels group.
struct TLotsBaseEntry {
  std::string Caption;
  TLotsDB* Group = nullptr;
};
using TLotsBaseList = std::vector<TLotsBaseEntry>;

// The bases of a cadastral view in the lists' order: "Główna baza" for Main
// (left out when null: no main base is open), then each extra parcel base
// under its name, then each classification-contour base under its name.
// Null groups in Extra and Contours are passed over.
TLotsBaseList LotsBaseList(TLotsDB* Main, const std::vector<TLotsDB*>& Extra, const std::vector<TLotsDB*>& Contours);

// Items := the captions of List, each carrying its group as its object.
void FillBaseItems(platform::TStrings& Items, const TLotsBaseList& List);
// The group carried by item Index of Items; null for -1 or an index outside
// the list.
TLotsDB* BaseOfItem(const platform::TStrings& Items, int Index);
