// The loading service: the recursive loaders of parcels and points, the
// connection table, the tables of loaded and chosen records, the choice
// modes, the counts, and the follow-up of a modified point record.
#include "cadbase/loading/dataservice.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "cadbase/files/numbers.h"
#include "cadbase/loading/loadsteps.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/errors.h"
#include "foundation/storage/recordfile.h"
#include "foundation/threads/cancel.h"

namespace {

// Connection states the loader tests or sets (the editing code gives them
// their meaning).
constexpr std::uint8_t kLoadConnDeleted = 10;
constexpr std::uint8_t kLoadConnHiddenA = 6;
constexpr std::uint8_t kLoadConnHiddenB = 7;
constexpr std::uint8_t kLoadConnReusedA = 4;
constexpr std::uint8_t kLoadConnReusedB = 5;
constexpr std::uint8_t kLoadConnHiddenTwin = 9;

// Room the connection table keeps beyond the set or computed length.
constexpr std::int64_t kConnectionTableReserve = 100;

// Record count of a file without its header record, never negative.
std::int32_t ServiceDataRecords(const TDataFile& File) {
  const std::int32_t len = FileLen(File);
  return len > 1 ? len - 1 : 0;
}

bool ServiceReadRecord(TDataFile& File, std::int32_t RecNo, TLotRecord& Record) {
  return ReadLotRecord(File, RecNo, Record);
}
bool ServiceReadRecord(TDataFile& File, std::int32_t RecNo, TPointRecord& Record) {
  return ReadPointRecord(File, RecNo, Record);
}

// Reads record RecNo of File for a loader: a record that cannot be read, or
// that is archived while the current state is loaded, is 10008.
template <typename TRecord>
bool ServiceTakeRecord(TDataFile& File, std::int32_t RecNo, TPackedDateTime ArchiveDate,
                       TRecord& Record, std::int32_t& ErrorCode) {
  if (!ServiceReadRecord(File, RecNo, Record) ||
      (ArchiveDate == 0 && Record.Archive != RecordActive)) {
    ErrorCode = kLoadErrRecord;
    return false;
  }
  return true;
}

// Whether a loaded parcel counts as a parcel of the base when the layer's
// choice is turned into record numbers.
bool LotCountsAsChosen(std::uint8_t State) { return State == 0 || State == 1 || State == 3; }

// The capacity of the connection table: the set length when there is one,
// else the point record count and half of it, plus the reserve; kept within
// what the table can be made for.
std::int32_t ConnectionTableCapacity(std::int32_t SetLength, std::int32_t PointRecords) {
  std::int64_t capacity = SetLength > 0 ? std::int64_t{SetLength}
                                        : std::int64_t{PointRecords} + std::int64_t{PointRecords} * 50 / 100;
  if (capacity < 0) capacity = 0;
  capacity += kConnectionTableReserve;
  // THashTable refuses a size beyond 32 bits (EOutOfMemory, reported as
  // such); a capacity beyond 32 bits is cut to the largest one.
  return static_cast<std::int32_t>(std::min<std::int64_t>(capacity, std::numeric_limits<std::int32_t>::max()));
}

// The connection a table slot value names, or null when it names none in
// the list (a damaged slot is taken as no entry).
TMConnection* TableSlotConnection(const TObjList& Connections, std::int32_t Index) {
  if (Index < 0 || Index >= Connections.Count()) return nullptr;
  return Connections.ItemAs<TMConnection>(Index);
}

bool SameConnectionPair(const TMConnection& C, std::int32_t A, std::int32_t B) {
  return C.PointLo == A && C.PointHi == B;
}

}  // namespace

// --- Steps shared by the loading files ---------------------------------------------

bool LoadRecordInFile(const TDataFile& File, std::int64_t RecNo) {
  return RecNo >= 1 && RecNo < FileLen(File);
}

bool LoadNumberKey(const TDataBase& Base, bool IsLot, std::string_view Text, std::string& Key) {
  return IsLot ? FormatNumberField(Text, Base.LotFormat, Key)
               : FormatNumberFieldEx(Text, Base.PointFormat, Key);
}

bool LoadIndexFailed(std::int32_t& ErrorCode) {
  if (DBErrorCode == DBErrNone) return false;
  if (ErrorCode <= 0) ErrorCode = kLoadErrRecord;
  return true;
}

TLoadReadScope::TLoadReadScope(TDataBase& Base, bool Indexes) : base_(Base), indexes_(Indexes) {
  if (indexes_) {
    base_.LockFiles(false);
  } else {
    base_.LockDataFiles(false);
  }
}

bool TLoadReadScope::End() {
  if (!open_) return true;
  open_ = false;
  return indexes_ ? base_.UnlockFiles(false) : base_.UnlockDataFiles(false);
}

bool TLoadCancelPoll::Canceled() {
  if (cancel_ == nullptr) return false;
  if (cancel_->Canceled()) return true;
  if (count_++ % kStride != 0) return false;
  try {
    cancel_->CheckCanceled();
  } catch (const ECanceled&) {
    return true;
  }
  return false;
}

// --- Creation ---------------------------------------------------------------------

TDataBaseService::TDataBaseService(TDataBase& DataBase, TColorMng& ColorManager,
                                   std::uint8_t* ColorIndexes, TLoadGroupI& Group)
    : ErrorCode(DataBase.Error),
      DataBase(DataBase),
      ColorManager(ColorManager),
      ColorIndexes(ColorIndexes),
      Group(Group) {}

// The tables are owned through unique pointers; the group's lists are not.
TDataBaseService::~TDataBaseService() = default;

void TDataBaseService::Attach(TObjList& Lots, TObjList& Points, TObjList& Connections,
                              TIntList& LotRecords, TIntList& PointRecords, std::int32_t Mode) {
  this->Lots = &Lots;
  this->Points = &Points;
  this->Connections = &Connections;
  this->LotRecords = &LotRecords;
  this->PointRecords = &PointRecords;
  this->Mode = Mode;
}

// --- Changes of the loaded model ---------------------------------------------------

std::int32_t TDataBaseService::AddLoadedLot(std::unique_ptr<TMLot> Lot) {
  const std::int32_t recNo = Lot->RecNo;
  // The record number first and taken back when the parcel cannot be
  // added, so that a failure leaves the lists and the bit in step.
  LotRecords->Add(recNo);
  std::int32_t position = 0;
  try {
    auto lock = LockModel();
    position = Lots->Add(std::move(Lot));
  } catch (...) {
    LotRecords->Delete(LotRecords->Count() - 1);
    throw;
  }
  if (LoadedLots && recNo >= 0 && recNo < LoadedLots->BitCount()) LoadedLots->Put(recNo, 1);
  return position;
}

std::int32_t TDataBaseService::AddLoadedPoint(std::unique_ptr<TMPointG> Point, bool WithRecord) {
  const std::int32_t recNo = Point->RecNo;
  // The record number first and taken back when the point cannot be added.
  if (WithRecord) PointRecords->Add(recNo);
  std::int32_t position = 0;
  try {
    auto lock = LockModel();
    position = Points->Add(std::move(Point));
  } catch (...) {
    if (WithRecord) PointRecords->Delete(PointRecords->Count() - 1);
    throw;
  }
  if (PointMap && recNo >= 0 && recNo < PointMap->Count()) PointMap->Put(recNo, position);
  return position;
}

void TDataBaseService::PutLoadedPoint(std::int32_t Index, std::unique_ptr<TMPointG> Point) {
  auto lock = LockModel();
  auto* old = Points->ItemAs<TMPointG>(Index);
  const std::int32_t recNo = Point->RecNo;
  Points->Put(Index, Point.release());
  if (PointMap) {
    if (old != nullptr && old->RecNo >= 0 && old->RecNo < PointMap->Count() &&
        PointMap->Get(old->RecNo) == Index)
      PointMap->Put(old->RecNo, -1);
    if (recNo >= 0 && recNo < PointMap->Count()) PointMap->Put(recNo, Index);
  }
  delete old;
}

std::int32_t TDataBaseService::AddLoadedConnection(std::unique_ptr<TMConnection> Connection) {
  const std::int32_t slot = ConnectionTable->Current;
  if (ConnectionTable->Count >= ConnectionTable->Capacity) {
    ErrorCode = kLoadErrTableFull;
    return -1;
  }
  std::int32_t position = 0;
  {
    auto lock = LockModel();
    position = Connections->Add(std::move(Connection));
  }
  ConnectionTable->Store(slot, position);
  return position;
}

void TDataBaseService::ChooseLot(std::int32_t RecNo) {
  // The number first: a failure leaves no bit without its number.
  LotRecords->Add(RecNo);
  ChosenLots->Put(RecNo, 1);
}

void TDataBaseService::ChoosePoint(std::int32_t RecNo) {
  PointRecords->Add(RecNo);
  ChosenPoints->Put(RecNo, 1);
}

void TDataBaseService::ChooseLoaded() {
  if (Mode == kModeLotChoice) {
    CollectLoadedLots();
    ChosenLots = LoadedLots ? std::make_unique<TBit>(*LoadedLots)
                            : std::make_unique<TBit>(FileLen(DataBase.Lots));
    LotChoiceLength = ChosenLots->BitCount();
    ChoiceStale = BaseChanged;
  } else if (Mode == kModePointChoice) {
    CollectLoadedPoints();
    ChosenPoints = PointMap ? std::make_unique<TBit>(TBit::CreateFromInt(*PointMap))
                            : std::make_unique<TBit>(FileLen(DataBase.Points));
    PointChoiceLength = ChosenPoints->BitCount();
    ChoiceStale = BaseChanged;
  }
}

void TDataBaseService::EndChoice() {
  ChosenPoints.reset();
  ChosenLots.reset();
}

std::unique_lock<TModelLock> TDataBaseService::LockModel() {
  TModelLock* lock = Group.ModelLock();
  return lock != nullptr ? std::unique_lock<TModelLock>(*lock) : std::unique_lock<TModelLock>();
}

void TDataBaseService::EmptyLoadedLists() {
  {
    auto lock = LockModel();
    if (Points) Points->Clear();
    if (Lots) Lots->Clear();
    if (Connections) Connections->Clear();
  }
  if (LotRecords) LotRecords->Clear();
  if (PointRecords) PointRecords->Clear();
  // The names point into the loaded points.
  PointNames.Clear();
}

void TDataBaseService::MakeTables() {
  const std::int32_t lots = FileLen(DataBase.Lots);
  const std::int32_t points = FileLen(DataBase.Points);
  // Made whole before any is replaced, so that no memory leaves the old set.
  auto loaded = std::make_unique<TBit>(lots);
  auto map = std::make_unique<TInt>(points);
  map->Fill(0xFF);
  auto table = std::make_unique<THashTable>(ConnectionTableCapacity(Group.HashTableLength(), points));
  LoadedLots = std::move(loaded);
  PointMap = std::move(map);
  ConnectionTable = std::move(table);
  LoadedLotsLength = lots;
  PointMapLength = points;
}

// --- Recursive loaders ---------------------------------------------------------------

void TDataBaseService::LoadLot(std::int32_t RecNo, std::int32_t Depth) {
  if (ErrorCode > 0) return;
  const bool layer = Mode == kModeLayer;
  const bool lotChoice = Mode == kModeLotChoice;
  if (layer ? BaseChanged : ChoiceStale) return;
  const std::int32_t d = Depth - 1;
  if (d < 0) return;
  if (!Lots || !LotRecords) return;
  // A link read from a file is checked before it indexes a bit set.
  if (!LoadRecordInFile(DataBase.Lots, RecNo)) {
    ErrorCode = kLoadErrRecord;
    return;
  }
  try {
    if (layer && (!LoadedLots || !PointMap || !ConnectionTable)) PrepareTables();
    if (lotChoice && !ChosenLots) {
      ChosenLots = std::make_unique<TBit>(FileLen(DataBase.Lots));
      LotChoiceLength = FileLen(DataBase.Lots);
    }
    if (ErrorCode > 0) return;
    TBit* bits = layer ? LoadedLots.get() : (lotChoice ? ChosenLots.get() : nullptr);
    if (bits != nullptr && RecNo >= bits->BitCount()) {
      // The file grew since the table was made: the base changed.
      if (layer) {
        CheckBaseChanged();
      } else {
        ChoiceStale = true;
      }
      return;
    }
    const bool isNew = bits != nullptr && bits->Get(RecNo) == 0;

    TLotRecord record;
    bool haveRecord = false;
    std::int32_t position = -1;
    if (isNew) {
      if (layer || d > 0 || LotFilter != nullptr) {
        haveRecord = ServiceTakeRecord(DataBase.Lots, RecNo, ArchiveDate, record, ErrorCode);
        if (!haveRecord) return;
        if (LotFilter != nullptr && !LotFilter->PassFilter(Group.LotTaggedText(record, RecNo))) return;
      }
      if (layer) {
        position = AddLoadedLot(std::make_unique<TMLot>(record, RecNo, ColorIndexes[3]));
      } else {
        ChooseLot(RecNo);
      }
    } else {
      if (d <= 0) return;
      haveRecord = ServiceTakeRecord(DataBase.Lots, RecNo, ArchiveDate, record, ErrorCode);
      if (!haveRecord) return;
    }
    if (lotChoice && d == 0) return;
    if (!haveRecord) return;

    // The ring: it must lie in Polaczen.dat.
    std::vector<std::uint32_t> ring;
    if (ReadRing(DataBase.RingFile, record.RingOffset, record.RingCount, ring) == TRingResult::Unreadable) {
      ErrorCode = kLoadErrRing;
      LastMessage = record.Number;
      return;
    }
    LoadRing(record.Number, ring, position, d);
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::LoadPoint(std::int32_t RecNo, std::int32_t Depth) {
  if (ErrorCode > 0) return;
  const bool layer = Mode == kModeLayer;
  const bool pointChoice = Mode == kModePointChoice;
  if (!layer && ChoiceStale) return;
  if (!Points || !PointRecords) return;
  if (!LoadRecordInFile(DataBase.Points, RecNo)) {
    ErrorCode = kLoadErrRecord;
    return;
  }
  const std::int32_t d = Depth;
  // The ring's points read ahead are this call's alone.
  const TRingPoints* ringPoints = RingPoints_;
  RingPoints_ = nullptr;
  try {
    if (layer && (!LoadedLots || !PointMap || !ConnectionTable)) PrepareTables();
    if (pointChoice && !ChosenPoints) {
      ChosenPoints = std::make_unique<TBit>(FileLen(DataBase.Points));
      PointChoiceLength = FileLen(DataBase.Points);
    }
    if (ErrorCode > 0) return;
    if (layer && RecNo >= PointMap->Count()) {
      // The file grew since the map was made: the map follows the base.
      CheckBaseChanged();
      if (ErrorCode > 0 || RecNo >= PointMap->Count()) {
        if (ErrorCode <= 0) ErrorCode = kLoadErrRecord;
        return;
      }
    }
    if (pointChoice && RecNo >= ChosenPoints->BitCount()) {
      ChoiceStale = true;
      return;
    }
    bool isNew = false;
    if (layer) isNew = PointMap->Get(RecNo) == -1;
    if (pointChoice) isNew = ChosenPoints->Get(RecNo) == 0;

    TPointRecord record;
    bool haveRecord = false;
    if (isNew) {
      if (layer || d > 0 || PointFilter != nullptr) {
        const auto ahead = ringPoints != nullptr
                               ? std::find(ringPoints->RecNos.begin(), ringPoints->RecNos.end(), RecNo)
                               : std::vector<std::int32_t>::const_iterator{};
        if (ringPoints != nullptr && ahead != ringPoints->RecNos.end()) {
          record = ringPoints->Records[static_cast<std::size_t>(ahead - ringPoints->RecNos.begin())];
          haveRecord = ArchiveDate != 0 || record.Archive == RecordActive;
          if (!haveRecord) ErrorCode = kLoadErrRecord;
        } else {
          haveRecord = ServiceTakeRecord(DataBase.Points, RecNo, ArchiveDate, record, ErrorCode);
        }
        if (!haveRecord) return;
        // A boundary point of a parcel is not filtered in layer mode.
        if (PointFilter != nullptr && (record.LinkCount == 0 || pointChoice) &&
            !PointFilter->PassFilter(Group.PointTaggedText(record, RecNo)))
          return;
      }
      if (layer && BaseChanged) {
        // After another workstation changed the base only isolated points
        // are added; a point loaded under the same number is replaced by
        // this, its newest record.
        if (record.LinkCount != 0) return;
        std::int32_t at = 0;
        TPName* name = nullptr;
        if (PointNames.Find(record.Number, at)) name = static_cast<TPName*>(PointNames.Items(at));
        if (name != nullptr && name->Index >= 0 && name->Index < Points->Count()) {
          auto point = std::make_unique<TMPointG>(record, RecNo, 0, 0);
          const auto* old = Points->ItemAs<TMPointG>(name->Index);
          point->PointColour = old->PointColour;
          point->NumberColour = old->NumberColour;
          PutLoadedPoint(name->Index, std::move(point));
        } else {
          // The name first (the point goes to the end of the list), taken
          // back when the point cannot be added.
          auto point = std::make_unique<TMPointG>(record, RecNo, ColorIndexes[1], ColorIndexes[2]);
          PointNames.Insert(at, new TPName(record.Number, Points->Count()));
          try {
            AddLoadedPoint(std::move(point), false);
          } catch (...) {
            PointNames.Delete(at);
            throw;
          }
        }
      } else if (layer) {
        AddLoadedPoint(std::make_unique<TMPointG>(record, RecNo, ColorIndexes[1], ColorIndexes[2]), true);
      } else if (pointChoice) {
        ChoosePoint(RecNo);
      }
    } else {
      if (d <= 0) return;
      haveRecord = ServiceTakeRecord(DataBase.Points, RecNo, ArchiveDate, record, ErrorCode);
      if (!haveRecord) return;
    }
    if (d == 0 || !haveRecord) return;
    LoadLinkedLots(record, d);
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

// --- Steps the loaders share -----------------------------------------------------------

void TDataBaseService::LoadRing(const std::string& Number, std::span<const std::uint32_t> Ring,
                                std::int32_t Position, std::int32_t Depth) {
  const auto ringFailed = [&] {
    ErrorCode = kLoadErrRing;
    LastMessage = Number;
  };
  const std::size_t n = Ring.size();
  if (n > 0 && Ring.front() != Ring.back()) return ringFailed();
  const bool connect = Mode == kModeLayer && Position != -1;
  TRingPoints read;
  ReadRingPoints(Ring, read);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // Checked before it indexes the map; the last entry is the first.
    if (!LoadRecordInFile(DataBase.Points, Ring[i])) return ringFailed();
    RingPoints_ = &read;
    LoadPoint(static_cast<std::int32_t>(Ring[i]), Depth);
    RingPoints_ = nullptr;
    if (ErrorCode > 0) return;
    if (connect && i > 0) AddConnection(LoadedPointAt(Ring[i - 1]), LoadedPointAt(Ring[i]), Position);
  }
  // The closing segment.
  if (connect && n >= 2) AddConnection(LoadedPointAt(Ring[n - 2]), LoadedPointAt(Ring[n - 1]), Position);
}

void TDataBaseService::ReadRingPoints(std::span<const std::uint32_t> Ring, TRingPoints& Read) {
  if (Mode != kModeLayer || !PointMap || Ring.size() < 2) return;
  for (std::size_t i = 0; i + 1 < Ring.size(); ++i) {
    const std::uint32_t entry = Ring[i];
    // Entries outside the file or the map are left to the walk, which
    // reports or follows them one by one.
    if (!LoadRecordInFile(DataBase.Points, entry) || LoadedPointAt(entry) != -1) continue;
    const auto recNo = static_cast<std::int32_t>(entry);
    if (std::find(Read.RecNos.begin(), Read.RecNos.end(), recNo) == Read.RecNos.end()) Read.RecNos.push_back(recNo);
  }
  // A list that cannot be read whole is dropped: the walk then reads each
  // record alone and meets the failure where it lies.
  if (Read.RecNos.size() < 2 || !ReadPointRecords(DataBase.Points, Read.RecNos, Read.Records)) {
    Read.RecNos.clear();
    Read.Records.clear();
  }
}

void TDataBaseService::LoadLinkedLots(const TPointRecord& Point, std::int32_t Depth) {
  std::vector<std::uint32_t> lots;
  const bool whole = ReadPointLinks(Point, DataBase.LinkFile, lots);
  for (const std::uint32_t lot : lots) {
    if (ErrorCode > 0) return;
    // A number beyond the 32-bit range is outside the file as well.
    LoadLot(static_cast<std::int32_t>(std::min<std::uint32_t>(lot, std::numeric_limits<std::int32_t>::max())),
            Depth);
  }
  if (!whole && ErrorCode <= 0) ErrorCode = kLoadErrDisk;
}

std::int32_t TDataBaseService::LoadedPointAt(std::uint32_t RecNo) const {
  if (!PointMap || RecNo >= static_cast<std::uint32_t>(PointMap->Count())) return -1;
  return PointMap->Get(static_cast<std::int32_t>(RecNo));
}

// --- Connections --------------------------------------------------------------------

void TDataBaseService::AddConnection(std::int32_t PointA, std::int32_t PointB, std::int32_t Lot) {
  if (ErrorCode > 0) return;
  if (!ConnectionTable || !Connections || PointA < 0 || PointB < 0) return;
  const std::int32_t a = std::min(PointA, PointB);
  const std::int32_t b = std::max(PointA, PointB);
  THashTable& table = *ConnectionTable;
  try {
    std::int32_t slot = table.Hash(a, b);
    // The table always keeps an empty slot; the bound only guards a damaged one.
    for (std::int32_t probes = 0; probes <= table.Size; ++probes, slot = table.NextProbe()) {
      const std::int32_t value = table.Slots.Get(slot);
      if (value == THashTable::kEmptySlot) {
        AddLoadedConnection(std::make_unique<TMConnection>(a, b, Lot, ColorIndexes[0]));
        return;
      }
      if (value >= 0) {
        TMConnection* c = TableSlotConnection(*Connections, value);
        if (c != nullptr && SameConnectionPair(*c, a, b) && c->State() != kLoadConnDeleted) {
          auto lock = LockModel();
          c->AddLot(Lot);
          return;
        }
        continue;
      }
      const std::int32_t index = THashTable::HiddenIndex(value);
      TMConnection* c = TableSlotConnection(*Connections, index);
      if (c == nullptr || !SameConnectionPair(*c, a, b) || Lot == TMConnection::kNoLot ||
          (c->State() != kLoadConnHiddenA && c->State() != kLoadConnHiddenB))
        continue;
      // A hidden connection is used again; the visible twin that stood for
      // it is hidden in its place.
      const std::uint8_t hidden = c->State();
      auto lock = LockModel();
      c->AddLot(Lot);
      c->SetState(hidden == kLoadConnHiddenA ? kLoadConnReusedA : kLoadConnReusedB);
      table.Slots.Put(slot, index);
      for (std::int32_t more = 0; more <= table.Size; ++more) {
        slot = table.NextProbe();
        const std::int32_t next = table.Slots.Get(slot);
        if (next == THashTable::kEmptySlot) return;
        if (next < 0) continue;
        TMConnection* twin = TableSlotConnection(*Connections, next);
        if (twin != nullptr && SameConnectionPair(*twin, a, b)) {
          twin->SetState(kLoadConnHiddenTwin);
          table.Slots.Put(slot, THashTable::HiddenSlot(next));
          return;
        }
      }
      return;
    }
    ErrorCode = kLoadErrTableFull;
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

TMConnection* TDataBaseService::FindConnection(std::int32_t A, std::int32_t B, std::int32_t& Slot) {
  if (!ConnectionTable || !Connections || A < 0 || B < 0) return nullptr;
  const std::int32_t a = std::min(A, B);
  const std::int32_t b = std::max(A, B);
  THashTable& table = *ConnectionTable;
  std::int32_t slot = table.Hash(a, b);
  for (std::int32_t probes = 0; probes <= table.Size; ++probes, slot = table.NextProbe()) {
    const std::int32_t value = table.Slots.Get(slot);
    if (value == THashTable::kEmptySlot) return nullptr;
    if (value < 0) continue;
    TMConnection* c = TableSlotConnection(*Connections, value);
    if (c != nullptr && SameConnectionPair(*c, a, b) && c->State() != kLoadConnDeleted) {
      Slot = slot;
      return c;
    }
  }
  return nullptr;
}

// --- Tables and modes -------------------------------------------------------------------

void TDataBaseService::CheckBaseChanged() {
  if (!PointMap) return;
  const std::int32_t lots = FileLen(DataBase.Lots);
  const std::int32_t points = FileLen(DataBase.Points);
  if (lots == LoadedLotsLength && points == PointMapLength) return;
  try {
    const std::int32_t old = PointMap->Count();
    if (points > old) {
      PointMap->SetCount(points);
      PointMap->FillFrom(old, 0xFF);
    }
    if (!BaseChanged) BuildLoadedPointNames();
    // The counts are noted only once the map and the names follow them: a
    // failure above leaves them different, so the next call tries again.
    LoadedLotsLength = lots;
    PointMapLength = points;
    BaseChanged = true;
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::RefreshCounts() {
  ErrorCode = 0;
  if (Mode == kModeLayer) {
    CheckBaseChanged();
    if (ErrorCode > 0) return;
  }
  if (Mode == kModeLotChoice) {
    const std::int32_t lots = FileLen(DataBase.Lots);
    if (lots != LotChoiceLength) {
      LotChoiceLength = lots;
      ChoiceStale = true;
    }
  } else if (Mode == kModePointChoice) {
    const std::int32_t points = FileLen(DataBase.Points);
    if (points != PointChoiceLength) {
      PointChoiceLength = points;
      ChoiceStale = true;
    }
  }
}

void TDataBaseService::BuildLoadedPointNames() {
  PointNames.Clear();
  if (!Points) return;
  for (std::int32_t i = 0; i < Points->Count(); ++i)
    PointNames.Add(new TPName(Points->ItemAs<TMPointG>(i)->Number, i));
  PointNames.Sort();
}

void TDataBaseService::PrepareTables() {
  if (LoadedLots && PointMap && ConnectionTable) return;
  try {
    MakeTables();
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::ResetChoice() {
  ErrorCode = 0;
  try {
    // The new tables are made before anything is emptied: when they cannot
    // be, what is loaded or chosen stays as it was, lists and tables in step.
    if (Mode == kModeLayer) {
      MakeTables();
      EmptyLoadedLists();
      BaseChanged = false;
      if (Group.HasTextLayer()) Group.UnloadTextLayer();
    } else if (Mode == kModePointChoice) {
      const std::int32_t points = FileLen(DataBase.Points);
      ChosenPoints = std::make_unique<TBit>(points);
      PointChoiceLength = points;
      if (PointRecords) PointRecords->Clear();
      ChoiceStale = false;
    } else if (Mode == kModeLotChoice) {
      const std::int32_t lots = FileLen(DataBase.Lots);
      ChosenLots = std::make_unique<TBit>(lots);
      LotChoiceLength = lots;
      if (LotRecords) LotRecords->Clear();
      ChoiceStale = false;
    }
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::ClearLoaded() {
  EmptyLoadedLists();
  PointMap.reset();
  LoadedLots.reset();
  ConnectionTable.reset();
  ChosenPoints.reset();
  ChosenLots.reset();
  History.Clear();
  // Nothing is loaded any more: the next tables are made at the counts of
  // their time, so an earlier change of the base no longer stands.
  BaseChanged = false;
}

void TDataBaseService::SetVisual(bool On) {
  try {
    if (On) {
      VisualUsed = true;
      SavedMode = Mode;
      Mode = kModeLayer;
      CollectLoadedLots();
      CollectLoadedPoints();
      EndChoice();
      // The map is loaded into from now on: its tables must follow the
      // base (resized and the names built when the counts moved on).
      if (!LoadedLots || !PointMap || !ConnectionTable) {
        PrepareTables();
      } else {
        CheckBaseChanged();
      }
      return;
    }
    Mode = SavedMode;
    ErrorCode = 0;
    ChooseLoaded();
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::CollectLoadedLots() {
  if (!Lots || !LotRecords) return;
  LotRecords->Clear();
  for (std::int32_t i = 0; i < Lots->Count(); ++i) {
    const auto* lot = Lots->ItemAs<TMLot>(i);
    if (LotCountsAsChosen(lot->State)) LotRecords->Add(lot->RecNo);
  }
}

void TDataBaseService::CollectLoadedPoints() {
  if (!Points || !PointRecords) return;
  PointRecords->Clear();
  for (std::int32_t i = 0; i < Points->Count(); ++i) PointRecords->Add(Points->ItemAs<TMPointG>(i)->RecNo);
}

bool TDataBaseService::UpdateLoadedPoint(const TPointRecord& Old, const TPointRecord& New, bool& Changed,
                                         TObjList* LockList) {
  Changed = false;
  if (!Points) return true;
  if (!BaseChanged) {
    // The record was rewritten in place: the loaded point takes the fields
    // a minor change writes.
    for (std::int32_t i = 0; i < Points->Count(); ++i) {
      auto* point = Points->ItemAs<TMPointG>(i);
      if (point->Number != Old.Number) continue;
      auto lock = LockModel();
      point->X = New.X;
      point->Y = New.Y;
      point->NumberX = New.NumberX;
      point->NumberY = New.NumberY;
      point->Justification = New.Justification;
      point->Archive = New.Archive;
      point->Stabilised = New.Stabilised;
      point->Feature = New.Feature;
      point->Modified = New.Modified;
      Changed = true;
      break;
    }
    return true;
  }

  std::int32_t at = 0;
  if (!PointNames.Find(Old.Number, at)) return true;
  const std::int32_t j = static_cast<TPName*>(PointNames.Items(at))->Index;
  if (j < 0 || j >= Points->Count()) return true;
  const auto* old = Points->ItemAs<TMPointG>(j);
  TPointsService service(DataBase);
  if (New.Number != Old.Number) {
    if (old->State == 1 || old->State == 2) {
      TObjList own;
      TObjList& conflicts = LockList != nullptr ? *LockList : own;
      const bool locked = service.LockPointName(New.Number, conflicts, nullptr);
      if (!locked || service.Error != 0 || conflicts.Count() > 0) return false;
      service.UnlockPointName(Old.Number);
    }
  }
  // The record the new number has now.
  std::int32_t recNo = old->RecNo;
  std::string key;
  if (FormatNumberFieldEx(New.Number, DataBase.PointFormat, key)) {
    const std::int32_t found = service.FindPoint(key);
    if (found > 0) recNo = found;
  }
  if (PointMap && recNo >= PointMap->Count()) CheckBaseChanged();
  try {
    // The point is made before the name moves, and the new name goes in
    // before the old one goes: a memory failure leaves the names and the
    // points in step.
    auto point = std::make_unique<TMPointG>(New, recNo, old->PointColour, old->NumberColour);
    point->State = old->State;
    if (New.Number != Old.Number) {
      std::int32_t to = 0;
      PointNames.Find(New.Number, to);
      PointNames.Insert(to, new TPName(New.Number, j));
      PointNames.Delete(to <= at ? at + 1 : at);
    }
    PutLoadedPoint(j, std::move(point));
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
    return true;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
    return true;
  }
  Changed = true;
  return true;
}

bool TDataBaseService::DropAfterLoadError() {
  // The parcel editor's states refer to the loaded lists: while it works,
  // what is loaded stays (loading only appends).
  if (Group.EditingLots()) return false;
  ClearLoaded();
  return true;
}

// --- Counts ----------------------------------------------------------------------------

std::int32_t TDataBaseService::LotCount() const { return UsedRecs(DataBase.Lots); }
std::int32_t TDataBaseService::PointCount() const { return UsedRecs(DataBase.Points); }
std::int32_t TDataBaseService::LotRecordCount() const { return ServiceDataRecords(DataBase.Lots); }
std::int32_t TDataBaseService::PointRecordCount() const { return ServiceDataRecords(DataBase.Points); }

std::int32_t TDataBaseService::ChosenLotCount() const {
  if (Mode == kModeLotChoice) return LotRecords ? LotRecords->Count() : 0;
  if (Mode == kModeLayer) return Lots ? Lots->Count() : 0;
  return 0;
}

std::int32_t TDataBaseService::ChosenPointCount() const {
  if (Mode == kModePointChoice) return PointRecords ? PointRecords->Count() : 0;
  if (Mode == kModeLayer) return Points ? Points->Count() : 0;
  return 0;
}

std::string TBareLoadGroup::LotTaggedText(const TLotRecord& Lot, std::int32_t) { return Lot.Number; }
std::string TBareLoadGroup::PointTaggedText(const TPointRecord& Point, std::int32_t) { return Point.Number; }
