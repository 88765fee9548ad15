// The parcel import's check pass: every block of the secondary file read,
// its ring's points checked against the base and the allowed changes, the
// parcel compared with its stored version, the results laid down in the
// temporary files, and every number tested in batches against the other
// workstations' edit locks (tested only: the import takes none).
#include <algorithm>
#include <new>
#include <set>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservation.h"
#include "foundation/containers/objlist.h"
#include "parcels/text_exchange/lotsimporter.h"
#include "parcels/text_exchange/pointchanges.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/files/codepage.h"
#include "shell/config/config.h"

namespace lotsimport_check {
namespace {

// Characters of a parcel name in the lock file.
constexpr std::size_t kLockLotChars = 25;

// The conflicts of a batch held by other workstations: Found less the
// entries of names this workstation holds itself (one entry of its own
// client per own name).
void OthersOnly(const TObjList& Found, const std::set<std::int32_t>& Own, std::uint16_t OwnClient, TObjList& Out) {
  Out.Clear();
  std::set<std::int32_t> skipped;
  for (std::int32_t i = 0; i < Found.Count(); ++i) {
    const auto* e = dynamic_cast<const TErrorElem*>(Found.Items(i));
    if (e == nullptr) continue;
    if (e->ClientId == OwnClient && Own.contains(e->Index) && skipped.insert(e->Index).second) continue;
    Out.Add(std::make_unique<TErrorElem>(e->Index, e->ClientId));
  }
}

}  // namespace
}  // namespace lotsimport_check

std::unique_ptr<TLotBlockReader> TLotsImporter::MakeReader(TImportSide Side, TPointLookup& Points) {
  TLotBlockReadOptions o;
  o.LotNumberFormat = Group().Base().LotFormat;
  TLotsDB* group = &Group();
  o.CheckLandCode = [group](std::string& Number) { return group->CheckLandCode(Number); };
  o.OldNumbers = Options().OldNumbers;
  o.PointLines.Resolution = Resolution();
  o.PointLines.DefaultFeature = static_cast<std::uint8_t>(std::clamp(Options().DefaultFeature, 0, 255));
  o.PointLines.DefaultStabilised = Options().DefaultStab;
  o.PointLines.AllowExisting = true;
  o.PointLines.AddDocuments = Options().Operats != nullptr;
  o.PointLines.Documents = Options().Operats;
  const std::string_view bytes = Side == TImportSide::Primary ? PrimaryBytes() : SecondaryBytes();
  return std::make_unique<TLotBlockReader>(bytes, Points, *this, std::move(o));
}

bool TLotsImporter::Run() {
  Counter = 0;
  SecondaryPerimeter.clear();
  PrimaryPerimeter.clear();
  if (!Temp.Create(HasPrimary())) {
    ReportError(kLotMsgNoTempFiles, "");
    return false;
  }
  int worst = 0;
  try {
    TPointsServiceLookup points(Group().PointsService(), Group().Base().PointFormat);
    const std::unique_ptr<TLotBlockReader> reader = MakeReader(TImportSide::Secondary, points);
    while (worst < 2) {
      TLotRecord lot;
      const TReadParcelResult read = reader->ReadParcel(lot);
      if (read == TReadParcelResult::End) break;
      ++Counter;
      if (read == TReadParcelResult::BadBlock) {
        worst = 2;
        break;
      }
      // A ring not closed or of a wrong angle sum is reported and still
      // checked, so that the report lists all it can.
      if (read == TReadParcelResult::CheckFailed) worst = std::max(worst, 1);
      const std::span<const TRingEntry> ring = reader->Ring();
      const int points = CheckRingPoints(ring);
      worst = std::max(worst, points);
      if (points >= 2) break;
      bool reported = false;
      const std::uint8_t status = CompareWithBase(lot, ring, reported);
      if (reported) worst = std::max(worst, 1);
      const int written = WriteParcelTemp(lot, status, TImportSide::Secondary);
      worst = std::max(worst, written);
      if (written >= 2) break;
      if (HasPrimary()) AddRingEdges(SecondaryPerimeter, ring);
    }
  } catch (const std::bad_alloc&) {
    ReportError(kLotMsgNoMemory, "");
    worst = 2;
  }
  return worst == 0;
}

int TLotsImporter::CheckRingPoints(std::span<const TRingEntry> Ring) {
  const TLotsImportOptions& o = Options();
  const TPointChangeRights rights = PointChangeRights(o, o.Operats != nullptr, Resolution());
  const bool justificationFree = Group().Settings().AllowJustificationChange;
  TReservationService* reservations = Group().Base().Reservations.get();
  int worst = 0;
  for (const TRingEntry& entry : Ring) {
    PointBatch.push_back(entry.Number);
    if (PointBatch.size() >= kLockBatchSize) {
      const int tested = TestLockBatch(TLockTableKind::Points, PointBatch);
      if (tested >= 2) return 2;
      worst = std::max(worst, tested);
    }
    TPointGClass stored;
    if (!Group().PointsService().FindPointEx(entry.Number, stored, true)) {
      if (reservations != nullptr) {
        std::string key;
        if (!FormatNumberFieldEx(entry.Number, Group().Base().PointFormat, key)) key = entry.Number;
        if (reservations->IsReservedForOther(key, false)) {
          if (reservations->CannotCheck()) {
            // No later answer of the service is worth more: the stage stops.
            ReportFailureLine(kReservationCheckFailedText);
            return 2;
          }
          ReportError(kLotMsgPointReserved, entry.Number);
          worst = std::max(worst, 1);
          continue;
        }
      }
      // A leader counts as a change too: the justification with its sign.
      if (!justificationFree && entry.Justification != 7) {
        ReportError(kLotMsgPointJustification, entry.Number);
        worst = std::max(worst, 1);
        continue;
      }
    } else if (!MayModifyPoint(rights, entry, entry.Document, stored.Rec)) {
      ReportError(kLotMsgPointProtected, entry.Number);
      worst = std::max(worst, 1);
      continue;
    }
    // Each number once, with the values of its first appearance.
    bool error = false;
    const bool known = Temp.HasPoint(entry.Number, error);
    if (error || (!known && !Temp.AppendPoint(entry))) {
      ReportError(kLotMsgNoTempFiles, "");
      return 2;
    }
  }
  return worst;
}

std::uint8_t TLotsImporter::CompareWithBase(const TLotRecord& Lot, std::span<const TRingEntry> Ring,
                                            bool& Reported) {
  Reported = false;
  if (!Group().Settings().AllowJustificationChange && Lot.Justification != 7) {
    ReportError(kLotMsgLotJustification, Lot.Number);
    Reported = true;
    return 2;
  }
  TLotsService& lots = Group().LotsService();
  TLotClass stored;
  if (!lots.FindLotEx(Lot.Number, stored, true)) return 0;
  // With a primary file a changed ring is for the replacement to judge.
  if (stored.Rec.RingCount != Lot.RingCount) {
    if (!HasPrimary()) {
      ReportError(kLotMsgRingCountDiffers, Lot.Number);
      Reported = true;
    }
    return 2;
  }
  TStrList numbers;
  if (!lots.ReadLotRing(stored.Rec, kRingNumbers, numbers)) {
    ReportError(kLotMsgStoredRingUnreadable, Lot.Number);
    Reported = true;
    return 2;
  }
  // Position by position from the first entry: a ring that starts at
  // another point or runs the other way differs.
  bool same = static_cast<std::size_t>(numbers.Count()) == Ring.size();
  for (std::size_t i = 0; same && i < Ring.size(); ++i)
    same = numbers.Get(static_cast<std::int32_t>(i)) == Ring[i].Number;
  if (!same) {
    if (!HasPrimary()) {
      ReportError(kLotMsgRingChainDiffers, Lot.Number);
      Reported = true;
    }
    return 2;
  }
  return 1;
}

int TLotsImporter::WriteParcelTemp(const TLotRecord& Lot, std::uint8_t Status, TImportSide Side) {
  TTempLotRecord rec;
  rec.Number = Lot.Number;
  rec.RingCount = Lot.RingCount;
  rec.Status = Status;
  if (!Temp.AppendLot(Side, rec)) {
    ReportError(kLotMsgNoTempFiles, "");
    return 2;
  }
  return AddToLotBatch(Side, Lot.Number);
}

int TLotsImporter::AddToLotBatch(TImportSide Side, const std::string& Number) {
  std::vector<std::string>& batch = Side == TImportSide::Primary ? PrimaryLotBatch : LotBatch;
  batch.push_back(Number);
  if (batch.size() < kLockBatchSize) return 0;
  return TestLockBatch(TLockTableKind::Lots, batch);
}

bool TLotsImporter::CheckRemainingLocks() {
  // All three are tested whatever the one before found.
  const int points = TestLockBatch(TLockTableKind::Points, PointBatch);
  const int lots = TestLockBatch(TLockTableKind::Lots, LotBatch);
  const int primary = TestLockBatch(TLockTableKind::Lots, PrimaryLotBatch);
  return points == 0 && lots == 0 && primary == 0;
}

int TLotsImporter::TestLockBatch(TLockTableKind Kind, std::vector<std::string>& Batch) {
  TLockManager* manager = Group().Base().LockManager.get();
  if (Batch.empty() || manager == nullptr) {
    Batch.clear();
    return 0;
  }
  LockBatchSizes.push_back(Batch.size());
  int result = 0;
  TObjList found;
  std::set<std::int32_t> own;
  bool ok = false;
  if (Kind == TLockTableKind::Points) {
    std::vector<std::int32_t> ownHits;
    ok = manager->FindLockedPoints(Batch, found, &ownHits);
    own.insert(ownHits.begin(), ownHits.end());
  } else {
    ok = manager->FindLockedLots(Batch, found);
    // Parcels this workstation edits itself are no conflict. Without a slot
    // it holds none (and is not registered just to ask).
    if (ok && manager->CurrentSlot() >= 0) {
      std::vector<std::string> mine;
      ok = manager->ReadLotLocks(mine);
      const std::set<std::string> names(mine.begin(), mine.end());
      for (std::size_t i = 0; ok && i < Batch.size(); ++i)
        if (names.contains(platform::TruncateCp1250(Batch[i], lotsimport_check::kLockLotChars)))
          own.insert(static_cast<std::int32_t>(i));
    }
  }
  if (!ok) {
    ReportError(kLotMsgNoMemory, "");
    result = 2;
  } else {
    lotsimport_check::OthersOnly(found, own, manager->ClientId(), Conflicts);
    if (Conflicts.Count() > 0) {
      ReportLocked(Kind, Batch, Conflicts);
      result = 1;
    }
  }
  Conflicts.Clear();
  Batch.clear();
  return result;
}
