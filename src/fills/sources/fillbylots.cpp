/*
 * Turns the loaded parcels of one or more bases into polygons of a single set. FillLotsBases runs
 * FillBaseLots base by base, and only the first base starts the fill, so the later ones share its
 * palette and mask. For each parcel the path is record, text, slots, ring, polygon, all under one
 * read lock per base. TLotsDBFillSource supplies these reads from a parcels group and its service.
 */
#include "fills/sources/fillbylots.h"

#include <memory>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "fills/layers/filledarea.h"
#include "fills/sources/fillbyfilter.h"
#include "foundation/containers/objlist.h"
#include "foundation/geometry/extent.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

// Two of the callbacks stored here capture this, so they are valid only while the object stays
// where it was built; a copy would still call into the first one.
TLotsDBFillSource::TLotsDBFillSource(TLotsDB& Group, std::function<std::string(std::uint16_t)> UserName)
    : group_(Group) {
  services_.Decimals = Group.Settings().Decimals;
  services_.UserName = std::move(UserName);
  // A missing table or a Feature past its end gives class 0: with ten entries, Feature 9 is looked
  // up and 10 answers 0.
  services_.ControlClass = [this](std::uint8_t Feature) {
    const TControlClasses* table = group_.Base().ControlClasses.get();
    return table != nullptr && Feature < table->size() ? static_cast<int>((*table)[Feature].Class) : 0;
  };
  services_.LotArea = [this](const TLotRecord& Lot, double& Area) {
    double corrected = 0;
    return group_.LotsService().LotArea(Lot, Area, corrected);
  };
}

std::vector<std::int32_t> TLotsDBFillSource::LoadedLots() {
  std::vector<std::int32_t> recNos;
  const TObjList* lots = group_.LoadedLots();
  if (lots == nullptr) return recNos;
  recNos.reserve(static_cast<std::size_t>(lots->Count()));
  for (std::int32_t i = 0; i < lots->Count(); ++i) {
    const auto* lot = lots->ItemAs<TMLot>(i);
    // A parcel made in memory and not stored has no record to read.
    if (lot != nullptr && lot->RecNo >= 0) recNos.push_back(lot->RecNo);
  }
  return recNos;
}

bool TLotsDBFillSource::ReadLot(std::int32_t RecNo, TLotRecord& Lot) {
  return group_.LotsService().ReadLot(RecNo, Lot);
}

bool TLotsDBFillSource::ReadLotRing(const TLotRecord& Lot, std::vector<TRealPoint>& Ring) {
  Ring.clear();
  TObjList points;
  // The ring is cleared before this call, so a failed read leaves it empty instead of holding the
  // previous parcel's points.
  if (!group_.LotsService().ReadLotRing(Lot, kRingCoords, points)) return false;
  Ring.reserve(static_cast<std::size_t>(points.Count()));
  for (std::int32_t i = 0; i < points.Count(); ++i) {
    const auto* p = points.ItemAs<TPointGCoord>(i);
    Ring.push_back({p->X, p->Y});
  }
  return true;
}

std::string TLotsDBFillSource::LotText(const TLotRecord& Lot, std::uint32_t Mask) {
  // Taken again for each text, so a change of the group's decimals after construction reaches the
  // next parcel.
  services_.Decimals = group_.Settings().Decimals;
  return LotRecordText(Lot, Mask, services_);
}

void TLotsDBFillSource::LockFiles() { group_.LotsService().LockFiles(false); }

bool TLotsDBFillSource::UnlockFiles() { return group_.LotsService().UnlockFiles(false); }

namespace fillbylots {

// The read transaction of a base's record files, released by Release or, at
// the latest, when it goes.
class TReadLock {
 public:
  explicit TReadLock(TLotsFillSourceI& Source) : source_(Source) {
    source_.LockFiles();
    held_ = true;
  }
  ~TReadLock() { (void)Release(); }
  TReadLock(const TReadLock&) = delete;
  TReadLock& operator=(const TReadLock&) = delete;
  // True when the release reported no failure (or nothing was held).
  bool Release() {
    if (!held_) return true;
    // Cleared before the unlock, so a failed release is not tried a second time by the destructor.
    held_ = false;
    return source_.UnlockFiles();
  }

 private:
  TLotsFillSourceI& source_;
  bool held_ = false;
};

}  // namespace fillbylots

bool FillBaseLots(TLotsFillSourceI& Source, TFillFilterI* Filter, bool First, std::int32_t Style,
                  std::uint32_t Colour, TFilledArea& Set) {
  // The start comes before the lock, so a refusal or its message box never holds the record files.
  if (First && !StartFill(Set, Filter, Colour, Style)) return false;
  fillbylots::TReadLock lock(Source);
  std::vector<TRealPoint> ring;
  for (const std::int32_t recNo : Source.LoadedLots()) {
    TLotRecord lot;
    // A parcel whose record or ring cannot be read, or that the filter refuses, is passed over;
    // none of these makes the fill fail.
    if (!Source.ReadLot(recNo, lot)) continue;
    std::uint16_t colourSlot = 0;
    std::uint16_t styleSlot = 0;
    // The text is built only for a filter, since RecordSlots does not look at it otherwise.
    const std::string text = Filter != nullptr ? Source.LotText(lot, Filter->Mask) : std::string();
    if (!RecordSlots(Set, Filter, text, colourSlot, styleSlot)) continue;
    // The ring is read after the filter has answered, which spares the geometry of refused
    // parcels.
    if (!Source.ReadLotRing(lot, ring)) continue;
    // The fill polygon keeps its points and its extent easting first.
    std::vector<TFillPoint> points;
    points.reserve(ring.size());
    for (const TRealPoint& p : ring) points.push_back({p.Y, p.X});
    // The extent is the one in the parcel's record, reordered and not computed from the ring.
    const TPolygonExtent extent{lot.Extent.MinY, lot.Extent.MaxY, lot.Extent.MinX, lot.Extent.MaxX};
    Set.AddPolygon(colourSlot, styleSlot, extent, std::move(points), {}, lot.Number);
  }
  // Released by hand because the destructor drops the result, and a failure here has to reach the
  // user and the caller.
  if (lock.Release()) return true;
  platform::MessageBox(kLotsUnlockFailedText, "", platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

bool FillLotsBases(const std::vector<TLotsFillSourceI*>& Sources, TFillFilterI* Filter, std::int32_t Style,
                   std::uint32_t Colour, TFilledArea& Set) {
  bool first = true;
  for (TLotsFillSourceI* source : Sources) {
    // A failure leaves the remaining bases unread, while polygons already added from earlier ones
    // stay in the set.
    if (!FillBaseLots(*source, Filter, first, Style, Colour, Set)) return false;
    first = false;
  }
  return true;
}
