// Renumbering of a precinct: every point or parcel whose number lies in one
// precinct (the text before the first "-": "1.2" of "1.2-15/3") is given the
// same number in another precinct, each through the ordinary modification of
// its service, so the old version is archived, the new one appended and the
// rings and links follow. Numbers are compared and rewritten as keys: only
// the precinct part of a key changes, fields 3 and 4 stay as they were.
//
// The services' side (TPointsService::PrecinctHasPoints and RenumberPoints,
// TLotsService::PrecinctHasLots and RenumberLots, defined in renumber.cpp)
// takes neither the guard nor a transaction. RenumberPrecinct runs them in
// the order a renumbering needs, all inside the lock manager's guard, taken
// first, and one write transaction over the base's four files (TChangeScope):
// the point check, the parcel check, then the parcels and last the points, so
// that the rings of the renumbered parcels are rebuilt from the point numbers
// still under their old keys. Nothing is written unless both checks passed.
// When points are renumbered and the base has an open reservation store, its
// point pair (RezPunkt.idx, RezPunkt.dat) is read-locked for the whole run,
// taken after the guard and the transaction and released before them, as
// every user of the store orders its locks: a workstation reserving numbers
// (the base's read transaction, then the store's write locks) then waits for
// the run or the run for it, never both for each other.
// The tests of whether either precinct has points or parcels, and the
// question to the user, come before it, outside the guard.
//
// GUI thread only, as the base, which must outlive every call. The caller owns
// the conflict lists and their items; nothing here keeps any state between
// calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cadbase/database.h"
#include "foundation/containers/objlist.h"

enum class TRenumberResult {
  // Everything asked for was renumbered (or there was nothing to renumber).
  Done,
  // From or To makes no key of the point (parcel) number format, or their
  // keys have no precinct part of one width: nothing looked at.
  InvalidNumber,
  // A new point number exists or is reserved for another survey job; nothing
  // written.
  PointNumberTaken,
  // Whether a new point number is reserved could not be checked (the
  // reservation files cannot be opened, or the engine failed: Error tells
  // its code, 0 when the files were refused); nothing written. The caller
  // says kReservationCheckFailedText (reservation.h).
  ReservationsUnchecked,
  // A new parcel number exists; nothing written.
  LotNumberTaken,
  // Old or new point (parcel) numbers are held in the lock file: the
  // conflict list tells by whom; nothing written.
  PointsLocked,
  LotsLocked,
  // The guard, the lock file or an index failed before anything was written
  // (Error tells the code).
  Failed,
  // A change failed to write: the pass stopped at it, which was put back,
  // and what was renumbered before it stays renumbered (Error tells the
  // code). Also a write that only the end of the transaction reported.
  WriteFailed,
};

// Where a run stopped by a failed write had come: the old and new numbers
// of the last parcel and of the last point it renumbered (empty: none was),
// and which passes went through to their end.
struct TRenumberStop {
  std::string LastLotFrom;
  std::string LastLotTo;
  std::string LastPointFrom;
  std::string LastPointTo;
  bool LotsDone = false;
  bool PointsDone = false;
};

// Moves the points (WithPoints) and the parcels (WithLots) of From's precinct
// into To's. From and To are numbers of the two precincts, the precinct
// followed by "-0". PointConflicts and LotConflicts receive the lock file's
// holders of the old and new numbers (this client included), one TErrorElem
// per holder of a name; the lists are emptied first. Error: 0, or the engine's
// or the lock manager's code of a failure. Stop, when given, is filled by the
// writing passes (left empty when nothing was written).
TRenumberResult RenumberPrecinct(TDataBase& Base, std::string_view From, std::string_view To, bool WithPoints,
                                 bool WithLots, TObjList& PointConflicts, TObjList& LotConflicts,
                                 std::int32_t& Error, TRenumberStop* Stop = nullptr);
