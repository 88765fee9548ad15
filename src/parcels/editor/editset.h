// The edit set of the parcel editor: which loaded points, parcels and
// connections a locking request takes in, and the edit states it gives them.
//
// MarkEditSet works on the group's three loaded lists and on two bit sets
// over the point and parcel lists (the editor's own sets, or copies of them
// for a dry run); it owns nothing and keeps nothing. The caller owns the
// lists, the sets and the request's record lists.
//
// GUI thread only. With Apply the function writes the items' states, which
// the redraw thread reads: the caller holds the group's model lock
// exclusively around such a call. Without Apply it writes only the two bit
// sets.
#pragma once

#include <cstdint>
#include <vector>

#include "cadbase/services/lotmodel.h"

class TBit;
class TIntList;
class TObjList;
struct TExtent;

// The edit state of a point of the edit set for the number of live
// connections that meet it: joined where more than one meets it, loose
// where one or none does.
inline std::uint8_t PointStateFor(std::uint32_t Degree) {
  return Degree > 1 ? editstate::kPointJoined : editstate::kPointLoose;
}

// One locking request. Exactly one kind is honoured: the point record list
// when given; else the extent or the parcel record list (the extent wins
// when both are given); else every loaded item. The record lists must be
// sorted ascending (they are searched by bisection); the extent's bounds
// belong to it.
struct TEditRequest {
  const TIntList* PointRecords = nullptr;
  const TIntList* LotRecords = nullptr;
  const TExtent* Extent = nullptr;
};

// Marks in EditPoints and EditLots what the request adds to the edit set;
// bits already set stay set. Points, Lots and Connections are the group's
// lists of TMPointG, TMLot and TMConnection; Degrees holds the number of
// live connections per point (a missing entry counts as none). With Apply
// the states of the connections, points and parcels taken in change as well
// (a parcel in state 0 becomes 1; a parcel in state 4 keeps it). The sets
// are grown to the list sizes first where they are smaller.
void MarkEditSet(const TObjList& Points, const TObjList& Lots, const TObjList& Connections,
                 const std::vector<std::uint32_t>& Degrees, TBit& EditPoints, TBit& EditLots,
                 bool Apply, const TEditRequest& Request);
