// The ring geometry of the parcels service: a parcel's area, whether a
// position lies inside a parcel, and the parcel numbers of a list of
// positions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cadbase/services/changescope.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/scalecorrection.h"
#include "controls/progressbar.h"
#include "foundation/errors.h"

namespace {

constexpr std::int32_t kAreaRingGrowStep = 200;
constexpr std::int32_t kContainsRingGrowStep = 100;
// The vertical test line lies this far to the right of the position, so
// that a position on a vertical edge is decided the same way every time.
constexpr double kTestLineShift = 0.00012345;
// Records of Dzialki.dat read at once; the bar moves every kGeometryProgressStep.
constexpr std::int32_t kLotBlock = 1000;
constexpr std::int32_t kGeometryProgressStep = 100;

bool InsideExtent(const TExtent& E, double X, double Y) {
  return X >= E.MinX && X <= E.MaxX && Y >= E.MinY && Y <= E.MaxY;
}

}  // namespace

bool TLotsService::LotArea(const TLotRecord& Lot, double& Area, double& CorrectedArea) {
  TObjList ring;
  ring.GrowStep = kAreaRingGrowStep;
  if (!ReadLotRing(Lot, kRingCoords, ring)) return false;
  // The corners are the entries but the closing repeat: fewer than two
  // entries leave no corner to average.
  const std::int32_t corners = ring.Count() - 1;
  if (corners < 1) return false;
  double a = 0;
  double sx = 0;
  double sy = 0;
  double xp = ring.ItemAs<TPointGCoord>(0)->X;
  double yp = ring.ItemAs<TPointGCoord>(0)->Y;
  // The shoelace formula over the closed ring.
  for (std::int32_t i = 1; i < ring.Count(); ++i) {
    const TPointGCoord& p = *ring.ItemAs<TPointGCoord>(i);
    sx += xp;
    sy += yp;
    a += (xp - p.X) * (p.Y + yp);
    xp = p.X;
    yp = p.Y;
  }
  Area = std::fabs(a * 0.5);
  CorrectedArea = CorrectArea(Zone, Area, sx / corners, sy / corners);
  return true;
}

bool TLotsService::LotContainsPoint(const TLotRecord& Lot, double X, double Y) {
  const double x = X + kTestLineShift;
  TObjList ring;
  ring.GrowStep = kContainsRingGrowStep;
  if (!ReadLotRing(Lot, kRingCoords, ring)) return false;
  // Edges crossing the vertical through x above Y; an edge end lying on the
  // line counts for neither edge.
  std::int32_t crossings = 0;
  for (std::int32_t i = 1; i < ring.Count(); ++i) {
    const TPointGCoord& p = *ring.ItemAs<TPointGCoord>(i - 1);
    const TPointGCoord& c = *ring.ItemAs<TPointGCoord>(i);
    if (!((p.X > x && x > c.X) || (p.X < x && x < c.X))) continue;
    const double y = (c.Y - p.Y) / (c.X - p.X) * (x - p.X) + p.Y;
    if (y > Y) ++crossings;
  }
  return crossings % 2 == 1;
}

std::int32_t TLotsService::AssignLotNumbers(TSortedList& Items, std::int32_t Tag,
                                            TNewProgressBar* Progress) {
  const std::int32_t count = Items.Count();
  // Which items got a number here: an item inside an archived version and
  // the active one is hit twice, so the hits do not tell when all have one.
  std::vector<bool> numbered(static_cast<std::size_t>(count), false);
  std::int32_t numberedCount = 0;
  std::int32_t hits = 0;
  // The scope below ends the transaction also when this raises.
  const auto readFailed = [this]() {
    Error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
    throw Exception(kLotsReadErrorText);
  };
  // The search key of an extent's lower X; the lowest Y puts it before every
  // item of that X in a list ordered by X and then Y.
  TTextElem probe;
  probe.Y = std::numeric_limits<double>::lowest();

  TReadScope scope(Base, TChangeScope::TFiles::All);
  if (Base.Lots.RecSize != LotRecSize) readFailed();
  const std::int32_t length = FileLen(Base.Lots);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kLotBlock) * LotRecSize);
  bool lastBlock = false;
  bool allNumbered = false;
  // Each block moves on by kLotBlock records or is the last one.
  for (std::int32_t first = 1; !lastBlock && !allNumbered && first < length; first += kLotBlock) {
    const std::int32_t read = GetRecBlock(Base.Lots, first, kLotBlock, block.data());
    if (DBErrorCode != DBErrNone || read < 0 || read > kLotBlock) readFailed();
    lastBlock = read < kLotBlock;
    for (std::int32_t r = 0; r < read && !allNumbered; ++r) {
      const std::int32_t recNo = first + r;
      if (Progress && (r + 1) % kGeometryProgressStep == 0) Progress->SetPosition(recNo);
      TLotRecord lot;
      DecodeLotRecord(block.data() + static_cast<std::size_t>(r) * LotRecSize, lot);
      const TExtent& e = lot.Extent;
      probe.X = e.MinX;
      std::int32_t i = 0;
      Items.Find(Items.KeyOf(&probe), i);
      for (; i < count && !allNumbered; ++i) {
        TTextElem& item = *Items.ItemAs<TTextElem>(i);
        if (!(item.X <= e.MaxX)) break;
        if (!InsideExtent(e, item.X, item.Y) || !LotContainsPoint(lot, item.X, item.Y)) continue;
        item.LotNumber = lot.Number;
        item.Tag = Tag;
        ++hits;
        if (!numbered[static_cast<std::size_t>(i)]) {
          numbered[static_cast<std::size_t>(i)] = true;
          allNumbered = ++numberedCount == count;
        }
      }
    }
  }
  if (!scope.End()) {
    Error = Base.Error != 0 ? Base.Error : DBErrRead;
    throw Exception(kLotsReadErrorText);
  }
  return hits;
}
