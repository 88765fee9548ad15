// A new point of a main parcels group at a place on the map: the point
// browser's adding dialogue offers it with its number standing on it and
// its coordinates fixed; the added point is read back from the base and
// loaded into the group's lists. Shared by the point toolbar's adding tool
// and the division's new end points. And the taking back of the points the
// parcel editor added this way, when its changes are thrown away.
//
// GUI thread only; the group is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TLotsDB;

enum class TNewPointResult {
  Cancelled,  // nothing added
  NotLoaded,  // added, but not found again or not loaded into the lists
  Loaded,     // added and loaded; RecNo is its record
};

// The adding dialogue for a point at (X, Y) of Group's base. The loading
// service's mode and error stay as they were for the group's loading.
TNewPointResult AddPointAtPlace(TLotsDB& Group, double X, double Y, std::int32_t& RecNo);

// A point written to the base by an edit: its number and the record it was
// written as.
struct TAddedPoint {
  std::string Number;
  std::int32_t RecNo = -1;
};

// What RemoveAddedPoints did with each point, by number.
struct TAddedPointsRemoval {
  // Archived in the base.
  std::vector<std::string> Removed;
  // Left as they are: no longer active under the record they were added
  // as, used by a parcel, or held in the lock file by another workstation.
  std::vector<std::string> Kept;
  // The removal failed (the guard, the lock file or a write): they stay.
  std::vector<std::string> Failed;
  // The lock manager's code when the guard was not given back at the end
  // (the removals stand); 0 otherwise.
  std::int32_t GuardError = 0;
};

// Takes back from Group's base the points of Added that are still active
// under the record they were added as, that no parcel uses (link count 0)
// and whose number no other workstation holds. Under the lock manager's
// guard, as every point change, so that no parcel can take a point between
// its check and its removal; each point is archived in the point files'
// write transaction under the survey document it was written with, and its
// loaded copy in Group's lists is marked archived. Nothing for a read-only
// base (all Kept).
TAddedPointsRemoval RemoveAddedPoints(TLotsDB& Group, const std::vector<TAddedPoint>& Added);
