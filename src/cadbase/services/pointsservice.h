// The points service of an open base: lookups of point numbers in
// Punkty.idx, point records of Punkty.dat, the parcels a point belongs to
// (its inline links or its PunktDz.dat chain), the isolated points and the
// archived versions of a point, and the three changes of a point: add,
// modify and delete.
//
// Nothing is ever deleted. A delete archives the active record in place; a
// change of the number, the coordinates, the stabilised byte or the feature
// code (a significant change) archives the old record and appends a new one
// that keeps the creation stamps and takes over the links, and the rings of
// the point's active parcels are rewritten to name the new record; any other
// change (a minor one) rewrites the active record in place. Stamps: created
// and created by at the first write of a point; modified and modified by at
// every write; archived and archived by when a record is archived; the last
// significant change at the add and at every significant change. The client
// id is the base's ClientId; "now" is taken once per change.
//
// A change takes the lock manager's guard, then the base's write transaction
// (TChangeScope: the point files for AddPoint and DeletePoint, all four for
// ModifyPoint) for the whole change, checks included, and releases both on
// every path. Every write of a record is made to reach its file at once (a
// read of it writes out what the transaction kept back), so that a failure is
// known while the change can still be put back. Order of the writes of a
// significant change: the new record is appended first, then each parcel
// record whose extent changed and its ring, the old record is archived last;
// the index changes reach the file when the transaction ends. A process
// killed before the old record is archived so leaves the old version active
// under its key (and the new record unkeyed).
//
// At the first failed step a change stops, puts back inside the same
// transaction what it had done (keys, rings, parcel records, the old record
// and the count of records not in use) and answers kChangeWriteFailed, Error
// holding the engine's code (100 a read, 101 a write). A base found damaged
// at opening takes no change: kChangeWriteFailed with Error kBaseErrDamaged,
// nothing written, the user told by the base. What cannot be put
// back, because the engine refuses every further write of a record file of
// which a write failed until the transaction ends and an append-only file
// cannot be shortened:
//   - a new version appended before a later step failed stays in Punkty.dat,
//     written over as an archived record (archived now, link count 0) and
//     counted among the records not in use; when the failed step was the
//     archiving of the old version itself (a write of Punkty.dat), it stays
//     as it was appended: active, under no key;
//   - when a parcel record write failed, the parcel records written before
//     it in the same change keep the extent rebuilt with the new point (their
//     rings are put back);
//   - a failure that only the end of the transaction reports (index pages,
//     headers, flushes) comes after the change is complete: the change stays
//     made, and the engine writes what failed at its next occasion.
//
// Readers take only transactions. The service keeps no cache and owns
// nothing; several services may exist for one base at once. GUI thread only,
// as the base, which must outlive the service. Lists it fills are the
// caller's and own their items. The name-lock operations of the service are
// defined in a file of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cadbase/services/changescope.h"
#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/containers/object.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"

// Results of the changes (besides kChangeWriteFailed).
inline constexpr int kPointWritten = 0;
inline constexpr int kPointNumberExists = 1;
inline constexpr int kPointNumberLocked = 2;
// The number cannot be made into a point key or does not fit the record's
// number field: nothing written.
inline constexpr int kPointNumberInvalid = 6;
inline constexpr char kPointNumberInvalidText[] = "Zły format numeru punktu";

class TPointsService : public TObject {
public:
  explicit TPointsService(TDataBase& Base);
  TPointsService(const TPointsService&) = delete;
  TPointsService& operator=(const TPointsService&) = delete;

  // --- Lookups. A single lookup relies on the engine's locking of its own
  // call; the ones that walk the index take the point-file read transaction
  // for their walk. A caller that needs one state over several calls
  // brackets them with LockFiles. ------------------------------------------

  // Record number of the exact Key (an already formatted point key, cut to
  // 19 characters), or -1.
  std::int32_t FindPoint(std::string_view Key);
  // Number is formatted here. With Exact the exact key; without, the first
  // key at or after the number's key, else the last key. True and Point
  // (record and record number) when a key was found and its record read.
  bool FindPointEx(std::string_view Number, TPointGClass& Point, bool Exact);
  // The first key at or after the key of "0"; the last key.
  bool FirstPoint(TPointGClass& Point);
  bool LastPoint(TPointGClass& Point);
  // Positions at the first key at or after Number's key (else the last key),
  // then moves |Steps| keys forward (Steps > 0) or back; false past either
  // end.
  bool StepPoint(std::string_view Number, std::int32_t Steps, TPointGClass& Point);
  // Whether a key greater (smaller) than Number's key exists.
  bool HasNextPoint(std::string_view Number);
  bool HasPreviousPoint(std::string_view Number);
  // 1 + the running number (field 3) of the greatest key that begins with
  // Key's first two fields and their separators; 1 when there is none.
  // Reservations are not looked at. A failed release of the read
  // transaction is kept in Error.
  std::int32_t NextFreePointNumber(std::string_view Key);

  // --- Reading ---------------------------------------------------------------

  bool ReadPoint(std::int32_t RecNo, TPointRecord& Point);
  // Empty on a read error.
  std::string ReadPointNumber(std::int32_t RecNo);
  // Lots := one TLotClass per link of Point, in link order (a chain newest
  // first). False when a node of the chain could not be read (outside
  // PunktDz.dat, a chain ending early or coming back on itself): Lots keeps
  // the parcels before it. A parcel whose record cannot be read (a record
  // number outside Dzialki.dat) still gives its entry, with its record
  // number and an empty record.
  bool ReadPointLots(const TPointRecord& Point, TObjList& Lots);
  // Appends the record numbers of the active points without links; false
  // when Punkty.dat could not be read to its end.
  bool ListIsolatedPoints(TIntList& RecNos);
  // Appends a TPointGClass for every archived record whose number field is
  // exactly Number; false when Punkty.dat could not be read to its end.
  bool ReadPointHistory(std::string_view Number, TObjList& History);

  // The base's point-file transaction (Punkty.dat, Punkty.idx).
  void LockFiles(bool Write);
  bool UnlockFiles(bool Write);

  // --- Changes -----------------------------------------------------------------
  // Conflicts (may be null without Check) receives the lock file's holders
  // of the number (every live client, this one included). Document is the
  // survey document the change is made under. A number whose key is in the
  // index already gives kPointNumberExists also without Check: a second
  // active record under one key is never written.

  // Stamps Point as a new point (its coordinates rounded with Factor, link
  // count 0) and appends it under its key.
  int AddPoint(TPointRecord& Point, std::uint32_t Document, bool Check, TObjList* Conflicts,
               std::int32_t Factor);
  // New's coordinates are rounded when Factor is 0 or more. A minor change
  // rewrites the active record of Old's number in place (none: nothing is
  // written, 0); a significant one archives it and appends New. The links,
  // the creation stamps (and, for a minor change, the last significant
  // change) are taken from the active record as stored, not from Old.
  // Document below 0 keeps the stored record's document (0 for a point
  // whose old number is not in the index).
  int ModifyPoint(TPointRecord& New, const TPointRecord& Old, bool Check, TObjList* Conflicts,
                  std::int32_t Factor, std::int32_t Document);
  // Archives the active record of Number (none: nothing happens): link count
  // 0, survey document Document. No parcel changes. With Check, a number
  // held in the lock file stops it (Conflicts filled, 0). 0 or
  // kChangeWriteFailed.
  int DeletePoint(std::string_view Number, std::uint32_t Document, bool Check, TObjList* Conflicts);

  // --- Name locks (namelocks.cpp) ---------------------------------------------
  // The numbers this client is about to edit, published as its own in the
  // base's lock file, all of a call or none, inside the lock manager's guard.
  // Each answers true when everything was published (or, for the check,
  // nothing stands in the way). Error: 0; 10006 when this client's slot has
  // no room for the names (Conflicts then untouched); or the lock manager's
  // code, nothing published (a search that failed half-way may have missed
  // a holder). Conflicts: emptied, then one TErrorElem per live holder of a
  // name (this client included) with the name's position in the call.
  // OwnHits, when given, receives the positions of the names this client
  // holds. A base without a lock manager can lock nothing (10002).

  bool LockPointName(const std::string& Number, TObjList& Conflicts, std::vector<std::int32_t>* OwnHits);
  // The numbers of the records, read in one point-file read transaction; a
  // record that cannot be read gives an empty name.
  bool LockPointsByRecNo(const TIntList& RecNos, TObjList& Conflicts);
  // Locks the loaded point's number when, besides, its record is still the
  // version loaded (not archived, its modification stamp unchanged);
  // Unchanged false otherwise (a record that cannot be read counts as
  // changed).
  bool LockPointIfUnchanged(const TMPointG& Point, TObjList& Conflicts, std::vector<std::int32_t>* OwnHits,
                            bool& Unchanged);
  // Locks nothing: inside the guard and a read transaction over the base,
  // the holders of the points' numbers, and when there are none, the points
  // whose records changed since loaded (appended to Changed).
  bool CheckPointsUnchanged(const std::vector<TMPointG*>& Points, TObjList& Conflicts,
                            std::vector<TMPointG*>& Changed);
  // Appends the points whose records changed since they were loaded.
  void CollectChangedPoints(const std::vector<TMPointG*>& Points, std::vector<TMPointG*>& Changed);
  // Give up one number, or every point number of this client; false (Error
  // the lock manager's code) when the lock file failed.
  bool UnlockPointName(const std::string& Number);
  bool UnlockAllPoints();

  // --- Precinct renumbering (renumber.cpp; renumber.h tells the whole) ---------
  // Whether the first key at or after Number's key lies in Number's precinct.
  bool PrecinctHasPoints(std::string_view Number);
  // Moves the points of From's precinct into To's; the caller holds the
  // guard and a write transaction over the base. Check pass (CheckOnly):
  // true when no new number is taken or reserved for another survey job,
  // Conflicts then the lock file's holders of the old and new numbers;
  // false at the first one that is (Error 0), or when the index or the lock
  // file failed (Error their code). Apply pass: true when the walk went
  // through (a point whose record cannot be read keeps its number); false
  // when a change failed to write or the index failed (Error the code): the
  // pass stops there, the points renumbered before it stay renumbered.
  // LastDone, when given, receives the old and new number texts of each
  // item the apply pass renumbered (the last one stays).
  bool RenumberPoints(std::string_view From, std::string_view To, TObjList& Conflicts, bool CheckOnly,
                      std::pair<std::string, std::string>* LastDone = nullptr);

  std::int32_t Error = 0;
  TDataBase& Base;

private:
  class TUndo;

  bool PointKey(std::string_view Number, std::string& Key) const;
  bool ReadFound(std::int32_t RecNo, TPointGClass& Point);
  bool ScanPoints(const std::function<void(const TPointRecord&, std::int32_t)>& Visit);
  // The lock check of Number; false with Result kPointNumberLocked or
  // kChangeWriteFailed (the lock file failed).
  bool NumberFree(const std::string& Number, TObjList* Conflicts, int& Result);
  // Writes a point or parcel record and makes it reach the file now.
  bool PutPoint(std::int32_t RecNo, const TPointRecord& Point);
  bool AppendPoint(const TPointRecord& Point, std::int32_t& RecNo);
  bool PutLot(std::int32_t RecNo, const TLotRecord& Lot);
  bool RewriteRings(TUndo& Undo, const TPointRecord& Point, std::int32_t OldRec,
                    std::int32_t NewRec);
  int Fail(TUndo& Undo);
  int Finish(TChangeScope& Scope, int Result);
  int GuardFailed();
  void KeepEngineError();
};
