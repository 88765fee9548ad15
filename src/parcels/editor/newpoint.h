// A new point of a main parcels group at a place on the map: the point
// browser's adding dialogue offers it with its number standing on it and
// its coordinates fixed; the added point is read back from the base and
// loaded into the group's lists. Shared by the point toolbar's adding tool
// and the division's new end points.
//
// GUI thread only; the group is the caller's.
#pragma once

#include <cstdint>

class TLotsDB;

enum class TNewPointResult {
  Cancelled,  // nothing added
  NotLoaded,  // added, but not found again or not loaded into the lists
  Loaded,     // added and loaded; RecNo is its record
};

// The adding dialogue for a point at (X, Y) of Group's base. The loading
// service's mode and error stay as they were for the group's loading.
TNewPointResult AddPointAtPlace(TLotsDB& Group, double X, double Y, std::int32_t& RecNo);
