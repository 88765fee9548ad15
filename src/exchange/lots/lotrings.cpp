#include "exchange/lots/lotrings.h"

#include <algorithm>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/errors.h"
#include "foundation/storage/recordfile.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotrings_search {

// Records of Dzialki.dat read at once; the progress moves every kProgressStep.
constexpr std::int32_t kLotBlock = 1000;
constexpr std::int32_t kProgressStep = 100;
constexpr std::int32_t kRingGrowStep = 100;
// The vertical test line lies this far to the right of a position, as the
// parcels service tests a point (a position on a left side is inside, one on
// a right side is not).
constexpr double kTestLineShift = 0.00012345;

// Whether (X, Y) lies inside the closed ring: the edges that the vertical
// through X + the shift crosses above Y, an odd count inside. An edge end
// lying on the line counts for neither edge.
bool RingContains(const TObjList& Ring, double X, double Y) {
  const double x = X + kTestLineShift;
  std::int32_t crossings = 0;
  for (std::int32_t i = 1; i < Ring.Count(); ++i) {
    const TPointGCoord& p = *Ring.ItemAs<TPointGCoord>(i - 1);
    const TPointGCoord& c = *Ring.ItemAs<TPointGCoord>(i);
    if (!((p.X > x && x > c.X) || (p.X < x && x < c.X))) continue;
    const double y = (c.Y - p.Y) / (c.X - p.X) * (x - p.X) + p.Y;
    if (y > Y) ++crossings;
  }
  return crossings % 2 == 1;
}

// The first text whose X is not below X (Texts ordered by X).
std::int32_t FirstAtOrAfter(const TSortedList& Texts, double X) {
  std::int32_t low = 0;
  std::int32_t high = Texts.Count();
  while (low < high) {
    const std::int32_t middle = low + (high - low) / 2;
    if (Texts.ItemAs<TTextElem>(middle)->X < X) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

[[noreturn]] void ReadFailed(TLotsService& Lots) {
  Lots.Error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
  throw Exception(kLotsReadErrorText);
}

}  // namespace lotrings_search

using namespace lotrings_search;

std::int32_t TLotsServiceRings::ReadAllLotRings(TSortedList& Texts, std::int32_t Tag, TExchangeUi& Ui) {
  const std::int32_t count = Texts.Count();
  std::int32_t waiting = 0;
  for (std::int32_t i = 0; i < count; ++i)
    if (Texts.ItemAs<TTextElem>(i)->Tag == 0) ++waiting;
  TDataBase& base = lots_.Base;
  std::int32_t given = 0;
  TObjList ring;
  ring.GrowStep = kRingGrowStep;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kLotBlock) * LotRecSize);
  TReadScope scope(base, TChangeScope::TFiles::All);
  if (base.Lots.RecSize != LotRecSize) ReadFailed(lots_);
  const std::int32_t length = FileLen(base.Lots);
  TProgressSession progress(Ui, name_, std::max(length - 1, 0));
  for (std::int32_t first = 1; given < waiting && first < length; first += kLotBlock) {
    const std::int32_t wanted = std::min(kLotBlock, length - first);
    const std::int32_t read = GetRecBlock(base.Lots, first, wanted, block.data());
    if (DBErrorCode != DBErrNone || read < 0 || read > wanted) ReadFailed(lots_);
    for (std::int32_t r = 0; r < read && given < waiting; ++r) {
      const std::int32_t recNo = first + r;
      if (recNo % kProgressStep == 0) Ui.ProgressPosition(recNo);
      TLotRecord lot;
      DecodeLotRecord(block.data() + static_cast<std::size_t>(r) * LotRecSize, lot);
      // An archived version is the parcel as it was, not where a text
      // stands now.
      if (lot.Archive != RecordActive) continue;
      const TExtent& e = lot.Extent;
      // Also false for an extent that is not a number.
      if (!(e.MinX <= e.MaxX && e.MinY <= e.MaxY)) continue;
      bool ringRead = false;
      bool ringSound = false;
      for (std::int32_t i = FirstAtOrAfter(Texts, e.MinX); i < count && given < waiting; ++i) {
        TTextElem& text = *Texts.ItemAs<TTextElem>(i);
        if (!(text.X <= e.MaxX)) break;
        if (text.Tag != 0 || !(text.Y >= e.MinY && text.Y <= e.MaxY)) continue;
        if (!ringRead) {
          ringRead = true;
          ringSound = lots_.ReadLotRing(lot, kRingCoords, ring);
        }
        if (!ringSound) break;
        if (!RingContains(ring, text.X, text.Y)) continue;
        text.LotNumber = lot.Number;
        text.Tag = Tag;
        ++given;
      }
    }
    // A block cut short is the end of the file.
    if (read < wanted) break;
  }
  if (!scope.End()) {
    lots_.Error = base.Error != 0 ? base.Error : DBErrRead;
    throw Exception(kLotsReadErrorText);
  }
  return given;
}

std::vector<std::unique_ptr<TLotRingsBaseI>> ListingBases(TNTvView* View, int Kind, bool& MainFirst) {
  MainFirst = false;
  std::vector<std::unique_ptr<TLotRingsBaseI>> bases;
  if (View == nullptr) return bases;
  const auto add = [&bases](const std::vector<TExtraLotsDB>& List) {
    for (const TExtraLotsDB& entry : List)
      if (entry.Group != nullptr)
        bases.push_back(std::make_unique<TLotsServiceRings>(entry.Group->Name, entry.Group->LotsService()));
  };
  if (Kind == kSearchLots) {
    // The view of a set without a parcels base has no main group: its
    // extra bases, if any, are asked alone.
    if (TLotsDB* main = View->MainGroup(); main != nullptr) {
      bases.push_back(std::make_unique<TLotsServiceRings>(main->Name, main->LotsService()));
      MainFirst = true;
    }
    add(View->ExtraBases());
  } else if (Kind == kSearchContours) {
    add(View->ContourBases());
  }
  return bases;
}
