// The shape checks of saving an object: a polyline code needs its parts to
// form one continuous polyline (and stores them along it), a graph code
// needs its lines connected. The checks work on plain lists of parts (a
// class and the two end points of each); ShapePartsOf reads them from the
// layer tree, ShowShapeMarkers puts a failed check's markers on the view.
// End points meet only when they are exactly equal in X and Y.
//
// GUI thread only for ShapePartsOf and ShowShapeMarkers (layer tree, view);
// the checks themselves are plain functions without state. Nothing here
// owns the elements or the view.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/geometry/realgeom.h"

class TKatalogWarstw;
class TObjectViewI;
class TRecShowC;

// One part of the edited object as the checks see it.
struct TShapePart {
  enum class TKind { Missing, Text, Line, Other };
  // Missing: not found among the loaded elements (every sub-object); Text:
  // a text or a symbol; Line: a line, with its end points.
  TKind Kind = TKind::Missing;
  TRealPoint Start{};
  TRealPoint End{};
  // A line that is a full circle (both ends at its centre): the graph check
  // takes it as a line, the polyline check keeps it as a part of another
  // class, since it can never be a piece of the path.
  bool Circle = false;
};

struct TShapeCheck {
  bool Passed = false;
  // The view's marker set is to be refreshed and Markers put on it (also
  // when there is none to put).
  bool ShowMarkers = false;
  std::vector<TRealPoint> Markers;
  // Polyline check passed: the parts' indexes in their new list order.
  std::vector<std::size_t> Order;
};

// The polyline check. An empty list passes. A missing part fails without
// markers. Otherwise the view's markers are refreshed (emptied on success):
// the line ends are gathered into nodes of equal points; a node where more
// than two line ends meet fails with a marker at each such node; else
// anything but exactly two free ends (nodes of one line end) fails with a
// marker at each free end; lines that the path from the first free end does
// not reach (a separate ring) fail with a marker at each one's start point.
// On success Order is: the texts, then the parts of other classes and the
// circles (both from the last part to the first), then the lines from the first free end along
// the path.
TShapeCheck CheckPolyline(const std::vector<TShapePart>& Parts);

// The graph check. An empty list passes; a missing part or a list without
// lines fails without markers. The lines pass when every one is reached
// from the first through shared end points; else the check fails with a
// marker at each line end no other line shares, group by group (the group
// of the first line, then of the first line not yet reached, and so on).
TShapeCheck CheckGraph(const std::vector<TShapePart>& Parts);

// The parts of Shown as found in Catalogue by layer and identifier.
std::vector<TShapePart> ShapePartsOf(TKatalogWarstw& Catalogue, const std::vector<std::unique_ptr<TRecShowC>>& Shown);

// Refreshes the view's marker set, adds the check's markers and redraws
// them, when the check says so.
void ShowShapeMarkers(TObjectViewI& View, const TShapeCheck& Check);
