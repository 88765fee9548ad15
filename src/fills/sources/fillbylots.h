// The fill of a hatched-area set with the loaded parcels of a parcels base
// (the main base, an extra base or a classification-contour base): every
// parcel loaded in the base's layer group, in load order, whose record and
// boundary ring can be read and that the fill filter (when there is one)
// lets through, becomes one polygon of the set described by the parcel's
// number. The base's record files are locked for reading around the fill
// and released on every way out; a failed release fails the fill.
//
// TLotsFillSourceI is what the fill reads of a base; TLotsDBFillSource
// reads it from a parcels group of the view.
//
// GUI thread only. The fill does not own the source, the filter or the set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cadastre/filters/recordtext.h"
#include "foundation/geometry/realgeom.h"

// The fill's failure when the base's read lock could not be released.
inline constexpr char kLotsUnlockFailedText[] = "Nie można zwolnić blokady plików działek";

class TFilledArea;
class TFillFilterI;
class TLotsDB;
struct TLotRecord;

class TLotsFillSourceI {
 public:
  virtual ~TLotsFillSourceI() = default;
  // The record numbers of the parcels loaded, in load order.
  virtual std::vector<std::int32_t> LoadedLots() = 0;
  virtual bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) = 0;
  // The boundary ring's points (X northing, Y easting); false when it
  // cannot be built.
  virtual bool ReadLotRing(const TLotRecord& Lot, std::vector<TRealPoint>& Ring) = 0;
  // The parcel's tagged text with the items of Mask.
  virtual std::string LotText(const TLotRecord& Lot, std::uint32_t Mask) = 0;
  // The read transaction of the base's record files.
  virtual void LockFiles() = 0;
  virtual bool UnlockFiles() = 0;
};

class TLotsDBFillSource : public TLotsFillSourceI {
 public:
  // UserName: the user names of the texts (empty: the numbers).
  explicit TLotsDBFillSource(TLotsDB& Group, std::function<std::string(std::uint16_t)> UserName = {});

  std::vector<std::int32_t> LoadedLots() override;
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override;
  bool ReadLotRing(const TLotRecord& Lot, std::vector<TRealPoint>& Ring) override;
  std::string LotText(const TLotRecord& Lot, std::uint32_t Mask) override;
  void LockFiles() override;
  bool UnlockFiles() override;

 private:
  TLotsDB& group_;
  TRecordTextServices services_;
};

// The fill of Set from Source (TFillWnd's FillBaseLots): with First the
// fill starts (StartFill: the filter's palette, then Colour and Style in
// slots 1000 and 31); then the loaded parcels under the read lock. False
// when the start failed, or when the lock could not be released (after
// kLotsUnlockFailedText; the polygons made stay in the set).
bool FillBaseLots(TLotsFillSourceI& Source, TFillFilterI* Filter, bool First, std::int32_t Style,
                  std::uint32_t Colour, TFilledArea& Set);
// FillBaseLots for each of Sources in order into the one set, the first
// flagged first (the filter's palette asked once), stopping at the first
// failure. No source: nothing filled, true.
bool FillLotsBases(const std::vector<TLotsFillSourceI*>& Sources, TFillFilterI* Filter, std::int32_t Style,
                   std::uint32_t Colour, TFilledArea& Set);
