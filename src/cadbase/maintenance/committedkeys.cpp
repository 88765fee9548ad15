#include "cadbase/maintenance/committedkeys.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "cadbase/files/basefiles.h"
#include "cadbase/maintenance/baserewrite.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"

namespace {

// The keys of one index by the record they name (empty: none); false when
// the index is not sound: it cannot be opened, its tree breaks an invariant
// (pages a killed workstation leaked are allowed), its walk fails, or a key
// names a record outside the file or one that another key names too.
bool ReadCommittedIndexKeys(const std::string& Path, int KeyLength, std::int32_t Recs,
                            std::vector<std::string>& KeyOf) {
  KeyOf.assign(static_cast<std::size_t>(std::max(Recs, 1)), std::string());
  TIndexFile index;
  DBErrorCode = DBErrNone;
  OpenIndex(index, nullptr, Path, KeyLength, false, false);
  if (DBErrorCode != DBErrNone || !index.IsOpen) {
    DBErrorCode = DBErrNone;
    return false;
  }
  std::int32_t leaked = 0;
  bool sound = CheckInvariants(index, &leaked).empty();
  std::string key;
  std::int32_t recNo = 0;
  // A sound tree holds at most its pages' items: a longer walk goes round.
  const std::int64_t bound = (static_cast<std::int64_t>(index.RecCount) + 1) * IndexPageItems + 1;
  std::int64_t steps = 0;
  DBErrorCode = DBErrNone;
  SearchKey(index, recNo, key);
  while (sound && DBOk && DBErrorCode == DBErrNone) {
    if (++steps > bound || recNo < 1 || recNo >= Recs || !KeyOf[static_cast<std::size_t>(recNo)].empty()) {
      sound = false;
      break;
    }
    KeyOf[static_cast<std::size_t>(recNo)] = key;
    NextKey(index, recNo, key);
  }
  if (DBErrorCode != DBErrNone) sound = false;
  DBErrorCode = DBErrNone;
  CloseIndex(index);
  DBErrorCode = DBErrNone;
  return sound;
}

// What the walk of one record file keeps of each record.
struct TCommittedRecord {
  bool Active = false;
  std::string Key;  // of its number under the file's format; empty when it has none
  std::uint32_t RingOffset = 0;
  std::uint32_t RingCount = 0;
  TPackedDateTime Created = 0;
  std::uint16_t CreatedBy = 0;
};

// The records that keep alive a number whose key names an archived record
// (1 per record of Records). A change archives a record and takes its key
// out in one transaction, so such a key is what a change of that number
// killed in between leaves: a deletion, or a modification that had appended
// the new version before it archived the old one. The number's last
// committed change was therefore no deletion: the first active unkeyed
// record of the number after the archived one is the new version that keeps
// it alive. A modification that gave a new number leaves the new version
// under that number, which no key names; it is known by the created stamps
// it keeps from the archived version. Any other unkeyed record stays a remain.
// Per record: the archived record whose version it is, 0 for none.
std::vector<std::int32_t> KilledModificationVersions(const std::vector<std::string>& KeyOf,
                                                     const std::vector<TCommittedRecord>& Records) {
  std::vector<std::int32_t> taken(Records.size(), 0);
  std::unordered_map<std::string, std::size_t> archived;  // key: the archived record it names
  std::unordered_set<std::string> alive;                   // keys of numbers with a keyed or taken record
  for (std::size_t n = 1; n < KeyOf.size() && n < Records.size(); ++n) {
    if (KeyOf[n].empty()) continue;
    alive.insert(KeyOf[n]);
    if (!Records[n].Active) archived.emplace(KeyOf[n], n);
  }
  if (archived.empty()) return taken;
  const auto unkeyed = [&](std::size_t n) {
    return Records[n].Active && KeyOf[n].empty() && !Records[n].Key.empty();
  };
  for (std::size_t n = 1; n < taken.size(); ++n) {
    if (!unkeyed(n)) continue;
    const auto it = archived.find(Records[n].Key);
    if (it == archived.end() || it->second >= n) continue;
    taken[n] = static_cast<std::int32_t>(it->second);
    archived.erase(it);
  }
  for (std::size_t n = 1; n < taken.size() && !archived.empty(); ++n) {
    if (!unkeyed(n) || taken[n] != 0 || alive.count(Records[n].Key) != 0) continue;
    for (auto it = archived.begin(); it != archived.end(); ++it) {
      const TCommittedRecord& old = Records[it->second];
      if (it->second >= n || old.Created != Records[n].Created || old.CreatedBy != Records[n].CreatedBy) continue;
      taken[n] = static_cast<std::int32_t>(it->second);
      alive.insert(Records[n].Key);
      archived.erase(it);
      break;
    }
  }
  return taken;
}

}  // namespace

void ReadCommittedState(const std::string& Directory, TDataFile& Lots, TDataFile& Points,
                        const TNumberFormat& LotFormat, const TNumberFormat& PointFormat,
                        std::span<const std::uint8_t> RingImage, TCommittedState& State) {
  const std::int32_t lotRecs = FileLen(Lots);
  const std::int32_t pointRecs = FileLen(Points);
  const auto lotSize = static_cast<std::size_t>(std::max(lotRecs, 1));
  const auto pointSize = static_cast<std::size_t>(std::max(pointRecs, 1));
  State = {};
  State.LotRemain.assign(lotSize, 0);
  State.PointRemain.assign(pointSize, 0);
  State.PointStandIn.assign(pointSize, 0);

  std::vector<std::string> lotKeys, pointKeys;
  State.LotIndexSound =
      ReadCommittedIndexKeys(Directory + LotsIndexFileName, static_cast<int>(kLotKeyLength), lotRecs, lotKeys);
  State.PointIndexSound = ReadCommittedIndexKeys(Directory + PointsIndexFileName,
                                                 static_cast<int>(kPointKeyLength), pointRecs, pointKeys);

  std::vector<TCommittedRecord> lots(lotSize), points(pointSize);
  TLotRecord lot;
  ForEachRecordImage(Lots, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (!bytes) return true;
    DecodeLotRecord(bytes, lot);
    TCommittedRecord& r = lots[static_cast<std::size_t>(n)];
    r.Active = lot.Archive == RecordActive;
    r.RingOffset = lot.RingOffset;
    r.RingCount = lot.RingCount;
    r.Created = lot.Created;
    r.CreatedBy = lot.CreatedBy;
    if (!FormatNumberField(lot.Number, LotFormat, r.Key)) r.Key.clear();
    return true;
  });
  TPointRecord point;
  ForEachRecordImage(Points, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (!bytes) return true;
    DecodePointRecord(bytes, point);
    TCommittedRecord& r = points[static_cast<std::size_t>(n)];
    r.Active = point.Archive == RecordActive;
    r.Created = point.Created;
    r.CreatedBy = point.CreatedBy;
    if (!FormatNumberFieldEx(point.Number, PointFormat, r.Key)) r.Key.clear();
    return true;
  });
  DBErrorCode = DBErrNone;

  // A key that names a record of another number is no record of what was
  // committed: that index is damaged.
  for (std::size_t n = 1; n < lotSize && State.LotIndexSound; ++n)
    if (!lotKeys[n].empty() && !lots[n].Key.empty() && lotKeys[n] != lots[n].Key) State.LotIndexSound = false;
  for (std::size_t n = 1; n < pointSize && State.PointIndexSound; ++n)
    if (!pointKeys[n].empty() && !points[n].Key.empty() && pointKeys[n] != points[n].Key)
      State.PointIndexSound = false;

  if (State.LotIndexSound) {
    const std::vector<std::int32_t> versions = KilledModificationVersions(lotKeys, lots);
    for (std::size_t n = 1; n < lotSize; ++n)
      State.LotRemain[n] = lots[n].Active && lotKeys[n].empty() && versions[n] == 0 ? 1 : 0;
  }

  if (!State.PointIndexSound) return;
  std::unordered_map<std::string, std::int32_t> keyed;
  for (std::size_t n = 1; n < pointSize; ++n)
    if (!pointKeys[n].empty()) keyed.emplace(pointKeys[n], static_cast<std::int32_t>(n));
  const std::vector<std::int32_t> versions = KilledModificationVersions(pointKeys, points);
  // An archived record a key names stands for the version kept in its
  // place: a parcel committed after the killed modification found the
  // archived record through the key, and its ring goes over to the kept
  // version as the committed change would have rewritten it.
  for (std::size_t n = 1; n < pointSize; ++n)
    if (versions[n] != 0) State.PointStandIn[static_cast<std::size_t>(versions[n])] = static_cast<std::int32_t>(n);
  bool anyUnkeyed = false;
  for (std::size_t n = 1; n < pointSize; ++n) {
    if (!points[n].Active || !pointKeys[n].empty() || versions[n] != 0) continue;
    anyUnkeyed = true;
    State.PointRemain[n] = 1;
    const auto it = points[n].Key.empty() ? keyed.end() : keyed.find(points[n].Key);
    if (it == keyed.end()) continue;
    // The number's active version: the keyed record, or the version kept
    // in place of the archived record the key names.
    const auto keyedRec = static_cast<std::size_t>(it->second);
    State.PointStandIn[n] = points[keyedRec].Active ? it->second : State.PointStandIn[keyedRec];
  }
  if (!anyUnkeyed) return;
  // A remain without a stand-in that the ring of a parcel staying active
  // names is the version that parcel was committed with.
  for (std::size_t n = 1; n < lotSize; ++n) {
    const TCommittedRecord& r = lots[n];
    if (!r.Active || State.LotRemain[n] != 0 || !RingInsideImage(r.RingOffset, r.RingCount, RingImage.size()))
      continue;
    for (std::uint32_t i = 0; i < r.RingCount; ++i) {
      const std::uint32_t p = GetU32(RingImage.data() + r.RingOffset + i * RingEntrySize);
      if (p < pointSize && State.PointRemain[p] != 0 && State.PointStandIn[p] == 0) State.PointRemain[p] = 0;
    }
  }
}
