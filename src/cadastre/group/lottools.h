// The point and parcel command objects of a main parcels group: what the
// main form's point toolbar (tags 101 to 112) and parcel toolbar (201 to
// 208, 258) do to the group. The display switches, the number forms and the
// two cuts of the number beginnings act on the group's display state, each
// followed by a redraw; the cursor tools of the toolbars (108 to 112, 206,
// 207, 258) do nothing yet.
//
// GUI thread only. The group owns the objects and outlives them; an object
// keeps a reference to its group and owns nothing.
#pragma once

#include <memory>
#include <string>

#include "shell/document/cadastral.h"

class TLotsDB;

// The command objects of the main group Group.
std::unique_ptr<TPTObjectI> MakePointTools(TLotsDB& Group);
std::unique_ptr<TLTObjectI> MakeLotTools(TLotsDB& Group);

// The cut pattern an answer of the cut question becomes: an empty answer is
// "-", an answer not ending in "-" gets one, and the result is cut to Limit
// characters (19 for point numbers, 25 for parcel numbers), which may take
// that "-" off again.
std::string CutPatternOf(std::string Answer, std::size_t Limit);
