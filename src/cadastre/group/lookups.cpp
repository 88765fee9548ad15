// The parcel lookups of a parcels group (declared in lotsdb.h): the point
// picked, the parcel at a position, the points and parcels of an area, the
// parcel numbers of texts, the land-code check of contour numbers, and the
// group as the query builders search it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/group/lotsindex.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/loading/loadsteps.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "controls/smallwnd.h"
#include "drawing/drawparams.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "foundation/geometry/clip.h"
#include "interfaces/builders.h"
#include "layers/tree/layertree.h"
#include "objects/layerobjects.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"
#include "view/core/tvview.h"

// The helpers live in a namespace of their own: the folder is built in
// unity batches, where another file's anonymous helpers share the scope.
namespace lookups {
namespace {

// The ray of the boundary test starts this far to the right of the
// position, so that a position straight below a boundary point meets the
// connections there as crossing or not, never as touching.
constexpr double kRayOffset = 0.00012345;
// The first band of the ray's search above the position; each further band
// is twice as high, until the band reaches the highest loaded point.
constexpr double kFirstRayBand = 64.0;
// At most this many parcels common to both ends of a connection are tested.
constexpr std::size_t kMaxCandidates = 4;
// A label's strokes stay within this many text heights per character (plus
// two) of its position, whatever its justification, slant and underline;
// the shown text has at most this many bytes per byte of the number.
constexpr double kLabelReachPerChar = 3.0;
constexpr std::size_t kShownBytesPerByte = 4;
// Loaded states the lookups leave aside.
constexpr std::uint8_t kPointStateLeft = 3;
constexpr std::uint8_t kLotStateDeleted = editstate::kLotDeleted;
constexpr std::uint8_t kLotStateReplaced = editstate::kLotDiscarded;

// Connection states the ray passes through.
bool RayIgnores(std::uint8_t State) {
  return State == editstate::kNew || State == editstate::kNewDeleted || State == editstate::kRemoved;
}

const TMPointG* PointAt(const TObjList& Points, std::int32_t Index) {
  if (Index < 0 || Index >= Points.Count()) return nullptr;
  return Points.ItemAs<TMPointG>(Index);
}

// Whether Box contains (X, Y), borders included, Box taken as given.
bool InBox(const TRealRect& Box, double X, double Y) {
  return X >= Box.Left && X <= Box.Right && Y >= Box.Top && Y <= Box.Bottom;
}

// Whether Position may touch the label of a number of NumberBytes bytes at
// At drawn Height high, or its leader to Target: a generous box, so that
// the shown text is made and hit-tested only for the labels near it.
bool NearLabel(const TRealPoint& Position, const TRealPoint& Tolerance, const TRealPoint& At,
               std::size_t NumberBytes, double Height, bool Leader, const TRealPoint& Target) {
  const double reach = (static_cast<double>(NumberBytes * kShownBytesPerByte) + 2.0) * kLabelReachPerChar * Height;
  TRealRect box = RealRect(At.X - reach, At.Y - reach, At.X + reach, At.Y + reach);
  if (Leader) box = UnionRealRect(box, RealRect(Target.X, Target.Y, Target.X, Target.Y));
  InflateRealRect(box, std::fabs(Tolerance.X), std::fabs(Tolerance.Y));
  return RealRectContainsPoint(box, Position);
}

// The index's candidates for the labels a position within Tolerance may
// touch, the longest number Longest bytes.
TRealRect LabelQuery(const TRealPoint& Position, const TRealPoint& Tolerance, std::size_t Longest, double Height) {
  const double reach =
      std::fabs((static_cast<double>(Longest * kShownBytesPerByte) + 2.0) * kLabelReachPerChar * Height);
  const double rx = reach + std::fabs(Tolerance.X);
  const double ry = reach + std::fabs(Tolerance.Y);
  return TRealRect{Position.X - rx, Position.Y - ry, Position.X + rx, Position.Y + ry};
}

// Where the vertical through X0 meets the connection between A and B, as
// the rise above Y0; false when the connection does not reach from one side
// of the vertical to the other (or stands on it).
bool RayCrossing(const TMPointG& A, const TMPointG& B, double X0, double Y0, double& Rise) {
  const double dx1 = A.X - X0, dy1 = A.Y - Y0;
  const double dx2 = B.X - X0, dy2 = B.Y - Y0;
  if (!((dx1 <= 0 && 0 <= dx2) || (dx2 <= 0 && 0 <= dx1)) || dx1 == dx2) return false;
  Rise = (dy2 * dx1 - dy1 * dx2) / (dx1 - dx2);
  return true;
}

// A parcel common to both ends of a connection: its record and the loaded
// current parcel of its number.
struct TCandidate {
  TLotClass Record;
  TMLot* Loaded = nullptr;
};

// The builders' view of one group: numbers in, numbers out.
class TGroupInterfaceBase final : public TInterfaceLotsBaseI {
 public:
  explicit TGroupInterfaceBase(TLotsDB& Group) : group_(Group) {}

  std::vector<std::string> LotsInClip(const TClip& Clip) override {
    std::vector<std::string> numbers;
    for (const TMLot* lot : group_.LotsInArea(Clip)) numbers.push_back(lot->Number);
    return numbers;
  }
  bool LotAtPosition(const TRealPoint& Point, const TRealPoint& Step, std::string& Number) override {
    TLotRecord lot;
    TMLot* loaded = nullptr;
    if (!group_.LotAtPosition(Point, Step, lot, loaded)) return false;
    Number = lot.Number;
    return true;
  }
  std::vector<std::string> LotRing(const std::string& Number) override {
    std::vector<std::string> ring;
    TLotClass lot;
    TStrList names;
    TLotsService& lots = group_.LotsService();
    if (!lots.FindLotEx(Number, lot, true) || !lots.ReadLotRing(lot.Rec, kRingNumbers, names)) return ring;
    for (std::int32_t i = 0; i < names.Count(); ++i) ring.push_back(names.Get(i));
    return ring;
  }
  std::vector<std::string> PointLots(const std::string& PointNumber) override {
    std::vector<std::string> numbers;
    TPointGClass point;
    if (!group_.PointsService().FindPointEx(PointNumber, point, true)) return numbers;
    TObjList lots;
    group_.PointsService().ReadPointLots(point.Rec, lots);
    for (std::int32_t i = 0; i < lots.Count(); ++i) {
      const std::string& number = lots.ItemAs<TLotClass>(i)->Rec.Number;
      // A link to a record that could not be read names no parcel.
      if (!number.empty()) numbers.push_back(number);
    }
    return numbers;
  }
  std::vector<std::string> PointsInClip(const TClip& Clip) override {
    std::vector<std::string> numbers;
    for (const TMPointG* point : group_.PointsInArea(Clip)) numbers.push_back(point->Number);
    return numbers;
  }
  bool PickPoint(const TRealRect& Extent, const TRealPoint& Point, std::string& Number) override {
    TPointRecord record;
    TMPointG* loaded = nullptr;
    group_.PickPoint(Extent, record, Point.X, Point.Y, loaded);
    // The loaded point is the answer, also when its record cannot be read.
    if (loaded == nullptr) return false;
    Number = loaded->Number;
    return true;
  }
  TWarstwaOgolna* LotNumbersNode() override { return group_.NumberTextLayer(); }
  std::string InterfaceDataDir() override { return group_.InterfaceDirectory(); }
  std::string InterfaceId() override { return group_.InterfaceId(); }

 private:
  TLotsDB& group_;
};

}  // namespace
}  // namespace lookups

// --- The picked point -------------------------------------------------------------------

bool TLotsDB::PickPoint(const TRealRect& Box, TPointRecord& Point, double X, double Y, TMPointG*& Loaded) {
  Loaded = nullptr;
  const TObjList* points = loadedPoints_.get();
  if (points == nullptr || !(shown_[kSubPoints] || shown_[kSubStabilised])) return false;
  TMPointG* best = nullptr;
  {
    std::shared_lock hold(modelLock_);
    std::vector<std::int32_t> candidates;
    SearchIndex(TLotsIndexKind::Points).Boxes.Query(Box, candidates);
    double nearest = 0;
    for (const std::int32_t i : candidates) {
      if (i >= points->Count()) continue;
      auto* p = points->ItemAs<TMPointG>(i);
      if (p->State == lookups::kPointStateLeft || PointGone(*p) || !lookups::InBox(Box, p->X, p->Y)) continue;
      const double d = std::hypot(p->X - X, p->Y - Y);
      if (best == nullptr || d < nearest) {
        best = p;
        nearest = d;
      }
    }
  }
  if (best == nullptr) return false;
  Loaded = best;
  if (best->Archive == RecordActive) {
    TPointGClass found;
    if (points_->FindPointEx(best->Number, found, true)) {
      Point = found.Rec;
      return true;
    }
  }
  return points_->ReadPoint(best->RecNo, Point);
}

// --- The parcel at a position -----------------------------------------------------------

namespace lookups {
namespace {

// The record of a loaded parcel: a current one by its number (else by its
// record number), an archived one by its record number.
bool ReadLoadedLot(TLotsService& Lots, const TMLot& Loaded, TLotRecord& Lot) {
  if (Loaded.Archive == RecordActive) {
    TLotClass found;
    if (Lots.FindLotEx(Loaded.Number, found, true)) {
      Lot = found.Rec;
      return true;
    }
  }
  return Lots.ReadLot(Loaded.RecNo, Lot);
}

// The parcels a point of the base belongs to: the point looked up by its
// number, then its links read; empty when the lookup fails.
void PointParcels(TPointsService& Points, const TMPointG& Point, TObjList& Lots) {
  Lots.Clear();
  TPointGClass found;
  if (!Points.FindPointEx(Point.Number, found, true)) return;
  Points.ReadPointLots(found.Rec, Lots);
}

}  // namespace
}  // namespace lookups

double TLotsDB::RayTop() {
  const std::uint64_t generation = modelLock_.Generation();
  if (rayTopKnown_ && rayTopGeneration_ == generation) return rayTop_;
  double top = -std::numeric_limits<double>::infinity();
  if (const TObjList* points = loadedPoints_.get())
    for (std::int32_t i = 0; i < points->Count(); ++i) {
      const double y = points->ItemAs<TMPointG>(i)->Y;
      if (std::isfinite(y)) top = std::max(top, y);
    }
  rayTop_ = top;
  rayTopGeneration_ = generation;
  rayTopKnown_ = true;
  return top;
}

bool TLotsDB::LotAtPosition(const TRealPoint& Position, const TRealPoint& Tolerance, TLotRecord& Lot,
                            TMLot*& Loaded) {
  Loaded = nullptr;
  TObjList* points = loadedPoints_.get();
  TObjList* lots = loadedLots_.get();
  TObjList* connections = loadedConnections_.get();
  if (points == nullptr || lots == nullptr || connections == nullptr) return false;

  // Numbers first: the nearest number label hit on the view's canvas.
  TRealCanvas* canvas = labelCanvas_;
  if (canvas == nullptr)
    if (auto* view = dynamic_cast<TTvView*>(&view_)) canvas = view->GetCanvas();
  if (canvas != nullptr && shown_[kSubLotNumbers] && !(Tolerance.X == 0 && Tolerance.Y == 0)) {
    const double height = settings_.ParcelNumberHeight;
    const TScaleAnchors& factors =
        kind_ == kLotsContours ? settings_.ContourNumberFactors : settings_.ParcelNumberFactors;
    const bool italic = italic_[kItalicLotNumbers];
    const std::unique_ptr<TDrawParams> params = canvas->CreateDrawParams();
    params->SetSize(height);
    params->SetItalic(italic);
    params->ScaleAnchors = factors;
    const double reach = std::fmax(params->GetSize(), height);
    TMLot* hit = nullptr;
    {
      std::shared_lock hold(modelLock_);
      const TLotsIndex& index = SearchIndex(TLotsIndexKind::LotNumbers);
      std::vector<std::int32_t> candidates;
      index.Boxes.Query(lookups::LabelQuery(Position, Tolerance, index.LongestNumber, reach), candidates);
      double nearest = 0;
      std::string text;
      for (const std::int32_t i : candidates) {
        if (i >= lots->Count()) continue;
        auto* lot = lots->ItemAs<TMLot>(i);
        if (lot->State != 0 && lot->State != 1) continue;
        const TRealPoint at{lot->NumberX, lot->NumberY};
        const TRealPoint target{lot->X, lot->Y};
        const bool leader = lot->Justification < 0;
        if (!lookups::NearLabel(Position, Tolerance, at, lot->Number.size(), reach, leader, target)) continue;
        text.clear();
        LotDisplayName(*this, lot->Number, text);
        double d = 0;
        if (!TextHitTestOnCanvas(text, at, JustificationOf(lot->Justification), height, leader, italic, leader,
                                 target, Position, Tolerance, *canvas, factors, d))
          continue;
        if (hit == nullptr || d < nearest) {
          hit = lot;
          nearest = d;
        }
      }
    }
    if (hit != nullptr) {
      Loaded = hit;
      return lookups::ReadLoadedLot(*lots_, *hit, Lot);
    }
  }

  // Then the boundary: the first connection the ray meets, the parcels its
  // two ends share, the one whose ring holds the position.
  if (!shown_[kSubConnections] || analysis_) return false;
  TLoadReadScope transaction(*base_, false);
  const double x0 = Position.X + lookups::kRayOffset;
  const double y0 = Position.Y;
  std::int32_t first = -1;
  {
    std::shared_lock hold(modelLock_);
    const TBoxIndex& index = SearchIndex(TLotsIndexKind::Connections).Boxes;
    const double top = RayTop();
    std::vector<std::int32_t> candidates;
    double rise = 0;
    // Bands of growing height above the position: a connection outside a
    // band crosses the ray higher than the band reaches, so the lowest
    // crossing inside it is the lowest of all once it lies within it. A
    // band up to the highest loaded point holds every connection that
    // reaches above the position.
    for (double band = lookups::kFirstRayBand;; band *= 2) {
      const double reach = y0 + band;
      const bool usable = std::isfinite(reach) && reach > y0;
      if (usable) {
        index.Query(TRealRect{x0, y0, x0, reach}, candidates);
      } else {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        index.Query(TRealRect{nan, nan, nan, nan}, candidates);
      }
      first = -1;
      for (const std::int32_t i : candidates) {
        if (i >= connections->Count()) continue;
        const auto& c = *connections->ItemAs<TMConnection>(i);
        if (lookups::RayIgnores(c.State())) continue;
        const TMPointG* a = lookups::PointAt(*points, c.PointLo);
        const TMPointG* b = lookups::PointAt(*points, c.PointHi);
        double r = 0;
        if (a == nullptr || b == nullptr || !lookups::RayCrossing(*a, *b, x0, y0, r) || !(r >= 0)) continue;
        if (first < 0 || r < rise) {
          first = i;
          rise = r;
        }
      }
      const bool complete = !usable || !(reach < top) || candidates.size() >= index.Size();
      if (complete || (first >= 0 && rise <= band)) break;
    }
  }
  if (first < 0) return false;

  // The parcels common to both ends, at most four, matched to the loaded
  // current parcels of their numbers.
  const auto& connection = *connections->ItemAs<TMConnection>(first);
  TObjList lotsA, lotsB;
  lookups::PointParcels(*points_, *lookups::PointAt(*points, connection.PointLo), lotsA);
  lookups::PointParcels(*points_, *lookups::PointAt(*points, connection.PointHi), lotsB);
  if (lotsA.Count() == 0 || lotsB.Count() == 0) return false;
  std::vector<lookups::TCandidate> candidates;
  for (std::int32_t i = 0; i < lotsA.Count(); ++i)
    for (std::int32_t j = 0; j < lotsB.Count(); ++j) {
      const TLotClass& a = *lotsA.ItemAs<TLotClass>(i);
      if (a.RecNo != lotsB.ItemAs<TLotClass>(j)->RecNo) continue;
      if (candidates.size() < lookups::kMaxCandidates)
        candidates.push_back(lookups::TCandidate{a, nullptr});
      else
        candidates.back() = lookups::TCandidate{a, nullptr};
    }
  std::size_t unmatched = candidates.size();
  for (std::int32_t i = 0; i < lots->Count() && unmatched > 0; ++i) {
    auto* lot = lots->ItemAs<TMLot>(i);
    if (lot->Archive != RecordActive) continue;
    for (lookups::TCandidate& c : candidates)
      if (c.Loaded == nullptr && c.Record.Rec.Number == lot->Number) {
        c.Loaded = lot;
        --unmatched;
      }
  }

  // The last candidate whose ring the ray crosses an odd number of times.
  const lookups::TCandidate* inside = nullptr;
  for (const lookups::TCandidate& c : candidates)
    if (c.Loaded != nullptr && lots_->LotContainsPoint(c.Record.Rec, Position.X, Position.Y)) inside = &c;
  if (inside == nullptr) return false;
  Lot = inside->Record.Rec;
  Loaded = inside->Loaded;
  return true;
}

// --- Areas ---------------------------------------------------------------------------

std::vector<TMPointG*> TLotsDB::PointsInArea(const TClip& Area) {
  std::vector<TMPointG*> found;
  const TObjList* points = loadedPoints_.get();
  if (points == nullptr || !(shown_[kSubPoints] || shown_[kSubStabilised])) return found;
  // A rectangle or a polygon holds nothing outside its bounds: only the
  // index's candidates there are asked. Any other area asks every point.
  const bool bounded = dynamic_cast<const TRectClip*>(&Area) != nullptr ||
                       dynamic_cast<const TPolygonClip*>(&Area) != nullptr;
  std::vector<std::int32_t> candidates;
  if (bounded) {
    std::shared_lock hold(modelLock_);
    SearchIndex(TLotsIndexKind::Points).Boxes.Query(Area.GetBounds(), candidates);
  } else {
    candidates.resize(static_cast<std::size_t>(points->Count()));
    for (std::int32_t i = 0; i < points->Count(); ++i) candidates[static_cast<std::size_t>(i)] = i;
  }
  for (const std::int32_t i : candidates) {
    if (i >= points->Count()) continue;
    auto* p = points->ItemAs<TMPointG>(i);
    if (p->State != lookups::kPointStateLeft && !PointGone(*p) && Area.ContainsPoint(TRealPoint{p->X, p->Y}))
      found.push_back(p);
  }
  return found;
}

std::vector<TMLot*> TLotsDB::LotsInArea(const TClip& Area) {
  std::vector<TMLot*> found;
  const TObjList* lots = loadedLots_.get();
  if (loadedPoints_ == nullptr || lots == nullptr || !shown_[kSubConnections] || analysis_) return found;
  TLoadReadScope transaction(*base_, false);
  TObjList ring;
  for (std::int32_t i = 0; i < lots->Count(); ++i) {
    auto* lot = lots->ItemAs<TMLot>(i);
    if (lot->State == lookups::kLotStateDeleted || lot->State == lookups::kLotStateReplaced) continue;
    if (lot->Archive == RecordArchived) {
      if (Area.ContainsPoint(TRealPoint{lot->X, lot->Y})) found.push_back(lot);
      continue;
    }
    if (lot->Archive != RecordActive) continue;
    TLotClass record;
    if (!lots_->FindLotEx(lot->Number, record, true) || !lots_->ReadLotRing(record.Rec, kRingPoints, ring)) continue;
    for (std::int32_t k = 0; k < ring.Count(); ++k) {
      const TPointGClass& p = *ring.ItemAs<TPointGClass>(k);
      if (Area.ContainsPoint(TRealPoint{p.Rec.X, p.Rec.Y})) {
        found.push_back(lot);
        break;
      }
    }
  }
  return found;
}

// --- Numbers of texts, land codes ---------------------------------------------------

std::int32_t TLotsDB::AssignLotNumbers(TSortedList& Items, std::int32_t Tag) {
  const auto window = platform::MakeForm<TProgressWnd>(Name, base_->LotCount());
  window->Show();
  return lots_->AssignLotNumbers(Items, Tag, window->Bar);
}

bool TLotsDB::CheckLandCode(std::string& Number) const {
  if (kind_ != kLotsMainWithCodes) return true;
  const std::size_t slash = Number.find('/');
  if (slash == std::string::npos) return true;
  const std::string code = platform::UpperCase(platform::TruncateCp1250(Number.substr(slash + 1), LotNumberLength));
  for (const std::string& known : landCodes_) {
    if (!platform::SameText(known, code)) continue;
    Number = platform::TruncateCp1250(Number.substr(0, slash + 1) + known, LotNumberLength);
    return true;
  }
  return false;
}

// --- The query builders' view -------------------------------------------------------

TInterfaceLotsBaseI* TLotsDB::InterfaceBase() {
  if (!interfaceBase_) interfaceBase_ = std::make_shared<lookups::TGroupInterfaceBase>(*this);
  return interfaceBase_.get();
}
