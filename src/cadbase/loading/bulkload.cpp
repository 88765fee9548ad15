// The loading service's scans of whole record files (everything, a region,
// the control network, a list of point numbers, the key ranges read at an
// archive date) and its dispatcher SelectAndLoad.
//
// A scan reads its file kBulkScanBlock records at a time under the loader's
// one read transaction; a block that does not come back whole is read again
// record by record, so that the records before a failure are used and the
// one that cannot be read (a failed read, or in a shared file a record
// another workstation has locked) ends the scan with 10002. The cancel
// window is polled after every record taken.
#include "cadbase/loading/dataservice.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/loadsteps.h"
#include "foundation/errors.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "foundation/threads/cancel.h"
#include "platform/files/codepage.h"

namespace {

// Records read at a time by the scans.
constexpr std::int32_t kBulkScanBlock = 1000;
// Delay of a cancel window made for the text layer alone.
constexpr std::uint32_t kTextLayerCancelDelay = 2000;

// Byte offsets of the fields the scans read straight from a record image.
constexpr std::size_t kBulkPointXByte = 20;
constexpr std::size_t kBulkPointYByte = 28;
constexpr std::size_t kBulkPointArchiveByte = 62;
constexpr std::size_t kBulkPointFeatureByte = 64;
constexpr std::size_t kBulkPointArchivedByte = 99;
constexpr std::size_t kBulkPointChangedByte = 105;
constexpr std::size_t kBulkLotXByte = 26;
constexpr std::size_t kBulkLotYByte = 34;
constexpr std::size_t kBulkLotArchiveByte = 68;
constexpr std::size_t kBulkLotArchivedByte = 123;
constexpr std::size_t kBulkLotChangedByte = 129;

constexpr char kCancelBoundaryPoints[] = " (punkty graniczne)";
constexpr char kCancelConnections[] = " (połączenia)";
constexpr char kHistoryLot[] = "d ";
constexpr char kHistoryPoint[] = "p ";

enum class TBulkScan { Whole, Stopped, Failed };

// Visits records 1 .. FileLen(File) - 1 in order, read kBulkScanBlock at a
// time into Block; the rest of a block that came back short or with an
// error is read record by record, and a record that cannot be read fails
// the scan. Visit(RecNo, Bytes) answers false to stop. Inside the caller's
// hold.
template <typename TVisit>
TBulkScan BulkScanRecords(TDataFile& File, std::vector<std::uint8_t>& Block, TVisit&& Visit) {
  const std::size_t size = File.RecSize;
  if (size == 0 || Block.size() < size * kBulkScanBlock) return TBulkScan::Failed;
  const std::int32_t records = FileLen(File);
  for (std::int32_t first = 1; first < records; first += kBulkScanBlock) {
    const std::int32_t want = std::min(kBulkScanBlock, records - first);
    DBErrorCode = DBErrNone;
    const std::int32_t got = std::clamp(GetRecBlock(File, first, want, Block.data()), 0, want);
    for (std::int32_t i = 0; i < want; ++i) {
      std::uint8_t* bytes = Block.data() + static_cast<std::size_t>(i) * size;
      if (i >= got) {
        DBErrorCode = DBErrNone;
        GetRecRaw(File, first + i, bytes);
        if (DBErrorCode != DBErrNone) return TBulkScan::Failed;
      }
      if (!Visit(first + i, static_cast<const std::uint8_t*>(bytes))) return TBulkScan::Stopped;
    }
  }
  DBErrorCode = DBErrNone;
  return TBulkScan::Whole;
}

// The fields the scans read straight from record images: the place of a
// point or of a parcel's point, and whether a record is valid at the
// service's archive date.
TRealPoint BulkPointPlace(const std::uint8_t* Bytes) {
  return TRealPoint{GetF64(Bytes + kBulkPointXByte), GetF64(Bytes + kBulkPointYByte)};
}
TRealPoint BulkLotPlace(const std::uint8_t* Bytes) {
  return TRealPoint{GetF64(Bytes + kBulkLotXByte), GetF64(Bytes + kBulkLotYByte)};
}
bool BulkPointValid(const TDataBaseService& Service, const std::uint8_t* Bytes) {
  return Service.IsValidAtDate(GetU32(Bytes + kBulkPointChangedByte), GetU32(Bytes + kBulkPointArchivedByte));
}
bool BulkLotValid(const TDataBaseService& Service, const std::uint8_t* Bytes) {
  return Service.IsValidAtDate(GetU32(Bytes + kBulkLotChangedByte), GetU32(Bytes + kBulkLotArchivedByte));
}
// Whether a scan takes a point or parcel record: at the current state one
// not archived, at a date one valid then.
bool BulkPointTaken(const TDataBaseService& Service, const std::uint8_t* Bytes) {
  return Service.ArchiveDate == 0 ? Bytes[kBulkPointArchiveByte] != RecordArchived
                                  : BulkPointValid(Service, Bytes);
}
bool BulkLotTaken(const TDataBaseService& Service, const std::uint8_t* Bytes) {
  return Service.ArchiveDate == 0 ? Bytes[kBulkLotArchiveByte] != RecordArchived
                                  : BulkLotValid(Service, Bytes);
}
// Whether an archive flag is one of the two a record can have.
bool BulkArchiveFlagSound(std::uint8_t Flag) { return Flag == RecordActive || Flag == RecordArchived; }

// A block buffer for one scan of a file of RecSize-byte records.
std::vector<std::uint8_t> BulkBlock(std::uint16_t RecSize) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(kBulkScanBlock) * RecSize);
}

// Whether Key lies in Low .. High in the indexes' order (code-page bytes);
// an empty High has no upper bound.
bool BulkKeyInRange(const std::string& Key, const std::string& Low, const std::string& High) {
  return platform::CompareOrdinal(Key, Low) >= 0 &&
         (High.empty() || platform::CompareOrdinal(Key, High) <= 0);
}

// The scan of a key range: every record of Dzialki.dat (IsLot) or Punkty.dat
// valid at the service's date whose number's key lies in Low .. High is
// loaded to Depth. Archive flags are not looked at.
void BulkLoadKeyRange(TDataBaseService& Service, bool IsLot, const std::string& Low,
                      const std::string& High, TCancel* Cancel, std::int32_t Depth) {
  if (Service.ErrorCode > 0) return;
  TDataBase& base = Service.DataBase;
  TLoadCancelPoll cancel(Cancel);
  try {
    std::vector<std::uint8_t> block = BulkBlock(IsLot ? LotRecSize : PointRecSize);
    const auto visit = [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
      if (!(IsLot ? BulkLotValid(Service, Bytes) : BulkPointValid(Service, Bytes))) return true;
      std::string number;
      if (IsLot) {
        TLotRecord record;
        DecodeLotRecord(Bytes, record);
        number = std::move(record.Number);
      } else {
        TPointRecord record;
        DecodePointRecord(Bytes, record);
        number = std::move(record.Number);
      }
      std::string key;
      if (!LoadNumberKey(base, IsLot, number, key) || !BulkKeyInRange(key, Low, High)) return true;
      if (IsLot) {
        Service.LoadLot(RecNo, Depth);
      } else {
        Service.LoadPoint(RecNo, Depth);
      }
      if (Service.ErrorCode > 0) return false;
      return !cancel.Canceled();
    };
    if (BulkScanRecords(IsLot ? base.Lots : base.Points, block, visit) == TBulkScan::Failed)
      Service.ErrorCode = kLoadErrDisk;
  } catch (const std::bad_alloc&) {
    Service.ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    Service.ErrorCode = kLoadErrMemory;
  }
}

// Polaczen.dat whole as its u32 entries; false when it could not be read
// whole.
bool BulkReadRingFile(platform::File& RingFile, std::int64_t Size, std::vector<std::uint32_t>& Entries) {
  Entries.resize(static_cast<std::size_t>(Size / RingEntrySize));
  const std::size_t bytes = Entries.size() * RingEntrySize;
  if (bytes > 0 && RingFile.ReadAt(0, Entries.data(), bytes) != static_cast<std::int64_t>(bytes))
    return false;
  if constexpr (std::endian::native == std::endian::big) {
    for (std::uint32_t& e : Entries) e = GetU32(reinterpret_cast<const std::uint8_t*>(&e));
  }
  return true;
}

// Runs the group's text-layer load with Cancel, or with a cancel window
// made here for it; the window's text is the layer's name.
template <typename TLoad>
void BulkLoadTextLayer(TLoadGroupI& Group, TCancel* Cancel, TLoad&& Load) {
  std::unique_ptr<TCancel> own;
  if (Cancel == nullptr) {
    own = std::make_unique<TCancel>(kTextLayerCancelDelay, kCancelLoadingLayer);
    Cancel = own.get();
  }
  Cancel->SetMessage(Group.TextLayerName());
  Load(Cancel);
}

}  // namespace

// --- The dispatcher -------------------------------------------------------------------

int TDataBaseService::SelectAndLoad(TObjList& Lots, TObjList& Points, TObjList& Connections,
                                    TIntList& LotRecords, TIntList& PointRecords, std::int32_t Mode,
                                    bool& AnalysisOn, const TLoadArg& Arg, int How,
                                    std::unique_ptr<TCancel>& Cancel) {
  Attach(Lots, Points, Connections, LotRecords, PointRecords, Mode);
  ErrorCode = 0;
  // The choice tables live only for this call, whatever way it ends.
  struct TChoiceEnd {
    TDataBaseService& Service;
    ~TChoiceEnd() { Service.EndChoice(); }
  } choiceEnd{*this};
  // How 5 answers 1 until a name was understood.
  int result = How == kHowName ? 1 : 0;

  try {
    PrepareTables();
    // A choice starts with what the map holds chosen.
    if (ErrorCode == 0) ChooseLoaded();
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
  if (ErrorCode != 0) return result;

  {
    TLoadReadScope read(DataBase, false);
    RefreshCounts();
    if (!read.End() && ErrorCode <= 0) ErrorCode = kLoadErrDisk;
  }
  if (ErrorCode > 0) return result;

  try {
    switch (How) {
      case kHowWindow:
      case kHowRemoveAll:
      case kHowLoadAll: {
        if (!std::holds_alternative<std::monostate>(Arg)) break;
        const int answer = Group.RunSelectionWindow(*this, How, AnalysisOn, Cancel.get());
        if (How == kHowWindow) result = answer;
        break;
      }
      case kHowRegion:
        if (const auto* extent = std::get_if<TLoadExtent>(&Arg)) {
          const TRectClip clip(extent->MinX, extent->MinY, extent->MaxX, extent->MaxY);
          LoadInRegion(clip, false, Cancel.get());
          History.Add(kHistoryRegion);
        }
        break;
      case kHowControlNetwork:
        if (const auto* extent = std::get_if<TLoadExtent>(&Arg)) {
          LoadControlNetwork(*extent, Cancel.get());
          History.Add(kHistoryControl);
        }
        break;
      case kHowName:
        if (const auto* name = std::get_if<TLoadName>(&Arg)) {
          if (ParseName(name->Name, name->IsLot, Cancel, name->Neighbours)) {
            result = 0;
            History.Add((name->IsLot ? kHistoryLot : kHistoryPoint) + name->Name);
          }
        }
        break;
      case kHowList:
        if (const auto* list = std::get_if<const TStrList*>(&Arg); list != nullptr && *list != nullptr) {
          LoadList(**list);
          History.Add(kHistoryList);
        }
        break;
      default:
        break;
    }
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
  return result;
}

// --- Scans ------------------------------------------------------------------------------

bool TDataBaseService::IsValidAtDate(TPackedDateTime From, TPackedDateTime To) const {
  return ComparePackedDateTime(From, ArchiveDate) <= 0 &&
         (IsPackedDateTimeEmpty(To) || ComparePackedDateTime(To, ArchiveDate) > 0);
}

void TDataBaseService::LoadAll(std::unique_ptr<TCancel>& Cancel) {
  ErrorCode = 0;
  if (!Lots || !Points || !Connections || !LotRecords || !PointRecords) return;
  const bool layer = Mode == kModeLayer;
  const bool pointChoice = Mode == kModePointChoice;
  const bool lotChoice = Mode == kModeLotChoice;
  TLoadCancelPoll cancel(Cancel.get());
  bool canceled = false;
  try {
    TLoadReadScope read(DataBase, false);
    // Polaczen.dat is written only inside write transactions: its length
    // holds while this one stands.
    const std::int64_t ringBytes = DataBase.RingFile.Size();
    if (ringBytes < 0 || ringBytes % RingEntrySize != 0) {
      ErrorCode = kLoadErrDisk;
      return;
    }
    std::vector<std::uint8_t> pointBlock = BulkBlock(PointRecSize);
    std::vector<std::uint8_t> lotBlock = BulkBlock(LotRecSize);
    std::vector<std::uint32_t> ring;
    ring.reserve(static_cast<std::size_t>(ringBytes / RingEntrySize));

    ResetChoice();
    if (ErrorCode > 0) return;
    if (!BulkReadRingFile(DataBase.RingFile, ringBytes, ring)) {
      ErrorCode = kLoadErrDisk;
      return;
    }
    const std::string text = Cancel ? Cancel->Message() : std::string();
    if (Cancel) Cancel->SetMessage(text + kCancelBoundaryPoints);

    // Every point taken first, so that the rings find theirs in PointMap.
    if (layer || pointChoice) {
      const auto visit = [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
        if (!BulkArchiveFlagSound(Bytes[kBulkPointArchiveByte])) {
          ErrorCode = kLoadErrRecord;
          return false;
        }
        if (!BulkPointTaken(*this, Bytes)) return true;
        if (layer) {
          if (RecNo >= PointMap->Count()) {
            ErrorCode = kLoadErrRecord;
            return false;
          }
          TPointRecord record;
          DecodePointRecord(Bytes, record);
          AddLoadedPoint(std::make_unique<TMPointG>(record, RecNo, ColorIndexes[1], ColorIndexes[2]), true);
        } else {
          if (RecNo >= ChosenPoints->BitCount()) {
            ErrorCode = kLoadErrRecord;
            return false;
          }
          ChoosePoint(RecNo);
        }
        canceled = cancel.Canceled();
        return !canceled;
      };
      const TBulkScan scan = BulkScanRecords(DataBase.Points, pointBlock, visit);
      if (scan == TBulkScan::Failed) ErrorCode = kLoadErrDisk;
    }

    if (Cancel && !canceled) Cancel->SetMessage(text + kCancelConnections);
    if ((layer || lotChoice) && ErrorCode <= 0 && !canceled) {
      const auto visit = [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
        if (!BulkArchiveFlagSound(Bytes[kBulkLotArchiveByte])) {
          ErrorCode = kLoadErrRecord;
          return false;
        }
        if (!BulkLotTaken(*this, Bytes)) return true;
        if (lotChoice) {
          if (RecNo >= ChosenLots->BitCount()) {
            ErrorCode = kLoadErrRecord;
            return false;
          }
          ChooseLot(RecNo);
          canceled = cancel.Canceled();
          return !canceled;
        }
        if (RecNo >= LoadedLots->BitCount()) {
          ErrorCode = kLoadErrRecord;
          return false;
        }
        TLotRecord record;
        DecodeLotRecord(Bytes, record);
        const std::int32_t position = AddLoadedLot(std::make_unique<TMLot>(record, RecNo, ColorIndexes[3]));
        // The ring must lie within Polaczen.dat; LoadRing checks that it is
        // closed and names points of Punkty.dat. Its points are loaded
        // already, except those the scan did not take, which LoadPoint
        // reads now (an archived one at the current state is 10008).
        const std::uint64_t first = record.RingOffset / RingEntrySize;
        const std::uint64_t count = record.RingCount;
        if (first + count > ring.size()) {
          ErrorCode = kLoadErrRing;
          LastMessage = record.Number;
          return false;
        }
        LoadRing(record.Number, std::span<const std::uint32_t>(ring).subspan(first, count), position, 0);
        if (ErrorCode > 0) return false;
        canceled = cancel.Canceled();
        return !canceled;
      };
      const TBulkScan scan = BulkScanRecords(DataBase.Lots, lotBlock, visit);
      if (scan == TBulkScan::Failed) ErrorCode = kLoadErrDisk;
    }
    if (!read.End() && ErrorCode <= 0) ErrorCode = kLoadErrDisk;
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
    return;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
    return;
  }
  if (ErrorCode > 0 || canceled || !layer || !Group.HasTextLayer()) return;
  BulkLoadTextLayer(Group, Cancel.get(), [this](TCancel* C) { Group.LoadTextLayer(C); });
}

void TDataBaseService::LoadInRegion(const TClip& Clip, bool Neighbours, TCancel* Cancel) {
  ErrorCode = 0;
  if (!Lots || !Points || !Connections || !LotRecords || !PointRecords) return;
  const bool pointChoice = Mode == kModePointChoice;
  const std::int32_t depth = Neighbours ? 2 : 1;
  TLoadCancelPoll cancel(Cancel);
  bool canceled = false;
  try {
    TLoadReadScope read(DataBase, false);
    std::vector<std::uint8_t> block = BulkBlock(PointRecSize);
    RefreshCounts();
    if (ErrorCode > 0) return;

    const auto visitPoint = [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
      if (!BulkPointTaken(*this, Bytes) || !Clip.ContainsPoint(BulkPointPlace(Bytes))) return true;
      TPointRecord record;
      DecodePointRecord(Bytes, record);
      if (record.LinkCount == 0 || pointChoice) {
        LoadPoint(RecNo, 0);
      } else {
        LoadLinkedLots(record, depth);
      }
      if (ErrorCode > 0) return false;
      canceled = cancel.Canceled();
      return !canceled;
    };
    TBulkScan scan = BulkScanRecords(DataBase.Points, block, visitPoint);
    if (scan == TBulkScan::Failed) ErrorCode = kLoadErrDisk;

    if (Mode == kModeLayer && ErrorCode <= 0 && !canceled && Group.HasTextLayer()) {
      const TRealRect extent = Clip.GetBounds();
      BulkLoadTextLayer(Group, Cancel, [&](TCancel* C) { Group.LoadTextLayerInWindow(extent, C); });
    }

    // Archived versions valid at the date are reached by no link of a
    // current point: their parcel points find them.
    if (!pointChoice && ArchiveDate != 0 && ErrorCode <= 0 && !canceled) {
      block = BulkBlock(LotRecSize);
      const auto visitLot = [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
        if (Bytes[kBulkLotArchiveByte] != RecordArchived) return true;
        if (!Clip.ContainsPoint(BulkLotPlace(Bytes)) || !BulkLotValid(*this, Bytes)) return true;
        LoadLot(RecNo, depth);
        if (ErrorCode > 0) return false;
        canceled = cancel.Canceled();
        return !canceled;
      };
      scan = BulkScanRecords(DataBase.Lots, block, visitLot);
      if (scan == TBulkScan::Failed) ErrorCode = kLoadErrDisk;
    }
    if (!read.End() && ErrorCode <= 0) ErrorCode = kLoadErrDisk;
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::LoadControlNetwork(const TLoadExtent& Extent, TCancel* Cancel) {
  ErrorCode = 0;
  if (!DataBase.ControlClasses || !Points || !PointRecords) return;
  const TControlClasses& classes = *DataBase.ControlClasses;
  const double minX = std::min(Extent.MinX, Extent.MaxX);
  const double maxX = std::max(Extent.MinX, Extent.MaxX);
  const double minY = std::min(Extent.MinY, Extent.MaxY);
  const double maxY = std::max(Extent.MinY, Extent.MaxY);
  TLoadCancelPoll cancel(Cancel);
  try {
    TLoadReadScope read(DataBase, false);
    std::vector<std::uint8_t> block = BulkBlock(PointRecSize);
    RefreshCounts();
    if (ErrorCode > 0) return;
    const auto visit = [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
      if (!BulkPointTaken(*this, Bytes)) return true;
      const TRealPoint place = BulkPointPlace(Bytes);
      if (!(place.X >= minX && place.X <= maxX && place.Y >= minY && place.Y <= maxY)) return true;
      const std::size_t feature = Bytes[kBulkPointFeatureByte];
      if (feature >= classes.size() || classes[feature].Class == 0) return true;
      LoadPoint(RecNo, 0);
      if (ErrorCode > 0) return false;
      return !cancel.Canceled();
    };
    const TBulkScan scan = BulkScanRecords(DataBase.Points, block, visit);
    if (scan == TBulkScan::Failed) ErrorCode = kLoadErrDisk;
    if (!read.End() && ErrorCode <= 0) ErrorCode = kLoadErrDisk;
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::LoadList(const TStrList& Texts) {
  ErrorCode = 0;
  try {
    TLoadReadScope read(DataBase, true);
    RefreshCounts();
    for (std::int32_t i = 0; i < Texts.Count() && ErrorCode <= 0; ++i) {
      std::string key;
      // A text that is no point number of this base's format is skipped.
      if (!LoadNumberKey(DataBase, false, Texts.Get(i), key)) continue;
      if (ArchiveDate != 0) {
        LoadPointsInKeyRange(key, key, nullptr, 1);
        continue;
      }
      std::int32_t recNo = 0;
      FindKey(DataBase.PointIndex, recNo, key);
      if (LoadIndexFailed(ErrorCode)) break;
      if (DBOk) LoadPoint(recNo, 1);
    }
    if (!read.End() && ErrorCode <= 0) ErrorCode = kLoadErrDisk;
  } catch (const std::bad_alloc&) {
    ErrorCode = kLoadErrMemory;
  } catch (const EOutOfMemory&) {
    ErrorCode = kLoadErrMemory;
  }
}

void TDataBaseService::LoadLotsInKeyRange(const std::string& Low, const std::string& High, TCancel* Cancel,
                                          std::int32_t Depth) {
  BulkLoadKeyRange(*this, true, Low, High, Cancel, Depth);
}

void TDataBaseService::LoadPointsInKeyRange(const std::string& Low, const std::string& High, TCancel* Cancel,
                                            std::int32_t Depth) {
  BulkLoadKeyRange(*this, false, Low, High, Cancel, Depth);
}
