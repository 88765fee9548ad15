// The near-point search of a base: among the active points of Punkty.dat,
// or among a given list of point records, every point that lies closer than
// a distance to another one, or, with the distance 0, every point whose
// coordinates equal another's exactly. The unification of points and the
// lists of near points are built on it.
//
// Two sequential passes under the base's point-file read transaction: the
// first puts every point's record number into an open-addressing table
// keyed by a hash of its coordinates (distance 0) or of its grid cell (the
// cell of a point is (Trunc(X / d), Trunc(Y / d)), so a cell is d wide and
// the cells 0 of each axis 2d wide), the second looks up each point's own
// hash (distance 0) or the hashes of its cell and the eight around it and
// tests the points met there with the coordinates the first pass read (the
// transaction keeps the file as it was). A progress window shows both
// passes.
//
// The cell hash |cx + 1000 cy| is taken in 64-bit integers and reduced
// modulo the table size: in the state grid (coordinates above 5,000,000) a
// distance of a centimetre gives cy about 5.8e8, beyond any 32-bit sum. The
// hash of the distance 0 takes every bit of both coordinates. Neither
// changes which points are near: only the order of the points inside a
// group follows the walks.
//
// GUI thread only, as the base and the progress window. The service keeps a
// reference to the points service it is given (and through it to the base),
// which must outlive it; it owns nothing between calls. The table (4 bytes a
// slot), the points put in it (20 bytes a point), the candidate list and the
// progress window of a call are made and freed by the call; Result is the
// caller's.
#pragma once

#include <cstdint>
#include <functional>

#include "cadbase/services/pointsservice.h"
#include "foundation/containers/sortedlist.h"

class TProgressWnd;

// The texts of the search's errors (raised as Exception).
inline constexpr char kNearPointsDistanceTooSmallText[] =
    "Nie można wykonać opearcji. Prawdopodobnie podany dystans był za mały";
inline constexpr char kNearPointsReadErrorText[] = "Błąd odczytu punktów";

class TNearPointsService {
public:
  explicit TNearPointsService(TPointsService& Points);
  TNearPointsService(const TNearPointsService&) = delete;
  TNearPointsService& operator=(const TNearPointsService&) = delete;

  // Appends to Result one group per point that has a near point: the
  // point's record number, the record numbers of the points near it (each
  // once), then 0. A point is near another when their Euclidean distance is
  // less than Distance, or, for the distance 0, when both coordinates are
  // equal. Every pair so appears twice, once in each point's group; a point
  // without a near one has no group.
  //
  // Subset null: every record of Punkty.dat whose archive flag is 0. Else
  // the records listed (archived ones too), each once however often listed;
  // an entry that names no record of the file (below 1 or past its end) is
  // left out.
  //
  // Raises Exception with kNearPointsDistanceTooSmallText when a point's
  // cell cannot be had (X / Distance or Y / Distance beyond the signed
  // 32-bit range, or not a number), and with kNearPointsReadErrorText when a
  // block of Punkty.dat or a listed record of the file cannot be read (a
  // failed read never just drops a point from the answer).
  // Result then keeps the groups appended before, whole; the transaction
  // ends and the window goes on every path. A table that cannot be
  // allocated (at least 1,000,000 slots, more than nine a point of the
  // whole base) raises std::bad_alloc before anything is read.
  void FindNearPoints(const TIntList* Subset, TIntList& Result, double Distance);

  // Told of the progress window after it is shown and after each reset to
  // the next pass (empty: nobody).
  std::function<void(TProgressWnd& Window)> ProgressShown;

private:
  TPointsService& points_;
};
