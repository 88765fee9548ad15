// The parcels service of an open base: lookups of parcel numbers in
// Dzialki.idx, parcel records of Dzialki.dat, a parcel's boundary ring from
// Polaczen.dat, and the three changes of a parcel (add, modify, delete)
// with the links from its ring points kept in step.
//
// A change never deletes: archiving sets the record's archive flag, takes its
// key out of the index and counts it among the records not in use; a new
// number or a new ring archives the old version and appends a new one, whose
// ring is appended to Polaczen.dat. Every point of an active parcel's ring
// has exactly one link to it (cadbase/files/links.h).
//
// A change takes the lock manager's guard, then the base's write transaction
// over all four files (TChangeScope), for the whole change, checks included.
// Every lookup and check comes before the first write. The writes go in this
// order: the ring, the link nodes, the new record, the archived old one, the
// keys, the point records; each is checked, and at the first failure the
// change puts back what it had written inside the same transaction and
// answers kChangeWriteFailed, Error holding the engine's code (100 a read or
// a damaged link chain, 101 a write of any file; the lock manager's code
// when its guard or search failed; kBaseErrDamaged when the base was found
// damaged at opening: nothing is written, and the base has told the user). What cannot be put back:
//   - a parcel record appended by the change stays (the file is append-only),
//     archived, counted among the records not in use and named by no key;
//   - once a write of Dzialki.dat or Punkty.dat failed, the engine refuses
//     every further write of that file until the transaction ends: the point
//     records written before keep their new links, and a new version
//     appended before the archiving of the old one failed stays active,
//     named by no key and no link;
//   - a failure reported by the end of the transaction (index pages,
//     headers, flushes) comes after the change is whole: the answer is 5,
//     and the engine keeps what it could not write for its next occasion.
// Rings and link nodes written by a change put back stay in their files,
// named by nothing.
//
// Readers take no guard: ReadLotRing takes the point-file read transaction,
// the lookups rely on the engine's locking of each call. The service keeps
// no cache: RingBuffer is a work buffer reused from one ring read to the
// next. Several services may exist for one base at once. GUI thread only,
// as the base; the service does not own the base, which must outlive it.
// Lists filled by the service are the caller's and own their items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/object.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"

class TNewProgressBar;

// The message of AssignLotNumbers when Dzialki.dat cannot be read.
inline constexpr char kLotsReadErrorText[] = "Błąd podczas odczytu danych";

// Results of the changes.
inline constexpr int kLotWritten = 0;
inline constexpr int kLotNumberExists = 1;
inline constexpr int kLotNumberLocked = 2;
// Also a ring list that is no closed ring, or a parcel number that makes no key.
inline constexpr int kLotRingPointMissing = 3;
inline constexpr int kLotOldRingUnreadable = 4;

// Modes of ReadLotRing: what one item per ring entry holds.
inline constexpr std::int32_t kRingCoords = 0;   // TPointGCoord
inline constexpr std::int32_t kRingPoints = 1;   // TPointGClass
inline constexpr std::int32_t kRingRecNos = 2;   // record numbers (TIntList overload)
inline constexpr std::int32_t kRingNumbers = 3;  // number texts (the list a TStrList)

class TLotsService : public TObject {
public:
  explicit TLotsService(TDataBase& Base);
  TLotsService(const TLotsService&) = delete;
  TLotsService& operator=(const TLotsService&) = delete;

  // --- Lookups (each engine call locks its own file; a caller that needs
  // one state over several calls brackets them with LockFiles) -----------

  // Record number of the exact key of Number (formatted here), or -1.
  std::int32_t FindLot(std::string_view Number);
  // With Exact the exact key; without, the first key at or after the
  // number's key, else the last key. True and Lot when a record was read;
  // the key and the record are read in one parcel-file read transaction.
  bool FindLotEx(std::string_view Number, TLotClass& Lot, bool Exact);
  // The first key at or after the key of "0"; the last key.
  bool FirstLot(TLotClass& Lot);
  bool LastLot(TLotClass& Lot);
  // Positions at the first key at or after Number (else the last key), then
  // moves |Steps| keys forward (Steps > 0) or back.
  bool StepLot(std::string_view Number, std::int32_t Steps, TLotClass& Lot);
  bool HasNextLot(std::string_view Number);
  bool HasPreviousLot(std::string_view Number);

  // --- Reading -------------------------------------------------------------

  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot);
  // Empty on a read error.
  std::string ReadLotNumber(std::int32_t RecNo);
  // Reads Lot's ring (the list emptied first): true when it lies whole in
  // Polaczen.dat, is closed, and every point record needed was read (the
  // ring and the points inside one point-file read transaction, so that no
  // significant change of a point rewrites the ring meanwhile). Modes 0, 1 and 3 (List then a
  // TStrList) fill List; other modes check the ring and fill nothing; mode 2
  // takes the TIntList overload (false here).
  bool ReadLotRing(const TLotRecord& Lot, std::int32_t Mode, TObjList& List);
  bool ReadLotRing(const TLotRecord& Lot, TIntList& RecNos);

  // The base's parcel-file transaction (Dzialki.dat, Dzialki.idx).
  void LockFiles(bool Write);
  bool UnlockFiles(bool Write);

  // --- Changes ---------------------------------------------------------------
  // Ring: point number texts, the first repeated at the end; at least four
  // names (three corners), else 3 and nothing written. Check asks whether
  // the number exists (1) or is held in the lock file (2, Conflicts filled;
  // Conflicts may be null without Check); a number whose key names another
  // parcel gives 1 also without Check, since its key could not be added.
  // Results 0 to 4 above, or kChangeWriteFailed.

  // Stamps Lot as a new parcel (client id, now, Document) and writes it.
  int AddLot(TLotRecord& Lot, const std::vector<std::string>& Ring, bool Check, TObjList* Conflicts,
             std::uint32_t Document);
  // Same ring (same corners in the same cyclic order, either way round) and
  // same number: the minor-change write (WriteLotIfChanged). Otherwise the old
  // version is archived and New appended with Ring. Document below 0 keeps
  // Old's. Every ring number is looked up before anything is written.
  int ModifyLot(TLotRecord& New, const TLotRecord& Old, bool Check, TObjList* Conflicts,
                std::int32_t Document, const std::vector<std::string>& Ring);
  // Archives the active parcel of Number (none: nothing happens; 0) and
  // removes its points' links; a ring that cannot be read is archived with 0
  // entries and the links stay. With Check, a number held in the lock file
  // stops it (2, Conflicts filled).
  int DeleteLot(std::string_view Number, std::uint32_t Document, bool Check, TObjList* Conflicts);

  // The parts of a change, for the changes above and the renumbering; they
  // take no lock and stamp nothing. WriteLotWithRing appends Ring and Lot
  // (extent, ring offset and entries set), adds its key and links its
  // points: 0, 3 (nothing written) or kChangeWriteFailed (put back).
  int WriteLotWithRing(TLotRecord& Lot, const std::vector<std::string>& Ring);
  // Rewrites New in place of the active record of its number when the
  // parcel point, the number position, the justification or the document
  // differ; 0 or kChangeWriteFailed.
  int WriteLotIfChanged(TLotRecord& New, const TLotRecord& Old, std::int32_t Document);
  // Removes every link to parcel RecNo from the active points of Ring (as
  // read by mode 1), each distinct point once, read afresh; false (put back)
  // on a failure.
  bool RemoveLotLinks(std::int32_t RecNo, const TObjList& Ring);

  // --- Name locks (namelocks.cpp): as the points service's; Error 10006
  // when this client's slot has no room for the names of the call. --------

  bool LockLotName(const std::string& Number, TObjList& Conflicts);
  bool LockLotNamesList(const TStrList& Numbers, TObjList& Conflicts);
  bool LockLotsByRecNo(const TIntList& RecNos, TObjList& Conflicts);
  bool LockLotIfUnchanged(const TMLot& Lot, TObjList& Conflicts, bool& Unchanged);
  // The parcels and their points together, or nothing: inside the guard
  // and a read transaction over the base, room for all names, the search of
  // the parcel names, then of the point names; when neither has a holder,
  // the records changed since loaded (parcels, then points, appended to the
  // changed lists); when none changed, the parcel names and then the point
  // names are published (the parcel names taken back if the point names
  // cannot be).
  bool LockLotsWithPoints(const std::vector<TMLot*>& Lots, const std::vector<TMPointG*>& Points,
                          TObjList& LotConflicts, TObjList& PointConflicts, std::vector<TMLot*>& ChangedLots,
                          std::vector<TMPointG*>& ChangedPoints);
  void CollectChangedLotsAndPoints(const std::vector<TMLot*>& Lots, const std::vector<TMPointG*>& Points,
                                   std::vector<TMLot*>& ChangedLots, std::vector<TMPointG*>& ChangedPoints);
  bool UnlockLotName(const std::string& Number);
  bool UnlockLotNamesList(const TStrList& Numbers);
  bool UnlockAllLots();

  // --- Precinct renumbering (renumber.cpp): as the points service's, over
  // Dzialki.idx, without the reservation test; each parcel rewritten with
  // its ring under the new number. -------------------------------------------
  bool PrecinctHasLots(std::string_view Number);
  // LastDone, when given, receives the old and new number texts of each
  // item the apply pass renumbered (the last one stays).
  bool RenumberLots(std::string_view From, std::string_view To, TObjList& Conflicts, bool CheckOnly,
                     std::pair<std::string, std::string>* LastDone = nullptr);

  // --- Ring geometry (lotgeometry.cpp); the ring read as ReadLotRing mode 0 -

  // True with the ring's plain area and the area corrected for Zone (at the
  // mean of the corners); false, both left as they were, when the ring
  // cannot be read or has fewer than two entries.
  bool LotArea(const TLotRecord& Lot, double& Area, double& CorrectedArea);
  // Whether (X, Y) lies inside Lot's ring (false when the ring cannot be
  // read). The test line is the vertical 0.00012345 to the right of X, so a
  // position on the ring's left side is inside and one on its right side
  // is not.
  bool LotContainsPoint(const TLotRecord& Lot, double X, double Y);
  // Reads every record of Dzialki.dat, archived ones included, inside a read
  // transaction over the base, and gives every item of Items that lies
  // inside a record's ring that record's number and Tag; an item inside
  // several records keeps the number of the last one read. Items holds
  // TTextElem ordered by X (ties in any order); its Find is asked with the
  // key of a work TTextElem at a record's lowest X and the lowest Y. Stops
  // once every item has a number, later records unread. Answers the number
  // of hits (an item may be hit more than once).
  // Progress, when not null, is moved to the record number every 100
  // records. Raises Exception(kLotsReadErrorText) at a record block that
  // cannot be read, or when the transaction's release fails (Error then
  // holds the base's code); the items keep the numbers given so far.
  std::int32_t AssignLotNumbers(TSortedList& Items, std::int32_t Tag, TNewProgressBar* Progress);

  // Projection zone of the view; 0: areas not corrected.
  std::int32_t Zone = 0;

  std::int32_t Error = 0;
  TDataBase& Base;
  // Ring entries of the last ring read; 100 at first, grown, never shrunk.
  TInt RingBuffer;

private:
  class TChange;

  bool LotKey(std::string_view Number, std::string& Key) const;
  bool ReadRingEntries(const TLotRecord& Lot);
  bool ReadFound(std::int32_t RecNo, TLotClass& Lot);
  // Looks every ring name up and reads its point; false with Result 3 (or
  // kChangeWriteFailed on a read failure, Error set).
  bool LookUpRing(const std::vector<std::string>& Ring, std::vector<TPointGClass>& Points,
                  int& Result);
  // The lock check of Number; false with Result 2 (held) or
  // kChangeWriteFailed (the lock file failed).
  bool NumberFree(const std::string& Number, TObjList* Conflicts, int& Result);
  // Whether Key is in Dzialki.idx naming another record than Except; true
  // with Result 1 (or kChangeWriteFailed when the index failed).
  bool KeyTaken(std::string Key, std::int32_t Except, int& Result);
  int WriteWithRing(TChange& Change, TLotRecord& Lot, const std::vector<TPointGClass>& Points);
  int Fail(TChange& Change, std::int32_t Code);
};
