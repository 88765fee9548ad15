// What the two indexes of a parcel base say was committed, for the commands
// that check or rewrite the base (the check and repair of basecheck.cpp, the
// archive removal of basearchive.cpp).
//
// A change writes its records at once and its keys when its write
// transaction ends, so a workstation killed inside a change can leave an
// active record that no key names: a parcel or point version the change
// never committed. Where an index is sound (it opens, its tree is whole, and
// every key names a record of the file, once, whose number has that key),
// it is the record of what was committed, and an active record it does not
// name is such a remain: the check reports it, the repair and the archive
// removal archive it instead of letting the new index take it in.
//
// A key that names an archived record is what a change of that number
// killed after it archived the record and before its keys leaves: the
// number's last committed change was no deletion. The first active record
// of the number after the archived one (the new version of a killed
// modification) is therefore no remain: it keeps the number alive; so is
// the new version of a killed modification that gave a new number (a
// record after the archived one, under a number no key names, with the
// archived version's created stamps). Until a repair, the key still gives
// that archived record to every workstation: a parcel committed meanwhile
// may name it in its ring. Such an entry of a parcel that stays active
// names the kept version instead, as the point's committed change would
// have rewritten it.
//
// One exception keeps committed parcels whole: a point's significant change
// rewrites the rings of the point's parcels to name its new version before
// the key moves. A remain point whose number has an active version (the
// record its key names, or the version kept in place of the archived
// record the key names: its stand-in) is archived and the rings of the
// parcels that stay active name the stand-in instead; a remain point that
// such a ring names while its number has no active version is the version
// those parcels were committed with, and is taken in.
//
// Where an index is damaged, its records are judged as before: every active
// record is taken in (the first of a number keyed by the reopen).
//
// GUI thread only (the record engine). The state belongs to its caller and
// holds no file: the indexes are opened, read and closed by
// ReadCommittedState.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cadbase/files/numbers.h"
#include "foundation/storage/recordfile.h"

struct TCommittedState {
  bool LotIndexSound = false;
  bool PointIndexSound = false;
  // Per record (index 0 unused): 1 for a remain of a killed change.
  std::vector<std::uint8_t> LotRemain;
  std::vector<std::uint8_t> PointRemain;
  // Per point record, the record a ring of a parcel that stays active names
  // in its place (0: none, itself): for a remain, its number's active
  // version; for an archived record a key names, the version kept in its
  // place.
  std::vector<std::int32_t> PointStandIn;

  bool IsLotRemain(std::uint32_t RecNo) const { return RecNo < LotRemain.size() && LotRemain[RecNo] != 0; }
  bool IsPointRemain(std::uint32_t RecNo) const { return RecNo < PointRemain.size() && PointRemain[RecNo] != 0; }
  // The record a ring of a parcel that stays active names in place of the
  // point record RecNo: its stand-in when it has one, else RecNo itself.
  std::uint32_t RingPoint(std::uint32_t RecNo) const {
    if (RecNo >= PointStandIn.size() || PointStandIn[RecNo] <= 0) return RecNo;
    return static_cast<std::uint32_t>(PointStandIn[RecNo]);
  }
};

// Reads Dzialki.idx and Punkty.idx of Directory (ending with a path
// separator; the base's own index descriptors closed), and the records of
// Lots and Points (open for the caller's exclusive use) with the parcels'
// rings from RingImage (the whole of Polaczen.dat; a ring outside it is
// passed over). A record that cannot be read counts as no remain. The
// engine's error word is clear afterwards.
void ReadCommittedState(const std::string& Directory, TDataFile& Lots, TDataFile& Points,
                        const TNumberFormat& LotFormat, const TNumberFormat& PointFormat,
                        std::span<const std::uint8_t> RingImage, TCommittedState& State);
