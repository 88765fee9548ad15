// The point and parcel command objects of a main parcels group: what the
// main form's point toolbar (tags 101 to 112) and parcel toolbar (201 to
// 208, 258) do to the group. The display switches, the number forms and the
// two cuts of the number beginnings act on the group's display state, each
// followed by a redraw; a display switch first lets the objects refresh the
// enabled state of their cursor-tool buttons (UpdateButtons), which they
// also do when made, when the shell sets up the buttons for the opened base,
// when a selection is loaded and when a sublayer's visibility moves a
// display button. The cursor tools themselves are the point tools'
// (pointops.h) and the number tools' (lotnumtools.h); the parcel toolbar's
// refresh also refreshes the view's parcel-number tool (lotnames.h).
//
// A cursor-tool button is enabled only while its tool is in the program
// (WorkingLotTools): a button that would do nothing when pressed stays
// disabled whatever the display. The parcel operations add the tags of
// the tools they bring at start-up (AddWorkingLotTools, parcels/install.h),
// and from then on a tool's button follows the display by the rules of
// UpdateButtons (lottools.cpp): 258 follows the contours' connections
// button (251).
//
// GUI thread only. The group owns the objects and outlives them; an object
// keeps a reference to its group and owns nothing. The buttons are the main
// form's; the objects touch them only while their view's document window is
// the active one. The list of working tools is the program's (one for all
// groups).
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// The tags of the point and parcel cursor tools (108 to 112, 206, 207, 258)
// that the program has (empty until the parcel operations are installed).
// Tests set their own to see the enabling, and put the old list back.
const std::vector<int>& WorkingLotTools();
void SetWorkingLotTools(std::vector<int> Tags);
// Tags added to the list (a tag there already is not added again).
void AddWorkingLotTools(const std::vector<int>& Tags);
