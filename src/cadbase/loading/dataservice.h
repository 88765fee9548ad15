// The loading service of one parcels base: which parcels and points of the
// base are taken into work, either into the group's in-memory model (layer
// mode: TMLot, TMPointG, TMConnection) or as record numbers for an operation
// on chosen parcels or points (parcel choice, point choice).
//
// Loading follows the data: a parcel brings its ring's points, a point the
// parcels it belongs to, to a depth (LoadLot(R, 1) the parcel and its ring
// points, LoadLot(R, 2) its neighbours too; LoadPoint(R, 0) the point alone,
// LoadPoint(R, 1) its parcels, LoadPoint(R, 2) their neighbours). The state
// of the base at a past date can be loaded (ArchiveDate). Failures are left
// as a code in ErrorCode; while it is above 0 every loading step returns at
// once, so a failure ends the whole walk with what was loaded before it.
//
// Three files hold the operations: dataservice.cpp the recursive loaders,
// the tables and the choice modes; namewalk.cpp the typed name expressions
// (one number, Low:High, a prefix with "*"); bulkload.cpp the scans of whole
// record files and the dispatcher SelectAndLoad.
//
// Every number read from the files is checked before it indexes a table: a
// parcel or point record number outside its file is a failed read (10008),
// a ring outside Polaczen.dat or naming a point beyond Punkty.dat is 10007.
//
// Threads: the GUI thread only. What a drawing reads, the items of Lots,
// Points and Connections, is added, replaced and removed only by the private
// functions under "Changes of the loaded model"; besides them only
// AddConnection (a listed connection's second parcel, count and state) and
// UpdateLoadedPoint (a listed point's fields) change a listed item in place.
// Each of them holds the group's model lock (TLoadGroupI::ModelLock)
// exclusively while it changes the lists or an item, so that a drawing
// thread reading under the shared lock never meets a half-made change. The
// tables (PointMap, LoadedLots, ConnectionTable, PointNames, the choice
// sets) are the service's own and read by nobody else. The cancel windows run on their
// own threads and are only polled.
// Transactions: the callers of LoadLot and LoadPoint hold a read
// transaction of the base (data files for scans, data and index files where
// indexes are searched); every loader below that is an entry of its own
// takes one for its whole run, and the services' transactions nest in it.
//
// Ownership: the service owns its tables (PointNames, LoadedLots, PointMap,
// ConnectionTable, ChosenLots, ChosenPoints, History); the five lists are the
// group's (the service keeps pointers to them from SelectAndLoad or Attach);
// the base, the colour manager, the colour indexes, the group and the filters
// are not owned and must outlive the service.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/loading/loadgroup.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/containers/bitarray.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/clip.h"
#include "foundation/text/datetime.h"
#include "foundation/threads/cancel.h"

// Codes of TDataBaseService::ErrorCode.
inline constexpr std::int32_t kLoadErrTableFull = 10000;  // the connection table refused an insert
inline constexpr std::int32_t kLoadErrMemory = 10001;     // no memory for a table, list or object
inline constexpr std::int32_t kLoadErrDisk = 10002;       // a read of a record block, ring or link failed
inline constexpr std::int32_t kLoadErrRing = 10007;       // a ring short, open or naming a point beyond the file
inline constexpr std::int32_t kLoadErrRecord = 10008;     // a record unreadable, outside its file or archived

// Modes of the service.
inline constexpr std::int32_t kModeLotChoice = 0;
inline constexpr std::int32_t kModePointChoice = 2;
inline constexpr std::int32_t kModeLayer = 4;

// SelectAndLoad's kinds of work (How) and the argument each takes.
inline constexpr int kHowWindow = 0;          // none
inline constexpr int kHowRegion = 1;          // TLoadExtent
inline constexpr int kHowRemoveAll = 2;       // none
inline constexpr int kHowLoadAll = 3;         // none
inline constexpr int kHowControlNetwork = 4;  // TLoadExtent
inline constexpr int kHowName = 5;            // TLoadName
inline constexpr int kHowList = 6;            // const TStrList*

struct TLoadExtent {
  double MinX = 0;
  double MaxX = 0;
  double MinY = 0;
  double MaxY = 0;
};

struct TLoadName {
  bool IsLot = true;
  bool Neighbours = false;
  std::string Name;
};

using TLoadArg = std::variant<std::monostate, TLoadExtent, TLoadName, const TStrList*>;

// Texts the service puts into History and shows.
inline constexpr char kHistoryRegion[] = "Okno";
inline constexpr char kHistoryControl[] = "Osnowa";
inline constexpr char kHistoryList[] = "Lista";
inline constexpr char kCancelLoadingLots[] = "Ładowanie działek";
inline constexpr char kCancelLoadingLayer[] = "Ładowanie warstwy";

class TDataBaseService {
public:
  // ErrorCode := the base's error word; History empty; PointNames made;
  // ArchiveDate zero; ShowMessages on; no tables yet; mode layer mode.
  // ColorIndexes: the group's four indexes, [0] connections, [1] points,
  // [2] point numbers, [3] parcel numbers.
  TDataBaseService(TDataBase& DataBase, TColorMng& ColorManager, std::uint8_t* ColorIndexes,
                   TLoadGroupI& Group);
  ~TDataBaseService();
  TDataBaseService(const TDataBaseService&) = delete;
  TDataBaseService& operator=(const TDataBaseService&) = delete;

  // Gives the service the group's five lists and the mode, as SelectAndLoad
  // does first (for callers that use the loaders directly).
  void Attach(TObjList& Lots, TObjList& Points, TObjList& Connections, TIntList& LotRecords,
              TIntList& PointRecords, std::int32_t Mode);

  // --- Recursive loaders and connections (dataservice.cpp) -----------------
  void LoadLot(std::int32_t RecNo, std::int32_t Depth);
  void LoadPoint(std::int32_t RecNo, std::int32_t Depth);
  // PointA, PointB: positions in Points; Lot a position in Lots or -1.
  void AddConnection(std::int32_t PointA, std::int32_t PointB, std::int32_t Lot);
  // The visible, not deleted connection between point positions A and B
  // (either order) and its slot, or null.
  TMConnection* FindConnection(std::int32_t A, std::int32_t B, std::int32_t& Slot);

  // --- Tables and modes (dataservice.cpp) -----------------------------------
  void CheckBaseChanged();
  // Under the caller's read transaction on the data files.
  void RefreshCounts();
  void BuildLoadedPointNames();
  void PrepareTables();
  void ResetChoice();
  void ClearLoaded();
  void SetVisual(bool On);
  void CollectLoadedLots();
  void CollectLoadedPoints();
  // After a point record was modified (Old before, New after, both written):
  // the loaded point follows. False only when a name lock failed; Changed
  // tells whether a loaded point was touched; LockList (may be null)
  // receives the numbers other clients hold.
  bool UpdateLoadedPoint(const TPointRecord& Old, const TPointRecord& New, bool& Changed,
                         TObjList* LockList);
  // After a positive load error: clears everything loaded, except while
  // the group's parcels are edited (the editor's states refer to the
  // lists), when what is loaded stays. True when it cleared.
  bool DropAfterLoadError();

  // --- Counts ------------------------------------------------------------------
  std::int32_t LotCount() const;
  std::int32_t PointCount() const;
  std::int32_t LotRecordCount() const;
  std::int32_t PointRecordCount() const;
  std::int32_t ChosenLotCount() const;
  std::int32_t ChosenPointCount() const;

  // --- Name expressions (namewalk.cpp) ----------------------------------------
  // Cancel may be freed (and set to null) before a message is shown.
  bool ParseName(const std::string& Name, bool IsLot, std::unique_ptr<TCancel>& Cancel,
                 bool Neighbours);
  bool ParseLotRange(const std::string& Low, const std::string& High,
                     std::unique_ptr<TCancel>& Cancel, std::int32_t Step, bool Neighbours);
  bool ParsePointRange(const std::string& Low, const std::string& High,
                       std::unique_ptr<TCancel>& Cancel, std::int32_t Step, bool Neighbours);
  bool ParseWildcard(const std::string& Name, bool IsLot, std::unique_ptr<TCancel>& Cancel,
                     bool Neighbours);

  // --- Bulk loading and the dispatcher (bulkload.cpp) ---------------------------
  // The result is defined for How 0 (the window's modal result) and 5 (0
  // when the name was understood, 1 when not); the others read ErrorCode.
  int SelectAndLoad(TObjList& Lots, TObjList& Points, TObjList& Connections, TIntList& LotRecords,
                    TIntList& PointRecords, std::int32_t Mode, bool& AnalysisOn, const TLoadArg& Arg,
                    int How, std::unique_ptr<TCancel>& Cancel);
  // The whole base: every record taken, the record filters not asked (the
  // layer tree's load of a group means the whole base too).
  void LoadAll(std::unique_ptr<TCancel>& Cancel);
  void LoadInRegion(const TClip& Clip, bool Neighbours, TCancel* Cancel);
  void LoadControlNetwork(const TLoadExtent& Extent, TCancel* Cancel);
  void LoadList(const TStrList& Texts);
  // Keys are formatted keys; an empty High has no upper bound. The caller
  // holds the transaction.
  void LoadLotsInKeyRange(const std::string& Low, const std::string& High, TCancel* Cancel,
                          std::int32_t Depth);
  void LoadPointsInKeyRange(const std::string& Low, const std::string& High, TCancel* Cancel,
                            std::int32_t Depth);
  bool IsValidAtDate(TPackedDateTime From, TPackedDateTime To) const;

  // --- State ----------------------------------------------------------------------
  TStrSOList PointNames{2000};  // of TPName, sorted; built after BaseChanged
  std::int32_t LoadedLotsLength = 0;
  std::int32_t PointMapLength = 0;
  std::int32_t LotChoiceLength = 0;
  std::int32_t PointChoiceLength = 0;
  std::int32_t Mode = kModeLayer;
  std::int32_t SavedMode = kModeLayer;
  std::int32_t ErrorCode = 0;
  TDataBase& DataBase;
  TObjList* Lots = nullptr;         // of TMLot
  TObjList* Points = nullptr;       // of TMPointG
  TObjList* Connections = nullptr;  // of TMConnection
  TIntList* LotRecords = nullptr;
  TIntList* PointRecords = nullptr;
  std::unique_ptr<TBit> LoadedLots;
  std::unique_ptr<TInt> PointMap;
  std::unique_ptr<THashTable> ConnectionTable;
  TStrList History;
  std::unique_ptr<TBit> ChosenLots;
  std::unique_ptr<TBit> ChosenPoints;
  TPackedDateTime ArchiveDate = 0;
  bool BaseChanged = false;
  bool ChoiceStale = false;
  bool VisualUsed = false;
  bool ShowMessages = true;
  std::string LastMessage;
  TColorMng& ColorManager;
  std::uint8_t* ColorIndexes;
  TLoadGroupI& Group;
  TRecordFilterI* PointFilter = nullptr;
  TRecordFilterI* LotFilter = nullptr;

private:
  // --- Changes of the loaded model: the only places items are added to,
  // replaced in or removed from the five lists. ---------------------------------
  std::int32_t AddLoadedLot(std::unique_ptr<TMLot> Lot);
  // Appends Point and maps its record; WithRecord: its record number goes
  // to PointRecords too.
  std::int32_t AddLoadedPoint(std::unique_ptr<TMPointG> Point, bool WithRecord);
  // Puts Point at position Index of Points, freeing the one there.
  void PutLoadedPoint(std::int32_t Index, std::unique_ptr<TMPointG> Point);
  std::int32_t AddLoadedConnection(std::unique_ptr<TMConnection> Connection);
  // A record taken into the current choice: its bit (inside the choice
  // table, the caller checks) and its number in the records list.
  void ChooseLot(std::int32_t RecNo);
  void ChoosePoint(std::int32_t RecNo);
  // The choice of the current choice mode made of what the map holds: the
  // records list collected, the choice table a copy of the loaded ones.
  void ChooseLoaded();
  // Frees both choice tables.
  void EndChoice();
  void EmptyLoadedLists();
  void MakeTables();
  // The group's model lock taken exclusively (an empty lock without one).
  std::unique_lock<TModelLock> LockModel();

  // --- Steps the loaders share (dataservice.cpp) ------------------------------
  // The points of a parcel's ring, loaded to Depth, and in layer mode its
  // segments as connections of the parcel at Position (-1: none). A ring
  // that is not closed or names a point outside Punkty.dat is 10007 with
  // the parcel's Number in LastMessage.
  void LoadRing(const std::string& Number, std::span<const std::uint32_t> Ring,
                std::int32_t Position, std::int32_t Depth);
  // LoadLot(each parcel Point links to, Depth): the inline links or the
  // chain in PunktDz.dat (a short chain: 10002 after the links read).
  void LoadLinkedLots(const TPointRecord& Point, std::int32_t Depth);
  // The position in Points of the loaded point of record RecNo, or -1.
  std::int32_t LoadedPointAt(std::uint32_t RecNo) const;

  // The records of a ring's points not loaded yet, read in layer mode as one
  // list (one lock question for all of them) before the ring is walked. The
  // next LoadPoint takes its record from here when it is one of them and
  // hides the list from the loads it starts itself.
  struct TRingPoints {
    std::vector<std::int32_t> RecNos;
    std::vector<TPointRecord> Records;
  };
  void ReadRingPoints(std::span<const std::uint32_t> Ring, TRingPoints& Read);
  const TRingPoints* RingPoints_ = nullptr;
};
