// The reading stage of a pass: the main parcels of the pass and whatever of
// each second base can touch them, each as a polygon record, its vertices,
// its nodes and its order key in the temporary files.
//
// Every ring goes through the same processing: its points are checked and
// reduced, it is closed when its last point is not its first, oriented
// counter-clockwise (Y to the right, X up), and given its area (corrected
// for the view's zone when asked) and the mean of its corners. A parcel or
// object that cannot make a polygon (a coordinate that is no usable number,
// fewer than three distinct corners) is listed in the report and left out,
// as is a main parcel whose record cannot be read: the report then says
// that the results miss its area.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadastre/group/landcodes.h"
#include "foundation/storage/fileopener.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/scalecorrection.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "foundation/containers/objlist.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "parcels/intersection/crosscompute.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace {

// Report lines of the parcels and objects left out.
constexpr char kCrossReadUnreadableLot[] = "Nie można odczytać działki nr rekordu ";
constexpr char kCrossReadLotPrefix[] = "Działka ";
constexpr char kCrossReadLotSkipped[] = " pominięta: ";
constexpr char kCrossReadObjectPrefix[] = "Obiekt ";
constexpr char kCrossReadObjectSkipped[] = " pominięty: ";
constexpr char kCrossReadTooFewPoints[] = "za mało punktów obwodu";
constexpr char kCrossReadBadCoordinates[] = "niepoprawne współrzędne";

// Characters of a polygon's name, and of a number's part after "/".
constexpr std::size_t kCrossReadNameChars = 25;
constexpr std::size_t kCrossReadDenominatorChars = 19;

// The largest absolute coordinate taken. Any two such values differ by
// less than the node key's 50,000,000, so every reduced coordinate of a
// pass keys with the same number of integer digits and the keys order as
// the values; real map coordinates are far below it.
constexpr double kCrossReadCoordinateLimit = 2.0e7;

// Room of the ring buffers at first; they grow with larger rings.
constexpr std::size_t kCrossReadRingRoom = 300;

// Polls: the main parcels every 20, the records of a second base every 100.
constexpr std::size_t kCrossReadMainPollStep = 20;
constexpr std::int32_t kCrossReadLotPollStep = 100;

// The engine's errors of a base whose files are of another format.
constexpr std::int32_t kCrossReadRecSizeDiffers = 1003;
constexpr std::int32_t kCrossReadPageSizeDiffers = 1004;

static_assert(sizeof(TCrossVertex) == kCrossVertexRecSize, "a vertex record is two reals, Y then X");

// What a run keeps of a second base's parcel record between passes: its
// state, then the parcel point's Y and X.
enum class TCrossScanState : std::uint8_t { Unreadable = 0, Archived = 1, Live = 2 };
struct TCrossScanEntry {
  TCrossScanState State = TCrossScanState::Unreadable;
  double Y = 0, X = 0;
};
constexpr std::uint16_t kCrossScanRecSize = 17;
constexpr char kCrossScanPrefix[] = "crs";
// Entries read at a time (about 68 KiB).
constexpr std::int32_t kCrossScanBlockRecords = 4096;

void EncodeCrossScan(const TCrossScanEntry& E, std::uint8_t* Bytes) {
  Bytes[0] = static_cast<std::uint8_t>(E.State);
  PutF64(Bytes + 1, E.Y);
  PutF64(Bytes + 9, E.X);
}

TCrossScanEntry DecodeCrossScan(const std::uint8_t* Bytes) {
  TCrossScanEntry e;
  e.State = Bytes[0] <= 2 ? static_cast<TCrossScanState>(Bytes[0]) : TCrossScanState::Unreadable;
  e.Y = GetF64(Bytes + 1);
  e.X = GetF64(Bytes + 9);
  return e;
}

// A read transaction of a base's record and index files, released on every
// way out; the release's answer is kept for the caller.
class TCrossReadLock {
 public:
  explicit TCrossReadLock(TDataBase& Base) : base_(Base) { base_.LockFiles(false); }
  ~TCrossReadLock() { (void)Release(); }
  TCrossReadLock(const TCrossReadLock&) = delete;
  TCrossReadLock& operator=(const TCrossReadLock&) = delete;
  bool Release() {
    if (!held_) return true;
    held_ = false;
    return base_.UnlockFiles(false);
  }

 private:
  TDataBase& base_;
  bool held_ = true;
};

bool CrossReadUsableCoordinate(double V) { return std::isfinite(V) && std::fabs(V) <= kCrossReadCoordinateLimit; }

// Whether the ring has at least three distinct corners.
bool CrossReadHasThreeCorners(const std::vector<TCrossVertex>& Ring) {
  if (Ring.empty()) return false;
  const TCrossVertex& a = Ring.front();
  auto same = [](const TCrossVertex& P, const TCrossVertex& Q) { return P.X == Q.X && P.Y == Q.Y; };
  std::size_t b = 0;
  while (b < Ring.size() && same(Ring[b], a)) ++b;
  if (b == Ring.size()) return false;
  for (std::size_t c = b + 1; c < Ring.size(); ++c) {
    if (!same(Ring[c], a) && !same(Ring[c], Ring[b])) return true;
  }
  return false;
}

// The part of a parcel number after its first "/" (at most 19 characters),
// the whole number when it holds no "/".
std::string CrossReadDenominator(const std::string& Number) {
  const std::size_t slash = Number.find('/');
  if (slash == std::string::npos) return Number;
  return platform::TruncateCp1250(std::string_view(Number).substr(slash + 1), kCrossReadDenominatorChars);
}

// The points of a ring read in coordinates mode.
void CrossReadRingPoints(const TObjList& Items, std::vector<TRealPoint>& Points) {
  Points.clear();
  for (std::int32_t i = 0; i < Items.Count(); ++i) {
    const auto* p = Items.ItemAs<TPointGCoord>(i);
    if (p != nullptr) Points.push_back(TRealPoint{p->X, p->Y});
  }
}

// The text of a numeric attribute: its integer text when whole, else fixed
// point of width 12 with Decimals decimals; false for no number.
bool CrossReadNumberText(double V, int Decimals, std::string& Text) {
  if (!std::isfinite(V)) return false;
  if (V == std::trunc(V)) {
    Text = std::fabs(V) < 9.0e18 ? std::to_string(static_cast<std::int64_t>(V)) : CrossFixed(V, 1, 0);
  } else {
    Text = CrossFixed(V, 12, Decimals);
  }
  return true;
}

}  // namespace

// --- Names of objects ------------------------------------------------------------------

std::string CrossObjectName(const TCrossObject& Object, int ExitKind, int Decimals) {
  const int layout = Object.Layout;
  int numeric = -1;  // the attribute (0 to 2) taken as a number
  int text = -1;     // the attribute taken as its stored text
  switch (ExitKind) {
    case 1:
      if (layout >= 1 && layout <= 5) numeric = 0;
      if (layout == 6) text = 0;
      break;
    case 2:
      if (layout >= 2 && layout <= 4) numeric = 1;
      if (layout == 5) text = 1;
      break;
    case 3:
      if (layout == 3) numeric = 2;
      if (layout == 4) text = 2;
      break;
    default:
      break;
  }
  if (text >= 0) return Object.Text[text];
  std::string name;
  if (numeric >= 0 && CrossReadNumberText(Object.Numeric[numeric], Decimals, name)) return name;
  return Object.Ident;
}

// --- The stage -----------------------------------------------------------------------------

bool TCrossCompute::ReadBases() {
  passExtent_ = {kCrossNoOrigin, -kCrossNoOrigin, kCrossNoOrigin, -kCrossNoOrigin};
  nodeCount_ = 0;
  polyCount_ = 0;
  if (!WriteBaseHeader(1, std::string()) || !ReadMainBase()) return false;
  for (std::size_t i = 0; i < bases_.size(); ++i) {
    const int k = static_cast<int>(i) + 2;
    window_.SetBarPosition(TCrossProgress::kBarSecond, 0);
    if (const auto* lots = dynamic_cast<const TLRekBaz*>(bases_[i])) {
      window_.ShowObjectsLabel(false);
      window_.ShowBar(TCrossProgress::kBarSecond, true);
      if (!WriteBaseHeader(k, lots->Empty) || !ReadLotBase(*lots, k)) return false;
    } else if (const auto* objects = dynamic_cast<const TORekBaz*>(bases_[i])) {
      window_.ShowObjectsLabel(true);
      window_.ShowBar(TCrossProgress::kBarSecond, false);
      if (!WriteBaseHeader(k, objects->Empty) || !ReadObjects(*objects, k)) return false;
    } else if (!WriteBaseHeader(k, std::string())) {
      // A descriptor of no known kind covers nothing: its header alone.
      return false;
    }
  }
  return true;
}

bool TCrossCompute::WriteBaseHeader(int BaseIndex, const std::string& Name) {
  if (BaseIndex < 1 || BaseIndex > 255) return false;
  if (static_cast<std::uint32_t>(polyFile_->Count()) > kCrossKeyMaxValue) {
    ReportDiskError();
    return false;
  }
  TCrossPoly header;
  header.Name = platform::TruncateCp1250(Name, kCrossReadNameChars);
  header.Base = static_cast<std::uint8_t>(BaseIndex);
  header.Area = 0;
  header.FirstVertex = -1;
  header.VertexCount = 0;
  std::array<std::uint8_t, kCrossPolyRecSize> bytes{};
  EncodeCrossPoly(header, bytes.data());
  std::int32_t recNo = -1;
  if (!polyFile_->Append(bytes.data(), recNo)) {
    ReportDiskError();
    return false;
  }
  if (headerRecords_.size() <= static_cast<std::size_t>(BaseIndex))
    headerRecords_.resize(static_cast<std::size_t>(BaseIndex) + 1, -1);
  headerRecords_[static_cast<std::size_t>(BaseIndex)] = recNo;
  ++polyCount_;
  return true;
}

bool TCrossCompute::ReadMainBase() {
  static const std::vector<std::int32_t> kNone;
  const std::vector<std::int32_t>& list = passList_ != nullptr ? *passList_ : kNone;
  const auto count = static_cast<std::int64_t>(list.size());
  window_.SetBarRange(TCrossProgress::kBarMain, count);
  window_.SetBarPosition(TCrossProgress::kBarMain, 0);
  if (main_.Base == nullptr || main_.Lots == nullptr) {
    ReportDiskError();
    return false;
  }
  readRing_.reserve(kCrossReadRingRoom);
  ring_.reserve(kCrossReadRingRoom + 1);

  bool ok = true;
  {
    TCrossReadLock lock(*main_.Base);
    TLotRecord lot;
    TObjList items;
    for (std::size_t i = 0; ok && i < list.size(); ++i) {
      if (i % kCrossReadMainPollStep == 0 &&
          !PollWindow(TCrossProgress::kBarMain, static_cast<std::int64_t>(i))) {
        ok = false;
        break;
      }
      const std::int32_t recNo = list[i];
      if (!main_.Lots->ReadLot(recNo, lot)) {
        ok = ReportLine(kCrossReadUnreadableLot + std::to_string(recNo));
        continue;
      }
      // A ring read short is used with the points that were read.
      (void)main_.Lots->ReadLotRing(lot, kRingCoords, items);
      CrossReadRingPoints(items, readRing_);
      if (!ReduceRing(readRing_)) {
        ok = ReportSkipped(lot.Number, 1, TCrossSkip::Coordinates);
        continue;
      }
      if (!CrossReadHasThreeCorners(ring_)) {
        ok = ReportSkipped(lot.Number, 1, TCrossSkip::TooFewPoints);
        continue;
      }
      for (const TCrossVertex& v : ring_) {
        passExtent_[0] = std::min(passExtent_[0], v.Y);
        passExtent_[1] = std::max(passExtent_[1], v.Y);
        passExtent_[2] = std::min(passExtent_[2], v.X);
        passExtent_[3] = std::max(passExtent_[3], v.X);
        if (!AddNode(v.X)) {
          ok = false;
          break;
        }
      }
      if (ok) ok = StorePolygon(lot.Number, 1, 1);
    }
    if (!lock.Release()) {
      ReportDiskError();
      return false;
    }
  }
  if (!ok) return false;
  window_.SetBarPosition(TCrossProgress::kBarMain, count);
  return true;
}

bool TCrossCompute::ReadLotBase(const TLRekBaz& Base, int BaseIndex) {
  if (main_.Base == nullptr) {
    ReportLine(kCrossLotBaseOpen);
    return false;
  }
  // The base's check at opening walks its indexes: a later pass that finds
  // its files unchanged takes what the first pass's check found.
  if (openChecks_.size() <= static_cast<std::size_t>(BaseIndex))
    openChecks_.resize(static_cast<std::size_t>(BaseIndex) + 1);
  TDataBaseNeighbours neighbours;
  neighbours.KnownCheck = &openChecks_[static_cast<std::size_t>(BaseIndex)];
  auto base = std::make_unique<TDataBase>(Base.Path, main_.Base->ClientId, true, true, false, main_.Base->LotFormat,
                                          main_.Base->PointFormat, std::move(neighbours));
  if (base->Error != 0) {
    const std::int32_t error = base->Error;
    base.reset();
    const bool format =
        error == kCrossReadRecSizeDiffers || error == kCrossReadPageSizeDiffers || error == kBaseErrFormat;
    ReportLine(format ? kCrossBadLotBase : kCrossLotBaseOpen);
    return false;
  }

  std::array<double, 4> window{};
  const bool reachable = CrossSearchWindow(Base.Marg, window);
  const bool denominators = Base.Decode && FileOpener().FileExists(base->Directory + kLandCodesFile);
  std::int32_t count = 0;
  bool ok = true;
  {
    TLotsService lots(*base);
    TCrossReadLock lock(*base);
    count = std::max<std::int32_t>(FileLen(base->Lots) - 1, 0);
    window_.SetBarRange(TCrossProgress::kBarSecond, count);
    // What an earlier pass kept of the base serves while the parcel file is
    // as it was then; otherwise the base is read whole and kept anew.
    if (lotScans_.size() <= static_cast<std::size_t>(BaseIndex))
      lotScans_.resize(static_cast<std::size_t>(BaseIndex) + 1);
    TCrossLotScan& scan = lotScans_[static_cast<std::size_t>(BaseIndex)];
    const std::int64_t size = base->Lots.Handle.Size();
    const TDataHeader& header = base->Lots.Header;
    const bool kept = scan.Valid && scan.File && scan.File->Count() == count &&
                      scan.RecCount == base->Lots.RecCount && scan.Size == size && size >= 0 &&
                      scan.Header == header;
    // Keeping the entries only saves time: a kept file that cannot be made,
    // written or read leaves the base to be read whole, as every pass did.
    bool fromKept = kept;
    bool keeping = false;
    if (reachable && !kept) {
      scan = TCrossLotScan();
      scan.File = std::make_unique<TCrossRecords>(kCrossScanRecSize);
      keeping = scan.File->CreateUnnamed(kCrossScanPrefix);
      if (!keeping) scan.File.reset();
    }
    TLotRecord lot;
    TObjList items;
    std::array<std::uint8_t, kCrossScanRecSize> entry{};
    std::int32_t blockFirst = 1, blockCount = 0;
    // A pass without vertices can be touched by nothing.
    for (std::int32_t r = 1; reachable && ok && r <= count; ++r) {
      if (r % kCrossReadLotPollStep == 0 && !PollWindow(TCrossProgress::kBarSecond, r)) {
        ok = false;
        break;
      }
      if (fromKept && r >= blockFirst + blockCount) {
        // The kept entries are read a block at a time.
        blockFirst = r;
        blockCount = std::min(kCrossScanBlockRecords, count - r + 1);
        scanBlock_.resize(static_cast<std::size_t>(blockCount) * kCrossScanRecSize);
        if (!scan.File->Read(r - 1, scanBlock_.data(), blockCount)) {
          scan = TCrossLotScan();
          fromKept = false;
        }
      }
      TCrossScanEntry seen;
      if (fromKept) {
        seen = DecodeCrossScan(scanBlock_.data() + static_cast<std::size_t>(r - blockFirst) * kCrossScanRecSize);
      } else {
        seen.State = lots.ReadLot(r, lot) ? (lot.Archive == RecordArchived ? TCrossScanState::Archived
                                                                           : TCrossScanState::Live)
                                          : TCrossScanState::Unreadable;
        seen.Y = lot.Y;
        seen.X = lot.X;
        if (keeping) {
          EncodeCrossScan(seen, entry.data());
          std::int32_t at = -1;
          keeping = scan.File->Append(entry.data(), at) && at == r - 1;
        }
      }
      if (seen.State == TCrossScanState::Unreadable) {
        ok = ReportLine(kCrossReadUnreadableLot + std::to_string(r));
        continue;
      }
      if (seen.State == TCrossScanState::Archived) continue;
      // The parcel point decides, before the ring is read.
      if (!(seen.Y >= window[0] && seen.Y <= window[1] && seen.X >= window[2] && seen.X <= window[3])) continue;
      // A kept entry names the record; the record itself is read afresh and
      // decides again.
      if (fromKept) {
        if (!lots.ReadLot(r, lot)) {
          ok = ReportLine(kCrossReadUnreadableLot + std::to_string(r));
          continue;
        }
        if (lot.Archive == RecordArchived ||
            !(lot.Y >= window[0] && lot.Y <= window[1] && lot.X >= window[2] && lot.X <= window[3]))
          continue;
      }
      (void)lots.ReadLotRing(lot, kRingCoords, items);
      CrossReadRingPoints(items, readRing_);
      ok = StoreRing(readRing_, denominators ? CrossReadDenominator(lot.Number) : lot.Number, BaseIndex);
    }
    if (keeping) {
      // Kept only when every record went in.
      scan.Valid = ok && scan.File->Count() == count && scan.File->Flush();
      scan.Header = header;
      scan.RecCount = base->Lots.RecCount;
      scan.Size = size;
    }
    if (!scan.Valid) scan = TCrossLotScan();
    if (!lock.Release()) {
      ReportDiskError();
      return false;
    }
  }
  if (!ok) return false;
  window_.SetBarPosition(TCrossProgress::kBarSecond, count);
  return true;
}

void TCrossCompute::DropLotScans() {
  lotScans_.clear();
  openChecks_.clear();
  scanBlock_ = std::vector<std::uint8_t>();
}

bool TCrossCompute::ReadObjects(const TORekBaz& Base, int BaseIndex) {
  if (Base.Database == nullptr) return true;
  // A failed store stops the selection and the stage.
  bool stored = true;
  Base.Database->SelectObjects(Base.Code, Base.ObjType, Base.Ident, [&](const TCrossObject& Object) {
    stored = ObjectFound(Base, BaseIndex, Object);
    return stored;
  });
  return stored;
}

bool TCrossCompute::ObjectFound(const TORekBaz& Base, int BaseIndex, const TCrossObject& Object) {
  std::array<double, 4> window{};
  if (!CrossSearchWindow(Base.Marg, window)) return true;
  // Not an area object, or one without a boundary.
  if (Object.Boundary.empty()) return true;
  // The first point of the boundary decides.
  const TRealPoint& first = Object.Boundary.front();
  if (!(first.Y >= window[0] && first.Y <= window[1] && first.X >= window[2] && first.X <= window[3])) return true;
  return StoreRing(Object.Boundary, CrossObjectName(Object, Base.ExitKind, decimals_), BaseIndex);
}

bool TCrossCompute::StoreRing(const std::vector<TRealPoint>& Ring, const std::string& Name, int BaseIndex) {
  if (!ReduceRing(Ring)) return ReportSkipped(Name, BaseIndex, TCrossSkip::Coordinates);
  // A ring that could not be read at all names nothing it covers.
  if (ring_.empty()) return ReportSkipped(Name, BaseIndex, TCrossSkip::TooFewPoints);
  double minY = ring_.front().Y, maxY = minY, minX = ring_.front().X, maxX = minX;
  for (const TCrossVertex& v : ring_) {
    minY = std::min(minY, v.Y);
    maxY = std::max(maxY, v.Y);
    minX = std::min(minX, v.X);
    maxX = std::max(maxX, v.X);
  }
  if (maxY < passExtent_[0] || minY > passExtent_[1] || maxX < passExtent_[2] || minX > passExtent_[3]) return true;
  if (!CrossReadHasThreeCorners(ring_)) return ReportSkipped(Name, BaseIndex, TCrossSkip::TooFewPoints);
  for (const TCrossVertex& v : ring_) {
    if (!AddNode(v.X)) return false;
  }
  return StorePolygon(Name, BaseIndex, 2);
}

bool TCrossCompute::AddNode(double X) {
  const std::string key = CrossNodeKey(X, decimals_);
  const std::int32_t next = slabFile_->Count();
  bool added = false;
  if (!nodeIndex_->Add(key, next, added)) {
    ReportDiskError();
    return false;
  }
  if (!added) return true;
  // The slab bounds are written when the polygons are cut.
  static const std::array<std::uint8_t, kCrossSlabRecSize> kPlaceholder{};
  std::int32_t recNo = -1;
  if (!slabFile_->Append(kPlaceholder.data(), recNo) || recNo != next) {
    ReportDiskError();
    return false;
  }
  ++nodeCount_;
  return true;
}

bool TCrossCompute::AddPolygonKey(std::int32_t PolyRecNo, int Kind, double MeanX) {
  if (Kind < 1 || Kind > 2) return false;
  std::string key(1, static_cast<char>(Kind));
  key += CrossNodeKey(MeanX, decimals_);
  bool added = false;
  return polyIndex_->Add(key, PolyRecNo, added) && added;
}

// --- The ring processing -------------------------------------------------------------------

bool TCrossCompute::ReduceRing(const std::vector<TRealPoint>& Ring) {
  ring_.clear();
  for (const TRealPoint& p : Ring) {
    if (!CrossReadUsableCoordinate(p.X) || !CrossReadUsableCoordinate(p.Y)) return false;
  }
  ring_.reserve(Ring.size() + 1);
  for (const TRealPoint& p : Ring) {
    TCrossVertex v;
    v.Y = ReduceY(p.Y);
    v.X = ReduceX(p.X);
    ring_.push_back(v);
  }
  if (ring_.size() > 1 && (ring_.back().X != ring_.front().X || ring_.back().Y != ring_.front().Y))
    ring_.push_back(ring_.front());
  return true;
}

bool TCrossCompute::StorePolygon(const std::string& Name, int BaseIndex, int Kind) {
  const std::size_t m = ring_.size();
  const std::int32_t recNo = polyFile_->Count();
  const std::int32_t firstVertex = vertexFile_->Count();
  // Polygon numbers travel in 24 bits; vertex numbers in 32.
  if (m < 2 || static_cast<std::uint32_t>(recNo) > kCrossKeyMaxValue ||
      m > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - firstVertex)) {
    ReportDiskError();
    return false;
  }
  double sumY = 0, sumX = 0, area2 = 0;
  for (std::size_t j = 1; j < m; ++j) {
    const TCrossVertex& p = ring_[j - 1];
    const TCrossVertex& q = ring_[j];
    sumY += p.Y;
    sumX += p.X;
    area2 += (q.Y + p.Y) * (p.X - q.X);
  }
  double area = area2 * 0.5;
  // Clockwise: turned round so that every polygon runs counter-clockwise.
  if (area > 0) std::reverse(ring_.begin(), ring_.end());
  area = std::fabs(area);
  const double meanY = sumY / static_cast<double>(m - 1);
  const double meanX = sumX / static_cast<double>(m - 1);
  if (correction_) area = CorrectArea(main_.Zone, area, meanX + originX_, meanY + originY_);

  if (!AddPolygonKey(recNo, Kind, meanX)) {
    ReportDiskError();
    return false;
  }
  TCrossPoly poly;
  poly.Name = platform::TruncateCp1250(Name, kCrossReadNameChars);
  poly.Base = static_cast<std::uint8_t>(BaseIndex);
  poly.Area = area;
  poly.FirstVertex = firstVertex;
  poly.VertexCount = static_cast<std::uint32_t>(m);
  poly.MeanY = meanY;
  poly.MeanX = meanX;
  std::array<std::uint8_t, kCrossPolyRecSize> bytes{};
  EncodeCrossPoly(poly, bytes.data());
  std::int32_t written = -1;
  if (!polyFile_->Append(bytes.data(), written) || written != recNo) {
    ReportDiskError();
    return false;
  }
  ++polyCount_;
  if (!vertexFile_->AppendBlock(ring_.data(), static_cast<std::int32_t>(m))) {
    ReportDiskError();
    return false;
  }
  return true;
}

bool TCrossCompute::ReportSkipped(const std::string& Name, int BaseIndex, TCrossSkip Why) {
  const std::size_t at = static_cast<std::size_t>(BaseIndex) - 2;
  const bool object = BaseIndex >= 2 && at < bases_.size() && dynamic_cast<const TORekBaz*>(bases_[at]) != nullptr;
  const char* why = Why == TCrossSkip::Coordinates ? kCrossReadBadCoordinates : kCrossReadTooFewPoints;
  const std::string line = object ? kCrossReadObjectPrefix + Name + kCrossReadObjectSkipped + why
                                  : kCrossReadLotPrefix + Name + kCrossReadLotSkipped + why;
  return ReportLine(line);
}

bool TCrossCompute::CrossSearchWindow(double Margin, std::array<double, 4>& Window) const {
  if (passExtent_[0] > passExtent_[1] || passExtent_[2] > passExtent_[3]) return false;
  if (originY_ == kCrossNoOrigin || originX_ == kCrossNoOrigin) return false;
  Window = {passExtent_[0] - Margin + originY_, passExtent_[1] + Margin + originY_, passExtent_[2] - Margin + originX_,
            passExtent_[3] + Margin + originX_};
  return true;
}
